/*
 * Imports the values of MARC profile rows into the book or magazine table named by numberTable.
 * The constructor maps each list column to its table column's text width. prepare() picks the next
 * item number, records the highest id before the run, finds rows already catalogued and settles
 * whether they are imported as copies. importSlice() then writes a range of rows in one
 * transaction: buildRow checks a row and gives its insert values, callNumber gives books a class
 * serial, and insertRows writes many rows per statement, renumbering any row whose number was
 * taken. nextRows() swaps in the next part of a long file and keeps the duplicates' answer and the
 * numbering.
 */
#include "import/marcimport.h"
#include "catalogue/catalogueservices.h"
#include "data/money.h"
#include "data/pricetext.h"
#include "data/schema.h"
#include "data/statuswords.h"
#include "import/importstop.h"

#include <QRegularExpression>

namespace qandor {

namespace {

// The list column a table column is filled from, where the names differ.
QString tableColumn(const QString &listColumn)
{
    // A list column with no entry here keeps its own name, so the table column must share it.
    if (listColumn == QLatin1String("标准ISSN"))
        return QStringLiteral("标准ISBN");
    if (listColumn == QLatin1String("出版时间"))
        return QStringLiteral("出版日期");
    if (listColumn == QLatin1String("附件"))
        return QStringLiteral("配送物品");
    return listColumn;
}

// Reads the width of each varchar or nvarchar column of the table from the schema. For example, a
// type "nvarchar(60) not null" gives 60. Other types have no entry, so a later value() lookup
// gives 0, which means no limit.
QHash<QString, int> textWidths(const QString &table)
{
    // Anchored at the start, so only the type's leading varchar size counts; the optional n also
    // takes nvarchar.
    static const QRegularExpression width(QStringLiteral("^n?varchar\\((\\d+)\\)"), QRegularExpression::CaseInsensitiveOption);
    QHash<QString, int> out;
    for (const Schema::TableDef &t : Schema::tables()) {
        if (QString::fromUtf8(t.name) != table || !t.columns)
            continue;
        for (const auto &[name, type] : Schema::parseColumnSpec(QString::fromUtf8(t.columns))) {
            const auto m = width.match(type);
            if (m.hasMatch())
                out.insert(name, m.captured(1).toInt());
        }
    }
    return out;
}

// The columns only some profiles read (the MARC 21 one's series and notes).
QVariant textOrNull(const QStringList &values, qsizetype i)
{
    // An empty or absent value becomes NULL rather than an empty string, so a profile without
    // these columns leaves them NULL.
    return values.value(i).isEmpty() ? QVariant() : QVariant(values.at(i));
}

QStringList bookInsertColumns()
{
    // The order must match the book values that buildRow puts in binds, one for one, 23 in all;
    // the first column, the item number, is filled in by insertRows.
    static const QStringList c = QStringLiteral("图书编号,状态,图书名称,标准ISBN,ISBN,分类号,分类名,种次号,索书号,作者信息,定价,出版社,"
                                                "出版地,出版年,页码,开本,语种,配送物品,内容简介,批次,入库时间,所属丛书,备注信息")
                                     .split(QLatin1Char(','));
    return c;
}

QStringList magazineInsertColumns()
{
    // The order matches the 17 magazine values built in buildRow, with the item number first.
    static const QStringList c = QStringLiteral("期刊编号,状态,期刊名称,标准ISBN,ISSN,刊期类别,分类号,分类名,主编信息,定价,出版社,出版地,"
                                                "出版日期,开本,语种,配送物品,入库时间")
                                     .split(QLatin1Char(','));
    return c;
}

} // namespace

MarcImport::MarcImport(Database &db, MessageSink &messages, const MarcProfile &profile)
    : m_db(db), m_messages(messages), m_profile(profile),
      m_kind(profile.kind == MarcProfile::Kind::Books ? NumberKind::Book : NumberKind::Magazine),
      m_columnWidth(textWidths(numberTable(m_kind)))
{
    // One width per profile column, in list order, looked up under the mapped table name: "标准ISSN"
    // takes the width of "标准ISBN", for example.
    for (const QString &column : m_profile.columns)
        m_listWidth << m_columnWidth.value(tableColumn(column));
}

QDate MarcImport::publicationDate(const QString &text)
{
    // The lookarounds reject a run of more than four digits, so "12345" gives no year, while
    // "1876-1970" gives 1876 because the match stops at the dash.
    static const QRegularExpression year(QStringLiteral("(?<!\\d)(\\d{4})(?!\\d)"));
    const auto m = year.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), 1, 1);
}

