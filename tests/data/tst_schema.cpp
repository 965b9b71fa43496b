/*
 * Checks the delivered database schema on whichever kind of database the test fixture opens. It
 * covers which tables and key columns exist, the one built-in operator with every right and a
 * hashed password, rights added to older databases, system parameter defaults, unique numbers, and
 * statements assembled from Dialect pieces. Each test starts from an empty database, calls
 * createDelivered, then reads back through scalar, exec, execAffected or columns. The last test
 * shows indexes can be laid again and that a second delivery fails as a whole.
 */
#include "data/money.h"
#include "data/passwordhash.h"
#include "data/rights.h"
#include "data/schema.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void deliveredDatabaseHasEveryTable();
    void builtInOperatorHasEveryRight();
    void laterRightsAddedForTheBuiltInOperatorOnly();
    void systemParameterDefaults();
    void uniqueNumbersRefuseSecondCopy_data();
    void uniqueNumbersRefuseSecondCopy();
    void sameStatementsOnBothKinds();
    void indexesCanBeLaidAgain();
};

void TestSchema::deliveredDatabaseHasEveryTable()
{
    QANDOR_TESTDB(t);
    // isEmpty must switch from true to false across createDelivered.
    QVERIFY(Schema::isEmpty(t.db()));
    t.createDelivered();
    QVERIFY(!Schema::isEmpty(t.db()));
    for (const char *name : {"图书资料", "期刊资料", "书籍类别", "出版社", "读者类型", "读者资料", "图书借阅信息", "期刊借阅信息",
                             "图书续借记录", "期刊续借记录", "读者挂失记录", "读者注销记录", "单位部门", "刊期类别", "密级",
                             "存放位置", "条码", "用户管理", "SysParameter", "ZTR_FLAG", "Book", "Magazine", "placard",
                             "预定记录", "包租充值"})
        QVERIFY2(t.db().hasTable(QString::fromUtf8(name)), name);
    // Columns are matched without regard to case, so a backend that reports names such as ID in
    // another case still passes.
    const QStringList bookCols = t.db().columns(QStringLiteral("图书资料"));
    for (const char *c : {"ID", "状态", "图书编号", "标准ISBN", "ISBN", "种次号", "索书号", "定价", "批次", "入库时间", "借出次数", "图片"})
        QVERIFY2(bookCols.contains(QString::fromUtf8(c), Qt::CaseInsensitive), c);
    const QStringList readerCols = t.db().columns(QStringLiteral("读者资料"));
    for (const char *c : {"包租", "当前包租量", "当前可用量", "当前已用量", "照片", "密码"})
        QVERIFY2(readerCols.contains(QString::fromUtf8(c), Qt::CaseInsensitive), c);
}

void TestSchema::builtInOperatorHasEveryRight()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The rights list is pinned at 52 entries. Adding a right changes this count and must also
    // give the built-in operator that column.
    QCOMPARE(allRights().size(), 52);
    QSqlQuery q = t.db().exec(QStringLiteral("select * from 用户管理"));
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("用户名")).toString(), QStringLiteral("超级用户"));
    const QString stored = q.value(QStringLiteral("密码")).toString();
    // The delivered password is stored as a hash, and verify is exact: the same text with a
    // trailing space is refused.
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(PasswordHash::verify(QStringLiteral("52617"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("52617 "), stored));
    // Each right column of the built-in row must read true. The final next() then proves this
    // operator is the only row.
    for (const QString &right : allRightColumns())
        QVERIFY2(toBool(q.value(right)), qPrintable(right));
    QVERIFY(!q.next());
}

// An older database gets the announcements right at start-up: the built-in
// operator has it, the operators already there do not, and a new one made
// on the screen starts without it (the column's default).
void TestSchema::laterRightsAddedForTheBuiltInOperatorOnly()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Dropping the announcements column recreates an older database. The operator inserted next
    // stands for one who was there before start-up.
    t.db().exec(QStringLiteral("alter table 用户管理 drop column 公告管理"));
    t.db().exec(QStringLiteral("insert into 用户管理 (用户名,密码) values ('O''Brien','x')"));
    // addLaterRights reports true when it added the column and false on the second call, so
    // repeated start-ups leave the table as it is.
    QVERIFY(Schema::addLaterRights(t.db()));
    QVERIFY(!Schema::addLaterRights(t.db()));
    const auto right = [&](const char *user) {
        return toBool(t.db().scalar(QStringLiteral("select 公告管理 from 用户管理 where 用户名=?"), {QString::fromUtf8(user)}));
    };
    QVERIFY(right("超级用户"));
    QVERIFY(!right("O'Brien"));
    // The earlier added rights stay granted to that operator.
    QVERIFY(toBool(t.db().scalar(QStringLiteral("select 包租充值 from 用户管理 where 用户名='O''Brien'"))));
    // An operator inserted after the column exists takes the column default, which reads false.
    t.db().exec(QStringLiteral("insert into 用户管理 (用户名,密码) values ('新人','x')"));
    QVERIFY(!right("新人"));
}

