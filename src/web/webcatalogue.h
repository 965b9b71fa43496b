#pragma once

#include "circulation/deskcommon.h"
#include "data/database.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class QSqlQuery;

namespace qandor::web {

using ItemKind = qandor::DeskSql::ItemKind; // books and magazines
enum class SearchField { Title, Author, Isbn, Issn, ClassNumber, Publisher };

// Copies of one title counted by status: 在馆 (also no status), 借出, 预定,
// then every other word under itself, in that order.
using StatusCounts = QList<std::pair<QString, int>>;

// One copy as the reader sees it: never who holds it.
struct WebCopy {
    QString number, status, callNumber, location, issue;
    QDate due; // lent copies
};

// A title and its copies. `图书资料` has one row per copy: copies belong to
// one title when they share the ISBN-13 (the ISSN and issue for a
// magazine), or, without one, the same title, author and publisher.
struct WebTitle {
    ItemKind kind = ItemKind::Book;
    QString firstCopy; // the copy number the title's page is reached by
    QString title, author, publisher, isbn, classNumber, className, issue;
    StatusCounts counts;
    QStringList callNumbers, locations;
    QList<QDate> dueDates;
    QList<WebCopy> copies;
};

struct SearchResult {
    QList<WebTitle> titles;
    bool more = false;      // a next page exists
    bool truncated = false; // more matches than one search looks at
    QString refusal;        // the reader's words when the query was refused
};

struct TitleDetails : WebTitle {
    QString place, year, pages, edition, series, summary, editor;
    bool hasCover = false;
};

struct Announcement {
    QString text;
    QDate day;
};

struct ClassEntry {
    QString number, name;
};

// The grouped result of a search (its titles' keys and first copies, in
// the page order) kept a short while and shared by the server's workers:
// the next page of a search, or the same search by another reader, does
// not group up to WebCatalogue::MaxCopiesScanned copies again. Only which titles match is kept;
// their copies and statuses are read fresh for every page.
class SearchCache {
public:
    struct Grouped {
        QList<std::pair<QString, QString>> keys; // grouping key, first copy
        bool truncated = false;
    };
    explicit SearchCache(qint64 keepMs = 30000, int maxEntries = 200) : m_keepMs(keepMs), m_max(maxEntries) { m_clock.start(); }
    std::shared_ptr<const Grouped> find(const QString &key);
    void insert(const QString &key, std::shared_ptr<const Grouped> grouped);

private:
    struct Kept {
        std::shared_ptr<const Grouped> grouped;
        qint64 atMs = 0;
    };
    QMutex m_lock;
    QHash<QString, Kept> m_kept;
    qint64 m_keepMs;
    int m_max;
    QElapsedTimer m_clock;
};

// The catalogue as the web shows it: public copies only (no 密级, or
// "公开"); 备注信息 and the holders of lent copies are never read.
class WebCatalogue {
public:
    static constexpr int PageSize = 20;
    static constexpr int MaxPage = 50;         // deeper pages are not served
    static constexpr int MaxQueryLength = 100; // characters
    // One search looks at no more copies than this: a one-character search
    // must not walk a million rows, and grouping the copies is most of a new
    // search's time. It also bounds the titles to MaxPage pages.
    static constexpr int MaxCopiesScanned = 1000;

    explicit WebCatalogue(Database &db, SearchCache *cache = nullptr) : m_db(db), m_cache(cache) {}

    SearchResult search(ItemKind kind, SearchField field, const QString &text, int page);
    // The title of the copy `number` with all its copies; false when there
    // is no such public copy.
    bool details(ItemKind kind, const QString &number, TitleDetails &out);
    QByteArray cover(ItemKind kind, const QString &number);

    QList<Announcement> announcements(int limit);
    QList<WebTitle> newArrivals(const QDate &today, int limit);
    QList<WebTitle> mostBorrowed(int limit);
    QList<ClassEntry> topClasses();

    // Digits of an ISBN (10 or 13, hyphens and blanks ignored) as ISBN-13;
    // empty when it is not one.
    static QString isbn13(const QString &text);

private:
    void fillCopies(WebTitle &t, const QString &where, const QVariantList &binds);
    static void addCopies(WebTitle &t, const QList<WebCopy> &copies);
    // The titles of a search page, by grouping key and first copy, with
    // their copies: three statements for the whole page.
    QList<WebTitle> titlesOfKeys(ItemKind kind, const QList<std::pair<QString, QString>> &keys);
    static QString detailColumns(ItemKind kind);
    static void readDetails(const QSqlQuery &q, ItemKind kind, TitleDetails &out);
    QList<WebTitle> titlesByCopies(ItemKind kind, const QString &sql, const QVariantList &binds);
    Database &m_db;
    SearchCache *m_cache = nullptr;
};

} // namespace qandor::web
