#pragma once

#include "reports/recordlistscreen.h"

namespace qandor {

// The history lists the circulation and reader desks write; each is the
// record list screen with its own description.
enum class RecordList {
    BookLoans,
    MagazineLoans,
    BookRenewals,
    MagazineRenewals,
    CardLosses,
    CardCancellations,
    TopUps,
};

RecordListDescription recordListDescription(RecordList list);
// All seven, in menu order.
QList<RecordList> recordLists();

} // namespace qandor
