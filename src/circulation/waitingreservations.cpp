/*
 * Reads the valid reservations of both books and magazines, joined to their copies for the shelf
 * and the copy's status, and merges them into one list. The list is sorted here rather than in
 * SQL, so both database kinds give the same order. waitingReservationRows() turns the list into
 * grid rows whose column names match the waiting-reservations grid.
 */
#include "circulation/waitingreservations.h"
#include "circulation/itemterms.h"
#include "data/database.h"
#include "data/statuswords.h"

#include <QSqlQuery>
#include <algorithm>

namespace qandor {

QList<WaitingReservation> waitingReservations(Database &db)
{
    QList<WaitingReservation> out;
    for (const ItemKind kind : {ItemKind::Book, ItemKind::Magazine}) {
        const ItemTerms &k = itemTerms(kind);
        // A copy deleted since still shows its reservation, under the title
        // the reservation kept and no shelf.
        QSqlQuery q = db.exec(QStringLiteral("select c.存放位置,r.书籍编号,coalesce(c.") + k.titleColumn
                                  + QStringLiteral(",r.书籍名称),c.状态,r.读者编号,r.读者姓名,r.预定日期 from 预定记录 r left join ")
                                  + k.itemTable + QStringLiteral(" c on c.") + k.numberColumn
                                  + QStringLiteral("=r.书籍编号 where r.状态=? and r.类型=?"),
                              {Status::Reservation::Valid, k.reservationKind}, "waitingReservations");
        while (q.next()) {
            WaitingReservation w;
            w.location = q.value(0).toString().trimmed();
            w.itemNumber = q.value(1).toString().trimmed();
            w.title = q.value(2).toString().trimmed();
            w.kind = k.reservationKind;
            w.copyStatus = q.value(3).toString().trimmed();
            w.reader = q.value(4).toString().trimmed();
            w.name = q.value(5).toString().trimmed();
            // toDate() handles both a native date and the "yyyy-MM-dd" text that SQLite returns.
            w.reserved = toDate(q.value(6));
            out.append(w);
        }
    }
    // Sorted here, the same on both kinds of database: by shelf, so staff
    // walk the shelves once, then the oldest first.
    std::sort(out.begin(), out.end(), [](const WaitingReservation &a, const WaitingReservation &b) {
        // For example, two reservations on the same shelf made on different days come out oldest
        // first; reservations on the same day fall back to the copy number. Strings are compared
        // by QString's operator<, so an empty location sorts before any shelf.
        if (a.location != b.location)
            return a.location < b.location;
        if (a.reserved != b.reserved)
            return a.reserved < b.reserved;
        return a.itemNumber < b.itemNumber;
    });
    return out;
}

PageRows waitingReservationRows(const QList<WaitingReservation> &list)
{
    PageRows rows;
    // These column names must match the field names of the grid columns in
    // WaitingReservationsDialog; the values below follow the same order.
    rows.columns = {QStringLiteral("存放位置"), QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("编号"),
                    QStringLiteral("名称"),     QStringLiteral("类型"),     QStringLiteral("状态"),     QStringLiteral("预定日期"),
                    QStringLiteral("取书截止日期")};
    for (const WaitingReservation &w : list)
        rows.rows.append({w.location, w.reader, w.name, w.itemNumber, w.title, w.kind, w.copyStatus, w.reserved, w.pickUpBy()});
    return rows;
}

} // namespace qandor
