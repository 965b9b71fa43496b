#pragma once

#include "web/webaccount.h"
#include "web/webcatalogue.h"

#include <QByteArray>
#include <QString>

namespace qandor::web {

// The catalogue's HTML pages: Simplified Chinese, phone-first, no
// JavaScript, no resource from outside (the style sheet is served by the
// program). Every value from the database or the request goes through
// html() before it enters a page.
namespace Pages {

QString html(const QString &text);
// A path segment or query value, percent-encoded.
QString urlPart(const QString &text);

struct SearchForm {
    ItemKind kind = ItemKind::Book;
    SearchField field = SearchField::Title;
    QString text;
};

// A whole page around `body` (already HTML).
QString layout(const QString &library, const QString &heading, const QString &body, const SearchForm &form = {});
// The hidden form field of the CSRF token.
QString csrfField(const QByteArray &token);

QByteArray home(const QString &library, const QList<Announcement> &news, const QList<WebTitle> &arrivals,
                const QList<WebTitle> &borrowed, const QList<ClassEntry> &classes);
QByteArray results(const QString &library, const SearchForm &form, int page, const SearchResult &r);
// `csrf` empty: nobody logged in, no reserve buttons.
QByteArray title(const QString &library, const TitleDetails &t, const QByteArray &csrf = {}, const QString &message = {});
QByteArray notFound(const QString &library);
QByteArray failure(const QString &library, const QString &message);

QByteArray login(const QString &library, const QByteArray &csrf, const QString &message, const QString &number);
QByteArray password(const QString &library, const QByteArray &csrf, const QString &message, bool mustChange);
struct AccountView {
    ReaderInfo reader;
    QList<LoanLine> loans;
    QList<HistoryLine> history;
    bool moreHistory = false;
    int historyPage = 0;
    QList<ReservationLine> reservations;
    QString message;
    bool messageOk = false;
};
QByteArray account(const QString &library, const QByteArray &csrf, const AccountView &v);

// The style sheet at /static/site.css.
QByteArray styleSheet();

// Query words of the search form.
QString kindWord(ItemKind kind);
QString fieldWord(SearchField field);
bool parseKind(const QString &word, ItemKind &kind);
bool parseField(const QString &word, SearchField &field);

} // namespace Pages
} // namespace qandor::web
