/*
 * Backs the advanced search. It builds a catalogue of searchable columns for a table, keeps the
 * operator's condition rows, and turns them into a WHERE clause and a SELECT through a Dialect.
 * buildSearchCatalogue runs a query that returns no rows to learn the column list. It then
 * classifies each column by its declared schema type, falling back to the driver's field type.
 * SearchBuilder holds that catalogue once loadCatalogue has run, plus rows that name columns by
 * display text. Its row editors keep links and operators valid, and build checks each row and
 * joins them. valueListSql and valueListValues fetch the distinct values of one column.
 */
#include "reports/searchbuilder.h"
#include "data/titleindex.h"

#include "data/schema.h"
#include "data/lookups.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

namespace qandor {

namespace {

// The alias separator is matched with its spaces and without regard to case, so a name that merely
// contains "as" is not split.
const QString AsWord = QStringLiteral(" as ");

enum class Declared { Unknown, Text, Integer, Number, Date, Boolean, Binary };

// Matches by prefix on the trimmed, lowercased type name, so sizes and variants still match:
// nvarchar(50) is Text, integer is Integer and datetime is Date.
Declared fromSystemType(const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (t.startsWith(QLatin1String("nvarchar")) || t.startsWith(QLatin1String("varchar"))
        || t.startsWith(QLatin1String("text")) || t.startsWith(QLatin1String("char")))
        return Declared::Text;
    if (t.startsWith(QLatin1String("int")))
        return Declared::Integer;
    if (t.startsWith(QLatin1String("money")) || t.startsWith(QLatin1String("numeric"))
        || t.startsWith(QLatin1String("decimal")) || t.startsWith(QLatin1String("float")))
        return Declared::Number;
    if (t.startsWith(QLatin1String("datetime")) || t.startsWith(QLatin1String("date")))
        return Declared::Date;
    if (t.startsWith(QLatin1String("bit")))
        return Declared::Boolean;
    if (t.startsWith(QLatin1String("image")))
        return Declared::Binary;
    return Declared::Unknown;
}

// The fallback used when the schema gives no type for the column: the field type the driver
// reports.
Declared fromDriver(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Bool: return Declared::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return Declared::Date;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Declared::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return Declared::Number;
    case QMetaType::QByteArray: return Declared::Binary;
    case QMetaType::QString: return Declared::Text;
    default: return Declared::Unknown;
    }
}

// The declared type of a column of the delivered schema: first in the
// named table, then (for views and joins) in any table holding that name.
Declared declaredInSchema(const QString &table, const QString &column)
{
    // Names compare without regard to case, and in each pass the first match in Schema::tables()
    // order wins.
    const auto &tables = Schema::tables();
    auto lookIn = [&](const Schema::TableDef &def) {
        for (const auto &[name, type] : Schema::parseColumnSpec(QString::fromUtf8(def.columns)))
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return fromSystemType(type);
        return Declared::Unknown;
    };
    for (const auto &def : tables)
        if (QString::fromUtf8(def.name).compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            if (const Declared d = lookIn(def); d != Declared::Unknown)
                return d;
    for (const auto &def : tables)
        if (const Declared d = lookIn(def); d != Declared::Unknown)
            return d;
    return Declared::Unknown;
}

// Trims every item and drops the empty ones: " ID, ,Name " gives ID and Name.
QStringList splitList(const QString &list)
{
    QStringList out;
    for (const QString &item : list.split(QLatin1Char(',')))
        if (!item.trimmed().isEmpty())
            out << item.trimmed();
    return out;
}

// A number as the operator may type it; anything else never reaches SQL.
bool normalNumber(const QString &text, QString &out)
{
    // Accepts only an optional sign, digits and at most one decimal point, so exponents,
    // separators and spaces fail. The output is normalised: +5. becomes 5, .5 becomes 0.5 and -.5
    // becomes -0.5.
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    if (!re.match(text).hasMatch())
        return false;
    out = text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    if (out.startsWith(QLatin1Char('.')))
        out.prepend(QLatin1Char('0'));
    else if (out.startsWith(QLatin1String("-.")))
        out.insert(1, QLatin1Char('0'));
    return true;
}

QDate parseDate(const QString &text)
{
    // Formats are tried in order and the first valid parse wins; yyyy-M-d takes the one-digit
    // months and days that yyyy-MM-dd refuses.
    static const QStringList formats{QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"),
                                     QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy.M.d"),
                                     QStringLiteral("yyyyMMdd")};
    for (const QString &f : formats) {
        const QDate d = QDate::fromString(text, f);
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

// Returns the alias after " as " when there is one, otherwise the part after the first dot,
// otherwise the whole text: "t.Name as Title" gives Title and "t.Name" gives Name.
QString searchDisplayName(const QString &source)
{
    const int as = source.indexOf(AsWord, 0, Qt::CaseInsensitive);
    if (as >= 0)
        return source.mid(as + AsWord.size()).trimmed();
    const int dot = source.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        return source.mid(dot + 1).trimmed();
    return source.trimmed();
}

// Returns the expression before any alias, with its qualifier kept: "t.Name as Title" gives
// t.Name.
QString searchSqlName(const QString &source)
{
    const int as = source.indexOf(AsWord, 0, Qt::CaseInsensitive);
    return (as >= 0 ? source.left(as) : source).trimmed();
}

QList<SearchColumn> buildSearchCatalogue(Database &db, const QString &table, const QString &columnList,
                                         CatalogueMode mode, const QString &extra)
{
    const QStringList listed = splitList(columnList);
    // The where ends in 1=0, so the query yields field metadata and no rows; an extra condition is
    // bracketed ahead of it.
    QString sql = QStringLiteral("select ") + (mode == CatalogueMode::Listed ? listed.join(QLatin1Char(',')) : QStringLiteral("*"))
        + QStringLiteral(" from ") + table + QStringLiteral(" where ");
    if (!extra.trimmed().isEmpty())
        sql += QLatin1Char('(') + extra + QStringLiteral(") and ");
    sql += QStringLiteral("1=0");
    const QSqlRecord rec = db.exec(sql, {}, "buildSearchCatalogue").record();

    QList<SearchColumn> out;
    for (int i = 0; i < rec.count(); ++i) {
        QString source;
        // In Listed mode, the i-th field is filed under the i-th listed expression, alias
        // included. In the other mode, a field is skipped when its name equals a listed one,
        // ignoring case.
        if (mode == CatalogueMode::Listed) {
            if (i >= listed.size())
                break;
            source = listed.at(i);
        } else {
            source = rec.fieldName(i);
            bool excluded = false;
            for (const QString &ex : listed)
                excluded = excluded || ex.compare(source, Qt::CaseInsensitive) == 0;
            if (excluded)
                continue;
        }
        // The bare column behind the expression decides its declared type.
        QString bare = searchSqlName(source);
        if (const int dot = bare.indexOf(QLatin1Char('.')); dot >= 0)
            bare = bare.mid(dot + 1);
        // The schema's declared type is tried first; the driver's type is used only when the
        // schema gives Unknown.
        Declared d = declaredInSchema(table, bare);
        if (d == Declared::Unknown)
            d = fromDriver(rec.field(i));
        SearchColumn c{source, searchDisplayName(source), ColumnClass::Text};
        switch (d) {
        // Binary columns are left out of the catalogue, and Unknown columns are offered as Text.
        case Declared::Binary: continue;
        case Declared::Integer: c.cls = ColumnClass::Integer; break;
        case Declared::Number: c.cls = ColumnClass::Number; break;
        case Declared::Date: c.cls = ColumnClass::Date; break;
        case Declared::Boolean: c.cls = ColumnClass::Boolean; break;
        case Declared::Text:
        case Declared::Unknown: c.cls = ColumnClass::Text; break;
        }
        out << c;
    }
    return out;
}

namespace {
struct OperatorWord {
    SearchOperator op;
    const char *word;
    const char *sql;
};
// Each operator with its displayed word and its SQL fragment; the word and SQL lookups all scan
// this one table.
constexpr OperatorWord Operators[] = {
    {SearchOperator::Like, "近似", " like "},       {SearchOperator::Equal, "等于", "="},
    {SearchOperator::Greater, "大于", ">"},         {SearchOperator::Less, "小于", "<"},
    {SearchOperator::GreaterOrEqual, "大于等于", ">="}, {SearchOperator::LessOrEqual, "小于等于", "<="},
    {SearchOperator::NotEqual, "不等于", "<>"},
};
} // namespace

QString searchLinkWord(SearchLink link)
{
    // None has no word, and searchLinkFromWord tries only And and Or, so it never returns None.
    switch (link) {
    case SearchLink::And:
        return QStringLiteral("并且");
    case SearchLink::Or:
        return QStringLiteral("或者");
    case SearchLink::None:
        break;
    }
    return {};
}

std::optional<SearchLink> searchLinkFromWord(const QString &word)
{
    for (SearchLink l : {SearchLink::And, SearchLink::Or})
        if (searchLinkWord(l) == word)
            return l;
    return std::nullopt;
}

// An operator or word missing from Operators gives an empty string or nullopt.
QString searchOperatorWord(SearchOperator op)
{
    for (const OperatorWord &w : Operators)
        if (w.op == op)
            return QString::fromUtf8(w.word);
    return {};
}

std::optional<SearchOperator> searchOperatorFromWord(const QString &word)
{
    for (const OperatorWord &w : Operators)
        if (QString::fromUtf8(w.word) == word)
            return w.op;
    return std::nullopt;
}

QString searchOperatorSql(SearchOperator op)
{
    for (const OperatorWord &w : Operators)
        if (w.op == op)
            return QString::fromLatin1(w.sql);
    return {};
}

SearchBuilder::SearchBuilder(const Dialect &dialect, QString table, QString columnList, CatalogueMode mode, QString extra)
    : m_dialect(dialect), m_table(std::move(table)), m_columnList(std::move(columnList)),
      m_extra(std::move(extra)), m_mode(mode)
{
}

// Must run before items or addItem; until it does, the catalogue is empty and addItem ignores
// every index.
void SearchBuilder::loadCatalogue(Database &db)
{
    m_columns = buildSearchCatalogue(db, m_table, m_columnList, m_mode, m_extra);
}

QStringList SearchBuilder::items() const
{
    QStringList out;
    for (const SearchColumn &c : m_columns)
        out << c.display;
    return out;
}

// Rows name columns by display text, so when two display names are equal, the first catalogue
// entry is the one used.
int SearchBuilder::indexOfDisplay(const QString &display) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).display == display)
            return i;
    return -1;
}

ColumnClass SearchBuilder::classOf(const QString &display) const
{
    const int i = indexOfDisplay(display);
    // A display name that is not in the catalogue counts as Text and has no SQL name.
    return i < 0 ? ColumnClass::Text : m_columns.at(i).cls;
}

QString SearchBuilder::sqlNameOf(const QString &display) const
{
    const int i = indexOfDisplay(display);
    return i < 0 ? QString() : searchSqlName(m_columns.at(i).source);
}

void SearchBuilder::addItem(int index)
{
    // Out-of-range indexes are ignored. A new row compares with 等于, and every row except the first
    // joins with 并且.
    if (index < 0 || index >= m_columns.size())
        return;
    SearchCondition c;
    c.column = m_columns.at(index).display;
    c.op = SearchOperator::Equal;
    if (!m_rows.isEmpty())
        c.link = SearchLink::And;
    m_rows << c;
}

void SearchBuilder::addItems(QList<int> indexes)
{
    // An empty selection adds the first catalogue column. Selected indexes are sorted, so rows
    // follow catalogue order whatever order they were picked in; repeated indexes add repeated
    // rows.
    if (indexes.isEmpty()) {
        addItem(0);
        return;
    }
    std::sort(indexes.begin(), indexes.end());
    for (int i : indexes)
        addItem(i);
}

void SearchBuilder::addAll()
{
    for (int i = 0; i < m_columns.size(); ++i)
        addItem(i);
}

void SearchBuilder::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The last row moves into the gap instead of shifting the rest, so order is not kept: removing
    // row 1 from A B C D gives A D C. The first row's link is then cleared, because a row that has
    // moved to the front may still carry one.
    if (row == m_rows.size() - 1)
        m_rows.removeLast();
    else
        m_rows[row] = m_rows.takeLast();
    if (!m_rows.isEmpty())
        m_rows[0].link = SearchLink::None;
}

