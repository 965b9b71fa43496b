#include "data/rowcounts.h"

#include "data/database.h"
#include "data/dialect.h"

#include <QSet>
#include <QSqlQuery>

namespace qandor::RowCounts {

namespace {

const char *const Table = "表行数";

QString added(const QString &table) { return table + QStringLiteral("_行数增"); }
QString removed(const QString &table) { return table + QStringLiteral("_行数减"); }
QString emptied(const QString &table) { return table + QStringLiteral("_行数清"); }

// The triggers each table carries: the server also sees truncation, which
// fires no delete trigger; the file has no truncation.
QStringList triggerNames(const Dialect &dialect, const QString &table)
{
    QStringList names{added(table), removed(table)};
    if (dialect.isServer())
        names << emptied(table);
    return names;
}

QSet<QString> tableNames(Database &db)
{
    QSet<QString> have;
    for (const QString &t : db.tables())
        have.insert(t.toLower());
    return have;
}

QStringList presentTables(const QSet<QString> &have)
{
    QStringList out;
    for (const QString &t : countedTables())
        if (have.contains(t.toLower()))
            out << t;
    return out;
}

QSet<QString> existingTriggers(Database &db)
{
    QSet<QString> names;
    QSqlQuery q = db.exec(db.dialect().triggerNamesQuery(), {}, "RowCounts");
    while (q.next())
        names.insert(q.value(0).toString().toLower());
    return names;
}

void dropTriggers(Database &db, const QString &table)
{
    const bool server = db.dialect().isServer();
    for (const QString &name : triggerNames(db.dialect(), table))
        db.exec(QStringLiteral("drop trigger if exists ") + name + (server ? QStringLiteral(" on ") + table : QString()), {},
                "RowCounts");
}

void createTriggers(Database &db, const QString &table)
{
    if (db.dialect().isServer()) {
        // One statement adds its rows at once: a batch of imported copies
        // touches the count row once, not once per row.
        db.exec(QStringLiteral("create trigger ") + added(table) + QStringLiteral(" after insert on ") + table
                    + QStringLiteral(" referencing new table as 新行 for each statement execute function 表行数_增()"),
                {}, "RowCounts");
        db.exec(QStringLiteral("create trigger ") + removed(table) + QStringLiteral(" after delete on ") + table
                    + QStringLiteral(" referencing old table as 旧行 for each statement execute function 表行数_减()"),
                {}, "RowCounts");
        db.exec(QStringLiteral("create trigger ") + emptied(table) + QStringLiteral(" after truncate on ") + table
                    + QStringLiteral(" for each statement execute function 表行数_清()"),
                {}, "RowCounts");
        return;
    }
    const QString key = db.dialect().quote(table);
    db.exec(QStringLiteral("create trigger ") + added(table) + QStringLiteral(" after insert on ") + table
                + QStringLiteral(" begin update 表行数 set 行数=行数+1 where 表名=") + key + QStringLiteral("; end"),
            {}, "RowCounts");
    db.exec(QStringLiteral("create trigger ") + removed(table) + QStringLiteral(" after delete on ") + table
                + QStringLiteral(" begin update 表行数 set 行数=行数-1 where 表名=") + key + QStringLiteral("; end"),
            {}, "RowCounts");
}

void createServerFunctions(Database &db)
{
    // TG_TABLE_NAME is the table the trigger fired on: one function serves
    // every counted table. Each statement adds a row of its own instead of
    // updating one: a long import would otherwise pile row versions on that
    // one row (each later update walking them all), and desks would queue
    // for its lock. The rows are summed when read and folded together at
    // start-up (compact).
    db.exec(QStringLiteral("create or replace function 表行数_增() returns trigger language plpgsql as $$ "
                           "declare n bigint; begin select count(*) into n from 新行; "
                           "if n>0 then insert into 表行数 (表名,行数) values (TG_TABLE_NAME,n); end if; return null; end $$"),
            {}, "RowCounts");
    db.exec(QStringLiteral("create or replace function 表行数_减() returns trigger language plpgsql as $$ "
                           "declare n bigint; begin select count(*) into n from 旧行; "
                           "if n>0 then insert into 表行数 (表名,行数) values (TG_TABLE_NAME,-n); end if; return null; end $$"),
            {}, "RowCounts");
    db.exec(QStringLiteral("create or replace function 表行数_清() returns trigger language plpgsql as $$ "
                           "begin delete from 表行数 where 表名=TG_TABLE_NAME; "
                           "insert into 表行数 (表名,行数) values (TG_TABLE_NAME,0); return null; end $$"),
            {}, "RowCounts");
}

} // namespace

QStringList countedTables()
{
    return {QStringLiteral("图书资料"),     QStringLiteral("期刊资料"),     QStringLiteral("读者资料"),
            QStringLiteral("图书借阅信息"), QStringLiteral("期刊借阅信息"), QStringLiteral("图书续借记录"),
            QStringLiteral("期刊续借记录"), QStringLiteral("包租充值")};
}

QString tableName() { return QString::fromUtf8(Table); }

QStringList serverFunctions() { return {QStringLiteral("表行数_增"), QStringLiteral("表行数_减"), QStringLiteral("表行数_清")}; }

void install(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("create table if not exists 表行数 (表名 varchar(50) not null, 行数 bigint not null default 0)"), {},
            "RowCounts");
    db.exec(QStringLiteral("create index if not exists ix_表行数_表名 on 表行数 (表名)"), {}, "RowCounts");
    if (db.dialect().isServer())
        createServerFunctions(db);
    for (const QString &table : presentTables(tableNames(db))) {
        dropTriggers(db, table);
        db.exec(QStringLiteral("delete from 表行数 where 表名=?"), {table}, "RowCounts");
        // The count and the triggers are made in one transaction, and on the
        // server behind a lock that keeps writers out meanwhile, so no row
        // is counted twice or missed.
        if (db.dialect().isServer())
            db.exec(QStringLiteral("lock table ") + table + QStringLiteral(" in share row exclusive mode"), {}, "RowCounts");
        createTriggers(db, table);
        db.exec(QStringLiteral("insert into 表行数 (表名,行数) select ?,count(*) from ") + table, {table}, "RowCounts");
    }
    tx.commit();
}

