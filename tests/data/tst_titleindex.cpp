#include "data/schema.h"
#include "data/titleindex.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// A title longer than the file's numbers table: its pairs past the 255th
// character are not cut, so only the mark finds it. The server's column
// holds 255 characters.
QString longTitle(bool server) { return QString(server ? 251 : 260, QChar(0x957F)) + u("尾巴末端"); }

// Titles that put each kind of character where the index could lose it:
// the first and last characters, Latin letters in both cases, LIKE's own
// characters, quotes, a backslash, characters outside the BMP, letters whose
// case only the server folds, U+0130 (lower-cased to two characters there).
QStringList bookTitles(bool server)
{
    return {u("红楼梦"), u("红楼梦（下）"), u("中国历史地图集"), u("历史的天空"), u("C++ Primer 中文版"), u("c++ primer plus"),
            u("O'Brien 的小说"), u("\"引号\"书名"), u("100% 成功"), u("a_b 与 a%b"), u("aXb 对照"), u("路径 C:\\dir\\文件"),
            u("注释 -- 之后"), u("ΑΒΓ 希腊字母"), u("𠀀𠀁 扩展字"), u("İstanbul 游记"), longTitle(server), u("史"), QString(), u("")};
}

QStringList magazineTitles()
{
    return {u("读者"), u("读者文摘"), u("中国国家地理"), u("Science 科学"), u("三联生活周刊")};
}

struct Search {
    const char *table;
    const char *text;
    // 1: the plain scan finds rows (so the comparison is not of two empty
    // lists), 0: it finds none, -1: that depends on the kind's case rules
    // (the server folds Greek letters and U+0130 too).
    int hits;
};

const Search Searches[] = {
    {"图书资料", "史", 1},          {"图书资料", "历史", 1},        {"图书资料", "中国历史", 1},
    {"图书资料", "红楼梦", 1},      {"图书资料", "天空", 1},        {"图书资料", "的天空", 1},
    {"图书资料", "地图集册", 0},   {"图书资料", "梦（下）续", 0}, {"图书资料", "primer", 1},
    {"图书资料", "PRIMER PLUS", 1}, {"图书资料", "C++", 1},         {"图书资料", "c", 1},
    {"图书资料", "%", 1},           {"图书资料", "0%", 1},          {"图书资料", "_", 1},
    {"图书资料", "a_b", 1},         {"图书资料", "a%b", 1},         {"图书资料", "'", 1},
    {"图书资料", "O'Brien", 1},     {"图书资料", "\"", 1},          {"图书资料", "\"引号\"", 1},
    {"图书资料", "\\", 1},          {"图书资料", "\\dir\\", 1},     {"图书资料", "--", 1},
    {"图书资料", "-- 之", 1},       {"图书资料", "αβγ", -1},        {"图书资料", "ΑΒΓ", 1},
    {"图书资料", "𠀁", 1},          {"图书资料", "𠀀𠀁", 1},        {"图书资料", "𠀁 扩", 1},
    {"图书资料", "İs", 1},          {"图书资料", "istanbul", -1},   {"图书资料", "末端", 1},
    {"图书资料", "尾巴末", 1},      {"图书资料", "长长", 1},        {"图书资料", "不存在的书", 0},
    {"图书资料", "无", 0},         {"期刊资料", "读者", 1},        {"期刊资料", "者", 1},
    {"期刊资料", "国家地理", 1},    {"期刊资料", "science", 1},     {"期刊资料", "周刊", 1},
};

QString titleColumn(const QString &table)
{
    return table == u("图书资料") ? u("图书名称") : u("期刊名称");
}

