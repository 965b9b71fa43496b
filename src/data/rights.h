#pragma once

#include <QString>
#include <QStringList>

namespace qandor {

// One operator right: a bit column of 用户管理 and where it shows on the
// user settings screen.
struct RightInfo {
    const char *column;  // column name = right name
    const char *caption; // tick box caption when it differs, else nullptr
    const char *tab;     // tab of the user settings screen
    // Ticked for a new operator (and the column's default). The rights that
    // open what readers see on the web start unticked.
    bool grantedToNew = true;
};

// The rights, in the order of the user settings screen: the fifty of the
// original design with 图书盘点 among them, then those added later (公告管理).
const QList<RightInfo> &allRights();
QStringList allRightColumns();

// The right of the announcements screen, added by the start-up upgrade:
// untouched operators do not get it, the built-in operator does.
inline constexpr const char *PlacardRight = "公告管理";

} // namespace qandor