void TestSchema::systemParameterDefaults()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QSqlQuery q = t.db().exec(QStringLiteral("select * from SysParameter"));
    QVERIFY(q.next());
    QVERIFY(toBool(q.value(QStringLiteral("AutoCreateBookNum"))));
    QVERIFY(!toBool(q.value(QStringLiteral("AutoCreateReaderNum"))));
    QCOMPARE(q.value(QStringLiteral("B_Length")).toInt(), 5);
    QCOMPARE(q.value(QStringLiteral("R_Length")).toInt(), 4);
    QCOMPARE(q.value(QStringLiteral("PageSize")).toInt(), 100);
    QCOMPARE(q.value(QStringLiteral("CardTitle")).toString(), QStringLiteral("借书证"));
    QVERIFY(q.value(QStringLiteral("CardBackInfor")).toString().contains(QStringLiteral("使用说明")));
}

void TestSchema::uniqueNumbersRefuseSecondCopy_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("book") << QStringLiteral("图书资料") << QStringLiteral("图书编号");
    QTest::newRow("magazine") << QStringLiteral("期刊资料") << QStringLiteral("期刊编号");
    QTest::newRow("reader") << QStringLiteral("读者资料") << QStringLiteral("编号");
    QTest::newRow("reader type") << QStringLiteral("读者类型") << QStringLiteral("类型名称");
    QTest::newRow("operator") << QStringLiteral("用户管理") << QStringLiteral("用户名");
}

void TestSchema::uniqueNumbersRefuseSecondCopy()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Table and column come from the data row, so the statement is concatenated; the number itself
    // stays bound.
    const QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (") + column + QStringLiteral(") values (?)");
    t.db().exec(sql, {QStringLiteral("00001")});
    // The second identical insert must raise DbError, which shows a unique constraint on each
    // listed column.
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec(sql, {QStringLiteral("00001")}));
}

