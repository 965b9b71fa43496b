/*
 * Builds every HTML page of the catalogue as a string and returns it UTF-8 encoded. Each page body
 * is wrapped by layout(), which adds the header with the search form and the footer; titleList(),
 * titleCard(), countsText() and field() build the repeated pieces. html() and urlPart() escape
 * values for page text and for links. kindWord() and fieldWord() turn the enums into query words,
 * and parseKind() and parseField() turn them back by trying each enum value, so every word the
 * pages put in links and form options is accepted again by the server. The style sheet is a fixed
 * byte literal.
 */
#include "web/webpages.h"

#include "data/statuswords.h"

#include <QUrl>

namespace qandor::web::Pages {

namespace {
// Format of every date printed on the pages, so dates look alike on lists, title pages and
// notices.
const QString Date = QStringLiteral("yyyy-MM-dd");
} // namespace

// `heading` is escaped and used only in the title element; `body` goes in unescaped, so callers
// pass finished HTML. `form` preselects the kind and field menus and refills the search box; the
// default form gives Book, Title and an empty box.
QString layout(const QString &library, const QString &heading, const QString &body, const SearchForm &form)
{
    // An empty library name falls back to a generic name, so the title and home link are never
    // blank.
    const QString name = library.isEmpty() ? QStringLiteral("图书馆") : library;
    QString kinds;
    // Option values come from kindWord(), so whatever the browser sends back is accepted by
    // parseKind().
    for (ItemKind k : {ItemKind::Book, ItemKind::Magazine})
        kinds += QStringLiteral("<option value=\"") + kindWord(k) + QLatin1Char('"') + (form.kind == k ? QStringLiteral(" selected") : QString())
                 + QLatin1Char('>') + (k == ItemKind::Book ? QStringLiteral("图书") : QStringLiteral("期刊")) + QStringLiteral("</option>");
    QString fields;
    // The order of this array is the order of the menu; each value is written through fieldWord()
    // so parseField() accepts it.
    const std::pair<SearchField, const char *> names[] = {{SearchField::Title, "题名"},    {SearchField::Author, "作者/主编"},
                                                          {SearchField::Isbn, "ISBN"},     {SearchField::Issn, "ISSN"},
                                                          {SearchField::ClassNumber, "分类号"}, {SearchField::Publisher, "出版社"}};
    for (const auto &[f, caption] : names)
        fields += QStringLiteral("<option value=\"") + fieldWord(f) + QLatin1Char('"') + (form.field == f ? QStringLiteral(" selected") : QString())
                  + QLatin1Char('>') + QString::fromUtf8(caption) + QStringLiteral("</option>");
    // Only heading, name and the search text are escaped here; kinds and fields are built from
    // fixed words, and body is already HTML.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<link rel=\"stylesheet\" href=\"/static/site.css\"><title>")
           + html(heading) + QStringLiteral(" - ") + html(name) + QStringLiteral("</title></head><body><header><a class=\"home\" href=\"/\">")
           + html(name) + QStringLiteral("</a><form class=\"search\" action=\"/search\" method=\"get\" role=\"search\">"
                                         "<select name=\"kind\" aria-label=\"类别\">")
           + kinds + QStringLiteral("</select><select name=\"by\" aria-label=\"检索途径\">") + fields
           + QStringLiteral("</select><input type=\"search\" name=\"q\" maxlength=\"100\" aria-label=\"检索词\" value=\"") + html(form.text)
           + QStringLiteral("\"><button type=\"submit\">检索</button></form></header><main>") + body
           + QStringLiteral("</main><footer><a href=\"/account\">我的借阅</a> · 馆藏目录 · 借出图书的借阅人不公开</footer></body></html>\n");
}

// The token's bytes become characters one by one through Latin-1, and Context::csrfOk() turns the
// posted value back with toLatin1(), so the comparison is made on the same bytes.
QString csrfField(const QByteArray &token)
{
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"") + html(QString::fromLatin1(token)) + QStringLiteral("\">");
}

