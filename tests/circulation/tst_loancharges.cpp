/*
 * Data-driven Qt tests for the loan charge rules: computeLoanCharges takes today, the lending
 * date, the due date and a daily rent and fine rate, and returns rent, fine, day counts and
 * display texts. Each *_data slot adds columns and named rows, and QtTest runs the matching slot
 * once per row, where QFETCH reads the row by column name. The charges rows test day counting,
 * whole-fen rounding and how a zero amount is shown. loanDueDate and the explanation text have
 * their own tables.
 */
#include "circulation/loancharges.h"

#include <QtTest>

using namespace qandor;

namespace {
// Builds a QDate from a yyyy-MM-dd literal so rows stay readable; a malformed literal yields an
// invalid QDate rather than failing here.
QDate d(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }
} // namespace

// QObject subclass whose private slots QtTest finds by name; each foo_data slot feeds the foo slot
// of the same name.
class TestLoanCharges : public QObject {
    Q_OBJECT
private slots:
    void charges_data();
    void charges();
    void dueDate_data();
    void dueDate();
    void explanation_data();
    void explanation();
};

void TestLoanCharges::charges_data()
{
    // Column order must match the order values are streamed into each row below.
    QTest::addColumn<QDate>("lent");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("rentRate");
    QTest::addColumn<QString>("fineRate");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("overdue");
    QTest::addColumn<QString>("fine");
    // Expected total in whole fen, compared through Money::fromFen so it does not rely on the
    // display text.
    QTest::addColumn<qint64>("totalFen");

    // Rent runs from lending to today: 03-01 to 03-08 is 7 days × 0.35 = 2.45, i.e. 245 fen, with
    // no fine before the due date.
    QTest::newRow("on time") << d("2024-03-01") << d("2024-03-31") << d("2024-03-08") << QStringLiteral("0.35") << QStringLiteral("0.10")
                             << QStringLiteral("7") << QStringLiteral("2.45") << QStringLiteral("0") << QStringLiteral("0") << qint64(245);
    // Rent counts all 32 days from 03-01 to 04-02 (6.40), and the 2 days past 03-31 add 2 × 0.50 =
    // 1.00, giving 740 fen.
    QTest::newRow("overdue: rent covers every day, fine on top")
        << d("2024-03-01") << d("2024-03-31") << d("2024-04-02") << QStringLiteral("0.20") << QStringLiteral("0.50")
        << QStringLiteral("32") << QStringLiteral("6.40") << QStringLiteral("2") << QStringLiteral("1.00") << qint64(740);
    QTest::newRow("three overdue days at 0.10 is exactly 0.30")
        << d("2024-03-01") << d("2024-03-31") << d("2024-04-03") << QStringLiteral("0.35") << QStringLiteral("0.10")
        << QStringLiteral("33") << QStringLiteral("11.55") << QStringLiteral("3") << QStringLiteral("0.30") << qint64(1185);
    // Returning on the lending day shows one day but charges nothing; with a nonzero rate the rent
    // text is 0.00, while the zero-rate row next reads 0.
    QTest::newRow("same day: one day shown, no rent") << d("2024-05-06") << d("2024-06-05") << d("2024-05-06")
                                                      << QStringLiteral("0.35") << QStringLiteral("0.10") << QStringLiteral("1") << QStringLiteral("0.00") << QStringLiteral("0") << QStringLiteral("0") << qint64(0);
    QTest::newRow("same day, no rate") << d("2024-05-06") << d("2024-06-05") << d("2024-05-06")
                                       << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("1") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0") << qint64(0);
    QTest::newRow("on the due date: no fine") << d("2024-03-01") << d("2024-03-31") << d("2024-03-31")
                                              << QStringLiteral("0.20") << QStringLiteral("0.50") << QStringLiteral("30") << QStringLiteral("6.00") << QStringLiteral("0") << QStringLiteral("0") << qint64(600);
    QTest::newRow("day after due: one overdue day") << d("2024-03-01") << d("2024-03-31") << d("2024-04-01")
                                                    << QStringLiteral("0.20") << QStringLiteral("0.50") << QStringLiteral("31") << QStringLiteral("6.20") << QStringLiteral("1") << QStringLiteral("0.50") << qint64(670);
    // Overdue days are counted even when both rates are zero, so the day count does not depend on
    // whether anything is charged.
    QTest::newRow("zero rates still count overdue days") << d("2024-03-01") << d("2024-03-31") << d("2024-04-05")
                                                         << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("35") << QStringLiteral("0") << QStringLiteral("5") << QStringLiteral("0") << qint64(0);
    // In 2024 February has 29 days, so 01-31 to 03-02 spans 31 days: 3.10 rent plus one overdue
    // day at 1.00 gives 410 fen.
    QTest::newRow("leap February, month end") << d("2024-01-31") << d("2024-03-01") << d("2024-03-02")
                                              << QStringLiteral("0.10") << QStringLiteral("1.00") << QStringLiteral("31") << QStringLiteral("3.10") << QStringLiteral("1") << QStringLiteral("1.00") << qint64(410);
    QTest::newRow("across the year end") << d("2023-12-20") << d("2024-01-04") << d("2024-01-06")
                                         << QStringLiteral("0.05") << QStringLiteral("0.20") << QStringLiteral("17") << QStringLiteral("0.85") << QStringLiteral("2") << QStringLiteral("0.40") << qint64(125);
    // 02-28 to 03-01 is 2 days in leap 2024 but 1 day in 2023, checking that the day count follows
    // the real calendar.
    QTest::newRow("over the leap day") << d("2024-02-28") << d("2024-03-10") << d("2024-03-01")
                                       << QStringLiteral("1") << QStringLiteral("0") << QStringLiteral("2") << QStringLiteral("2.00") << QStringLiteral("0") << QStringLiteral("0") << qint64(200);
    QTest::newRow("no leap day in 2023") << d("2023-02-28") << d("2023-03-10") << d("2023-03-01")
                                         << QStringLiteral("1") << QStringLiteral("0") << QStringLiteral("1") << QStringLiteral("1.00") << QStringLiteral("0") << QStringLiteral("0") << qint64(100);
    // 3 × 0.125 = 0.375, which rounds up to 0.38; 2 × 0.0050 = 0.010 gives 0.01, so the total is
    // 39 fen.
    QTest::newRow("half a fen rounds away from zero") << d("2024-03-01") << d("2024-03-02") << d("2024-03-04")
                                                      << QStringLiteral("0.125") << QStringLiteral("0.0050") << QStringLiteral("3") << QStringLiteral("0.38") << QStringLiteral("2") << QStringLiteral("0.01") << qint64(39);
    // 3 × 0.0015 = 0.0045 is under half a fen, so it rounds to 0.00.
    QTest::newRow("below half a fen rounds down") << d("2024-03-01") << d("2024-03-31") << d("2024-03-04")
                                                  << QStringLiteral("0.0015") << QStringLiteral("0") << QStringLiteral("3") << QStringLiteral("0.00") << QStringLiteral("0") << QStringLiteral("0") << qint64(0);
    // A lending date later than today still shows one day with 0.00 rent, so a negative span never
    // becomes a refund.
    QTest::newRow("lending date after today never refunds") << d("2024-03-05") << d("2024-04-04") << d("2024-03-03")
                                                            << QStringLiteral("0.35") << QStringLiteral("0.10") << QStringLiteral("1") << QStringLiteral("0.00") << QStringLiteral("0") << QStringLiteral("0") << qint64(0);
}