QList<qint64> ids(Database &db, const QString &sql, const QVariantList &binds)
{
    QList<qint64> out;
    QSqlQuery q = db.exec(sql, binds);
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

struct Found {
    QList<qint64> indexed, quoted, streamed, capped, scanned;
};

// The rows of TitleIndex::matching read a few at a time, each page after
// the last key of the one before, as the desk's chooser reads them.
QList<qint64> streamedIds(Database &db, const QString &table, const QString &column, const QString &text)
{
    QList<qint64> out;
    for (;;) {
        QVariantList binds;
        const TitleIndex::Source src = TitleIndex::matching(db.dialect(), table, column, text, binds);
        QString sql = QStringLiteral("select ID from ") + src.from + QStringLiteral(" where ") + src.where;
        if (!out.isEmpty()) {
            sql += QStringLiteral(" and ") + src.order + QStringLiteral(">?");
            binds << out.last();
        }
        const QList<qint64> page = ids(db, sql + QStringLiteral(" order by ") + src.order + db.dialect().limit(3), binds);
        out += page;
        if (page.size() < 3)
            return out;
    }
}

// The rows the title search finds (bound, and with its values quoted in as
// the search builder keeps it), and those a plain LIKE (ILIKE) scan finds.
Found searchBothWays(Database &db, const QString &table, const QString &text)
{
    const QString column = titleColumn(table);
    QVariantList binds;
    const QString cond = TitleIndex::contains(db.dialect(), table, column, text, binds);
    const QList<qint64> indexed =
        ids(db, QStringLiteral("select ID from ") + table + QStringLiteral(" where ") + cond + QStringLiteral(" order by ID"), binds);
    // The form with the values quoted in (the search builder's) finds the same rows.
    const QList<qint64> quoted = ids(db,
                                     QStringLiteral("select ID from ") + table + QStringLiteral(" where ")
                                         + TitleIndex::containsQuoted(db.dialect(), table, column, text) + QStringLiteral(" order by ID"),
                                     {});
    const QList<qint64> scanned = ids(db,
                                      QStringLiteral("select ID from ") + table + QStringLiteral(" where ") + column
                                          + db.dialect().likeBound() + QStringLiteral(" order by ID"),
                                      {db.dialect().likePattern(text)});
    // Read as the web's grouping reads it: any rows up to a cap, no order.
    QVariantList cappedBinds;
    const TitleIndex::Source cap = TitleIndex::matching(db.dialect(), table, column, text, cappedBinds, TitleIndex::Reading::Capped);
    QList<qint64> capped = ids(db, QStringLiteral("select ID from ") + cap.from + QStringLiteral(" where ") + cap.where, cappedBinds);
    std::sort(capped.begin(), capped.end());
    return {indexed, quoted, streamedIds(db, table, column, text), capped, scanned};
}

void insertTitles(Database &db)
{
    const QStringList books = bookTitles(db.isServer());
    for (int i = 0; i < books.size(); ++i)
        db.exec(QStringLiteral("insert into 图书资料 (图书编号,图书名称) values (?,?)"),
                {QStringLiteral("B%1").arg(i), books.at(i).isNull() ? QVariant(QMetaType::fromType<QString>()) : books.at(i)});
    const QStringList magazines = magazineTitles();
    for (int i = 0; i < magazines.size(); ++i)
        db.exec(QStringLiteral("insert into 期刊资料 (期刊编号,期刊名称) values (?,?)"), {QStringLiteral("M%1").arg(i), magazines.at(i)});
}

} // namespace

class TestTitleIndex : public QObject {
    Q_OBJECT
private slots:
    void findsWhatPlainScanFinds_data();
    void findsWhatPlainScanFinds();
};

void TestTitleIndex::findsWhatPlainScanFinds_data()
{
    QTest::addColumn<QString>("history");
    QTest::newRow("rows written with the index in place") << QStringLiteral("written");
    QTest::newRow("titles edited and rows deleted afterwards") << QStringLiteral("edited");
    QTest::newRow("rows loaded without it, index built after") << QStringLiteral("bulk");
}

// Every search of the table gives exactly the rows of a plain scan, however
// the rows came to be: the index narrows, it never decides.
void TestTitleIndex::findsWhatPlainScanFinds()
{
    QFETCH(QString, history);
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    if (history == QStringLiteral("bulk"))
        Schema::dropIndexes(db);
    insertTitles(db);
    QSet<QString> edited; // searches whose hits the edits change
    if (history == QStringLiteral("bulk")) {
        Schema::createIndexes(db);
    } else if (history == QStringLiteral("edited")) {
        const auto rename = [&](const QString &from, const QVariant &to) {
            QCOMPARE(db.execAffected(QStringLiteral("update 图书资料 set 图书名称=? where 图书名称=?"), {to, from}), 1);
        };
        rename(u("历史的天空"), u("天空之城")); // 历史 stays with another row, 的天空 goes
        rename(u("O'Brien 的小说"), u("Primer 再版"));
        rename(u("史"), QVariant(QMetaType::fromType<QString>()));
        rename(u("aXb 对照"), u("末端 a_b"));
        db.exec(QStringLiteral("update 图书资料 set 图书名称=? where 图书名称 is null and 图书编号=?"), {u("新编红楼梦"), QStringLiteral("B18")});
        db.exec(QStringLiteral("update 图书资料 set ID=ID+1000 where 图书名称=?"), {u("中国历史地图集")});
        db.exec(QStringLiteral("delete from 图书资料 where 图书名称 in (?,?)"), {u("路径 C:\\dir\\文件"), u("\"引号\"书名")});
        db.exec(QStringLiteral("delete from 期刊资料 where 期刊名称=?"), {u("读者")});
        edited = {u("的天空"), u("'"), u("O'Brien"), u("\\"), u("\\dir\\"), u("\""), u("\"引号\"")};
    }
    for (const Search &s : Searches) {
        const QString table = u(s.table);
        const QString text = u(s.text);
        const auto [indexed, quoted, streamed, capped, scanned] = searchBothWays(db, table, text);
        const QString where = t.backendName() + QLatin1Char(' ') + table + QStringLiteral(" \"") + text + QLatin1Char('"');
        QVERIFY2(indexed == scanned, qPrintable(where));
        QVERIFY2(quoted == scanned, qPrintable(where));
        QVERIFY2(streamed == scanned, qPrintable(where));
        QVERIFY2(capped == scanned, qPrintable(where));
        if (!edited.contains(text) && s.hits >= 0)
            QVERIFY2(!scanned.isEmpty() == (s.hits == 1), qPrintable(where));
    }
}

QTEST_GUILESS_MAIN(TestTitleIndex)
#include "tst_titleindex.moc"
