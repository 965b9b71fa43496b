#pragma once

#include "data/pagequery.h"
#include "widgets/labelpage.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>

namespace qandor {

class Database;
class MessageSink;

// The card texts of the system parameters row.
struct CardTexts {
    QString title;
    QString back;
};

// The card texts of the first SysParameter row, read when a print starts
// (so a saved title counts at once); the defaults when the table is empty.
CardTexts readCardTexts(Database &db);

// One reader's card.
struct ReaderCard {
    qint64 id = 0;
    QString number, name, sex, type;
    QByteArray photo; // as stored; empty: none
};

// The readers of the page shown, in the order shown (photos not loaded).
QList<ReaderCard> readerCardsFromPage(const PageRows &page);
// Fills each card's photo from 读者资料; false after a database error
// (shown through the sink).
bool loadCardPhotos(Database &db, MessageSink &messages, QList<ReaderCard> &cards);

// Where the card's parts sit, in millimetres from the card band's top
// left (converted from the card design's report pixels at 96 dpi).
namespace CardLayout {
QRectF front();
QRectF back();
QRectF title();
QRectF caption(int line);   // "姓名:", "性别:", "类型:"
QRectF field(int line);     // the reader's 姓名, 性别, 类型
QRectF photo();
QRectF photoPlaceholder();
QRectF backText();
// The strip left of the photo where the barcode goes.
QRectF barcodeStrip();
LabelTemplate page();       // A4, five cards a page, one card per band
} // namespace CardLayout

inline constexpr double CardModuleMm = 0.5;
inline constexpr double CardSmallestModuleMm = 0.25;

// The back text as lines: "\r\n", "\r" and "\n" each end a line; spaces kept.
QString cardBackText(const QString &stored);

// The card sheet. Readers whose number cannot be a barcode at all are
// left out and listed in `refused`; numbers too long for the card's
// barcode strip are printed as text and listed in `textOnly`.
LabelDocument readerCardDocument(const QList<ReaderCard> &cards, const CardTexts &texts, const PrintOffset &offset,
                                 QStringList *refused = nullptr, QStringList *textOnly = nullptr);

// "打印借书证" on the rows of the page shown: reads the photos and the card
// texts, reports refused readers and text-only numbers, and hands the
// document to `show`. False when nothing was shown.
bool printReaderCards(Database &db, MessageSink &messages, const PageRows &page, const PrintOffset &offset,
                      const std::function<void(const LabelDocument &)> &show);

} // namespace qandor
