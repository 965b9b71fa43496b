/*
 * Hands out the next operator-visible number for readers, books and magazines, and keeps each
 * kind's auto-number switch and width in the first SysParameter row. nextItemNumber adds one to
 * the newest row's number. When that number is not a non-negative whole number, it falls back to
 * highestOfForm. proposeItemNumber and offerForTakenNumber wrap it so that database errors become
 * nullopt; offerForTakenNumber acts only after a unique-key violation and goes through
 * numberAfterCollision, which steps forward until a number is free. loadNumberingSettings creates
 * the row with defaults when it is missing, and saveNumberingSettings updates it inside a
 * transaction.
 */
#include "catalogue/itemnumbering.h"

#include <QSqlQuery>

#include <algorithm>

namespace qandor {

QString numberTable(NumberKind kind)
{
    switch (kind) {
    case NumberKind::Reader: return QStringLiteral("读者资料");
    case NumberKind::Book: return QStringLiteral("图书资料");
    case NumberKind::Magazine: return QStringLiteral("期刊资料");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

QString numberColumn(NumberKind kind)
{
    switch (kind) {
    case NumberKind::Reader: return QStringLiteral("编号");
    case NumberKind::Book: return QStringLiteral("图书编号");
    case NumberKind::Magazine: return QStringLiteral("期刊编号");
    }
    return {};
}

NumberRule &NumberingSettings::rule(NumberKind kind)
{
    // Any value that is neither Reader nor Book maps to magazine.
    return kind == NumberKind::Reader ? reader : kind == NumberKind::Book ? book : magazine;
}

const NumberRule &NumberingSettings::rule(NumberKind kind) const
{
    return kind == NumberKind::Reader ? reader : kind == NumberKind::Book ? book : magazine;
}

// For example 0 becomes 1, 12 becomes 10, and 5 stays 5.
int clampNumberLength(int length)
{
    return std::clamp(length, MinNumberLength, MaxNumberLength);
}

namespace {

// Padding only lengthens: (42, 5) gives "00042", (123456, 4) gives "123456", and a length of 0 or
// less adds nothing.
QString padded(qlonglong n, int length)
{
    QString text = QString::number(n);
    while (text.size() < length)
        text.prepend(QLatin1Char('0'));
    return text;
}

// The row limit comes from the database dialect, since its syntax differs between engines.
QString numberSql(const Database &db, NumberKind kind)
{
    // Ordered by id: the newest row decides, not the highest number, so a
    // hand-typed 2000 after 00012 makes the next proposal 02001.
    return QStringLiteral("select ") + numberColumn(kind) + QStringLiteral(" from ") + numberTable(kind)
        + QStringLiteral(" order by id desc") + db.dialect().limit(1);
}

} // namespace

namespace {

bool allDigits(const QString &text)
{
    // Only ASCII 0–9 count, and an empty string is false, so signs and spaces fail.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The highest number of the rule's own form (digits only, `length` long),
// for when the newest number is not one: imported numbers such as "U0002"
// must not stop the numbering. Among equal-length digit strings the text
// order is the numeric order, so the range and the sort can use the
// column's index; a row such as "1A234" inside the range is stepped over.
std::optional<qlonglong> highestOfForm(Database &db, NumberKind kind, int length)
{
    const QString sql = QStringLiteral("select ") + numberColumn(kind) + QStringLiteral(" from ") + numberTable(kind)
        + QStringLiteral(" where length(") + numberColumn(kind) + QStringLiteral(")=? and ") + numberColumn(kind)
        + QStringLiteral(" between ? and ? order by ") + numberColumn(kind) + QStringLiteral(" desc");
    // The bounds are `length` zeros and nines; for length 4 they are "0000" and "9999". Rows come
    // highest first, so the first all-digit row is the answer.
    QSqlQuery q = db.exec(sql, {length, QString(length, u'0'), QString(length, u'9')}, "nextItemNumber");
    while (q.next()) {
        const QString n = q.value(0).toString();
        if (allDigits(n))
            return n.toLongLong();
    }
    return std::nullopt;
}

} // namespace

QString nextItemNumber(Database &db, MessageSink &messages, NumberKind kind, int length)
{
    Q_UNUSED(messages);
    QSqlQuery q = db.exec(numberSql(db, kind), {}, "nextItemNumber");
    // An empty table starts at 1, for example "00001" for length 5.
    if (!q.next())
        return padded(1, length);
    const QString last = q.value(0).toString().trimmed();
    // The first query's result is released before highestOfForm runs another query on the
    // database.
    q.finish();
    bool ok = false;
    const qlonglong n = last.toLongLong(&ok);
    // The upper bound keeps n + 1 from overflowing. "-5" parses but fails n >= 0, and "U0002"
    // fails to parse, so both go to highestOfForm. "00041" at length 5 gives "00042".
    if (ok && n >= 0 && n < std::numeric_limits<qlonglong>::max())
        return padded(n + 1, length);
    // Only the search uses the clamped width, while the padding uses `length` as given.
    const auto highest = highestOfForm(db, kind, clampNumberLength(length));
    return padded(highest ? *highest + 1 : 1, length);
}

std::optional<QString> proposeItemNumber(Database &db, MessageSink &messages, NumberKind kind, int length)
{
    try {
        return nextItemNumber(db, messages, kind, length);
    } catch (const DbError &e) {
        messages.showDbError(e);
        return std::nullopt;
    }
}

std::optional<QString> proposeItemNumber(Database &db, MessageSink &messages, NumberKind kind, const NumberRule &rule)
{
    if (!rule.autoOn)
        return std::nullopt;
    return proposeItemNumber(db, messages, kind, rule.length);
}

std::optional<QString> numberAfterCollision(Database &db, MessageSink &messages, NumberKind kind, const QString &number, int length)
{
    try {
        // A number not found means the save failed for another reason, so nothing is offered.
        // Otherwise candidates step on from the rule's next number, for example 00043 taken and
        // 00044 free gives "00044". After 1000 taken candidates in a row, it gives nullopt.
        if (!valueExists(db, numberTable(kind), numberColumn(kind), number))
            return std::nullopt;
        QString candidate = nextItemNumber(db, messages, kind, length);
        // Other desks may have taken more numbers in between.
        for (int i = 0; i < 1000; ++i) {
            if (!valueExists(db, numberTable(kind), numberColumn(kind), candidate))
                return candidate;
            bool ok = false;
            const qlonglong n = candidate.toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            candidate = padded(n + 1, length);
        }
    } catch (const DbError &e) {
        // A failed query is shown here and gives nullopt, like proposeItemNumber.
        messages.showDbError(e);
    }
    return std::nullopt;
}

QString collisionMessage(const QString &taken, const QString &offered)
{
    return QStringLiteral("编号[") + taken + QStringLiteral("]已被其他工作站抢先使用，系统已为您改为下一个编号[") + offered
        + QStringLiteral("]，请确认后重新保存！");
}

NumberingSettings loadNumberingSettings(Database &db, bool *created)
{
    // The flag is cleared before any query, so it reads false if a query throws.
    if (created)
        *created = false;
    NumberingSettings s;
    QSqlQuery q = db.exec(QStringLiteral("select AutoCreateReaderNum,R_Length,AutoCreateBookNum,B_Length,"
                                         "AutoCreateMagazineNum,M_Length from SysParameter order by ID")
                              + db.dialect().limit(1),
                          {}, "loadNumberingSettings");
    if (q.next()) {
        // Stored widths are clamped on reading; a stored 0 reads as 1.
        s.reader = {toBool(q.value(0)), clampNumberLength(q.value(1).toInt())};
        s.book = {toBool(q.value(2)), clampNumberLength(q.value(3).toInt())};
        s.magazine = {toBool(q.value(4)), clampNumberLength(q.value(5).toInt())};
        return s;
    }
    q.finish();
    // The inserted row carries the struct's defaults: all switches on, widths 4, 5 and 5, marks
    // empty.
    db.exec(QStringLiteral("insert into SysParameter (AutoCreateReaderNum,R_Length,AutoCreateBookNum,B_Length,"
                           "AutoCreateMagazineNum,M_Length,R_FrontMark,R_BehindMark,B_FrontMark,B_BehindMark,"
                           "M_FrontMark,M_BehindMark) values (?,?,?,?,?,?,?,?,?,?,?,?)"),
            {s.reader.autoOn, s.reader.length, s.book.autoOn, s.book.length, s.magazine.autoOn, s.magazine.length,
             QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")},
            "loadNumberingSettings");
    if (created)
        *created = true;
    return s;
}

void saveNumberingSettings(Database &db, const NumberingSettings &s)
{
    Transaction tx(db);
    // The first row by ID is the one updated, the same row loadNumberingSettings reads. With no
    // row, an error is thrown, and saving never creates one.
    const QVariant id = db.scalar(QStringLiteral("select ID from SysParameter order by ID") + db.dialect().limit(1), {},
                                  "saveNumberingSettings");
    if (!id.isValid())
        throw DbError(QStringLiteral("saveNumberingSettings"), QString(), QStringLiteral("系统参数表中没有数据行"));
    const int changed = db.execAffected(
        QStringLiteral("update SysParameter set AutoCreateReaderNum=?,R_Length=?,AutoCreateBookNum=?,B_Length=?,"
                       "AutoCreateMagazineNum=?,M_Length=? where ID=?"),
        {s.reader.autoOn, clampNumberLength(s.reader.length), s.book.autoOn, clampNumberLength(s.book.length),
         s.magazine.autoOn, clampNumberLength(s.magazine.length), id},
        "saveNumberingSettings");
    // Any count other than one throws before commit, so the transaction is never committed on that
    // path.
    if (changed != 1)
        throw DbError(QStringLiteral("saveNumberingSettings"), QString(), QStringLiteral("系统参数未能写入"));
    tx.commit();
}

std::optional<QString> offerForTakenNumber(Database &db, MessageSink &messages, const DbError &e, NumberKind kind,
                                           const QString &number, int length)
{
    // Only a unique-key violation leads to a search for a free number. Any other failure gives
    // nullopt at once.
    if (!e.isUniqueViolation())
        return std::nullopt;
    try {
        return numberAfterCollision(db, messages, kind, number, length);
    } catch (const DbError &) {
        // Looking for a free number failed as well: the save's own error is
        // what the operator needs to see.
        return std::nullopt;
    }
}

} // namespace qandor
