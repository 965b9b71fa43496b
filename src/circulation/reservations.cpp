#include "circulation/reservations.h"

#include "data/schema.h"
#include "data/statuswords.h"

#include <QSqlQuery>

namespace qandor {

namespace {

struct KindTables {
    QString table, numberColumn, titleColumn, word;
};

KindTables tablesOf(ItemKind kind)
{
    if (kind == ItemKind::Magazine)
        return {QStringLiteral("期刊资料"), QStringLiteral("期刊编号"), QStringLiteral("期刊名称"), QStringLiteral("期刊")};
    return {QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("图书")};
}

} // namespace

namespace Reservations {

Result reserve(Database &db, ItemKind kind, const QString &readerNum, const QString &itemNum, const QDate &today, int limit)
{
    const KindTables t = tablesOf(kind);
    Transaction tx(db);
    // The reader row first, as every desk action locks it: a desk lend to
    // this reader and this reservation never wait on each other crosswise.
    QString name, status;
    {
        QSqlQuery q = db.exec(QStringLiteral("select 姓名,状态 from 读者资料 where 编号=?"), {readerNum}, "Reservations::reserve");
        if (!q.next())
            return {false, QStringLiteral("没有这个读者。")};
        name = q.value(0).toString().trimmed();
        status = q.value(1).toString().trimmed();
    }
    db.execAffected(QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {readerNum}, "Reservations::reserve");
    // A card without a status word is in use, as the sweeps read it.
    if (!status.isEmpty() && status != Status::Card::Normal)
        return {false, QStringLiteral("借书证状态为“") + status + QStringLiteral("”，不能预定，请到馆办理。")};
    const QDate cutoff = today.addDays(-HoldDays);
    const int waiting = db.scalar(QStringLiteral("select count(*) from 预定记录 where 读者编号=? and 状态=? and 预定日期>=?"),
                                  {readerNum, Status::Reservation::Valid, cutoff}, "Reservations::reserve")
                            .toInt();
    if (waiting >= limit)
        return {false, QStringLiteral("您已有") + QString::number(waiting) + QStringLiteral("项预定在等候取书，最多可同时预定")
                           + QString::number(limit) + QStringLiteral("项。")};
    // The claim: only a public copy on the shelf becomes reserved. A desk
    // lend or another reader that got there first leaves no row to update.
    const int claimed = db.execAffected(QStringLiteral("update ") + t.table + QStringLiteral(" set 状态=? where ") + t.numberColumn
                                            + QStringLiteral("=? and ") + QString::fromUtf8(OnShelfCondition) + QStringLiteral(" and ")
                                            + QString::fromUtf8(PublicCondition),
                                        {Status::Copy::Reserved, itemNum}, "Reservations::reserve");
    if (claimed != 1)
        return {false, QStringLiteral("这一册刚刚已被借出或预定，请选择其他在馆的一册。")};
    const QString title = db.scalar(QStringLiteral("select ") + t.titleColumn + QStringLiteral(" from ") + t.table + QStringLiteral(" where ")
                                        + t.numberColumn + QStringLiteral("=?"),
                                    {itemNum}, "Reservations::reserve")
                              .toString();
    db.exec(QStringLiteral("insert into 预定记录 (读者编号,读者姓名,书籍编号,书籍名称,类型,预定日期,状态) values (?,?,?,?,?,?,?)"),
            {readerNum, name, itemNum, title, t.word, today, Status::Reservation::Valid}, "Reservations::reserve");
    tx.commit();
    return {true, QStringLiteral("预定成功，请于") + pickUpDeadline(today).toString(QStringLiteral("yyyy-MM-dd"))
                      + QStringLiteral("前到馆取书。")};
}

Result cancel(Database &db, const QString &readerNum, qint64 reservationId, const QDate &today)
{
    Transaction tx(db);
    db.execAffected(QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {readerNum}, "Reservations::cancel");
    QString kind, itemNum;
    {
        QSqlQuery q = db.exec(QStringLiteral("select 类型,书籍编号 from 预定记录 where id=? and 读者编号=? and ")
                                  + QString::fromUtf8(Schema::ReservationsWaiting),
                              {reservationId, readerNum}, "Reservations::cancel");
        if (!q.next())
            return {false, QStringLiteral("这项预定已不在等候中，无需取消。")};
        kind = q.value(0).toString().trimmed();
        itemNum = q.value(1).toString();
    }
    if (db.execAffected(QStringLiteral("update 预定记录 set 状态=? where id=? and ") + QString::fromUtf8(Schema::ReservationsWaiting),
                        {Status::Reservation::Void, reservationId}, "Reservations::cancel")
        != 1)
        return {false, QStringLiteral("这项预定已不在等候中，无需取消。")};
    // Back on the shelf only a copy still reserved (a desk may have lent it)
    // and held by no other waiting reservation.
    const KindTables t = tablesOf(kind == QStringLiteral("期刊") ? ItemKind::Magazine : ItemKind::Book);
    db.exec(QStringLiteral("update ") + t.table + QStringLiteral(" set 状态=? where ") + t.numberColumn + QStringLiteral("=? and 状态=? and not exists ")
                + QStringLiteral("(select 1 from 预定记录 where 书籍编号=? and 类型=? and 状态=? and 预定日期>=?)"),
            {Status::Copy::OnShelf, itemNum, Status::Copy::Reserved, itemNum, kind, Status::Reservation::Valid, today.addDays(-HoldDays)},
            "Reservations::cancel");
    tx.commit();
    return {true, QStringLiteral("预定已取消。")};
}

} // namespace Reservations

int expireReservations(Database &db, const QDate &serverDate)
{
    struct Row {
        QVariant id;
        QString kind, status, itemNum;
    };
    const QDate cutoff = serverDate.addDays(-Reservations::HoldDays);
    Transaction tx(db);
    std::vector<Row> rows;
    {
        // Only reservations still waiting lapse: expired ones need nothing
        // more, and a fulfilled one ("生效") keeps its status.
        QSqlQuery q = db.exec(QStringLiteral("select id,类型,状态,书籍编号 from 预定记录 where 预定日期<? and ")
                                  + QString::fromUtf8(Schema::ReservationsWaiting) + QStringLiteral(" order by id"),
                              {cutoff}, "ExpireReservations");
        while (q.next())
            rows.push_back({q.value(0), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), q.value(3).toString()});
    }
    const QString valid = Status::Reservation::Valid;
    // The copy goes back on the shelf only while no other reservation that
    // is still in time holds it.
    const QString stillHeld = QStringLiteral(" and not exists (select 1 from 预定记录 where 书籍编号=? and 类型=? and 状态=? and 预定日期>=?)");
    for (const Row &r : rows) {
        const QVariantList binds{Status::Copy::OnShelf, r.itemNum, Status::Copy::Reserved, r.itemNum, r.kind, valid, cutoff};
        if (r.kind == QStringLiteral("图书") && r.status == valid)
            db.exec(QStringLiteral("update 图书资料 set 状态=? where 图书编号=? and 状态=?") + stillHeld, binds, "ExpireReservations");
        else if (r.kind == QStringLiteral("期刊") && r.status == valid)
            db.exec(QStringLiteral("update 期刊资料 set 状态=? where 期刊编号=? and 状态=?") + stillHeld, binds, "ExpireReservations");
        db.exec(QStringLiteral("update 预定记录 set 状态=? where id=?"), {Status::Reservation::Void, r.id}, "ExpireReservations");
    }
    tx.commit();
    return int(rows.size());
}

} // namespace qandor
