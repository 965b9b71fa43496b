#pragma once

#include "data/pagequery.h"

#include <QDate>
#include <QList>
#include <QString>

namespace qandor {

class Database;

// A reservation readers made on the web and have not collected, with the
// copy's shelf: staff take such copies off the open shelf and keep them
// at the desk until the reader comes or the reservation lapses.
struct WaitingReservation {
    QString location, itemNumber, title, kind, copyStatus, reader, name;
    QDate reserved;
    QDate pickUpBy() const { return reserved.isValid() ? reserved.addDays(PickUpDays) : QDate(); }
    // A reservation lapses once 预定日期 is more than three days past.
    static constexpr int PickUpDays = 3;
};

// The waiting ("有效") reservations of books and magazines, by 存放位置,
// then day reserved and copy number. Throws DbError.
QList<WaitingReservation> waitingReservations(Database &db);
// The same as grid rows: 存放位置, 读者编号, 读者姓名, 编号, 名称, 类型,
// 状态 (the copy's), 预定日期, 取书截止日期.
PageRows waitingReservationRows(const QList<WaitingReservation> &list);

} // namespace qandor