void TestLoanCharges::charges()
{
    QFETCH(QDate, lent);
    QFETCH(QDate, due);
    QFETCH(QDate, today);
    QFETCH(QString, rentRate);
    QFETCH(QString, fineRate);
    QFETCH(QString, days);
    QFETCH(QString, rent);
    QFETCH(QString, overdue);
    QFETCH(QString, fine);
    QFETCH(qint64, totalFen);

    // Every rate string in the table must parse, because the parse result is dereferenced without
    // a check.
    const LoanCharges c = computeLoanCharges(today, lent, due, *Money::parse(rentRate), *Money::parse(fineRate));
    QCOMPARE(c.daysText(), days);
    QCOMPARE(c.rentText(), rent);
    QCOMPARE(c.overdueText(), overdue);
    QCOMPARE(c.fineText(), fine);
    // The numeric day counts must agree with their texts, so the same tables check both.
    QCOMPARE(c.shownDays, days.toInt());
    QCOMPARE(c.overdueDays, overdue.toInt());
    // Stored amounts are whole fen and add up to the total shown.
    QCOMPARE(c.rent.units() % 100, qint64(0));
    QCOMPARE(c.fine.units() % 100, qint64(0));
    QCOMPARE(c.total(), Money::fromFen(totalFen));
    // Parsing the shown text back must give the stored amount, so what is displayed and what is
    // stored cannot drift apart.
    QCOMPARE(c.rent, *Money::parse(rent));
    QCOMPARE(c.fine, *Money::parse(fine));
}