// Left-pads with zeros to m_width and never cuts: with width 5, 7 gives "00007" and 123456 stays
// "123456".
QString MarcImport::padded(qlonglong n) const
{
    QString text = QString::number(n);
    if (text.size() < m_width)
        text.prepend(QString(m_width - text.size(), QLatin1Char('0')));
    return text;
}

// Sets m_width before any padded() call, since the messages below pad m_next. The next number is 1
// in an empty table and one past the newest row's number when that number is a whole number: a
// newest "00042" gives 43, shown as "00043" at width 5.
bool MarcImport::startNumbering()
{
    const NumberingSettings settings = loadNumberingSettings(m_db);
    const NumberRule &rule = settings.rule(m_kind);
    m_width = clampNumberLength(rule.length);
    const QString table = numberTable(m_kind), column = numberColumn(m_kind);
    const QString what = m_kind == NumberKind::Book ? QStringLiteral("图书") : QStringLiteral("期刊");
    const QVariant newest = m_db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") + table
                                            + QStringLiteral(" order by id desc") + m_db.dialect().limit(1),
                                        {}, "MarcImport::numbering");
    const QString last = newest.toString().trimmed();
    bool numeric = false;
    const qlonglong n = last.toLongLong(&numeric);
    // No newest row at all: numbering starts at 1.
    if (!newest.isValid()) {
        m_next = 1;
    } else if (numeric && n >= 0) {
        m_next = n + 1;
    } else {
        // The newest number is not a whole number: carry on after the
        // highest one that is, so imported copies still get numbers.
        qlonglong highest = 0;
        // Scans every number in the table; values that are not whole numbers are ignored, and if
        // none is, numbering starts at 1.
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + column + QStringLiteral(" from ") + table, {}, "MarcImport::numbering");
        while (q.next()) {
            bool ok = false;
            const qlonglong v = q.value(0).toString().trimmed().toLongLong(&ok);
            if (ok && v > highest)
                highest = v;
        }
        m_next = highest + 1;
        m_messages.show(QStringLiteral("最新的") + what + QStringLiteral("编号[") + last
                            + QStringLiteral("]不是数字编号，导入的") + what + QStringLiteral("将从编号[") + padded(m_next)
                            + QStringLiteral("]起依次编号。"),
                        MessageKind::Information);
        // Returns before the rule check below, so in this case only the one message above is
        // shown.
        return true;
    }
    if (!rule.autoOn)
        m_messages.show(QStringLiteral("自动编号功能已关闭，但导入的") + what + QStringLiteral("必须有编号：将按编号规则（")
                            + QString::number(m_width) + QStringLiteral("位）从编号[") + padded(m_next)
                            + QStringLiteral("]起依次编号。"),
                        MessageKind::Information);
    return true;
}

// Books of 10 or 13 characters after stripping are passed to isbnTo13, so both forms share one
// key. Other lengths, and every magazine number, only lose dashes and spaces.
QString MarcImport::numberKey(const QString &text) const
{
    // The form the plain column holds: "978-7-111-07127-3", "7111071271"
    // and "9787111071273" are one book.
    QString plain = text;
    plain.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    if (m_kind == NumberKind::Book && (plain.size() == 10 || plain.size() == 13))
        return isbnTo13(plain);
    return plain;
}