namespace {

// A title's page is addressed by its first copy's number, e.g. "/book/" plus the encoded number;
// the server takes the segment after the kind word as that number.
QString titleLink(const WebTitle &t)
{
    return QStringLiteral("/") + kindWord(t.kind) + QLatin1Char('/') + urlPart(t.firstCopy);
}

// One badge per status word and its count, in the container's order; only the on-shelf word gets
// the "in" class, every other word gets "out". With no entries a single "out" badge with a fixed
// notice is shown instead.
QString countsText(const StatusCounts &counts)
{
    QString s;
    for (const auto &[word, n] : counts)
        s += QStringLiteral("<span class=\"n ") + (word == Status::Copy::OnShelf ? QStringLiteral("in") : QStringLiteral("out")) + QStringLiteral("\">")
             + html(word) + QLatin1Char(' ') + QString::number(n) + QStringLiteral("</span>");
    return s.isEmpty() ? QStringLiteral("<span class=\"n out\">暂无可见馆藏</span>") : s;
}

// An empty title gets a placeholder so the link still has text. The publisher is joined with a
// separator only when there is an author before it.
QString titleCard(const WebTitle &t)
{
    QString s = QStringLiteral("<li class=\"title\"><a href=\"") + titleLink(t) + QStringLiteral("\">") + html(t.title.isEmpty() ? QStringLiteral("（无题名）") : t.title);
    if (!t.issue.isEmpty())
        s += QStringLiteral(" ") + html(t.issue);
    s += QStringLiteral("</a><div class=\"meta\">") + html(t.author);
    if (!t.publisher.isEmpty())
        s += (t.author.isEmpty() ? QString() : QStringLiteral(" · ")) + html(t.publisher);
    s += QStringLiteral("</div><div class=\"counts\">") + countsText(t.counts) + QStringLiteral("</div>");
    // Only the non-empty parts appear in the "where" line, and the whole div is left out when none
    // applies.
    QStringList where;
    if (!t.callNumbers.isEmpty())
        where << QStringLiteral("索书号 ") + html(t.callNumbers.join(QStringLiteral("、")));
    if (!t.locations.isEmpty())
        where << QStringLiteral("存放位置 ") + html(t.locations.join(QStringLiteral("、")));
    // Shows the first entry of dueDates under the earliest-due label, so the list's order decides
    // which date appears; the date is formatted, not escaped, because it holds no request text.
    if (!t.dueDates.isEmpty())
        where << QStringLiteral("最早应还 ") + t.dueDates.first().toString(Date);
    if (!where.isEmpty())
        s += QStringLiteral("<div class=\"where\">") + where.join(QStringLiteral("；")) + QStringLiteral("</div>");
    return s + QStringLiteral("</li>");
}

QString titleList(const QList<WebTitle> &titles)
{
    QString s = QStringLiteral("<ul class=\"titles\">");
    for (const WebTitle &t : titles)
        s += titleCard(t);
    return s + QStringLiteral("</ul>");
}

// A row is written only when the value has something besides blanks, so missing details leave no
// empty rows. The caption is not escaped: callers pass fixed captions.
QString field(const QString &caption, const QString &value)
{
    if (value.trimmed().isEmpty())
        return {};
    return QStringLiteral("<dt>") + caption + QStringLiteral("</dt><dd>") + html(value) + QStringLiteral("</dd>");
}

} // namespace

// toHtmlEscaped() covers <, >, & and the double quote; the single quote is added so a value can
// also stand inside a single-quoted attribute.
QString html(const QString &text)
{
    QString s = text.toHtmlEscaped();
    s.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return s;
}

// The percent-encoded result is plain ASCII, so reading it as Latin-1 loses nothing.
QString urlPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString kindWord(ItemKind kind)
{
    return kind == ItemKind::Magazine ? QStringLiteral("magazine") : QStringLiteral("book");
}

// The return after the switch catches a value outside the listed cases and treats it as a title
// search.
QString fieldWord(SearchField f)
{
    switch (f) {
    case SearchField::Title: return QStringLiteral("title");
    case SearchField::Author: return QStringLiteral("author");
    case SearchField::Isbn: return QStringLiteral("isbn");
    case SearchField::Issn: return QStringLiteral("issn");
    case SearchField::ClassNumber: return QStringLiteral("class");
    case SearchField::Publisher: return QStringLiteral("publisher");
    }
    return QStringLiteral("title");
}

// On an unknown word `kind` is left as it was, so a caller's default survives a failed parse.
bool parseKind(const QString &word, ItemKind &kind)
{
    for (ItemKind k : {ItemKind::Book, ItemKind::Magazine})
        if (word == kindWord(k)) {
            kind = k;
            return true;
        }
    return false;
}