bool installed(Database &db)
{
    const QSet<QString> have = tableNames(db);
    if (!have.contains(QString::fromUtf8(Table)))
        return false;
    const QSet<QString> triggers = existingTriggers(db);
    QSet<QString> kept;
    {
        QSqlQuery q = db.exec(QStringLiteral("select 表名 from 表行数"), {}, "RowCounts");
        while (q.next())
            kept.insert(q.value(0).toString().trimmed());
    }
    for (const QString &table : presentTables(have)) {
        if (!kept.contains(table))
            return false;
        for (const QString &name : triggerNames(db.dialect(), table))
            if (!triggers.contains(name.toLower()))
                return false;
    }
    return true;
}

void uninstall(Database &db)
{
    Transaction tx(db);
    for (const QString &table : presentTables(tableNames(db)))
        dropTriggers(db, table);
    if (db.hasTable(QString::fromUtf8(Table)))
        db.exec(QStringLiteral("delete from 表行数"), {}, "RowCounts");
    tx.commit();
}

void compact(Database &db)
{
    if (!db.dialect().isServer() || !db.hasTable(QString::fromUtf8(Table)))
        return;
    // Only tables with more than one row are folded, so a start after a
    // quiet day writes nothing. Two desks folding at once each delete rows
    // the other does not see (or finds deleted) and each writes the sum of
    // its own: the total holds.
    Transaction tx(db);
    for (const QString &table : countedTables())
        db.exec(QStringLiteral("with gone as (delete from 表行数 where 表名=? and (select count(*) from 表行数 where 表名=?)>1 "
                               "returning 行数) insert into 表行数 (表名,行数) select ?,sum(行数) from gone having count(*)>0"),
                {table, table, table}, "RowCounts::compact");
    tx.commit();
}

std::optional<qint64> rows(Database &db, const QString &table)
{
    const QString name = table.trimmed();
    if (!countedTables().contains(name) || !db.hasTable(QString::fromUtf8(Table)))
        return std::nullopt;
    const QVariant n = db.scalar(QStringLiteral("select sum(行数) from 表行数 where 表名=?"), {name}, "RowCounts");
    if (!n.isValid() || n.isNull())
        return std::nullopt;
    return n.toLongLong();
}

} // namespace qandor::RowCounts