// Fills m_duplicates with indexes into m_rows whose standard number and title match a row that
// existed before the run. The database compares the plain ISBN or ISSN column with the key; the
// title must then equal the row's title exactly, after trimming the stored value.
void MarcImport::findDuplicates()
{
    m_duplicates.clear();
    // Rows written by this run are not duplicates: into a catalogue that was
    // empty when the run began, nothing is.
    if (m_lastIdBefore <= 0)
        return;
    // The title column is named as in the table, so a magazine's list title maps through
    // tableColumn too.
    const QString titleCol = tableColumn(m_profile.columns.at(m_profile.titleColumn));
    const QString plainCol = m_kind == NumberKind::Book ? QStringLiteral("ISBN") : QStringLiteral("ISSN");
    // Rows with the same key are grouped, so one database row marks every list row that matches
    // it.
    QHash<QString, QList<qsizetype>> byNumber;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString number = numberKey(m_rows.at(i).value(m_profile.standardNumberColumn));
        if (!number.isEmpty())
            byNumber[number].append(i);
    }
    const QStringList numbers = byNumber.keys();
    constexpr qsizetype Batch = 200;
    // At most 200 keys per query keeps the IN list bounded: 450 distinct keys take three queries,
    // of 200, 200 and 50.
    for (qsizetype from = 0; from < numbers.size(); from += Batch) {
        const QStringList part = numbers.mid(from, Batch);
        QVariantList binds;
        for (const QString &n : part)
            binds << n;
        const QString marks = QStringLiteral("?,").repeated(part.size()).chopped(1);
        // The id<=? bound leaves out rows written by this run, which all have higher ids.
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + plainCol + QLatin1Char(',') + titleCol + QStringLiteral(" from ")
                                    + numberTable(m_kind) + QStringLiteral(" where id<=? and ") + plainCol + QStringLiteral(" in (")
                                    + marks + QLatin1Char(')'),
                                QVariantList{m_lastIdBefore} + binds, "MarcImport::duplicates");
        while (q.next()) {
            const QString number = q.value(0).toString().trimmed();
            const QString title = q.value(1).toString().trimmed();
            for (qsizetype i : byNumber.value(number))
                if (m_rows.at(i).value(m_profile.titleColumn) == title)
                    m_duplicates.insert(i);
        }
    }
}

