/*
 * Imports spreadsheet rows into the books, magazines or readers table. tableColumns reads the
 * target table's column kinds and text widths from the schema. setSheet takes the title row and
 * lists the non-empty data rows. convert checks and converts one row cell by cell against the
 * columns in order. importSlice adds the fixed columns for each target and writes the rows in
 * multi-row inserts inside one transaction. Both read the state setSheet leaves, and a failed
 * setSheet leaves no titles and no rows.
 */
#include "import/sheetimport.h"
#include "catalogue/catalogueservices.h"
#include "data/money.h"
#include "data/pricetext.h"
#include "data/schema.h"
#include "data/statuswords.h"
#include "import/importstop.h"
#include "readers/readerbook.h"

#include <QRegularExpression>
#include <cmath>

namespace qandor {

namespace {

// Splits a comma list, trimming each item and dropping blank ones: "a, ,b" gives a and b.
QStringList split(const char *list)
{
    QStringList out;
    for (const QString &s : QString::fromUtf8(list).split(QLatin1Char(',')))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

// Finds the table's definition in the schema and turns each column that is not left out into a
// SheetColumn, in schema order; names are compared case-insensitively. The kind comes from the
// start of the lowercased type: varchar(n) or nvarchar(n) is text of width n, datetime is a date,
// money is money, bit is a boolean, and any type starting with int is an integer. Any other type
// stays text without a width.
QList<SheetColumn> tableColumns(const QString &table, const QStringList &leftOut)
{
    // Anchored at the start, so "nvarchar(40) not null" gives width 40.
    static const QRegularExpression width(QStringLiteral("^n?varchar\\((\\d+)\\)"), QRegularExpression::CaseInsensitiveOption);
    QList<SheetColumn> out;
    for (const Schema::TableDef &t : Schema::tables()) {
        if (QString::fromUtf8(t.name) != table || !t.columns)
            continue;
        for (const auto &[name, type] : Schema::parseColumnSpec(QString::fromUtf8(t.columns))) {
            bool skip = false;
            for (const QString &l : leftOut)
                skip = skip || l.compare(name, Qt::CaseInsensitive) == 0;
            if (skip)
                continue;
            const QString base = type.trimmed().toLower();
            SheetColumn c{name, SheetColumnKind::Text, 0};
            if (const auto m = width.match(base); m.hasMatch())
                c.width = m.captured(1).toInt();
            else if (base.startsWith(QLatin1String("datetime")))
                c.kind = SheetColumnKind::Date;
            else if (base.startsWith(QLatin1String("money")))
                c.kind = SheetColumnKind::Money;
            else if (base.startsWith(QLatin1String("bit")))
                c.kind = SheetColumnKind::Boolean;
            else if (base.startsWith(QLatin1String("int")))
                c.kind = SheetColumnKind::Integer;
            out << c;
        }
    }
    return out;
}

} // namespace

// The three targets are built once, on the first call; any kind other than Books or Magazines
// gives the readers target.
const SheetTarget &sheetTarget(SheetTarget::Kind kind)
{
    static const SheetTarget books{SheetTarget::Books, QStringLiteral("图书资料"), split("状态,借出次数,入库时间,图片,ISBN,ID"),
                                   QStringLiteral("图书编号"), QStringLiteral("图书名称")};
    static const SheetTarget magazines{SheetTarget::Magazines, QStringLiteral("期刊资料"), split("状态,借出次数,入库时间,图片,ID"),
                                       QStringLiteral("期刊编号"), QStringLiteral("期刊名称")};
    static const SheetTarget readers{SheetTarget::Readers, QStringLiteral("读者资料"), split("状态,借阅次数,密码,照片,ID"),
                                     QStringLiteral("编号"), QStringLiteral("姓名")};
    return kind == SheetTarget::Books ? books : kind == SheetTarget::Magazines ? magazines : readers;
}

SheetImport::SheetImport(Database &db, MessageSink &messages, const SheetTarget &target)
    : m_db(db), m_messages(messages), m_target(target), m_columns(tableColumns(target.table, target.leftOut))
{
    // indexOf gives -1 when a column is missing or left out; convert then fails every row on that
    // column.
    const QStringList names = columnNames();
    m_numberAt = int(names.indexOf(target.numberColumn));
    m_nameAt = int(names.indexOf(target.nameColumn));
}

QStringList SheetImport::columnNames() const
{
    QStringList out;
    for (const SheetColumn &c : m_columns)
        out << c.name;
    return out;
}

QString SheetImport::cellText(const SheetCell &c) const { return c.kind == SheetCell::Empty ? QString() : c.text.trimmed(); }

// Reports the problem found by the other overload through the message sink, as an error or a
// warning as it says.
bool SheetImport::setSheet(const SheetData &sheet, int titleRow, int dataRow)
{
    QString problem;
    bool isError = false;
    if (setSheet(sheet, titleRow, dataRow, &problem, &isError))
        return true;
    if (isError)
        m_messages.error(problem);
    else
        m_messages.warn(problem);
    return false;
}

bool SheetImport::setSheet(const SheetData &sheet, int titleRow, int dataRow, QString *problem, bool *isError)
{
    // Everything from an earlier sheet is dropped first, so a failure leaves no sheet, titles or
    // rows. The cached inserts depend on the title count, so they are rebuilt too.
    m_sheet = nullptr;
    m_inserts.clear();
    m_titles.clear();
    m_rows.clear();
    m_written = 0;
    *isError = false;
    // Rows are counted from 1. A bad order is only a warning; a title row past the sheet's end is
    // an error.
    if (titleRow < 1 || dataRow <= titleRow) {
        *problem = QStringLiteral("Excel数据行位置必须在标题行位置之后，请重新设置！");
        return false;
    }
    if (titleRow > sheet.rowCount()) {
        *problem = QStringLiteral("Excel数据读取失败,请检查表头行数是否正确！");
        *isError = true;
        return false;
    }
    const QList<SheetCell> &title = sheet.rows.at(titleRow - 1);
    // Empty cells at the end of the title row are not columns: "A","B","","" gives two titles,
    // while an empty cell between titles stays as an empty title.
    int used = int(title.size());
    while (used > 0 && title.at(used - 1).isEmpty())
        --used;
    for (int c = 0; c < used; ++c)
        m_titles << cellText(title.at(c));
    if (m_titles.isEmpty()) {
        *problem = QStringLiteral("Excel数据读取失败,请检查表头行数是否正确！");
        *isError = true;
        return false;
    }
    // Sheet columns map to table columns by position, so extra titles have nowhere to go; the
    // message names them and is a warning.
    if (m_titles.size() > m_columns.size()) {
        *problem = QStringLiteral("Excel文件的列数（%1列）多于数据库字段数（%2个），多出的列无法导入：")
                       .arg(m_titles.size())
                       .arg(m_columns.size())
            + m_titles.mid(m_columns.size()).join(QStringLiteral("、")) + QStringLiteral("\n请删除多出的列后重新打开。");
        m_titles.clear();
        return false;
    }
    // A data row is kept when any of its first title-count cells has content; cells to the right
    // of the last title do not count.
    for (int r = dataRow; r <= sheet.rowCount(); ++r) {
        bool empty = true;
        for (int c = 1; c <= m_titles.size() && empty; ++c)
            empty = sheet.cell(r, c).isEmpty();
        if (!empty)
            m_rows << r;
    }
    m_sheet = &sheet;
    return true;
}

QStringList SheetImport::titleMismatches() const
{
    QStringList out;
    // setSheet has refused more titles than columns, so every title index has a column.
    for (qsizetype c = 0; c < m_titles.size(); ++c) {
        const QString &name = m_columns.at(c).name;
        if (m_titles.at(c).compare(name, Qt::CaseInsensitive) != 0)
            out << QStringLiteral("第%1列标题为“%2”，该列将导入到“%3”").arg(c + 1).arg(m_titles.at(c), name);
    }
    return out;
}

SheetImport::Converted SheetImport::convert(int r) const
{
    Converted out;
    const int n = int(m_titles.size());
    // Sets the error as "[column]reason" and returns the partly filled result; importSlice then
    // looks only at the error.
    auto fail = [&out](const QString &column, const QString &why) {
        out.error = QLatin1Char('[') + column + QStringLiteral("]") + why;
        return out;
    };
    // A problem the sheet data holds for this row is returned as the error as is, before any cell
    // is checked.
    if (const auto problem = m_sheet->rowProblems.constFind(r); problem != m_sheet->rowProblems.cend()) {
        out.error = *problem;
        return out;
    }
    // What a spreadsheet program writes for a long number kept as a number
    // ("9.78711E+12"): its last digits are gone and cannot be told back.
    static const QRegularExpression exponent(QStringLiteral("^\\d(\\.\\d+)?[eE]\\+\\d{1,3}$"));
    // Values are appended in column order, so index c of the values matches column c, and the
    // number and name positions can be read back below.
    for (int c = 0; c < n; ++c) {
        const SheetColumn &col = m_columns.at(c);
        const SheetCell &cell = m_sheet->cell(r, c + 1);
        const QString text = cellText(cell);
        switch (col.kind) {
        case SheetColumnKind::Text:
            // The width counts QString characters; a cell the sheet holds as a number is not
            // tested for the exponent form.
            if (col.width > 0 && text.size() > col.width)
                return fail(col.name, QStringLiteral("超过%1个字符").arg(col.width));
            if (cell.kind == SheetCell::Text && exponent.match(text).hasMatch())
                return fail(col.name, QStringLiteral("是科学计数法形式的数字（") + text
                                          + QStringLiteral("），后面的位数已丢失：请把该列设为文本格式，填好完整的号码后重新保存"));
            out.values << text;
            break;
        case SheetColumnKind::Date: {
            if (text.isEmpty()) {
                out.values << QVariant();
                break;
            }
            // A date cell gives its date; otherwise the text is parsed. A numeric cell that still
            // fails is passed to dateFromSerial when it lies in [1, 2958466).
            QDate d = cell.kind == SheetCell::Date ? cell.date : dateFromText(text);
            if (!d.isValid() && cell.kind == SheetCell::Number) {
                const double serial = text.toDouble();
                if (serial >= 1 && serial < 2958466)
                    d = dateFromSerial(serial);
            }
            // Dates outside the years 1753 to 9999 are refused, as unparseable ones are.
            if (!d.isValid() || d.year() < 1753 || d.year() > 9999)
                return fail(col.name, QStringLiteral("不是有效的日期：") + text);
            out.values << d;
            break;
        }
        case SheetColumnKind::Integer: {
            if (text.isEmpty()) {
                out.values << 0;
                break;
            }
            bool ok = false;
            // Parsed as a double, so "12.0" gives 12 while "12.5" and "abc" fail; magnitudes above
            // 2147483647 fail before the int cast. An empty cell is stored as 0, not null.
            const double v = text.toDouble(&ok);
            if (!ok || v != std::floor(v))
                return fail(col.name, QStringLiteral("应为整数：") + text);
            if (std::fabs(v) > 2147483647.0)
                return fail(col.name, QStringLiteral("数值过大：") + text);
            out.values << int(v);
            break;
        }
        case SheetColumnKind::Money: {
            if (text.isEmpty()) {
                out.values << QVariant::fromValue(Money());
                break;
            }
            // Plain amounts first (a negative balance too), then a price as
            // catalogues write it ("CNY1,280.00", "36.50元").
            std::optional<Money> m = Money::parse(text);
            if (!m)
                m = readPrice(text);
            // Amounts whose unit count reaches 922337203685477 in magnitude are refused, as
            // unreadable ones are.
            if (!m || std::llabs(m->units()) >= 922337203685477LL)
                return fail(col.name, QStringLiteral("不是有效的金额：") + text);
            out.values << QVariant::fromValue(*m);
            break;
        }
        case SheetColumnKind::Boolean: {
            // Lowercasing makes true/false match in any case; an empty cell counts as false, and
            // both values are bound in the form m_db.toBind gives.
            const QString t = text.toLower();
            if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("false") || t == QStringLiteral("否"))
                out.values << m_db.toBind(false);
            else if (t == QLatin1String("1") || t == QLatin1String("true") || t == QStringLiteral("是"))
                out.values << m_db.toBind(true);
            else
                return fail(col.name, QStringLiteral("应为“是”或“否”：") + text);
            break;
        }
        }
    }
    const int numberAt = m_numberAt, nameAt = m_nameAt;
    // Both key columns must lie among the sheet's columns and be non-empty after conversion; a
    // sheet too narrow to reach the number column fails every row.
    if (numberAt < 0 || numberAt >= n || out.values.at(numberAt).toString().isEmpty())
        return fail(m_target.numberColumn, QStringLiteral("不能为空"));
    if (nameAt < 0 || nameAt >= n || out.values.at(nameAt).toString().isEmpty())
        return fail(m_target.nameColumn, QStringLiteral("不能为空"));
    return out;
}

// One prepared insert for each row count: 3 columns and 2 rows give "(?,?,?),(?,?,?)". The cache
// is keyed by row count only, which holds because the columns stay the same until setSheet clears
// it. Conflicting rows are skipped, and only the inserted rows return their number.
QSqlQuery &SheetImport::insertStatement(const QStringList &columns, int rowCount)
{
    auto it = m_inserts.find(rowCount);
    if (it == m_inserts.end()) {
        const QString row = QLatin1Char('(') + QStringLiteral("?,").repeated(columns.size()).chopped(1) + QLatin1Char(')');
        QString rows = row;
        for (int i = 1; i < rowCount; ++i)
            rows += QLatin1Char(',') + row;
        it = m_inserts.insert(rowCount, m_db.prepare(QStringLiteral("insert into ") + m_target.table + QStringLiteral(" (")
                                                         + columns.join(QLatin1Char(',')) + QStringLiteral(") values ") + rows
                                                         + QStringLiteral(" on conflict do nothing returning ") + m_target.numberColumn,
                                                     "SheetImport::insert"));
    }
    return *it;
}

void SheetImport::insertRows(const QStringList &columns, const QList<Pending> &rows, QList<SheetRowOutcome> &outcomes,
                             int numberAt)
{
    if (rows.isEmpty())
        return;
    // The binds are the rows' values one after another, matching the placeholders row by row.
    QVariantList binds;
    binds.reserve(rows.size() * columns.size());
    for (const Pending &p : rows)
        binds += p.values;
    QSqlQuery &q = insertStatement(columns, int(rows.size()));
    m_db.execPrepared(q, binds, "SheetImport::insert");
    QSet<QString> written;
    // The returned numbers are those of the rows actually written.
    while (q.next())
        written.insert(q.value(0).toString());
    q.finish();
    // A row whose number did not come back was skipped by the conflict clause and fails, naming
    // its number; numbers are compared as strings.
    for (const Pending &p : rows) {
        const QString number = p.values.at(numberAt).toString();
        SheetRowOutcome &o = outcomes[p.outcome];
        if (written.contains(number))
            o.imported = true;
        else
            o.reason = QStringLiteral("编号已存在：") + number;
    }
}

bool SheetImport::importSlice(int first, int count, QList<SheetRowOutcome> &outcomes)
{
    const int n = int(m_titles.size());
    // Only the first title-count table columns take sheet values. The fixed columns appended below
    // must follow in the same order as the values appended for each target further down.
    const QStringList names = columnNames().mid(0, n);
    QStringList columns = names;
    const int before = int(outcomes.size());
    const int end = std::min(first + count, int(m_rows.size()));
    auto cellsOf = [this, n](int r) {
        QStringList cells;
        for (int c = 1; c <= n; ++c)
            cells << cellText(m_sheet->cell(r, c));
        return cells;
    };
    // Looked up among the sheet-filled columns only, so each index, when not -1, is valid in a
    // converted row.
    const int issnAt = int(names.indexOf(QStringLiteral("ISSN")));
    const int typeAt = int(names.indexOf(QStringLiteral("类型")));
    const int stdAt = int(names.indexOf(QStringLiteral("标准ISBN")));
    switch (m_target.kind) {
    case SheetTarget::Books:
        columns << QStringLiteral("ISBN") << QStringLiteral("状态") << QStringLiteral("入库时间");
        break;
    case SheetTarget::Magazines:
        columns << QStringLiteral("状态") << QStringLiteral("入库时间");
        // Magazines get an ISSN column only when the sheet does not fill one.
        if (issnAt < 0)
            columns << QStringLiteral("ISSN");
        break;
    case SheetTarget::Readers:
        columns << QStringLiteral("状态") << QStringLiteral("密码");
        break;
    }
    const int numberAt = int(names.indexOf(m_target.numberColumn));
    try {
        Transaction tx(m_db);
        // Reader types, and which of them are prepaid, are read once and kept for later slices and
        // sheets.
        if (m_target.kind == SheetTarget::Readers && m_readerTypes.isEmpty()) {
            QSqlQuery q = m_db.exec(QStringLiteral("select 类型名称,包租 from 读者类型"), {}, "SheetImport::types");
            while (q.next()) {
                m_readerTypes.insert(q.value(0).toString().trimmed());
                if (toBool(q.value(1)))
                    m_prepaidTypes.insert(q.value(0).toString().trimmed());
            }
        }
        // Rows that passed their checks wait here and go in many to a
        // statement; a row whose number is already taken is not inserted
        // and not returned, and fails with the number.
        QList<Pending> pending;
        QSet<QString> pendingNumbers;
        auto flush = [&] {
            insertRows(columns, pending, outcomes, numberAt);
            pending.clear();
            pendingNumbers.clear();
        };
        // Each row's outcome is pushed in sheet order. Pending stores the index the outcome is
        // about to take, so insertRows can mark it later.
        for (int i = first; i < end; ++i) {
            const int r = m_rows.at(i);
            SheetRowOutcome o{r, false, {}, cellsOf(r)};
            Converted v = convert(r);
            if (v.error.isEmpty()) {
                switch (m_target.kind) {
                case SheetTarget::Books: {
                    // The ISBN is taken from the raw text of sheet column 3, whatever that column
                    // is named. Dashes and spaces are stripped, and a non-empty value is turned to
                    // 13 digits.
                    QString isbn = n >= 3 ? cellText(m_sheet->cell(r, 3)) : QString();
                    isbn.remove(QLatin1Char('-'));
                    isbn.remove(QLatin1Char(' '));
                    v.values << (isbn.isEmpty() ? isbn : isbnTo13(isbn)) << Status::Copy::OnShelf << m_today;
                    break;
                }
                case SheetTarget::Magazines: {
                    // The plain ISSN comes from the 标准ISBN column; it fills an empty ISSN cell or
                    // the appended ISSN column.
                    QString issn = stdAt >= 0 ? v.values.at(stdAt).toString() : QString();
                    issn.remove(QLatin1Char('-'));
                    issn.remove(QLatin1Char(' '));
                    v.values << Status::Copy::OnShelf << m_today;
                    if (issnAt < 0)
                        v.values << issn;
                    else if (v.values.at(issnAt).toString().isEmpty())
                        v.values[issnAt] = issn;
                    break;
                }
                case SheetTarget::Readers: {
                    const QString type = typeAt >= 0 ? v.values.at(typeAt).toString() : QString();
                    // Type names were trimmed when read and cell text is trimmed, so surrounding
                    // spaces cause no mismatch; an unknown type fails the row.
                    if (!m_readerTypes.contains(type)) {
                        v.error = QStringLiteral("[类型]读者类型“") + type + QStringLiteral("”不存在，请先在读者类型设置中添加");
                        break;
                    }
                    v.values << (m_prepaidTypes.contains(type) ? Status::Card::Waiting : Status::Card::Normal)
                             << defaultReaderPassword();
                    break;
                }
                }
            }
            if (v.error.isEmpty()) {
                // With numbers A, B, A, the third row flushes A and B, then goes into the next
                // statement and fails as already existing.
                const QString number = v.values.at(numberAt).toString();
                // The same number twice in one statement would come back
                // once: the later row waits for the next statement, where
                // the earlier one's number is taken.
                if (pendingNumbers.contains(number))
                    flush();
                pendingNumbers.insert(number);
                pending.append(Pending{int(outcomes.size()), std::move(v.values)});
            }
            o.reason = v.error;
            outcomes << o;
            // A full batch of RowsPerStatement rows is written at once; the rest goes in the flush
            // after the loop.
            if (pending.size() == RowsPerStatement)
                flush();
        }
        flush();
        tx.commit();
        // Rows count as written only after the commit.
        for (int i = before; i < outcomes.size(); ++i)
            m_written += outcomes.at(i).imported;
        return true;
    } catch (const DbError &e) {
        m_messages.showError(importStoppedText(e, m_written,
                                               QStringLiteral("稍后再导入同一文件即可继续：已导入的行会因编号已存在而不再写入。")),
                             e.details());
        // On a database error the slice's outcomes are replaced: every row in [first, end) is
        // reported failed with the error, including rows that passed their checks.
        outcomes.resize(before);
        for (int i = first; i < end; ++i)
            outcomes << SheetRowOutcome{m_rows.at(i), false, QStringLiteral("数据库写入失败：") + e.userMessage(), cellsOf(m_rows.at(i))};
        return false;
    }
}

} // namespace qandor
