/*
 * Gives a Z39.50/SRU target's settings their names in the table and back, checks the settings for
 * use, and reads and writes the Z3950Target table. Each FromName parser accepts the text its Name
 * function writes, plus common spellings. read() falls back to the struct's defaults for anything
 * a parser refuses. saveAll rewrites the whole table in the list's order, which all() and
 * enabled() give back through the order column.
 */
#include "z3950/z3950target.h"

#include <QSqlQuery>

namespace qandor {

QString Z3950Target::protocolName(Protocol p) { return p == Protocol::Sru ? QStringLiteral("SRU") : QStringLiteral("Z39.50"); }

QString Z3950Target::syntaxName(Syntax s) { return s == Syntax::Marc21 ? QStringLiteral("MARC21") : QStringLiteral("CNMARC"); }

QString Z3950Target::charsetName(Charset c)
{
    switch (c) {
    case Charset::Gbk: return QStringLiteral("GBK");
    case Charset::Marc8: return QStringLiteral("MARC-8");
    case Charset::Utf8: break;
    }
    return QStringLiteral("UTF-8");
}

std::optional<Z3950Target::Protocol> Z3950Target::protocolFromName(const QString &text)
{
    // Dots are removed, so "Z39.50" (what protocolName writes), "z3950" and " SRU " are all
    // recognised; any other text gives nullopt.
    const QString t = text.trimmed().toLower().remove(QLatin1Char('.'));
    if (t == QLatin1String("z3950"))
        return Protocol::Z3950;
    if (t == QLatin1String("sru"))
        return Protocol::Sru;
    return std::nullopt;
}

std::optional<Z3950Target::Syntax> Z3950Target::syntaxFromName(const QString &text)
{
    // Spaces are removed, so "CN MARC" and "UNIMARC" give Unimarc, and "US MARC" and "MARC21" give
    // Marc21.
    const QString t = text.trimmed().toLower().remove(QLatin1Char(' '));
    if (t == QLatin1String("cnmarc") || t == QLatin1String("unimarc"))
        return Syntax::Unimarc;
    if (t == QLatin1String("marc21") || t == QLatin1String("usmarc"))
        return Syntax::Marc21;
    return std::nullopt;
}

std::optional<Z3950Target::Charset> Z3950Target::charsetFromName(const QString &text)
{
    // Hyphens are removed, so "UTF-8" and "MARC-8" match; GB2312 and GB18030 are both read as Gbk.
    const QString t = text.trimmed().toLower().remove(QLatin1Char('-'));
    if (t == QLatin1String("utf8"))
        return Charset::Utf8;
    if (t == QLatin1String("gbk") || t == QLatin1String("gb2312") || t == QLatin1String("gb18030"))
        return Charset::Gbk;
    if (t == QLatin1String("marc8"))
        return Charset::Marc8;
    return std::nullopt;
}

// Checks in this order and returns only the first failure: port 1–65535, time-out 1–300 seconds. A
// host with a blank or a slash is refused, because fetch pastes the host into an SRU URL.
QString Z3950Target::problem() const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("请输入目标名称！");
    if (host.trimmed().isEmpty() || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('/')))
        return QStringLiteral("目标“%1”的主机地址无效！").arg(name);
    if (port < 1 || port > 65535)
        return QStringLiteral("目标“%1”的端口应在1到65535之间！").arg(name);
    if (database.trimmed().isEmpty())
        return QStringLiteral("请输入目标“%1”的数据库名称！").arg(name);
    if (timeoutSeconds < 1 || timeoutSeconds > 300)
        return QStringLiteral("目标“%1”的超时应在1到300秒之间！").arg(name);
    return {};
}

