#pragma once

#include <QString>

namespace qandor {

// The status words stored in the 状态 columns (and the card validity words
// of 有效期限制), each defined once. Other desks and stored rows rely on
// these exact texts.
namespace Status {

// 图书资料 / 期刊资料
namespace Copy {
inline const QString OnShelf = QStringLiteral("在馆");
inline const QString Lent = QStringLiteral("借出");
inline const QString Reserved = QStringLiteral("预定");
// Not found at a stocktake's close; a later scan or "找回" puts it back.
inline const QString Lost = QStringLiteral("遗失");

// On the shelf by its status: 在馆, 预定 (on the hold shelf) or no word at
// all, compared trimmed. Only these may be lent; 借出 and 遗失 never.
inline bool isOnShelf(const QString &status)
{
    const QString s = status.trimmed();
    return s.isEmpty() || s == OnShelf || s == Reserved;
}
// The same as an SQL condition on the 状态 column (both kinds trim alike).
inline QString onShelfSql(const QString &column = QStringLiteral("状态"))
{
    return QStringLiteral("(") + column + QStringLiteral(" is null or trim(") + column + QStringLiteral(") in ('','") + OnShelf
        + QStringLiteral("','") + Reserved + QStringLiteral("'))");
}
} // namespace Copy

// 图书借阅信息 / 期刊借阅信息
namespace Loan {
inline const QString Open = QStringLiteral("未还");
inline const QString Returned = QStringLiteral("已还");
} // namespace Loan

// 读者资料
namespace Card {
inline const QString Normal = QStringLiteral("正常");
inline const QString Expired = QStringLiteral("过期");
inline const QString Lost = QStringLiteral("挂失");
inline const QString Cancelled = QStringLiteral("注销");
inline const QString Waiting = QStringLiteral("等待"); // prepaid, no valid top-up yet
} // namespace Card

// 包租充值
namespace TopUp {
inline const QString Valid = QStringLiteral("有效");
inline const QString Void = QStringLiteral("失效");
} // namespace TopUp

// 预定记录 (filed by an outside party)
namespace Reservation {
inline const QString Valid = QStringLiteral("有效");
inline const QString Fulfilled = QStringLiteral("生效");
inline const QString Void = QStringLiteral("失效");
} // namespace Reservation

// 读者资料.有效期限制 / 读者类型.有效期限制
namespace Validity {
inline const QString Limited = QStringLiteral("有");
inline const QString Unlimited = QStringLiteral("无");
} // namespace Validity

// A word as an SQL literal, for the few fixed statements that must name it
// in their text (partial-index predicates, statements without binds).
inline QString literal(const QString &word)
{
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

} // namespace Status
} // namespace qandor
