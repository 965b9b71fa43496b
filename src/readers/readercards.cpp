/*
 * Builds printable reader cards: it reads the card heading and back text from SysParameter, turns
 * the rows of a listed page into card records, fetches each reader's photo by id, and builds a
 * label document whose paint callback draws the front and back of each card, five to a sheet.
 * printReaderCards runs these steps in that order. Readers whose number Code 128 cannot encode are
 * dropped, numbers too wide for the strip are printed as text, and both cases are reported. The
 * caller's show function runs only when at least one card remains. Layout boxes are written in
 * 96-per-inch report pixels and converted to millimetres, which the paint callback scales to
 * device units with k.
 */
#include "readers/readercards.h"
#include "data/database.h"
#include "data/messagesink.h"
#include "data/schema.h"
#include "widgets/barcode.h"
#include "widgets/pictures.h"
#include "widgets/textfit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSqlQuery>
#include <memory>

namespace qandor {

namespace {
// The card design is drawn in report pixels (96 a inch); its band starts
// 30 pixels down the page.
constexpr double Px = 25.4 / 96.0;
constexpr double BandTopPx = 30;

// Converts design pixels to millimetres and moves y up by the band's top, so a card cell starts at
// 0; for example, y=35 gives (35-30)*25.4/96 ≈ 1.32 mm.
QRectF px(double x, double y, double w, double h)
{
    return QRectF(x * Px, (y - BandTopPx) * Px, w * Px, h * Px);
}

// Column names match without regard to case; -1 means the column is absent, which callers read as
// empty text or id 0.
int findColumn(const PageRows &page, const char *name)
{
    const QString n = QString::fromUtf8(name);
    for (int i = 0; i < page.columns.size(); ++i)
        if (page.columns.at(i).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// k is device units per millimetre; the millimetre box is scaled by k and placed relative to the
// cell's top-left corner.
QRectF toDevice(const QRectF &mm, const QRectF &cell, double k)
{
    return QRectF(cell.left() + mm.left() * k, cell.top() + mm.top() * k, mm.width() * k, mm.height() * k);
}

void drawTextMm(QPainter &p, const QRectF &r, double emMm, double k, bool bold, int flags, const QString &text)
{
    QFont f = labelFont(bold);
    // The pixel size is em*k truncated and kept at least 1, so a very small scale still gives a
    // usable font.
    f.setPixelSize(std::max(1, int(emMm * k)));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(r, flags, text);
}

// One typographic point in millimetres; 10 points is about 3.53 mm.
constexpr double PointMm = 25.4 / 72.0;
} // namespace

// Uses only the first SysParameter row by ID, and a table without rows gives the default texts. A
// database error is not caught here; printReaderCards catches it.
CardTexts readCardTexts(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select CardTitle,CardBackInfor,LibraryName from SysParameter order by ID")
                              + db.dialect().limit(1),
                          {}, "readCardTexts");
    if (!q.next())
        return {Schema::DefaultCardTitle, Schema::defaultCardBackInfor()};
    CardTexts t{q.value(0).toString(), q.value(1).toString()};
    // The plain default heading names the library when it has a name.
    const QString library = q.value(2).toString().trimmed();
    if (!library.isEmpty() && (t.title.trimmed().isEmpty() || t.title.trimmed() == Schema::DefaultCardTitle))
        t.title = library + Schema::DefaultCardTitle;
    return t;
}

// When a column is missing, every card gets empty text for that field, or id 0 when ID is missing.
QList<ReaderCard> readerCardsFromPage(const PageRows &page)
{
    const int id = findColumn(page, "ID"), num = findColumn(page, "编号"), name = findColumn(page, "姓名");
    const int sex = findColumn(page, "性别"), type = findColumn(page, "类型");
    auto text = [](const QVariantList &row, int col) -> QString { return col < 0 ? QString() : row.value(col).toString().trimmed(); };
    QList<ReaderCard> out;
    for (const QVariantList &row : page.rows) {
        ReaderCard c;
        c.id = id < 0 ? 0 : row.value(id).toLongLong();
        c.number = text(row, num);
        c.name = text(row, name);
        c.sex = text(row, sex);
        c.type = text(row, type);
        out.append(c);
    }
    return out;
}

// One prepared query is reused for every card. Each photo is cleared before its lookup, so a
// reader without a row keeps no earlier bytes, and finish() releases the result before the next
// execution. On an error the message is shown and false is returned; cards already read keep their
// photos.
bool loadCardPhotos(Database &db, MessageSink &messages, QList<ReaderCard> &cards)
{
    try {
        QSqlQuery q = db.prepare(QStringLiteral("select 照片 from 读者资料 where ID=?"), "loadCardPhotos");
        for (ReaderCard &c : cards) {
            c.photo.clear();
            db.execPrepared(q, {c.id}, "loadCardPhotos");
            if (q.next())
                c.photo = q.value(0).toByteArray();
            q.finish();
        }
        return true;
    } catch (const DbError &e) {
        messages.showDbError(e);
        return false;
    }
}

namespace CardLayout {
QRectF front() { return px(30, 35, 350, 190); }
QRectF back() { return px(381, 35, 350, 190); }
QRectF title() { return px(68, 56, 264, 20); }
QRectF caption(int line) { return px(30, 86 + 30 * line, 50, 20); }
QRectF field(int line) { return px(80, 86 + 30 * line, 160, 20); }
QRectF photo() { return px(259, 84, 100, 125); }
QRectF photoPlaceholder() { return px(261, 133, 96, 20); }
QRectF backText() { return px(394, 47, 324, 165); }
// Worked: the front's left edge is about 7.94 mm and the photo's is about 68.53 mm, so the strip
// runs from 8.94 to 67.53 mm, about 58.6 mm wide. Its top is (176-30)*Px ≈ 38.63 mm and its height
// 40*Px ≈ 10.58 mm.
QRectF barcodeStrip()
{
    // Below the three text lines, from the card's left edge to the photo,
    // one millimetre clear of both; as high as the design's barcode box.
    const QRectF f = front(), ph = photo(), bar = px(103, 176, 123, 40);
    return QRectF(f.left() + 1.0, bar.top(), ph.left() - 1.0 - (f.left() + 1.0), bar.height());
}
// A single column of five cells, each 758×200 px (about 200.6×52.9 mm), the first starting about
// 7.94 mm down the page.
LabelTemplate page()
{
    LabelTemplate t;
    t.name = QStringLiteral("A4 借书证 (每页5张)");
    t.columns = 1;
    t.rows = 5;
    t.labelMm = QSizeF(758 * Px, 200 * Px);
    t.firstMm = QPointF(0, BandTopPx * Px);
    return t;
}
} // namespace CardLayout

// CRLF is replaced before a lone CR, so "a\r\nb" gets one line break, not two.
QString cardBackText(const QString &stored)
{
    QString t = stored;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Cards whose number cannot be encoded are left out of cellCount entirely; a module width of 0 or
// less means even the smallest module does not fit the strip. refused and textOnly may be null.
LabelDocument readerCardDocument(const QList<ReaderCard> &cards, const CardTexts &texts, const PrintOffset &offset,
                                 QStringList *refused, QStringList *textOnly)
{
    struct Prepared {
        ReaderCard card;
        Code128 symbol;
        double module = 0;
    };
    // Held by a shared pointer so the callback, which may run after this function returns and may
    // be copied, keeps the prepared list alive.
    auto prepared = std::make_shared<QList<Prepared>>();
    const double strip = CardLayout::barcodeStrip().width();
    for (const ReaderCard &c : cards) {
        Prepared p{c, encodeCode128(c.number), 0};
        if (!p.symbol.isValid()) {
            if (refused)
                refused->append(c.number + QStringLiteral("（") + c.name + QStringLiteral("）"));
            continue;
        }
        p.module = fitModuleWidth(p.symbol.width(), strip, CardModuleMm, CardSmallestModuleMm);
        if (p.module <= 0 && textOnly)
            textOnly->append(c.number + QStringLiteral("（") + c.name + QStringLiteral("）"));
        prepared->append(p);
    }
    LabelDocument doc;
    doc.sheet = CardLayout::page();
    doc.offset = offset;
    doc.cellCount = int(prepared->size());
    const QString title = texts.title, back = cardBackText(texts.back);
    // index runs from 0 to cellCount-1 over the prepared cards, not over the cards passed in.
    doc.paintCell = [prepared, title, back](QPainter &p, const QRectF &cell, int index, double k) {
        const Prepared &c = prepared->at(index);
        auto at = [&](const QRectF &mm) { return toDevice(mm, cell, k); };
        p.setPen(QPen(Qt::black, std::max(1.0, 0.3 * k)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(at(CardLayout::front()));
        p.drawRect(at(CardLayout::back()));
        // A long heading (a library's full name) is set smaller, never cut.
        const QRectF titleBox = at(CardLayout::title()).adjusted(-30 * Px * k, -6 * Px * k, 30 * Px * k, 6 * Px * k);
        paintFittedText(p, titleBox, labelFont(true), fitText(labelFont(true), title, titleBox.size() / k, 16 * PointMm, 9 * PointMm, 2), k);
        const QString captions[3] = {QStringLiteral("姓名:"), QStringLiteral("性别:"), QStringLiteral("类型:")};
        const QString values[3] = {c.card.name, c.card.sex, c.card.type};
        for (int i = 0; i < 3; ++i) {
            drawTextMm(p, at(CardLayout::caption(i)), 10 * PointMm, k, false, Qt::AlignVCenter | Qt::AlignRight, captions[i]);
            // Long names shrink, then wrap, within their line; never cut.
            const QRectF field = at(CardLayout::field(i)).adjusted(k, -2 * Px * k, 0, 2 * Px * k);
            paintFittedText(p, field, labelFont(false), fitText(labelFont(false), values[i], field.size() / k, 10 * PointMm, 6 * PointMm, 2),
                            k, Qt::AlignLeft);
        }
        // Every card starts from an empty picture: no photo, an empty or an
        // unreadable one shows the placeholder, never another reader's photo.
        const QImage photo = c.card.photo.isEmpty() ? QImage() : Pictures::fromBlob(QVariant(c.card.photo));
        const QRectF photoBox = at(CardLayout::photo());
        if (photo.isNull()) {
            p.setPen(QPen(Qt::gray, std::max(1.0, 0.2 * k)));
            p.drawRect(photoBox);
            drawTextMm(p, at(CardLayout::photoPlaceholder()), 10 * PointMm, k, false, Qt::AlignCenter, QStringLiteral("照片"));
        } else {
            p.drawImage(photoBox, photo);
        }
        const QRectF strip = at(CardLayout::barcodeStrip());
        // A positive module width draws the barcode; otherwise the number is printed as fitted
        // text in the same strip.
        if (c.module > 0)
            paintCode128(p, c.symbol, strip, c.module, k, 3.0 * k);
        else
            paintFittedText(p, strip, labelFont(true), fitText(labelFont(true), c.card.number, strip.size() / k, 4.0, 2.0, 3), k);
        const QRectF backBox = at(CardLayout::backText());
        // save/restore keeps the back text's clip from affecting the next cell painted with this
        // painter.
        p.save();
        p.setClipRect(backBox);
        // 10 points; a font with a taller line than 宋体 steps down until the
        // text fits (never below 7 points), the rest is clipped.
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        double em = 10 * PointMm;
        for (; em > 7 * PointMm; em -= 0.5 * PointMm) {
            QFont f = labelFont(false);
            f.setPixelSize(std::max(1, int(em * k)));
            // Text is measured on the painter's own device, so the fit follows the printer's or
            // preview's resolution.
            if (QFontMetricsF(f, p.device()).boundingRect(backBox, flags, back).height() <= backBox.height())
                break;
        }
        drawTextMm(p, backBox, em, k, false, flags, back);
        p.restore();
    };
    return doc;
}

// Returns false for an empty page, a database error, or when every card was refused; in that last
// case the warnings have already been shown.
bool printReaderCards(Database &db, MessageSink &messages, const PageRows &page, const PrintOffset &offset,
                      const std::function<void(const LabelDocument &)> &show)
{
    QList<ReaderCard> cards = readerCardsFromPage(page);
    if (cards.isEmpty()) {
        messages.warn(QStringLiteral("当前列表中没有读者，没有可以打印的借书证！"));
        return false;
    }
    if (!loadCardPhotos(db, messages, cards))
        return false;
    CardTexts texts;
    try {
        texts = readCardTexts(db);
    } catch (const DbError &e) {
        messages.showDbError(e);
        return false;
    }
    QStringList refused, textOnly;
    const LabelDocument doc = readerCardDocument(cards, texts, offset, &refused, &textOnly);
    if (!refused.isEmpty())
        messages.warn(QStringLiteral("以下读者的编号含有条形码无法表示的字符（如汉字），未打印借书证：\n")
                      + refused.join(QLatin1Char('\n')));
    if (!textOnly.isEmpty())
        messages.warn(QStringLiteral("以下读者的编号太长，借书证上印不下可扫描的条形码，编号将以文字印出：\n")
                      + textOnly.join(QLatin1Char('\n')));
    if (doc.cellCount == 0)
        return false;
    show(doc);
    return true;
}

} // namespace qandor