void SearchBuilder::setLink(int row, SearchLink link)
{
    // Row 0 never takes a link, and no row can be set back to None.
    if (row > 0 && row < m_rows.size() && link != SearchLink::None)
        m_rows[row].link = link;
}

void SearchBuilder::setOperator(int row, SearchOperator op)
{
    // An operator that operatorsFor does not offer for the row's column class is ignored.
    if (row >= 0 && row < m_rows.size() && operatorsFor(classOf(m_rows.at(row).column)).contains(op))
        m_rows[row].op = op;
}

void SearchBuilder::setValue(int row, const QString &text)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].value = text.trimmed();
}

QString SearchBuilder::expression() const
{
    if (m_rows.isEmpty())
        return {};
    // Rows are numbered from 1 and joined by their link words: three rows linked with And and then
    // Or give [1] 并且 [2] 或者 [3].
    QString e = QStringLiteral("[1]");
    for (int i = 1; i < m_rows.size(); ++i)
        e += QLatin1Char(' ') + searchLinkWord(m_rows.at(i).link) + QStringLiteral(" [") + QString::number(i + 1) + QLatin1Char(']');
    return e;
}

QStringList SearchBuilder::linkWords()
{
    return {searchLinkWord(SearchLink::And), searchLinkWord(SearchLink::Or)};
}