bool parseField(const QString &word, SearchField &f)
{
    for (SearchField c : {SearchField::Title, SearchField::Author, SearchField::Isbn, SearchField::Issn, SearchField::ClassNumber,
                          SearchField::Publisher})
        if (word == fieldWord(c)) {
            f = c;
            return true;
        }
    return false;
}

// Each section has its own notice for an empty list, so a new catalogue still shows all four
// headings.
QByteArray home(const QString &library, const QList<Announcement> &news, const QList<WebTitle> &arrivals,
                const QList<WebTitle> &borrowed, const QList<ClassEntry> &classes)
{
    QString body;
    body += QStringLiteral("<section><h2>公告</h2>");
    if (news.isEmpty())
        body += QStringLiteral("<p class=\"empty\">暂无公告。</p>");
    // The text is escaped before newlines become <br>; the other order would escape the tags just
    // added.
    for (const Announcement &a : news)
        body += QStringLiteral("<article class=\"news\"><time>") + a.day.toString(Date) + QStringLiteral("</time><p>")
                + html(a.text).replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</p></article>");
    body += QStringLiteral("</section><section><h2>新书到馆（近30天）</h2>");
    body += arrivals.isEmpty() ? QStringLiteral("<p class=\"empty\">近30天没有新入库的图书。</p>") : titleList(arrivals);
    body += QStringLiteral("</section><section><h2>借阅排行</h2>");
    body += borrowed.isEmpty() ? QStringLiteral("<p class=\"empty\">暂无借阅记录。</p>") : titleList(borrowed);
    body += QStringLiteral("</section><section><h2>分类浏览</h2><ul class=\"classes\">");
    // The href holds &amp; because it sits inside an attribute; each class links to a book search
    // by class number.
    for (const ClassEntry &c : classes)
        body += QStringLiteral("<li><a href=\"/search?kind=book&amp;by=class&amp;q=") + urlPart(c.number) + QStringLiteral("\">") + html(c.number)
                + QLatin1Char(' ') + html(c.name) + QStringLiteral("</a></li>");
    body += QStringLiteral("</ul></section>");
    return layout(library, QStringLiteral("馆藏目录"), body).toUtf8();
}

// `page` counts from 0. A refusal is shown before any result, then the empty notice, then the list
// with its page links.
QByteArray results(const QString &library, const SearchForm &form, int page, const SearchResult &r)
{
    QString body = QStringLiteral("<h1>检索结果</h1>");
    if (!r.refusal.isEmpty()) {
        body += QStringLiteral("<p class=\"msg\">") + html(r.refusal) + QStringLiteral("</p>");
    } else if (r.titles.isEmpty()) {
        body += QStringLiteral("<p class=\"msg\">没有找到符合条件的馆藏。</p>");
    } else {
        if (r.truncated)
            body += QStringLiteral("<p class=\"msg\">符合条件的馆藏超过%1册，只列出了其中%1册所属的书目，请输入更具体的检索词。</p>")
                        .arg(WebCatalogue::MaxCopiesScanned);
        body += titleList(r.titles);
        // The separators are written as &amp; because the link goes into an href attribute; the
        // page number is appended last.
        const QString base = QStringLiteral("/search?kind=") + kindWord(form.kind) + QStringLiteral("&amp;by=") + fieldWord(form.field)
                             + QStringLiteral("&amp;q=") + urlPart(form.text) + QStringLiteral("&amp;page=");
        body += QStringLiteral("<nav class=\"pages\">");
        // The previous page's 1-based number equals the 0-based `page`: on page=2 (shown as 3) the
        // link asks for page=2.
        if (page > 0)
            body += QStringLiteral("<a href=\"") + base + QString::number(page) + QStringLiteral("\">上一页</a>");
        body += QStringLiteral("<span>第") + QString::number(page + 1) + QStringLiteral("页</span>");
        // A next link needs more results and a page below MaxPage; e.g. page=0 with more results
        // shows page 1 and links to page=2.
        if (r.more && page + 1 < WebCatalogue::MaxPage)
            body += QStringLiteral("<a href=\"") + base + QString::number(page + 2) + QStringLiteral("\">下一页</a>");
        body += QStringLiteral("</nav>");
    }
    return layout(library, QStringLiteral("检索结果"), body, form).toUtf8();
}

