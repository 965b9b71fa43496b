#pragma once

#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qandor {

// The two kinds of copy a stocktake can cover, with the words stored in
// 盘点扫描.种类 and 盘点日志.种类.
enum class StockKind { Book, Magazine };
QString stockKindWord(StockKind kind); // 图书 / 期刊
std::optional<StockKind> stockKindFromWord(const QString &word);

// What a stocktake covers. Empty lists do not narrow it; a copy must meet
// every list that is given. 批次 exists only for books: a stocktake by batch
// covers no magazine.
struct StocktakeScope {
    bool books = true;
    bool magazines = false;
    QStringList classPrefixes; // class numbers starting with any of these
    QStringList locations;     // 存放位置, compared trimmed
    QStringList batches;       // 批次, compared trimmed
    QDate enteredFrom, enteredTo; // 入库时间, either end open when invalid

    bool covers(StockKind kind) const;
    bool coversCopy(StockKind kind, const QString &classNumber, const QString &location, const QString &batch,
                    const QDate &entered) const;
    // The same test as an SQL condition on the copy table (alias `a`, may be
    // empty), every value quoted through the dialect.
    QString sql(StockKind kind, const Dialect &d, const QString &a = QString()) const;
    // One line for the operator: "图书；分类号 I,K；位置 二楼"
    QString describe() const;

    static QStringList splitList(const QString &text);
};

struct StocktakeInfo {
    qint64 id = 0;
    QString name;
    bool open = true;
    StocktakeScope scope;
    QString openedBy, closedBy;
    QDateTime openedAt, closedAt;
    int lostCount = 0;
};

// The result words stored in 盘点扫描.结果.
namespace ScanWord {
inline const QString Counted = QStringLiteral("在架");
inline const QString LentFound = QStringLiteral("借出在架");
inline const QString LostFound = QStringLiteral("遗失找回");
inline const QString Misplaced = QStringLiteral("错架");
inline const QString OutOfScope = QStringLiteral("范围外");
inline const QString Unknown = QStringLiteral("未知编号");
} // namespace ScanWord

enum class ScanResult { Counted, LentFound, LostFound, Misplaced, OutOfScope, Repeat, Unknown, Empty, Failed };

struct ScanOutcome {
    ScanResult result = ScanResult::Empty;
    QString number;
    std::optional<StockKind> kind;
    QString title, location, classNumber, statusSeen;
    QString earlier; // for a repeat: the result word of the first scan
    bool inScope = false;
    QString line; // what the screen shows
};

// Stocktakes as rows: create, list, read one. Errors are thrown as DbError.
namespace Stocktakes {
// Opens a new stocktake; its name must be new (the reason in *refusal).
qint64 create(Database &db, const QString &name, const StocktakeScope &scope, const QString &operatorName, QString *refusal);
QList<StocktakeInfo> list(Database &db);
std::optional<StocktakeInfo> byName(Database &db, const QString &name);
std::optional<StocktakeInfo> byId(Database &db, qint64 id);
} // namespace Stocktakes

// Scans for one open stocktake at one desk. Each scan is written at once,
// on its own; another desk scanning the same stocktake meets the unique key
// (stocktake, kind, number) and the copy is counted once.
class StocktakeScanner {
public:
    // While a scanner lives, every commit of its connection reaches the
    // disk before the scan is answered (a power cut loses nothing).
    StocktakeScanner(Database &db, StocktakeInfo info, QString operatorName);
    ~StocktakeScanner();
    StocktakeScanner(const StocktakeScanner &) = delete;
    StocktakeScanner &operator=(const StocktakeScanner &) = delete;
    const StocktakeInfo &info() const { return m_info; }
    Database &db() { return m_db; }

    // One copy number as typed by the scanner; `at` is the collector's time
    // stamp (now when invalid). Throws DbError (nothing of this scan written).
    ScanOutcome scan(const QString &typed, const QDateTime &at = QDateTime());

    struct Typed {
        QString number;
        QDateTime at;
    };
    // Many numbers at once, as a collector's file gives them: the outcomes
    // scan() would give them one after another (a number twice is a repeat
    // the second time), from a few statements for the lot. All or nothing.
    QList<ScanOutcome> scanMany(const QList<Typed> &typed);

    static QString lineFor(const ScanOutcome &o);

private:
    struct Copy {
        StockKind kind;
        QString status, location, classNumber, batch, title;
        QDate entered;
        bool inScope = false;
    };
    // The copies of the numbers in both tables, by trimmed number.
    QHash<QString, QList<Copy>> find(const QStringList &numbers);
    // The result word of a scan, the outcome's fields filled from the copy.
    QString decide(ScanOutcome &o, const QList<Copy> &found) const;
    // Statements kept prepared while the scanner lives (the file parses
    // each text only once).
    QSqlQuery &statement(const QString &sql);

    Database &m_db;
    QHash<QString, QSqlQuery> m_statements;
    StocktakeInfo m_info;
    QString m_operator;
};

// Scanned and expected copies per shelf location: expected are the copies
// in scope on the shelf by status, scanned those of them already counted.
struct LocationCount {
    QString location;
    int expected = 0;
    int scanned = 0;
};
QList<LocationCount> locationCounts(Database &db, const StocktakeInfo &info);

} // namespace qandor

Q_DECLARE_METATYPE(qandor::StocktakeScope)
