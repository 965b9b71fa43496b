#pragma once

#include "catalogue/itemnumbering.h"
#include "data/database.h"
#include "data/messagesink.h"
#include "import/marcprofile.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace qandor {

// What becomes of records that are already in the catalogue (same
// standard number and title): asked once per import, or given beforehand.
enum class DuplicateChoice { Ask, Copy, Skip };

struct MarcImportOutcome {
    enum Status { Imported, Skipped, Failed };
    Status status = Failed;
    QString number; // the item number given, when imported
    QString reason; // why it was skipped or failed
};

// Writes list rows of a MARC profile into 图书资料 or 期刊资料: numbers by
// the numbering rule, 状态 "在馆", 入库时间 today; books with 批次 (the
// month), 种次号, 索书号 and the 13-digit ISBN; magazines with 出版日期
// (from the year of 出版时间), 配送物品 (from 附件) and the plain ISSN.
//
// prepare() once, then importSlice() over the rows, each slice in one
// transaction. Numbers and serials are kept in memory behind the
// transaction; a number another desk took meanwhile is stepped over.
class MarcImport {
public:
    MarcImport(Database &db, MessageSink &messages, const MarcProfile &profile);
    void setToday(const QDate &today) { m_today = today; }

    // Checks the numbering rule (one message when numbers cannot follow
    // the rule as it stands), finds the rows already in the catalogue and
    // asks once what becomes of them. False when nothing is to be
    // imported (a database error has been shown).
    bool prepare(const QList<QStringList> &rows, DuplicateChoice choice = DuplicateChoice::Ask);
    // The next part of a long file, after prepare() took the first: its rows
    // replace the ones before (so a file of any size is imported in parts),
    // the duplicates' answer stays. Rows written by this run are not
    // duplicates. False on a database error (shown).
    bool nextRows(const QList<QStringList> &rows);
    int duplicateCount() const { return int(m_duplicates.size()); }
    bool copiesDuplicates() const { return m_copyDuplicates; }
    qsizetype rowCount() const { return m_rows.size(); }

    // Writes rows [first, first + count) in one transaction and appends one
    // outcome per row. False when the database failed: the error has been
    // shown, the slice wrote nothing and its rows are Failed with the reason.
    bool importSlice(qsizetype first, qsizetype count, QList<MarcImportOutcome> &outcomes);

    // The first four-digit year of a 210 $d ("2001-", "1876-1970",
    // "199?-" gives nothing) as its 1 January; invalid when there is none.
    static QDate publicationDate(const QString &text);

private:
    bool startNumbering();
    void findDuplicates();
    QString numberKey(const QString &text) const;
    // The values of one row's insert (its number left blank), or the
    // outcome when the row is skipped or fails its checks.
    std::optional<MarcImportOutcome> buildRow(const QStringList &values, bool duplicate, QVariantList &binds);
    struct Pending {
        qsizetype outcome; // index into the outcomes
        QVariantList binds;
    };
    // Inserts the rows, many to a statement; a row whose number was taken
    // meanwhile is written again with the next free number.
    void insertRows(QList<Pending> &rows, QList<MarcImportOutcome> &outcomes);
    QSqlQuery &insertStatement(int rowCount);
    void readClassSerials(const QStringList &classes);
    QString checkWidths(const QStringList &values) const;
    void callNumber(const QString &cls, const QString &title, const QString &isbn, bool duplicate, int &serial, QString &call);
    QString padded(qlonglong n) const;

    Database &m_db;
    MessageSink &m_messages;
    const MarcProfile &m_profile;
    QDate m_today = QDate::currentDate();
    qint64 m_written = 0; // rows committed by this run
    NumberKind m_kind;
    QList<QStringList> m_rows;
    QSet<qsizetype> m_duplicates;
    bool m_copyDuplicates = false;
    int m_width = 5;
    qlonglong m_next = 1;
    QHash<QString, int> m_columnWidth;
    QList<int> m_listWidth; // the table column's width by list column (0: no limit)
    QHash<QString, int> m_classSerial;                       // highest serial per class, read per slice
    QHash<QString, std::pair<int, QString>> m_callNumbers; // class+title+ISBN of this part of the run
    QSet<size_t> m_earlierCalls;                           // hashes of those of earlier parts
    qlonglong m_lastIdBefore = 0;                          // the catalogue as it was before the run
    QStringList m_insertColumns;
    QHash<int, QSqlQuery> m_inserts; // by rows per statement, prepared once per run
};

} // namespace qandor
