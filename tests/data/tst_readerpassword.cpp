/*
 * Checks how ReaderPassword classifies a reader's stored password text and whether it accepts a
 * typed one. A data table pairs each stored value with a typed value, the expected state and the
 * expected acceptance. A database test then resets one reader to a one-time code and confirms only
 * that reader's row changes. Coded stored forms are built with storedOneTimeCode and
 * storedOwnPassword, so the test does not depend on their layout.
 */
#include "data/database.h"
#include "data/passwordhash.h"
#include "data/readerpassword.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestReaderPassword : public QObject {
    Q_OBJECT
private slots:
    void storedForms_data();
    void storedForms();
    void resetWritesOnlyThatReader();
};

void TestReaderPassword::storedForms_data()
{
    // The state travels as an int so the enum fits a QTest data column; storedForms casts the
    // computed state to int before comparing.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("accepted");
    using S = ReaderPassword::State;
    // The fixed default and other plain values are never a web password,
    // even when typed exactly (the default is public).
    QTest::newRow("default typed") << "tulm" << "tulm" << int(S::NoWebLogin) << false;
    QTest::newRow("empty") << "" << "" << int(S::NoWebLogin) << false;
    QTest::newRow("plain value") << "secret99" << "secret99" << int(S::NoWebLogin) << false;
    // Text that starts with a dollar-separated head but was not made by the builders is still
    // NoWebLogin, and typing its tail does not log in.
    QTest::newRow("broken prefix") << "once$nonsense" << "nonsense" << int(S::NoWebLogin) << false;
    const QString once = ReaderPassword::storedOneTimeCode(QStringLiteral("12345678"));
    QTest::newRow("one-time right") << once << "12345678" << int(S::OneTimeCode) << true;
    QTest::newRow("one-time wrong") << once << "12345679" << int(S::OneTimeCode) << false;
    // Typing the stored text itself is refused, so the stored form cannot be replayed as the code.
    QTest::newRow("one-time typed as stored") << once << once << int(S::OneTimeCode) << false;
    const QString own = ReaderPassword::storedOwnPassword(QStringLiteral("O'Brien -- \"%"));
    QTest::newRow("own right") << own << "O'Brien -- \"%" << int(S::Own) << true;
    // Own passwords compare with case: the lower-cased variant is refused. The quote, apostrophe,
    // percent and double dash must survive storing.
    QTest::newRow("own case") << own << "o'brien -- \"%" << int(S::Own) << false;
}

void TestReaderPassword::storedForms()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, state);
    QFETCH(bool, accepted);
    QCOMPARE(int(ReaderPassword::state(stored)), state);
    QCOMPARE(ReaderPassword::verify(typed, stored), accepted);
}

void TestReaderPassword::resetWritesOnlyThatReader()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (const char *no : {"R001", "R002"})
        t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,密码) values (?,?,?)"),
                    {QString::fromLatin1(no), QStringLiteral("读者"), QStringLiteral("tulm")});
    // resetToOneTimeCode returns the plain code to hand over, which must be eight digits. The row
    // keeps only the stored form, which verify accepts for that code.
    const QString code = ReaderPassword::resetToOneTimeCode(t.db(), QStringLiteral("R001"));
    QCOMPARE(code.size(), 8);
    QVERIFY(std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); }));
    auto stored = [&](const char *no) {
        return t.db().scalar(QStringLiteral("select 密码 from 读者资料 where 编号=?"), {QString::fromLatin1(no)}).toString();
    };
    QCOMPARE(ReaderPassword::state(stored("R001")), ReaderPassword::State::OneTimeCode);
    QVERIFY(ReaderPassword::verify(code, stored("R001")));
    // R002 still holds the default, so the reset touched only R001. An unknown reader number gives
    // an empty string instead of a code.
    QCOMPARE(stored("R002"), QStringLiteral("tulm"));
    QVERIFY(ReaderPassword::resetToOneTimeCode(t.db(), QStringLiteral("R999")).isEmpty());
}

QTEST_GUILESS_MAIN(TestReaderPassword)
#include "tst_readerpassword.moc"