void TestLoanCharges::dueDate_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("period");
    QTest::addColumn<QDate>("due");
    // The due date is the start day plus period calendar days, e.g. 03-01 + 30 = 03-31.
    QTest::newRow("thirty days") << d("2024-03-01") << 30 << d("2024-03-31");
    QTest::newRow("period 0 is due the same day") << d("2024-03-01") << 0 << d("2024-03-01");
    // 02-15 + 14 lands on 02-29, which exists only because 2024 is a leap year.
    QTest::newRow("into the leap day") << d("2024-02-15") << 14 << d("2024-02-29");
    QTest::newRow("across the year end") << d("2024-12-15") << 30 << d("2025-01-14");
    // Renewal reuses the same function with the renewal day as start: 03-20 + 30 = 04-19.
    QTest::newRow("renewal counts from the renewal day") << d("2024-03-20") << 30 << d("2024-04-19");
}

void TestLoanCharges::dueDate()
{
    QFETCH(QDate, day);
    QFETCH(int, period);
    QFETCH(QDate, due);
    QCOMPARE(loanDueDate(day, period), due);
}

void TestLoanCharges::explanation_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("rentRate");
    QTest::addColumn<QString>("fineRate");
    QTest::addColumn<QString>("text");
    // Lent 2024-03-01, due 2024-03-05.
    QTest::newRow("rent only") << d("2024-03-08") << QStringLiteral("0.35") << QStringLiteral("0") << QStringLiteral("租金：7天 × ￥0.35 = ￥2.45");
    // The fine line is added on a new line only when there is a fine: 3 days past 03-05 at 0.10 =
    // 0.30.
    QTest::newRow("rent and fine") << d("2024-03-08") << QStringLiteral("0.35") << QStringLiteral("0.10")
                                   << QStringLiteral("租金：7天 × ￥0.35 = ￥2.45\n罚金：超期3天 × ￥0.10 = ￥0.30");
    // The rate keeps its three decimals as given while the amount is rounded to fen: 3 × 0.125 =
    // 0.375 is shown as 0.38.
    QTest::newRow("four-decimal rate shown in full") << d("2024-03-04") << QStringLiteral("0.125") << QStringLiteral("0")
                                                     << QStringLiteral("租金：3天 × ￥0.125 = ￥0.38");
    QTest::newRow("returned the day it was lent: the list's one day")
        << d("2024-03-01") << QStringLiteral("0.10") << QStringLiteral("0") << QStringLiteral("租金：1天（当天归还，不计租金）= ￥0.00");
    // With both rates zero, the whole explanation collapses into a single no-charge phrase.
    QTest::newRow("nothing charged") << d("2024-03-08") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("不收费");
}

void TestLoanCharges::explanation()
{
    QFETCH(QDate, today);
    QFETCH(QString, rentRate);
    QFETCH(QString, fineRate);
    QFETCH(QString, text);
    const LoanCharges c = computeLoanCharges(today, d("2024-03-01"), d("2024-03-05"), *Money::parse(rentRate),
                                             *Money::parse(fineRate));
    QCOMPARE(c.explanation(), text);
}

// No application object is created, since the tests use only dates, money and strings; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_APPLESS_MAIN(TestLoanCharges)
#include "tst_loancharges.moc"
