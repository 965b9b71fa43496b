// The pages of a logged-in reader: login, password, my account.
#include "circulation/reservations.h"
#include "data/readerpassword.h"
#include "data/statuswords.h"
#include "web/webpages.h"

namespace qandor::web::Pages {

namespace {
// Year-month-day format used for every date these pages print, so all dates on the account page
// read the same way.
const QString Date = QStringLiteral("yyyy-MM-dd");

// Builds the status paragraph shown above a form. An empty text yields an empty string, so callers
// can append it unconditionally. ok adds the extra "ok" class to the same "msg" paragraph. Only
// the text goes through html(); the markup around it does not.
QString message(const QString &text, bool ok = false)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p class=\"msg") + (ok ? QStringLiteral(" ok") : QString()) + QStringLiteral("\" role=\"status\">") + html(text)
           + QStringLiteral("</p>");
}

// Word printed in front of a copy number: Magazine gives the magazine word, and every other kind
// gives the book word.
QString kindNoun(ItemKind kind)
{
    return kind == ItemKind::Magazine ? QStringLiteral("期刊") : QStringLiteral("图书");
}
} // namespace

// Login form posting to /login with the CSRF field. text is an optional notice, and number refills
// the reader-number box after a failed attempt, while the password box is always rendered empty.
QByteArray login(const QString &library, const QByteArray &csrf, const QString &text, const QString &number)
{
    const QString body = QStringLiteral("<h1>读者登录</h1>") + message(text)
                         + QStringLiteral("<form class=\"box\" method=\"post\" action=\"/login\">") + csrfField(csrf)
                         + QStringLiteral("<label>读者编号<input name=\"number\" autocomplete=\"username\" maxlength=\"50\" required value=\"")
                         + html(number)
                         + QStringLiteral("\"></label><label>密码<input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
                                          "maxlength=\"100\" required></label><button type=\"submit\">登录</button></form>"
                                          "<p class=\"note\">第一次登录请使用在借书处领取的一次性密码，登录后须设置自己的密码。"
                                          "忘记密码请到借书处重置。</p>");
    return layout(library, QStringLiteral("读者登录"), body).toUtf8();
}

// Change-password form posting the fields old, new and again to /password, with the CSRF field.
QByteArray password(const QString &library, const QByteArray &csrf, const QString &text, bool mustChange)
{
    QString body = QStringLiteral("<h1>修改密码</h1>");
    // mustChange adds a fixed banner before the optional notice, for a reader still using a
    // one-time password.
    if (mustChange)
        body += QStringLiteral("<p class=\"msg\">您使用的是一次性密码，请先设置自己的密码。</p>");
    // .arg puts ReaderPassword::MinimumLength into the %1 of the new-password label, so the length
    // hint follows the constant.
    body += message(text) + QStringLiteral("<form class=\"box\" method=\"post\" action=\"/password\">") + csrfField(csrf)
            + QStringLiteral("<label>当前密码<input name=\"old\" type=\"password\" autocomplete=\"current-password\" maxlength=\"100\" required></label>"
                             "<label>新密码（至少%1位）<input name=\"new\" type=\"password\" autocomplete=\"new-password\" maxlength=\"100\" required></label>"
                             "<label>再输一次新密码<input name=\"again\" type=\"password\" autocomplete=\"new-password\" maxlength=\"100\" required></label>"
                             "<button type=\"submit\">保存新密码</button></form>")
                  .arg(ReaderPassword::MinimumLength);
    return layout(library, QStringLiteral("修改密码"), body).toUtf8();
}