// Resets the state of the run. The order matters: m_lastIdBefore must be read before
// findDuplicates, which filters on it. A DbError in any step is shown and makes prepare return
// false before the duplicates question is asked.
bool MarcImport::prepare(const QList<QStringList> &rows, DuplicateChoice choice)
{
    m_rows = rows;
    m_written = 0;
    m_callNumbers.clear();
    m_earlierCalls.clear();
    m_classSerial.clear();
    try {
        startNumbering();
        m_lastIdBefore = m_db.scalar(QStringLiteral("select max(id) from ") + numberTable(m_kind), {}, "MarcImport::prepare").toLongLong();
        findDuplicates();
        m_insertColumns = m_kind == NumberKind::Book ? bookInsertColumns() : magazineInsertColumns();
        m_inserts.clear();
        // The single-row statement is prepared here inside the try, so a DbError from it is shown
        // by prepare.
        insertStatement(1);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    // Copy imports duplicates and Skip drops them; Ask starts as "skip" and asks only when
    // duplicates were found.
    m_copyDuplicates = choice == DuplicateChoice::Copy;
    if (!m_duplicates.isEmpty() && choice == DuplicateChoice::Ask) {
        const QString what = m_kind == NumberKind::Book ? QStringLiteral("标准ISBN和图书名称") : QStringLiteral("标准ISSN和期刊名称");
        m_copyDuplicates = m_messages.ask(QStringLiteral("选中的数据中有%1条记录在馆藏中已经存在（").arg(m_duplicates.size()) + what
                                              + QStringLiteral("相同）。\n是否将这些记录作为复本导入？\n选择“否”则跳过这些记录。"),
                                          QuestionKind::YesNo);
    }
    return true;
}

// m_classSerial is not touched here because importSlice clears and reloads it for each slice.
bool MarcImport::nextRows(const QList<QStringList> &rows)
{
    // Call numbers given so far are kept as hashes only: a later copy of one
    // of them is looked up in the database, which now holds it.
    for (auto it = m_callNumbers.cbegin(); it != m_callNumbers.cend(); ++it)
        m_earlierCalls.insert(qHash(it.key()));
    m_callNumbers.clear();
    m_rows = rows;
    try {
        findDuplicates();
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

// Reports only the first column that is too long. Lengths are counted in QString characters: a
// value of 12 characters in a column of width 10 gives that column's name followed by "超过10个字符".
// Width 0 is never checked.
QString MarcImport::checkWidths(const QStringList &values) const
{
    for (qsizetype c = 0; c < m_listWidth.size(); ++c) {
        const int width = m_listWidth.at(c);
        if (width > 0 && c < values.size() && values.at(c).size() > width)
            return m_profile.columns.at(c) + QStringLiteral("超过%1个字符").arg(width);
    }
    return {};
}

// Gives a book its class serial and call number "class/serial". The 0x1f separator keeps the parts
// of the key apart, so "ab"+"c" and "a"+"bc" differ. Copies with the same class, title and ISBN
// within this part share one result from m_callNumbers.
void MarcImport::callNumber(const QString &cls, const QString &title, const QString &isbn, bool duplicate, int &serial,
                            QString &call)
{
    const QString key = cls + QChar(0x1f) + title + QChar(0x1f) + numberKey(isbn);
    if (const auto it = m_callNumbers.constFind(key); it != m_callNumbers.cend()) {
        serial = it->first;
        call = it->second;
        return;
    }
    // Only a record already in the catalogue (same ISBN and title), or one
    // of an earlier part of this run, shares the call number of a copy there.
    if (duplicate || m_earlierCalls.contains(qHash(key))) {
        QSqlQuery q = m_db.exec(QStringLiteral("select 种次号,索书号 from 图书资料 where 图书名称=? and 分类号=? and ISBN=?")
                                    + m_db.dialect().limit(1),
                                {title, cls, numberKey(isbn)}, "MarcImport::callNumber");
        // Reuses the serial already in the catalogue and caches it, so further copies of this part
        // skip the query.
        if (q.next()) {
            serial = q.value(0).toInt();
            call = q.value(1).toString();
            m_callNumbers.insert(key, {serial, call});
            return;
        }
    }
    // readClassSerials normally loaded this class for the slice; the query is a fallback, and a
    // class with no rows gives max() NULL, read as 0. For example, a highest serial of 12 gives 13
    // and the call number "class/13".
    auto it = m_classSerial.find(cls);
    if (it == m_classSerial.end())
        it = m_classSerial.insert(cls, m_db.scalar(QStringLiteral("select max(种次号) from 图书资料 where 分类号=?"), {cls},
                                                   "MarcImport::callNumber")
                                           .toInt());
    serial = ++*it;
    call = cls + QLatin1Char('/') + QString::number(serial);
    m_callNumbers.insert(key, {serial, call});
}

// Every class is first set to 0, so a class without rows, which the grouped query does not return,
// also starts at serial 1. Rows that are returned overwrite that 0.
void MarcImport::readClassSerials(const QStringList &classes)
{
    // The highest serial of every class of the slice, read after its lock:
    // one grouped query a few hundred classes at a time, not one per class.
    constexpr qsizetype Chunk = 500;
    for (qsizetype from = 0; from < classes.size(); from += Chunk) {
        const QStringList part = classes.mid(from, Chunk);
        QVariantList binds;
        binds.reserve(part.size());
        for (const QString &cls : part) {
            binds << cls;
            m_classSerial.insert(cls, 0);
        }
        QSqlQuery q = m_db.exec(QStringLiteral("select 分类号,max(种次号) from 图书资料 where 分类号 in (")
                                    + QStringLiteral("?,").repeated(part.size()).chopped(1) + QStringLiteral(") group by 分类号"),
                                binds, "MarcImport::classSerials");
        while (q.next())
            m_classSerial.insert(q.value(0).toString(), q.value(1).toInt());
    }
}

// Checks in order: skipped duplicate, missing title, overlong value, unreadable price. The first
// that applies gives the outcome. std::nullopt means the row is to be inserted with binds.
std::optional<MarcImportOutcome> MarcImport::buildRow(const QStringList &v, bool duplicate, QVariantList &binds)
{
    if (duplicate && !m_copyDuplicates)
        return MarcImportOutcome{MarcImportOutcome::Skipped, {},
                                 QStringLiteral("馆藏中已有相同") + m_profile.columns.at(m_profile.standardNumberColumn)
                                     + QStringLiteral("和名称的记录，已跳过")};
    if (v.value(m_profile.titleColumn).isEmpty())
        return MarcImportOutcome{MarcImportOutcome::Failed, {}, QStringLiteral("缺少题名（%1字段$a子字段）").arg(QLatin1String(m_profile.titleTag))};
    if (const QString tooLong = checkWidths(v); !tooLong.isEmpty())
        return MarcImportOutcome{MarcImportOutcome::Failed, {}, tooLong};

    const QString priceText = v.value(m_profile.priceColumn);
    // An empty price is stored as a default Money, not rejected; a price that readPrice cannot
    // parse fails the row.
    const std::optional<Money> read = priceText.isEmpty() ? std::optional<Money>(Money()) : readPrice(priceText);
    if (!read)
        return MarcImportOutcome{MarcImportOutcome::Failed, {}, QStringLiteral("定价无法识别：") + priceText};
    const Money price = *read;
    if (m_kind == NumberKind::Book) {
        // 图书名称, 标准ISBN, 分类号, 分类名, 作者信息, 定价, 出版社, 出版地, 出版年, 页码, 开本, 语种, 配送物品, 内容简介
        const QString isbn = v.value(1), cls = v.value(2), title = v.value(0);
        int serial = 0;
        QString call;
        // A book without a class gets serial 0 and an empty call number.
        if (!cls.isEmpty())
            callNumber(cls, title, isbn, duplicate, serial, call);
        const QString isbn13 = numberKey(isbn);
        // The blank first value is the item number, filled in by insertRows. The batch is today's
        // year and month as six digits.
        binds = {QString(), Status::Copy::OnShelf, title, isbn, isbn13, cls, v.value(3), serial, call, v.value(4), QVariant::fromValue(price),
                 v.value(6), v.value(7), v.value(8), v.value(9), v.value(10), v.value(11), v.value(12), v.value(13),
                 m_today.toString(QStringLiteral("yyyyMM")), m_today, textOrNull(v, 14), textOrNull(v, 15)};
    } else {
        // 期刊名称, 标准ISSN, 刊期类别, 分类号, 分类名, 主编信息, 定价, 出版社, 出版地, 出版时间, 开本, 语种, 附件
        const QDate published = publicationDate(v.value(9));
        const QString issn = numberKey(v.value(1));
        binds = {QString(), Status::Copy::OnShelf, v.value(0), v.value(1), issn, v.value(2), v.value(3), v.value(4), v.value(5),
                 QVariant::fromValue(price), v.value(7), v.value(8), published.isValid() ? QVariant(published) : QVariant(),
                 v.value(10), v.value(11), v.value(12), m_today};
    }
    // nullopt is the "insert this row" answer; binds now holds its values.
    return std::nullopt;
}

// Cached per row count, so each statement is prepared once per run. insertRows uses full chunks of
// 250 plus one remainder size, so 600 rows prepare statements for 250 and 100 rows. "on conflict
// do nothing returning" reports only the numbers actually written.
QSqlQuery &MarcImport::insertStatement(int rowCount)
{
    auto it = m_inserts.find(rowCount);
    if (it == m_inserts.end()) {
        const QString row = QLatin1Char('(') + QStringLiteral("?,").repeated(m_insertColumns.size()).chopped(1) + QLatin1Char(')');
        QString rows = row;
        for (int i = 1; i < rowCount; ++i)
            rows += QLatin1Char(',') + row;
        // A number another desk took meanwhile is not inserted and not
        // returned: that row is written again with the next number.
        it = m_inserts.insert(rowCount, m_db.prepare(QStringLiteral("insert into ") + numberTable(m_kind) + QStringLiteral(" (")
                                                         + m_insertColumns.join(QLatin1Char(',')) + QStringLiteral(") values ") + rows
                                                         + QStringLiteral(" on conflict do nothing returning ") + numberColumn(m_kind),
                                                     "MarcImport::insert"));
    }
    return *it;
}

// Each round gives every remaining row a fresh number from m_next, writes it and keeps only the
// rows whose number came back from RETURNING. m_next is never moved back, so a taken number is
// stepped over. After more than 1000 rounds, any rows left fail.
void MarcImport::insertRows(QList<Pending> &rows, QList<MarcImportOutcome> &outcomes)
{
    // Many rows a statement: fewer round trips, and the file's title index
    // writes its pending entries once a statement, not once a row.
    constexpr qsizetype RowsPerStatement = 250;
    for (int attempt = 0; !rows.isEmpty(); ++attempt) {
        if (attempt > 1000) {
            for (const Pending &p : rows)
                outcomes[p.outcome] = {MarcImportOutcome::Failed, {}, QStringLiteral("找不到可用的编号")};
            return;
        }
        QList<Pending> again;
        for (qsizetype from = 0; from < rows.size(); from += RowsPerStatement) {
            const qsizetype n = std::min(RowsPerStatement, rows.size() - from);
            QVariantList binds;
            binds.reserve(n * m_insertColumns.size());
            for (qsizetype i = from; i < from + n; ++i) {
                // Position 0 is the item-number column, first in m_insertColumns.
                rows[i].binds[0] = padded(m_next++);
                binds += rows[i].binds;
            }
            QSqlQuery &q = insertStatement(int(n));
            m_db.execPrepared(q, binds, "MarcImport::insert");
            QSet<QString> written;
            while (q.next())
                written.insert(q.value(0).toString());
            // Releases the result set so the cached statement can run again for the next chunk.
            q.finish();
            for (qsizetype i = from; i < from + n; ++i) {
                const QString number = rows[i].binds[0].toString();
                if (written.contains(number))
                    outcomes[rows[i].outcome] = {MarcImportOutcome::Imported, number, {}};
                else
                    again.append(rows[i]);
            }
        }
        rows = again;
    }
}

// One transaction per call: end is clamped to m_rows, so first 500, count 250 over 600 rows
// handles 100 rows. Each row gets exactly one outcome, and m_written grows only after a commit.
bool MarcImport::importSlice(qsizetype first, qsizetype count, QList<MarcImportOutcome> &outcomes)
{
    const qsizetype end = std::min(first + count, m_rows.size());
    const qsizetype before = outcomes.size();
    const qlonglong nextBefore = m_next;
    try {
        Transaction tx(m_db);
        // Other desks may have added copies since the last slice.
        m_classSerial.clear();
        if (m_kind == NumberKind::Book) {
            // The book editor's per-class lock, held to the commit so a copy
            // saved meanwhile cannot get the same serial. Taken in one order
            // so two imports never wait on each other crosswise.
            QStringList classes;
            for (qsizetype i = first; i < end; ++i)
                if (const QString cls = m_rows.at(i).value(m_profile.classColumn); !cls.isEmpty())
                    classes << cls;
            // Sorted and deduplicated, giving every import the same lock order for the classes.
            classes.sort();
            classes.removeDuplicates();
            lockClassSerials(m_db, classes);
            readClassSerials(classes);
        }
        QList<Pending> pending;
        for (qsizetype i = first; i < end; ++i) {
            QVariantList binds;
            if (auto done = buildRow(m_rows.at(i), m_duplicates.contains(i), binds)) {
                outcomes.append(*done);
                continue;
            }
            // The placeholder's index is recorded before it is appended, so insertRows writes the
            // real outcome into this slot.
            pending.append(Pending{outcomes.size(), binds});
            outcomes.append(MarcImportOutcome());
        }
        insertRows(pending, outcomes);
        tx.commit();
        for (qsizetype i = before; i < outcomes.size(); ++i)
            m_written += outcomes.at(i).status == MarcImportOutcome::Imported;
        return true;
    } catch (const DbError &e) {
        m_messages.showError(importStoppedText(e, m_written,
                                               QStringLiteral("稍后再导入同一文件，对已有记录选择“跳过”（命令行缺省即为跳过），"
                                                              "即可从中断处继续。")),
                             e.details());
        // Rolls back the in-memory state with the transaction: numbers are handed out again from
        // where the slice began, and cached call numbers are dropped because they may belong to
        // rows that were not written. The slice's outcomes are replaced by one Failed per row.
        m_next = nextBefore;
        m_callNumbers.clear();
        outcomes.resize(before);
        for (qsizetype i = first; i < end; ++i)
            outcomes.append({MarcImportOutcome::Failed, {}, QStringLiteral("数据库写入失败：") + e.userMessage()});
        return false;
    }
}

} // namespace qandor
