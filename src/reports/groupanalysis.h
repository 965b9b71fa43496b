#pragma once

#include "data/pagequery.h"

#include <QList>
#include <QString>

namespace qandor {

class Database;
class MessageSink;

// One way of grouping an analysis screen offers (a radio button).
struct GroupingChoice {
    QString column;   // the grouped column
    QString caption;  // "按图书名称统计分析" ...
};

// A read-only grouping of the catalogue or the reader table: one row per
// group with counts, money and a share of the whole, for a grid with footers.
// Shares are computed in real arithmetic; texts are ordered by code point so
// both kinds list the groups alike.
class GroupAnalysis {
public:
    GroupAnalysis(Database &db, MessageSink &messages);
    virtual ~GroupAnalysis() = default;

    const PageRows &rows() const { return m_rows; }
    // Number of copies the shares are taken of (found by every load); lost
    // copies are not held and not among them.
    qint64 total() const { return m_total; }

protected:
    // Runs the grouping; false (the error shown) on a database failure.
    // When `totalColumn` is given, the statement's column of that name
    // (and any after it) is not shown: its value is the whole (total()).
    bool run(const QString &sql, const QVariantList &binds, const char *where, const QString &totalColumn = {});
    // The sum of a count column over the rows loaded.
    qint64 columnSum(const QString &column) const;
    // True for a lost copy's status column, compared trimmed.
    static QString lostSql(const QString &column);
    // NULL and empty text must fall into one group: NULLs become empty text.
    // Only rows that are NULL are touched, so opening the screen rewrites
    // nothing on a catalogue that has none.
    void clearNulls(const QString &table, const QString &column);

    Database &m_db;
    MessageSink &m_messages;
    PageRows m_rows;
    qint64 m_total = 0;
};

// Book or magazine copies grouped by one of eight properties.
class CollectionAnalysis : public GroupAnalysis {
public:
    enum Kind { Books = 1, Magazines = 2 };
    CollectionAnalysis(Database &db, MessageSink &messages, Kind kind);

    Kind kind() const { return m_kind; }
    QString windowCaption() const;
    // The eight choices, F1 to F8.
    const QList<GroupingChoice> &choices() const;
    // Groups by choice `index` (0..7).
    bool load(int index);
    QString groupColumn() const { return m_column; }

private:
    Kind m_kind;
    QString m_column;
};

// Readers grouped by status, sex, type or department.
class ReaderAnalysis : public GroupAnalysis {
public:
    using GroupAnalysis::GroupAnalysis;
    static QString windowCaption() { return QStringLiteral("读者数据分析统计"); }
    static const QList<GroupingChoice> &choices();
    bool load(int index);
    QString groupColumn() const { return m_column; }

private:
    QString m_column;
};

// Book copies by the root class of their class number (its first letter,
// matched against ZTR_FLAG.mark ignoring case; a mark held more than once
// counts once); copies of an unknown root class are left out.
class ClassAnalysis : public GroupAnalysis {
public:
    using GroupAnalysis::GroupAnalysis;
    static QString windowCaption() { return QStringLiteral("图书分类统计分析"); }
    bool load();
};

// Book copies by intake batch, with the item number range of each batch.
class BatchAnalysis : public GroupAnalysis {
public:
    using GroupAnalysis::GroupAnalysis;
    static QString windowCaption() { return QStringLiteral("图书录入批次统计"); }
    bool load();
};

} // namespace qandor
