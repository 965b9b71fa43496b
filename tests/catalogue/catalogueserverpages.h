/*
 * Builds HTML test pages in the form of the catalogue's field-name record display. htmlPage wraps
 * a body in a whole page that declares a charset and encodes the text to match. recordBody writes
 * the navigation bar, an optional position line and the label/value table, and the sample
 * functions supply typical rows for a book and a magazine. Tests nest them, as in
 * htmlPage(recordBody(sampleBookRows(isbn, title))).
 */
#pragma once

#include "data/gbk.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qandor::test {

// Pages shaped like those of the library catalogue, for the tests: a record
// in the field-name display is a table of label / value rows.
using Rows = QList<QPair<QString, QString>>;

inline QByteArray htmlPage(const QString &body, const char *charset = "utf-8")
{
    const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=")
        + QString::fromLatin1(charset) + QStringLiteral("\"><title>书目检索</title></head><body>\n") + body
        + QStringLiteral("\n</body></html>");
    // The bytes are GBK only when charset is exactly "gbk", since the comparison is
    // case-sensitive; any other name is declared in the meta tag while the body is encoded as
    // UTF-8.
    return QByteArray(charset) == "gbk" ? toGbk(page) : page.toUtf8();
}

// The field-name display of one record; `next` is the address of the
// "下一条记录 >" link (none when empty), total 0 leaves the position out.
inline QString recordBody(const Rows &rows, int current = 0, int total = 0, const QString &next = {})
{
    QString b = QStringLiteral("<div class=bar><a href=\"/F?func=short\">返回</a>");
    // next goes into the href unescaped, so it must already be valid attribute text.
    if (!next.isEmpty())
        b += QStringLiteral(" <a href=\"") + next + QStringLiteral("\">下一条记录 &gt;</a>");
    b += QStringLiteral("</div>\n");
    // current is written only together with total; for example current 3 and total 10 give "第 3
    // 条记录(共 10 条)", while total 0 drops the line whatever current is.
    if (total > 0)
        b += QStringLiteral("<div class=title>第 %1 条记录(共 %2 条)</div>\n").arg(current).arg(total);
    b += QStringLiteral("<table cellspacing=2 border=0>\n");
    // Labels are inserted raw and end in &nbsp;, whereas values are HTML-escaped, so a value
    // containing < or & reaches the parser under test as entities.
    for (const auto &r : rows)
        b += QStringLiteral("<tr>\n  <td class=td1 id=bold nowrap>") + r.first
            + QStringLiteral("&nbsp;</td>\n  <td class=td1>") + r.second.toHtmlEscaped() + QStringLiteral("</td>\n</tr>\n");
    b += QStringLiteral("</table>");
    return b;
}

// Only the ISBN row and the title row vary between tests; the other seven rows are fixed book
// fields.
inline Rows sampleBookRows(const QString &isbnLine, const QString &titleLine)
{
    return {{QStringLiteral("ISBN/价格"), isbnLine},
            {QStringLiteral("作品语种"), QStringLiteral("chi")},
            {QStringLiteral("题名责任者项"), titleLine},
            {QStringLiteral("出版发行项"), QStringLiteral("北京:清华大学出版社,2004")},
            {QStringLiteral("载体形态项"), QStringLiteral("365页;26cm+光盘1片")},
            {QStringLiteral("丛编项"), QStringLiteral("计算机系列教材")},
            {QStringLiteral("提要"), QStringLiteral("本书介绍C语言和C++程序设计。")},
            {QStringLiteral("主题"), QStringLiteral("C语言-程序设计")},
            {QStringLiteral("中图分类号"), QStringLiteral("TP312")}};
}

// The title row appends " [期刊] / 读者杂志社编" to title, and the last two rows share the label 个人名称等同,
// so a parser sees one field twice.
inline Rows sampleMagazineRows(const QString &issnLine, const QString &title)
{
    return {{QStringLiteral("ISSN/价格"), issnLine},
            {QStringLiteral("作品语种"), QStringLiteral("chi")},
            {QStringLiteral("题名责任者项"), title + QStringLiteral(" [期刊] / 读者杂志社编")},
            {QStringLiteral("出版发行项"), QStringLiteral("兰州 : 读者出版集团, 1981-")},
            {QStringLiteral("载体形态项"), QStringLiteral("册 ; 26cm")},
            {QStringLiteral("出版频率附注"), QStringLiteral("半月刊 每月1日、16日出版")},
            {QStringLiteral("非控主题词"), QStringLiteral("综合性期刊")},
            {QStringLiteral("中图分类号"), QStringLiteral("Z62")},
            {QStringLiteral("个人名称等同"), QStringLiteral("胡亚权")},
            {QStringLiteral("个人名称等同"), QStringLiteral("彭长城")}};
}

} // namespace qandor::test