QStringList SearchBuilder::booleanWords()
{
    return {QStringLiteral("是"), QStringLiteral("否")};
}

QList<SearchOperator> SearchBuilder::operatorsFor(ColumnClass cls)
{
    using O = SearchOperator;
    // Only Text offers 近似, and Boolean offers only equality and inequality; every other class gets
    // the six comparisons.
    switch (cls) {
    case ColumnClass::Text:
        return {O::Like, O::Equal, O::Greater, O::Less, O::GreaterOrEqual, O::LessOrEqual, O::NotEqual};
    case ColumnClass::Boolean:
        return {O::Equal, O::NotEqual};
    default:
        return {O::Equal, O::Greater, O::Less, O::GreaterOrEqual, O::LessOrEqual, O::NotEqual};
    }
}

QStringList SearchBuilder::operatorWordsFor(ColumnClass cls)
{
    QStringList out;
    for (SearchOperator op : operatorsFor(cls))
        out << searchOperatorWord(op);
    return out;
}

bool SearchBuilder::conditionSql(const SearchCondition &c, QString &out, QString &message) const
{
    // Checks run in order: the column exists, the operator suits its class, and the value is not
    // empty. The first failure sets message and returns false.
    const int idx = indexOfDisplay(c.column);
    if (idx < 0) {
        message = QStringLiteral("查询项目[") + c.column + QStringLiteral("]不存在!");
        return false;
    }
    const ColumnClass cls = m_columns.at(idx).cls;
    const QString name = searchSqlName(m_columns.at(idx).source);
    const QString value = c.value.trimmed();
    // An operator the column does not offer would leave a broken statement.
    if (!operatorsFor(cls).contains(c.op)) {
        message = QStringLiteral("请为查询项目[") + c.column + QStringLiteral("]选择查询条件!");
        return false;
    }
    if (value.isEmpty()) {
        message = emptyValueMessage();
        return false;
    }
    QString valueSql;
    switch (cls) {
    case ColumnClass::Text:
        // Every fragment starts with a space, so build can append it directly after the link word.
        if (c.op == SearchOperator::Like) {
            // A title of the catalogue goes through its substring index, the
            // same rows a plain scan would find.
            if (TitleIndex::isIndexed(m_table, name))
                out = QLatin1Char(' ') + TitleIndex::containsQuoted(m_dialect, m_table, name, value);
            else
                out = QLatin1Char(' ') + name + m_dialect.like(value, Dialect::LikeMode::Contains);
            return true;
        }
        // Text compares without regard to the case of Latin letters, as 近似 does.
        out = QLatin1Char(' ') + m_dialect.lower(name) + searchOperatorSql(c.op) + m_dialect.lower(m_dialect.quote(value));
        return true;
    case ColumnClass::Boolean:
        // Any value other than 是 is taken as false.
        valueSql = value == QStringLiteral("是") ? m_dialect.trueValue() : m_dialect.falseValue();
        break;
    case ColumnClass::Date: {
        const QDate d = parseDate(value);
        if (!d.isValid()) {
            message = QStringLiteral("查询项目[") + c.column + QStringLiteral("]的查询条件值不是有效的日期!");
            return false;
        }
        valueSql = m_dialect.dateLiteral(d);
        break;
    }
    case ColumnClass::Integer:
    case ColumnClass::Number:
        // Numbers go in as their normalised text, unquoted; anything normalNumber rejects stops
        // the build.
        if (!normalNumber(value, valueSql)) {
            message = QStringLiteral("查询项目[") + c.column + QStringLiteral("]的查询条件值必须是数字!");
            return false;
        }
        break;
    }
    out = QLatin1Char(' ') + name + searchOperatorSql(c.op) + valueSql;
    return true;
}

