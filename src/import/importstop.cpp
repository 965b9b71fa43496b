/*
 * Builds the message for an import stopped by a database error: with nothing written it is the
 * error's own text, otherwise a reason chosen by error kind, the count of saved records, and
 * `resume`.
 */
#include "import/importstop.h"

namespace qandor {

QString importStoppedText(const DbError &e, qint64 written, const QString &resume)
{
    if (written <= 0)
        return e.userMessage();
    QString why;
    switch (e.kind()) {
    case DbErrorKind::Busy:
        why = QStringLiteral("其他操作台正在处理相同的数据，数据库暂时无法写入");
        break;
    case DbErrorKind::ConnectionLost:
        why = QStringLiteral("与数据库的连接已断开");
        break;
    default:
        why = QStringLiteral("数据库操作失败：") + e.driverText();
        break;
    }
    return why + QStringLiteral("，导入已中止。\n此前已导入并保存了%1条记录；中止时的这一批及其后的记录没有写入。\n").arg(written)
        + resume;
}

} // namespace qandor