void TestSchema::sameStatementsOnBothKinds()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    // Dialect supplies the pieces that differ by backend: quoting, true and date literals, counts
    // and money sums that give zero on no rows, substrings, limits, joined updates and the server
    // date query.
    const Dialect &d = db.dialect();
    // Money values are bound as QVariant-wrapped Money, so the database layer converts them on
    // write, and Money::fromVariant reads them back below.
    db.exec(QStringLiteral("insert into 读者类型 (类型名称,办证押金,图书可借数量,图书可借天数,图书每日租金,图书超期罚金,期限限制,有效期限,包租) "
                           "values (?,?,?,?,?,?,?,?,?)"),
            {QStringLiteral("学生"), QVariant::fromValue(Money::fromYuan(20)), 3, 30, QVariant::fromValue(Money::fromFen(10)),
             QVariant::fromValue(Money::fromFen(5)), QStringLiteral("有"), 12, false});
    // The reader's expiry equals the date in the sweep below, so the sweep's <= must include the
    // boundary day.
    db.exec(QStringLiteral("insert into 读者资料 (状态,编号,姓名,类型,有效期限制,截止日期,包租,当前可用量) values (?,?,?,?,?,?,?,?)"),
            {QStringLiteral("正常"), QStringLiteral("0001"), QStringLiteral("O'Brien"), QStringLiteral("学生"), QStringLiteral("有"),
             QDate(2026, 12, 11), false, 0});
    db.exec(QStringLiteral("insert into 图书资料 (状态,图书编号,图书名称,分类号,种次号,定价,入库时间) values (?,?,?,?,?,?,?)"),
            {QStringLiteral("在馆"), QStringLiteral("00001"), QStringLiteral("红楼梦"), QStringLiteral("I242"), 1,
             QVariant::fromValue(*Money::parse(u"35.50")), QDate(2026, 1, 1)});
    // The statements the desk and the sweeps are made of.
    QCOMPARE(db.scalar(QStringLiteral("select ") + d.countOrZero(QStringLiteral("ID")) + QStringLiteral(" from 图书借阅信息 where 状态=")
                       + d.quote(QStringLiteral("未还")) + QStringLiteral(" and 读者编号=") + d.quote(QStringLiteral("0001"))).toInt(), 0);
    // The sweep's two branches are joined by or. 包租 is false here, so only the date branch
    // matches, and exactly one row becomes 过期.
    QCOMPARE(db.execAffected(QStringLiteral("update 读者资料 set 状态=") + d.quote(QStringLiteral("过期"))
                             + QStringLiteral(" where (有效期限制=") + d.quote(QStringLiteral("有")) + QStringLiteral(" and 截止日期<=")
                             + d.dateLiteral(QDate(2026, 12, 11)) + QStringLiteral(") or (包租=") + d.trueValue()
                             + QStringLiteral(" and 当前可用量<=0)")),
             1);
    db.exec(QStringLiteral("insert into 包租充值 (状态,读者编号) values (?,?)"), {QStringLiteral("有效"), QStringLiteral("0001")});
    db.exec(QStringLiteral("update 读者资料 set 包租=") + d.trueValue());
    // joinedUpdate changes 包租充值 through a join with 读者资料. The where clause qualifies 状态 by table
    // because both tables have that column; the unqualified 状态 in the set part belongs to 包租充值.
    db.exec(d.joinedUpdate(QStringLiteral("包租充值"), QStringLiteral("状态 = ") + d.quote(QStringLiteral("失效")), QStringLiteral("读者资料"),
                           QStringLiteral("(读者编号=编号) and (包租=") + d.trueValue() + QStringLiteral(") and (读者资料.状态=")
                               + d.quote(QStringLiteral("过期")) + QStringLiteral(") and (包租充值.状态=") + d.quote(QStringLiteral("有效"))
                               + QStringLiteral(")")));
    QCOMPARE(db.scalar(QStringLiteral("select 状态 from 包租充值")).toString(), QStringLiteral("失效"));
    // subStrExpr counts from 1: position 1, length 1 of I242 gives I.
    QCOMPARE(db.scalar(QStringLiteral("select ") + d.subStrExpr(QStringLiteral("分类号"), 1, 1) + QStringLiteral(" from 图书资料")).toString(),
             QStringLiteral("I"));
    // moneySumOrZero over the single price must give back 35.50 exactly through
    // Money::fromVariant.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("定价")) + QStringLiteral(" from 图书资料"))),
             *Money::parse(u"35.50"));
    // limit is appended after order by; with one book this shows the combined syntax runs and
    // returns that row.
    QCOMPARE(db.scalar(QStringLiteral("select 图书名称 from 图书资料 order by 种次号 desc") + d.limit(1)).toString(), QStringLiteral("红楼梦"));
    // An empty serverDateSql skips the check; otherwise the query's result must convert to a valid
    // date-time.
    if (!d.serverDateSql().isEmpty())
        QVERIFY(toDateTime(db.scalar(d.serverDateSql())).isValid());
    // insertReturningId is told the key column's name, and reading the row back by the returned id
    // confirms it is the row just written.
    const qint64 id = db.insertReturningId(QStringLiteral("insert into 图书借阅信息 (状态,读者编号,图书编号) values (?,?,?)"),
                                           {QStringLiteral("未还"), QStringLiteral("0001"), QStringLiteral("00001")}, QStringLiteral("ID"));
    QVERIFY(id > 0);
    QCOMPARE(db.scalar(QStringLiteral("select 图书编号 from 图书借阅信息 where ID=?"), {id}).toString(), QStringLiteral("00001"));
}

void TestSchema::indexesCanBeLaidAgain()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // createIndexes after delivery must not throw, even though the indexes already exist.
    Schema::createIndexes(t.db());
    // A second delivery into a filled database fails as a whole and leaves it as it was.
    QVERIFY_THROWS_EXCEPTION(DbError, t.createDelivered());
    // The operator count stays 1, so the failed second delivery left no second built-in operator
    // behind.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 用户管理")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
