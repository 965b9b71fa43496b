/*
 * Turns the statistics screen's date texts into a period and sums the money taken in it.
 * readDateField parses one field, resolvePeriod fills empty ends with defaults and swaps a
 * reversed period, MoneyStatistics::compute runs one sum query per category, and moneySlices
 * orders the figures for the pie chart. compute replaces its stored result only when every query
 * succeeds.
 */
#include "reports/moneystatistics.h"

#include "data/database.h"
#include "data/messagesink.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSqlQuery>

namespace qandor {

DateFieldValue readDateField(const QString &text, const QDate &today)
{
    QString t = text.trimmed();
    // What is left of an input mask with nothing typed.
    if (t.isEmpty() || t.remove(QLatin1Char(' ')) == QLatin1String("--"))
        return {};
    // Separators may be "-", "/", "." or 年/月 with an optional trailing 日, e.g. "2022年5月1日" gives
    // 2022, 5, 1; the two separators need not match.
    static const QRegularExpression parts(QStringLiteral(R"(^(\d{4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?$)"));
    QDate date;
    if (const auto m = parts.match(t); m.hasMatch())
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (t.size() == 8)
        date = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    // A text that matches but names no real day, e.g. "2022-13-01", gives an invalid QDate and so
    // becomes today; either way the field counts as not empty.
    return {false, date.isValid() ? date : today};
}

MoneyPeriod resolvePeriod(const QString &beginText, const QString &endText, const QDate &today)
{
    const DateFieldValue b = readDateField(beginText, today), e = readDateField(endText, today);
    // Example: empty begin and end "2021-03-04" give 2000-01-01 to 2021-03-04.
    MoneyPeriod p{b.empty ? QDate(2000, 1, 1) : b.date, e.empty ? today : e.date, false};
    if (p.end < p.begin) {
        // Example: begin 2022-05-01 and end 2022-04-01 become 2022-04-01 to 2022-05-01 with
        // swapped set.
        std::swap(p.begin, p.end);
        p.swapped = true;
    }
    return p;
}

QList<MoneySlice> moneySlices(const MoneyFigures &f)
{
    QList<MoneySlice> slices = {
        {QStringLiteral("图书借阅租金"), f.bookRent, QColor(0x00, 0x80, 0x00)},
        {QStringLiteral("图书超期罚金"), f.bookFines, QColor(0xFF, 0x00, 0x00)},
        {QStringLiteral("期刊借阅租金"), f.magazineRent, QColor(0x00, 0x00, 0xFF)},
        {QStringLiteral("期刊超期罚金"), f.magazineFines, QColor(0xFF, 0x00, 0xFF)},
        {QStringLiteral("读者办证押金"), f.deposits, QColor(0xFF, 0xFF, 0x00)},
        {QStringLiteral("包租模式租金"), f.fixedRent, QColor(0xC0, 0xDC, 0xC0)},
    };
    // stable_sort keeps the list's category order among equal values, e.g. all zero slices stay in
    // their listed order.
    std::stable_sort(slices.begin(), slices.end(), [](const MoneySlice &a, const MoneySlice &b) { return a.value < b.value; });
    for (MoneySlice &s : slices)
        s.labelVisible = !s.value.isZero();
    // After the ascending sort the last slice is the largest; it is pulled out only when it is
    // nonzero and above a default Money.
    if (!slices.last().value.isZero() && slices.last().value > Money())
        slices.last().exploded = true;
    return slices;
}

MoneyStatistics::MoneyStatistics(Database &db, MessageSink &messages)
    : m_db(db)
    , m_messages(messages)
{
}

bool MoneyStatistics::compute(const QDate &begin, const QDate &end)
{
    const Dialect &d = m_db.dialect();
    // Whole days: from the start of the first to the start of the day after the last.
    const QVariantList binds{begin, end.addDays(1)};
    // Example: begin 2022-05-01 and end 2022-05-31 give ">= 2022-05-01 and < 2022-06-01", so times
    // on 31 May still count.
    auto between = [](const QString &column) -> QString {
        return QStringLiteral(" where ") + column + QStringLiteral(">=? and ") + column + QStringLiteral("<?");
    };
    // Book and magazine loans run the same query on different tables, dated by the actual return
    // day; when no row comes back, rent and fines keep their default values.
    auto loans = [&](const QString &table, Money &rent, Money &fines) {
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("借阅租金")) + QLatin1Char(',')
                                    + d.moneySumOrZero(QStringLiteral("超期罚金")) + QStringLiteral(" from ") + table
                                    + between(QStringLiteral("实还日期")),
                                binds, "MoneyStatistics::loans");
        if (q.next()) {
            rent = Money::fromVariant(q.value(0));
            fines = Money::fromVariant(q.value(1));
        }
    };
    MoneyFigures r;
    // A DbError from any of the five queries stops the rest and leaves m_result untouched, so
    // result() still holds the previous figures.
    try {
        r.deposits = Money::fromVariant(m_db.scalar(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("押金"))
                                                        + QStringLiteral(" from 读者资料") + between(QStringLiteral("办证日期")),
                                                    binds, "MoneyStatistics::deposits"));
        loans(QStringLiteral("图书借阅信息"), r.bookRent, r.bookFines);
        loans(QStringLiteral("期刊借阅信息"), r.magazineRent, r.magazineFines);
        r.depositRefunds = Money::fromVariant(m_db.scalar(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("退还押金"))
                                                              + QStringLiteral(" from 读者注销记录") + between(QStringLiteral("注销日期")),
                                                          binds, "MoneyStatistics::refunds"));
        r.fixedRent = Money::fromVariant(m_db.scalar(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("充值金额"))
                                                         + QStringLiteral(" from 包租充值") + between(QStringLiteral("充值日期")),
                                                     binds, "MoneyStatistics::topUps"));
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    m_result = r;
    return true;
}

} // namespace qandor
