/*
 * Free functions that read system settings and reader data through the Database wrapper, build
 * captions and time texts, place tool-panel widgets and parse a record-position text. Each query
 * goes through db.exec with a tag naming the caller and the dialect's limit clause appended, so a
 * lookup reads at most one row. loadSysParameter hands the library name to setPrintedLibraryName
 * on both its found-row and default paths. Only serverDate catches a DbError; the other queries
 * let it reach the caller.
 */
#include "app/hubservices.h"
#include "data/statuswords.h"
#include "circulation/loancharges.h"
#include "data/gbk.h"
#include "widgets/gridprint.h"

#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QTableView>
#include <QTreeWidget>

namespace qandor {

namespace {
const QString Open = Status::Loan::Open;
}

void loadSysParameter(Database &db, SysParams &p)
{
    // The order by ID with a one-row limit takes the row with the lowest ID when the table holds
    // several. The q.value indexes below follow this select list, so adding or moving a column
    // means renumbering every read.
    QSqlQuery q = db.exec(QStringLiteral("select AutoCreateBookNum,B_FrontMark,B_BehindMark,B_Length,"
                                         "AutoCreateMagazineNum,M_FrontMark,M_BehindMark,M_Length,"
                                         "AutoCreateReaderNum,R_FrontMark,R_BehindMark,R_Length,PageSize,"
                                         "CardTitle,CardBackInfor,AutoBookOutTimeWarn,AutoMagazineOutTimeWarn,LibraryName,WebReserveLimit,WebRenewLimit "
                                         "from SysParameter order by ID")
                              + db.dialect().limit(1),
                          {}, "LoadSysParameter");
    // An empty table resets every field to the SysParams defaults rather than keeping what p held,
    // and still passes the default name on for printouts.
    if (!q.next()) {
        p = SysParams{};
        setPrintedLibraryName(p.LibraryName);
        return;
    }
    // Flags go through toBool and the mark texts are trimmed, while CardTitle and CardBackInfor
    // keep their surrounding spaces.
    p.AutoCreateBookNum = toBool(q.value(0));
    p.B_FrontMark = q.value(1).toString().trimmed();
    p.B_BehindMark = q.value(2).toString().trimmed();
    p.B_Length = q.value(3).toInt();
    p.AutoCreateMagazineNum = toBool(q.value(4));
    p.M_FrontMark = q.value(5).toString().trimmed();
    p.M_BehindMark = q.value(6).toString().trimmed();
    p.M_Length = q.value(7).toInt();
    p.AutoCreateReaderNum = toBool(q.value(8));
    p.R_FrontMark = q.value(9).toString().trimmed();
    p.R_BehindMark = q.value(10).toString().trimmed();
    p.R_Length = q.value(11).toInt();
    p.PageSize = q.value(12).toInt();
    p.CardTitle = q.value(13).toString();
    p.CardBackInfor = q.value(14).toString();
    p.AutoBookOutTimeWarn = toBool(q.value(15));
    p.AutoMagazineOutTimeWarn = toBool(q.value(16));
    p.LibraryName = q.value(17).toString().trimmed();
    // A NULL limit column takes the default of a fresh SysParams; a non-numeric value reads as 0
    // through toInt.
    p.WebReserveLimit = q.value(18).isNull() ? SysParams{}.WebReserveLimit : q.value(18).toInt();
    p.WebRenewLimit = q.value(19).isNull() ? SysParams{}.WebRenewLimit : q.value(19).toInt();
    setPrintedLibraryName(p.LibraryName);
}

QString mainWindowTitle(const SysParams &p)
{
    const QString system = QStringLiteral("Qandor图书馆管理系统");
    // Example: a library name X gives "X - Qandor图书馆管理系统", and an empty name gives the program's
    // name alone.
    return p.LibraryName.isEmpty() ? system : p.LibraryName + QStringLiteral(" - ") + system;
}

std::optional<QByteArray> loadReaderPhoto(Database &db, const QString &readerNum)
{
    // The reader number is trimmed before matching. A reader whose photo column is NULL still
    // yields a value, an empty byte array, so nullopt means only that no row matched.
    QSqlQuery q = db.exec(QStringLiteral("select 照片 from 读者资料 where 编号=?") + db.dialect().limit(1), {readerNum.trimmed()},
                          "LoadReaderPhoto");
    if (!q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

bool isRentalType(Database &db, const QString &typeName)
{
    QSqlQuery q = db.exec(QStringLiteral("select 包租 from 读者类型 where 类型名称=?") + db.dialect().limit(1), {typeName},
                          "IsRentalType");
    // A missing type and a false flag both give false.
    return q.next() && toBool(q.value(0));
}

QDate monthsLater(int months, const QDate &date)
{
    // The arguments reach validUntil in the other order: the date first, then the months.
    return validUntil(date, months);
}

QString escapeQuotes(const QString &text)
{
    QString t = text;
    // Only the ASCII apostrophe changes, so "it's" becomes "it’s".
    t.replace(QLatin1Char('\''), QChar(0x2019));
    return t;
}

QString nowText(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy年MM月dd日 hh时mm分"));
}

void showNow(QLabel *label)
{
    // A null label is ignored. The text is the local time at the call and is not refreshed
    // afterwards.
    if (label)
        label->setText(nowText(QDateTime::currentDateTime()));
}

void arrangeToolPanel(QWidget *panel, QWidget *label, const QList<QWidget *> &controls)
{
    if (!panel)
        return;
    if (label)
        label->move(10, label->y());
    // Controls are placed from the right edge leftwards, each keeping its y. Example: with a panel
    // width of 400 and control widths 80 and 60, right starts at 390. The first control goes to x
    // 310 and right becomes 300. The second goes to x 240. A null control is skipped without
    // leaving a gap.
    int right = panel->width() - 10;
    for (QWidget *c : controls) {
        if (!c)
            continue;
        c->move(right - c->width(), c->y());
        right = c->x() - 10;
    }
}

void parseRecordPosition(const QString &text, int &total, int &current)
{
    // Any text that is not a whole number, including an empty one, reads as 1.
    auto number = [](const QString &s) {
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        return ok ? v : 1;
    };
    // Both outputs start at 1, so a missing marker leaves its value at 1.
    total = 1;
    current = 1;
    const QString totalStart = QStringLiteral(" 条记录(共 ");
    const qsizetype a = text.indexOf(totalStart);
    if (a >= 0) {
        const qsizetype from = a + totalStart.size();
        const qsizetype b = text.indexOf(QStringLiteral(" 条)"), from);
        // Example: in "第 3 条记录(共 12 条)" the total lies between " 条记录(共 " and " 条)", giving 12. A
        // missing closing " 条)" gives an empty text and so 1.
        total = number(b >= 0 ? text.mid(from, b - from) : QString());
    }
    const qsizetype c = text.indexOf(QStringLiteral("第 "));
    if (c >= 0) {
        // Skips the two characters of "第 ". The first " 条记录" after that ends the current number,
        // so the same example gives 3.
        const qsizetype from = c + 2;
        const qsizetype d = text.indexOf(QStringLiteral(" 条记录"), from);
        current = number(d >= 0 ? text.mid(from, d - from) : QString());
    }
}

bool readCard(QString &cardNumber)
{
    cardNumber = QStringLiteral("9939");
    return true;
}

QDateTime serverDate(Database &db)
{
    const QString sql = db.dialect().serverDateSql();
    // An empty statement means the dialect has no server clock to ask.
    if (!sql.isEmpty()) {
        try {
            const QDateTime dt = toDateTime(db.scalar(sql, {}, "ServerDate"));
            if (dt.isValid())
                return dt;
        } catch (const DbError &) {
            // Falls back to the desk's own date.
        }
    }
    // The fallback is local midnight rather than the local time, so its time part is zero.
    return QDate::currentDate().startOfDay();
}

} // namespace qandor
