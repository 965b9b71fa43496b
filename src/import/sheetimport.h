#pragma once

#include "data/database.h"
#include "data/messagesink.h"
#include "import/spreadsheet.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace qandor {

// What a column holds, from the schema's definition of it (never from what
// a driver reports: SQLite keeps dates as text and takes "abc" in a number).
enum class SheetColumnKind { Text, Date, Integer, Money, Boolean };

struct SheetColumn {
    QString name;
    SheetColumnKind kind = SheetColumnKind::Text;
    int width = 0; // characters, for text columns with a limit
};

// One of the three tables a spreadsheet is imported into, with the columns
// never imported.
struct SheetTarget {
    enum Kind { Books, Magazines, Readers } kind;
    QString table;
    QStringList leftOut;
    QString numberColumn; // 图书编号 / 期刊编号 / 编号
    QString nameColumn;   // 图书名称 / 期刊名称 / 姓名
};
const SheetTarget &sheetTarget(SheetTarget::Kind kind);

struct SheetRowOutcome {
    int row = 0; // sheet row number
    bool imported = false;
    QString reason;
    QStringList cells; // the row's cell texts, as the lists show them
};

// Imports the rows of a sheet into a table, columns matched by position:
// the first sheet column fills the first table column that is not left
// out, and so on. Each cell is checked against its column's kind; a row
// that does not suit fails with a reason naming the column, the others are
// written. Copies get 状态 "在馆" and today as 入库时间 (books also the
// 13-digit ISBN of sheet column 3, magazines the plain ISSN); readers
// 状态 by their type ("等待" for a prepaid type, else "正常") and the
// editor's default password.
class SheetImport {
public:
    SheetImport(Database &db, MessageSink &messages, const SheetTarget &target);
    void setToday(const QDate &today) { m_today = today; }

    // The table's columns without the left-out ones, in table order.
    const QList<SheetColumn> &columns() const { return m_columns; }
    QStringList columnNames() const;

    // Takes the sheet: titles from `titleRow`, data from `dataRow` (which
    // must follow it) to the last used row. False with a message shown when
    // the rows are wrong, the title row is empty, or the sheet has more
    // columns than the table.
    bool setSheet(const SheetData &sheet, int titleRow, int dataRow);
    // The same without a message: *problem says what is wrong (*isError
    // telling an error from a warning), for a screen that re-reads the
    // rows as they are being set.
    bool setSheet(const SheetData &sheet, int titleRow, int dataRow, QString *problem, bool *isError);
    const QStringList &titles() const { return m_titles; }
    // The title cells that do not name the column they fill (columns go by
    // position), one line each; empty when every title names its column.
    QStringList titleMismatches() const;
    // Data rows to import (wholly empty rows not counted).
    int rowCount() const { return int(m_rows.size()); }

    // Imports data rows [first, first + count) (indexes into the rows to
    // import) in one transaction. False on a database error: shown, nothing
    // of the slice written, its rows failed with the reason.
    bool importSlice(int first, int count, QList<SheetRowOutcome> &outcomes);
    // Rows a window-less import commits at a time: few commits (each one
    // writes the title indexes' new segments), short enough that a desk
    // waiting on the file or a class lock waits well under a second.
    static constexpr int RowsPerCommit = 5000;

private:
    struct Converted {
        QVariantList values;
        QString error;
    };
    Converted convert(int sheetRow) const;
    struct Pending {
        int outcome; // index into the outcomes
        QVariantList values;
    };
    static constexpr qsizetype RowsPerStatement = 250;
    QSqlQuery &insertStatement(const QStringList &columns, int rowCount);
    void insertRows(const QStringList &columns, const QList<Pending> &rows, QList<SheetRowOutcome> &outcomes, int numberAt);
    QString cellText(const SheetCell &c) const;

    Database &m_db;
    MessageSink &m_messages;
    const SheetTarget &m_target;
    QDate m_today = QDate::currentDate();
    qint64 m_written = 0; // rows committed since the sheet was set
    QList<SheetColumn> m_columns;
    int m_numberAt = -1, m_nameAt = -1; // in m_columns
    QStringList m_titles;
    QList<int> m_rows; // sheet row numbers to import
    const SheetData *m_sheet = nullptr;
    QSet<QString> m_readerTypes, m_prepaidTypes;
    QHash<int, QSqlQuery> m_inserts; // by rows per statement, for the sheet as set
};

} // namespace qandor