namespace Z3950Targets {

namespace {
QList<Z3950Target> read(Database &db, bool enabledOnly)
{
    // The enabled filter is a bound parameter (true). Rows come in the order column's order, with
    // ties broken by id.
    QSqlQuery q = db.exec(QStringLiteral("select id,名称,主机,端口,数据库,协议,记录格式,字符集,用户名,密码,超时,顺序,启用 from Z3950Target")
                              + (enabledOnly ? QStringLiteral(" where 启用=?") : QString()) + QStringLiteral(" order by 顺序,id"),
                          enabledOnly ? QVariantList{true} : QVariantList{}, "Z3950Targets::read");
    QList<Z3950Target> out;
    while (q.next()) {
        Z3950Target t;
        t.id = q.value(0).toInt();
        t.name = q.value(1).toString();
        t.host = q.value(2).toString();
        t.port = q.value(3).toInt();
        t.database = q.value(4).toString();
        // Unreadable protocol, syntax or charset text falls back to Z39.50, UNIMARC and UTF-8, and
        // a null time-out to 15 seconds, matching the struct's defaults.
        t.protocol = Z3950Target::protocolFromName(q.value(5).toString()).value_or(Z3950Target::Protocol::Z3950);
        t.syntax = Z3950Target::syntaxFromName(q.value(6).toString()).value_or(Z3950Target::Syntax::Unimarc);
        t.charset = Z3950Target::charsetFromName(q.value(7).toString()).value_or(Z3950Target::Charset::Utf8);
        t.user = q.value(8).toString();
        t.password = q.value(9).toString();
        t.timeoutSeconds = q.value(10).isNull() ? 15 : q.value(10).toInt();
        t.order = q.value(11).toInt();
        t.enabled = toBool(q.value(12));
        out << t;
    }
    return out;
}
} // namespace

QList<Z3950Target> all(Database &db) { return read(db, false); }

QList<Z3950Target> enabled(Database &db) { return read(db, true); }

void saveAll(Database &db, const QList<Z3950Target> &targets)
{
    // The delete and the inserts commit together; if an exec throws, commit is never reached.
    Transaction tx(db);
    db.exec(QStringLiteral("delete from Z3950Target"), {}, "Z3950Targets::saveAll");
    // Order is renumbered 1, 2, 3… from the list position. Each target's own order and id are not
    // written.
    int order = 0;
    for (const Z3950Target &t : targets)
        db.exec(QStringLiteral("insert into Z3950Target (名称,主机,端口,数据库,协议,记录格式,字符集,用户名,密码,超时,顺序,启用) "
                               "values (?,?,?,?,?,?,?,?,?,?,?,?)"),
                {t.name.trimmed(), t.host.trimmed(), t.port, t.database.trimmed(), Z3950Target::protocolName(t.protocol),
                 Z3950Target::syntaxName(t.syntax), Z3950Target::charsetName(t.charset), t.user, t.password, t.timeoutSeconds,
                 ++order, t.enabled},
                "Z3950Targets::saveAll");
    tx.commit();
}

// Two disabled targets: one over Z39.50 on port 210 with UNIMARC records in GBK, and one over SRU
// on port 80 with MARC21 records in UTF-8 and a 20-second time-out.
QList<Z3950Target> examples()
{
    // Addresses to check with the library that runs them before use.
    Z3950Target nlc;
    nlc.name = QStringLiteral("示例：国家图书馆（CNMARC）");
    nlc.host = QStringLiteral("z3950.example.cn");
    nlc.port = 210;
    nlc.database = QStringLiteral("UCS01U");
    nlc.syntax = Z3950Target::Syntax::Unimarc;
    nlc.charset = Z3950Target::Charset::Gbk;
    nlc.enabled = false;
    Z3950Target loc;
    loc.name = QStringLiteral("示例：美国国会图书馆（MARC21，SRU）");
    loc.host = QStringLiteral("sru.example.org");
    loc.port = 80;
    loc.database = QStringLiteral("LCDB");
    loc.protocol = Z3950Target::Protocol::Sru;
    loc.syntax = Z3950Target::Syntax::Marc21;
    loc.charset = Z3950Target::Charset::Utf8;
    loc.timeoutSeconds = 20;
    loc.enabled = false;
    return {nlc, loc};
}

} // namespace Z3950Targets
} // namespace qandor