QByteArray title(const QString &library, const TitleDetails &t, const QByteArray &csrf, const QString &message)
{
    // Magazines relabel the editor, date and ISSN rows and drop the call number column.
    const bool magazine = t.kind == ItemKind::Magazine;
    // The issue, when present, is appended to the heading after a blank; both parts are escaped.
    QString body = QStringLiteral("<h1>") + html(t.title) + (t.issue.isEmpty() ? QString() : QString(QStringLiteral(" ") + html(t.issue))) + QStringLiteral("</h1>");
    if (t.hasCover)
        body += QStringLiteral("<img class=\"cover\" alt=\"封面\" src=\"/cover/") + kindWord(t.kind) + QLatin1Char('/') + urlPart(t.firstCopy)
                + QStringLiteral("\">");
    if (!message.isEmpty())
        body += QStringLiteral("<p class=\"msg\">") + html(message) + QStringLiteral("</p>");
    body += QStringLiteral("<dl>") + field(magazine ? QStringLiteral("主编") : QStringLiteral("作者"), t.author)
            + field(QStringLiteral("出版社"), t.publisher) + field(QStringLiteral("出版地"), t.place)
            + field(magazine ? QStringLiteral("出版日期") : QStringLiteral("出版年"), t.year)
            + field(magazine ? QStringLiteral("ISSN") : QStringLiteral("ISBN"), t.isbn)
            + field(QStringLiteral("分类"), QString(t.classNumber + QLatin1Char(' ') + t.className).trimmed()) + field(QStringLiteral("页码"), t.pages)
            + field(QStringLiteral("版次"), t.edition) + field(QStringLiteral("丛书"), t.series) + QStringLiteral("</dl>");
    if (!t.summary.isEmpty())
        body += QStringLiteral("<section><h2>内容简介</h2><p>") + html(t.summary) + QStringLiteral("</p></section>");
    // The header cells depend on the same two tests as each row, magazine and an empty csrf, so
    // columns stay aligned.
    body += QStringLiteral("<section><h2>馆藏</h2><div class=\"counts\">") + countsText(t.counts) + QStringLiteral("</div><table class=\"copies\"><thead><tr><th>编号</th>")
            + (magazine ? QString() : QStringLiteral("<th>索书号</th>"))
            + QStringLiteral("<th>存放位置</th><th>状态</th>") + (csrf.isEmpty() ? QString() : QStringLiteral("<th></th>"))
            + QStringLiteral("</tr></thead><tbody>");
    for (const WebCopy &c : t.copies) {
        QString status = html(c.status);
        // A valid due date is appended to the status text of a copy that is out.
        if (c.due.isValid())
            status += QStringLiteral("，应还 ") + c.due.toString(Date);
        body += QStringLiteral("<tr><td>") + html(c.number) + QStringLiteral("</td>")
                + (magazine ? QString() : QString(QStringLiteral("<td>") + html(c.callNumber) + QStringLiteral("</td>"))) + QStringLiteral("<td>")
                + html(c.location) + QStringLiteral("</td><td>") + status + QStringLiteral("</td>");
        if (!csrf.isEmpty()) {
            body += QStringLiteral("<td>");
            // Only copies on the shelf get a reserve form; others get an empty cell so the row
            // keeps its column count.
            if (c.status == Status::Copy::OnShelf)
                body += QStringLiteral("<form method=\"post\" action=\"/reserve\">") + csrfField(csrf)
                        + QStringLiteral("<input type=\"hidden\" name=\"kind\" value=\"") + kindWord(t.kind)
                        + QStringLiteral("\"><input type=\"hidden\" name=\"number\" value=\"") + html(c.number)
                        + QStringLiteral("\"><button type=\"submit\">预定</button></form>");
            body += QStringLiteral("</td>");
        }
        body += QStringLiteral("</tr>");
    }
    // The login hint is shown only when csrf is empty, the case where no reserve buttons were
    // drawn.
    body += QStringLiteral("</tbody></table><p class=\"note\">在馆的图书可以预定，预定后请在3天内到馆取书；已借出的图书暂不接受排队预定。</p>")
            + (csrf.isEmpty() ? QStringLiteral("<p class=\"note\"><a href=\"/login\">登录</a>后可以预定。</p>") : QString())
            + QStringLiteral("</section>");
    // The title page has no search to refill, so the header form shows its defaults.
    return layout(library, t.title, body).toUtf8();
}