// Every form on this page carries the same csrf value. The sections follow a fixed order: header,
// loans, reservations, history, then the password and logout actions.
QByteArray account(const QString &library, const QByteArray &csrf, const AccountView &v)
{
    const ReaderInfo &r = v.reader;
    QString body = QStringLiteral("<h1>") + html(r.name) + QStringLiteral("的借阅</h1>") + message(v.message, v.messageOk);
    // An empty card status is shown as Status::Card::Normal rather than as blank text.
    body += QStringLiteral("<p class=\"meta\">读者编号 ") + html(r.number) + QStringLiteral(" · ") + html(r.type) + QStringLiteral(" · 借书证")
            + html(r.status.isEmpty() ? Status::Card::Normal : r.status) + QStringLiteral("</p>");
    // When inUse() is false the page still lists everything and adds a notice that quotes the card
    // status.
    if (!r.inUse())
        body += QStringLiteral("<p class=\"msg\">借书证状态为“") + html(r.status)
                + QStringLiteral("”，只能查看借阅，不能在网上续借或预定。请到馆办理。</p>");
    // Prepaid readers see the remaining quota, then one clause per top-up with its remaining count
    // and the date it is valid until.
    if (r.prepaid) {
        body += QStringLiteral("<p>包租剩余可借 ") + QString::number(r.quotaLeft) + QStringLiteral(" 册");
        for (const auto &[until, left] : r.topUps)
            body += QStringLiteral("；充值剩余 ") + QString::number(left) + QStringLiteral(" 册，") + until.toString(Date) + QStringLiteral("前有效");
        body += QStringLiteral("</p>");
    }
    body += QStringLiteral("<section><h2>在借</h2>");
    if (v.loans.isEmpty())
        body += QStringLiteral("<p class=\"empty\">目前没有在借的图书或期刊。</p>");
    for (const LoanLine &l : v.loans) {
        body += QStringLiteral("<div class=\"loan\"><b>") + html(l.title) + QStringLiteral("</b> <span class=\"meta\">") + kindNoun(l.kind)
                + QLatin1Char(' ') + html(l.number) + QStringLiteral("</span><div>借出 ") + l.lent.toString(Date) + QStringLiteral("，应还 ")
                + l.due.toString(Date);
        // The overdue note appears only for a positive day count; zero or a negative count prints
        // nothing.
        if (l.overdueDays > 0)
            body += QStringLiteral("，<span class=\"late\">已超期") + QString::number(l.overdueDays) + QStringLiteral("天</span>");
        body += QStringLiteral("</div><div class=\"meta\">至今租金 ") + l.rent.format() + QStringLiteral("，罚金 ") + l.fine.format()
                + QStringLiteral("；已续借") + QString::number(l.renewals) + QStringLiteral("次</div>");
        // An empty whyNotRenewable is what allows renewal: the form posts the kind word and loan
        // id to /renew. Otherwise the reason is shown in place of the button.
        if (l.whyNotRenewable.isEmpty())
            body += QStringLiteral("<form method=\"post\" action=\"/renew\">") + csrfField(csrf) + QStringLiteral("<input type=\"hidden\" name=\"kind\" value=\"")
                    + kindWord(l.kind) + QStringLiteral("\"><input type=\"hidden\" name=\"id\" value=\"") + QString::number(l.id)
                    + QStringLiteral("\"><button type=\"submit\">续借</button></form>");
        else
            body += QStringLiteral("<div class=\"note\">") + html(l.whyNotRenewable) + QStringLiteral("</div>");
        body += QStringLiteral("</div>");
    }
    body += QStringLiteral("</section><section><h2>预定</h2>");
    if (v.reservations.isEmpty())
        body += QStringLiteral("<p class=\"empty\">没有预定记录。可在图书的页面预定在馆的一册。</p>");
    for (const ReservationLine &x : v.reservations) {
        body += QStringLiteral("<div class=\"loan\"><b>") + html(x.title) + QStringLiteral("</b> <span class=\"meta\">") + kindNoun(x.kind)
                + QLatin1Char(' ') + html(x.number) + QStringLiteral("</span><div>预定于 ") + x.day.toString(Date);
        // A waiting reservation shows a pick-up deadline computed by Reservations::pickUpDeadline
        // from the reservation day, plus a cancel form posting its id. Any other reservation just
        // shows its status word.
        if (x.waiting)
            body += QStringLiteral("，请于 <b>") + Reservations::pickUpDeadline(x.day).toString(Date) + QStringLiteral("</b> 前到馆取书</div>")
                    + QStringLiteral("<form method=\"post\" action=\"/cancel\">") + csrfField(csrf)
                    + QStringLiteral("<input type=\"hidden\" name=\"id\" value=\"") + QString::number(x.id)
                    + QStringLiteral("\"><button type=\"submit\">取消预定</button></form>");
        else
            body += QStringLiteral("，") + html(x.status) + QStringLiteral("</div>");
        body += QStringLiteral("</div>");
    }
    body += QStringLiteral("</section><section><h2>借阅历史</h2>");
    // The paging controls exist only when there is history; an empty list ends the section with a
    // note.
    if (v.history.isEmpty())
        body += QStringLiteral("<p class=\"empty\">没有已归还的借阅。</p>");
    else {
        body += QStringLiteral("<table class=\"copies\"><thead><tr><th>题名</th><th>借出</th><th>归还</th></tr></thead><tbody>");
        for (const HistoryLine &h : v.history)
            body += QStringLiteral("<tr><td>") + html(h.title) + QStringLiteral("</td><td>") + h.lent.toString(Date) + QStringLiteral("</td><td>")
                    + h.returned.toString(Date) + QStringLiteral("</td></tr>");
        body += QStringLiteral("</tbody></table><nav class=\"pages\">");
        // historyPage is zero-based while the ?page= links are one-based. On historyPage 2 the
        // label reads 第3页, the previous link asks for page=2 and the next link for page=4.
        if (v.historyPage > 0)
            body += QStringLiteral("<a href=\"/account?page=") + QString::number(v.historyPage) + QStringLiteral("\">上一页</a>");
        body += QStringLiteral("<span>第") + QString::number(v.historyPage + 1) + QStringLiteral("页</span>");
        // The next link depends only on moreHistory as set by the caller, not on the number of
        // rows shown.
        if (v.moreHistory)
            body += QStringLiteral("<a href=\"/account?page=") + QString::number(v.historyPage + 2) + QStringLiteral("\">下一页</a>");
        body += QStringLiteral("</nav>");
    }
    // Logout is a POST form carrying the CSRF field rather than a plain link.
    body += QStringLiteral("</section><section class=\"actions\"><a href=\"/password\">修改密码</a>"
                           "<form method=\"post\" action=\"/logout\">")
            + csrfField(csrf) + QStringLiteral("<button type=\"submit\">退出登录</button></form></section>");
    return layout(library, QStringLiteral("我的借阅"), body).toUtf8();
}

} // namespace qandor::web::Pages