SearchBuilder::Result SearchBuilder::build() const
{
    Result r;
    // An empty row list, or a first row without a column, gives the no-condition message with ok
    // left false.
    if (m_rows.isEmpty() || m_rows.first().column.isEmpty()) {
        r.message = noConditionMessage();
        return r;
    }
    QString filter = QStringLiteral(" ");
    bool anyOr = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        const SearchCondition &c = m_rows.at(i);
        if (i > 0) {
            // A row without a link (it cannot be set on a later row) joins with "and".
            const bool isOr = c.link == SearchLink::Or;
            anyOr = anyOr || isOr;
            filter += isOr ? QStringLiteral(" or ") : QStringLiteral(" and ");
        }
        QString cond;
        if (!conditionSql(c, cond, r.message)) {
            // r.row tells the caller which row failed, alongside r.message.
            r.row = i;
            return r;
        }
        filter += cond;
    }
    // With an "or" the filter is bracketed, so a paging test or an extra
    // condition appended with "and" applies to the whole of it.
    const QString extra = m_extra.trimmed();
    // Example: rows A or B with extra X give X and (A or B), spaces aside. Rows A and B, with no
    // extra and outside Listed mode, stay unbracketed; Listed mode always brackets.
    if (m_mode == CatalogueMode::Listed || anyOr || !extra.isEmpty())
        r.where = QLatin1Char('(') + filter + QLatin1Char(')');
    else
        r.where = filter;
    if (!extra.isEmpty())
        r.where = extra + QStringLiteral(" and ") + r.where;
    // Listed mode selects the column list exactly as given, aliases included; the other mode
    // selects every field.
    const QString fields = m_mode == CatalogueMode::Listed ? m_columnList : QStringLiteral("*");
    r.sql = QStringLiteral("select ") + fields + QStringLiteral(" from ") + m_table + QStringLiteral(" where ") + r.where;
    r.ok = true;
    return r;
}

QString valueListSql(const Dialect &dialect, const QString &table, const QString &column,
                     const QString &filter, const QString &extra)
{
    // Nulls become empty strings, so they fold into one value. Without a filter that empty value
    // is left out; with a filter, each value must contain the filter text.
    const QString n = QStringLiteral("coalesce(") + column + QLatin1Char(',') + dialect.quote(QString()) + QLatin1Char(')');
    QString sql = QStringLiteral("select distinct ") + n + QStringLiteral(" from ") + table + QStringLiteral(" where ");
    if (!extra.trimmed().isEmpty())
        sql += extra + QStringLiteral(" and ");
    if (filter.isEmpty())
        sql += n + QStringLiteral("<>") + dialect.quote(QString());
    else
        sql += n + dialect.like(filter, Dialect::LikeMode::Contains);
    return sql;
}

QStringList valueListValues(Database &db, const QString &table, const QString &column,
                            const QString &filter, const QString &extra)
{
    QSqlQuery q = db.exec(valueListSql(db.dialect(), table, column, filter, extra), {}, "valueListValues");
    QStringList out;
    // Collects each distinct value of the first result column as text, in the order the database
    // returns them.
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace qandor