QByteArray notFound(const QString &library)
{
    return layout(library, QStringLiteral("找不到页面"),
                  QStringLiteral("<h1>找不到页面</h1><p class=\"msg\">您要访问的页面不存在。请<a href=\"/\">返回首页</a>或重新检索。</p>"))
        .toUtf8();
}

// The message is escaped, so text from an error can go into the page as it is.
QByteArray failure(const QString &library, const QString &message)
{
    return layout(library, QStringLiteral("暂时无法服务"), QStringLiteral("<h1>暂时无法服务</h1><p class=\"msg\">") + html(message) + QStringLiteral("</p>"))
        .toUtf8();
}

// Served at /static/site.css, the only style source the server's Content-Security-Policy allows
// besides nothing else.
QByteArray styleSheet()
{
    return QByteArrayLiteral(
        "*{box-sizing:border-box}"
        "body{margin:0;font-family:\"Noto Sans CJK SC\",\"Source Han Sans SC\",\"PingFang SC\",\"Microsoft YaHei\",sans-serif;"
        "font-size:16px;line-height:1.5;color:#222;background:#f6f6f3}"
        "header{background:#23507a;color:#fff;padding:.6em .8em}"
        "header a.home{color:#fff;font-weight:bold;font-size:1.15em;text-decoration:none;display:block;margin-bottom:.4em}"
        "form.search{display:flex;flex-wrap:wrap;gap:.3em}"
        "form.search input{flex:1 1 12em;min-width:0;font-size:1em;padding:.4em}"
        "form.search select,form.search button{font-size:1em;padding:.4em}"
        "main{max-width:52em;margin:0 auto;padding:.6em .8em}"
        "h1{font-size:1.3em;margin:.4em 0}h2{font-size:1.1em;border-bottom:1px solid #ccc;margin:1em 0 .4em}"
        "ul.titles{list-style:none;padding:0;margin:0}"
        "li.title{background:#fff;border:1px solid #ddd;border-radius:4px;padding:.5em .7em;margin:.4em 0}"
        "li.title>a{font-weight:bold;color:#1b4a8a}"
        ".meta,.where{color:#555;font-size:.9em}"
        ".n{display:inline-block;margin-right:.6em;font-size:.9em}"
        ".n.in{color:#0a6b1f;font-weight:bold}.n.out{color:#8a4b00}"
        ".msg{background:#fff8e0;border:1px solid #e6cf7a;padding:.5em .7em}"
        "nav.pages{display:flex;gap:1em;justify-content:center;margin:1em 0}"
        "dl{display:grid;grid-template-columns:6em 1fr;gap:.2em .6em}dt{color:#555}dd{margin:0}"
        "img.cover{max-width:40%;float:right;margin:0 0 .5em .5em}"
        "table.copies{border-collapse:collapse;width:100%;background:#fff}"
        "table.copies th,table.copies td{border:1px solid #ddd;padding:.3em .4em;text-align:left;font-size:.9em}"
        "ul.classes{columns:2;padding-left:1.2em}"
        "article.news{background:#fff;border-left:3px solid #23507a;padding:.3em .6em;margin:.4em 0}"
        "article.news time{color:#555;font-size:.85em}article.news p{margin:.2em 0}"
        "footer{color:#777;font-size:.8em;text-align:center;padding:1em}"
        ".note,.empty{color:#666;font-size:.9em}"
        "form.box{display:flex;flex-direction:column;gap:.6em;max-width:24em}"
        "form.box label{display:flex;flex-direction:column;gap:.2em}"
        "form.box input{font-size:1em;padding:.45em}"
        "button{font-size:1em;padding:.35em .9em;cursor:pointer}"
        "div.loan{background:#fff;border:1px solid #ddd;border-radius:4px;padding:.5em .7em;margin:.4em 0}"
        "div.loan form{margin-top:.3em}.late{color:#b00020;font-weight:bold}"
        ".msg.ok{background:#e8f6ea;border-color:#8cc79a}"
        "section.actions{display:flex;gap:1em;align-items:center;margin:1.5em 0}"
        "table.copies td form{margin:0}"
        "@media (min-width:50em){header{display:flex;align-items:center;gap:1.5em}header a.home{margin:0}form.search{flex:1}}\n");
}

} // namespace qandor::web::Pages
