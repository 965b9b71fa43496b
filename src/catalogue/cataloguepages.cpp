/*
 * Reads the library catalogue's record pages as plain text. Small tests tell a not-found answer, a
 * hit list and a field-name record page apart, and recordPosition reads the "第 n 条记录(共 m 条)"
 * counter. parseBook and parseMagazine walk the labelled lines in page order with LabelReader and
 * split each line at its punctuation into cache columns. They then turn missing values into empty
 * strings and cut texts to the cache column widths. Prices pass through priceFrom, which returns a
 * plain decimal or "0".
 */
#include "catalogue/cataloguepages.h"
#include "data/money.h"
#include "data/pricetext.h"

#include <QStringList>

namespace qandor::CataloguePages {

namespace {

// Reads labelled lines from the top: each label is looked for only after
// the last one found, so the labels are taken in the page's order. A label
// the page lacks leaves its value empty and the reading where it was.
class LabelReader {
public:
    // Keeps a reference to the text, so the reader must not outlive the string it was given.
    explicit LabelReader(const QString &text) : m_text(text) {}

    // The rest of the label's line, trimmed; null when the label is missing.
    // A label counts only where a line starts: the same word inside an
    // earlier value (a summary mentioning 主题) is text, not a label.
    QString rest(const QString &label)
    {
        // The search starts after the last label found. Hits that do not begin a line are skipped
        // one position at a time.
        qsizetype at = m_text.indexOf(label, m_from);
        while (at >= 0 && !startsLine(at))
            at = m_text.indexOf(label, at + 1);
        if (at < 0)
            return {};
        const qsizetype start = at + label.size();
        qsizetype end = m_text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = m_text.size();
        // The next search begins just after this label. Because a label must begin a line, any
        // later hit lies on a following line.
        m_from = start;
        return m_text.mid(start, end - start).trimmed();
    }

private:
    bool startsLine(qsizetype at) const
    {
        // Walks back to the previous newline. Only whitespace may stand between it and the label:
        // "  主题 x" counts as a label, while "见主题" does not.
        while (at > 0 && m_text.at(at - 1) != QLatin1Char('\n')) {
            if (!m_text.at(at - 1).isSpace())
                return false;
            --at;
        }
        return true;
    }

    const QString &m_text;
    qsizetype m_from = 0;
};

// A missing character leaves the whole text, so before("北京", ':') gives "北京".
QString before(const QString &s, QChar c)
{
    const qsizetype i = s.indexOf(c);
    return i < 0 ? s : s.left(i);
}

// A missing character gives an empty string, the opposite of before().
QString after(const QString &s, QChar c)
{
    const qsizetype i = s.indexOf(c);
    return i < 0 ? QString() : s.mid(i + 1);
}

// Everything up to the first ASCII space, after trimming. Full-width spaces do not split.
QString firstWord(const QString &s)
{
    const QString t = s.trimmed();
    const qsizetype i = t.indexOf(QLatin1Char(' '));
    return i < 0 ? t : t.left(i);
}

struct Width {
    const char *column;
    int width;
};

// The cache columns' widths: the server refuses longer text.
constexpr Width BookWidths[] = {
    {"图书名称", 225}, {"标准ISBN", 50}, {"分类号", 50}, {"分类名", 225}, {"作者信息", 255}, {"出版社", 50},
    {"出版地", 50},    {"出版年", 50},   {"页码", 50},   {"开本", 50},   {"语种", 50},     {"配送物品", 50},
    {"所属丛书", 255}};
constexpr Width MagazineWidths[] = {{"期刊名称", 225}, {"标准ISSN", 50}, {"刊期类别", 50}, {"分类号", 50},
                                    {"分类名", 225},   {"主编信息", 100}, {"出版社", 50},  {"出版地", 50},
                                    {"开本", 50},      {"语种", 50}};

// Only columns present and longer than their width are cut. Widths count QString characters, and
// trimming after the cut can make the text shorter still.
template <std::size_t N>
void cut(CatalogueRecord &r, const Width (&widths)[N])
{
    for (const Width &w : widths) {
        const QString col = QString::fromUtf8(w.column);
        auto it = r.find(col);
        if (it != r.end() && it->size() > w.width)
            *it = it->left(w.width).trimmed();
    }
}

} // namespace

// Any one phrase anywhere in the page is enough to count it as not found.
bool isNotFound(const QString &text)
{
    static const QStringList phrases{QStringLiteral("没有找到任何匹配记录"),
                                     QStringLiteral("Your search did not find any matching documents"),
                                     QStringLiteral("没有搜索到任何匹配的记录"), QStringLiteral("数据库里没有这条请求记录"),
                                     QStringLiteral("检索限制:")};
    for (const QString &p : phrases)
        if (text.contains(p))
            return true;
    return false;
}

bool isResultList(const QString &text) { return text.contains(QStringLiteral("记录 1 -")); }

bool isFieldNamePage(const QString &text) { return text.contains(QStringLiteral("题名责任者项")); }

// For "第 3 条记录(共 9 条)": the total is read between " 条记录(共 " and " 条)", giving 9. The current
// number is read from the last "第 " before the counter, giving 3.
Position recordPosition(const QString &text)
{
    Position p;
    auto number = [](const QString &s) {
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        // Unreadable, zero or negative numbers become 1, matching the record 1 of 1 default.
        return ok && v > 0 ? v : 1;
    };
    const QString totalStart = QStringLiteral(" 条记录(共 ");
    const qsizetype a = text.indexOf(totalStart);
    if (a < 0)
        return p;
    const qsizetype from = a + totalStart.size();
    const qsizetype b = text.indexOf(QStringLiteral(" 条)"), from);
    p.total = number(b >= 0 ? text.mid(from, b - from) : QString());
    const qsizetype c = text.lastIndexOf(QStringLiteral("第 "), a);
    if (c >= 0)
        p.current = number(text.mid(c + 2, a - c - 2));
    return p;
}

// The price after its marker ("CNY1,280.00", "￥36.50 (精装)"); "0", the
// cache's "no price", when the page gives none or only words ("价格不详").
QString priceFrom(const QString &marked)
{
    const auto m = readPrice(marked);
    // Unreadable, negative and zero prices all give "0".
    return !m || m->isNegative() || m->isZero() ? QStringLiteral("0") : m->toString();
}

std::optional<CatalogueRecord> parseBook(const QString &text)
{
    // Sound recordings and magazines are recognised by their price labels and rejected.
    if (text.contains(QStringLiteral("ISRC/价格")) || text.contains(QStringLiteral("ISSN/价格")))
        return std::nullopt;
    CatalogueRecord r;
    LabelReader read(text);

    const QString isbnLine = read.rest(QStringLiteral("ISBN/价格"));
    // The ISBN is the text before any colon, then before any bracket, so a binding note and the
    // price are dropped.
    r.insert(QStringLiteral("标准ISBN"), before(before(isbnLine, QLatin1Char(':')), QLatin1Char('(')).trimmed());
    // The price is on the same line: "CNY39.00" or "￥39.00".
    QString price;
    // The markers are tried in this order: CNY, full-width yen, then the yen sign. The price runs
    // from the first marker found to the end of the line.
    qsizetype at = isbnLine.indexOf(QStringLiteral("CNY"));
    if (at < 0)
        at = isbnLine.indexOf(QChar(0xFFE5));
    if (at < 0)
        at = isbnLine.indexOf(QChar(0x00A5));
    if (at >= 0)
        price = isbnLine.mid(at);
    r.insert(QStringLiteral("定价"), priceFrom(price));

    r.insert(QStringLiteral("语种"), read.rest(QStringLiteral("作品语种")));

    const QString titleLine = read.rest(QStringLiteral("题名责任者项"));
    QString title = titleLine, author;
    // " / " is preferred. A bare slash is searched from index 1, so a slash opening the line does
    // not split it.
    const qsizetype spaced = titleLine.indexOf(QStringLiteral(" / "));
    const qsizetype slash = titleLine.indexOf(QLatin1Char('/'), 1);
    if (spaced > 0) {
        title = titleLine.left(spaced);
        author = titleLine.mid(spaced + 3);
    } else if (slash > 0) {
        title = titleLine.left(slash);
        author = titleLine.mid(slash + 2);
    }
    r.insert(QStringLiteral("图书名称"), title.trimmed());
    r.insert(QStringLiteral("作者信息"), author.trimmed());

    // For "北京 : 机械工业出版社 , 2005" this gives place 北京, publisher 机械工业出版社 and year 2005. A colon
    // found after the year cuts the year there.
    const QString pub = read.rest(QStringLiteral("出版发行项"));
    const QString afterPlace = after(pub, QLatin1Char(':'));
    QString year = after(afterPlace, QLatin1Char(','));
    const qsizetype colon = year.indexOf(QLatin1Char(':'), 1);
    if (colon > 0)
        year = year.left(colon);
    r.insert(QStringLiteral("出版地"), before(pub, QLatin1Char(':')).trimmed());
    r.insert(QStringLiteral("出版社"), before(afterPlace, QLatin1Char(',')).trimmed());
    r.insert(QStringLiteral("出版年"), year.trimmed());

    // "320页 ; 26cm + 光盘1张" gives 页码 "320页", 开本 "26cm" and 配送物品 "光盘1张". Without 页 the page count is
    // empty and the size is taken from the whole line.
    const QString form = read.rest(QStringLiteral("载体形态项"));
    const qsizetype page = form.indexOf(QStringLiteral("页"));
    r.insert(QStringLiteral("页码"), page < 0 ? QString() : form.left(page + 1).trimmed());
    const QString sizePart = after(form.mid(page < 0 ? 0 : page), QLatin1Char(';'));
    r.insert(QStringLiteral("开本"), before(sizePart, QLatin1Char('+')).trimmed());
    r.insert(QStringLiteral("配送物品"), after(sizePart, QLatin1Char('+')).trimmed());

    // These labels are read in this order. One that the page places before an already-found label
    // is not found and gives an empty value.
    r.insert(QStringLiteral("所属丛书"), read.rest(QStringLiteral("丛编项")));
    r.insert(QStringLiteral("内容简介"), read.rest(QStringLiteral("提要")));
    r.insert(QStringLiteral("分类名"), read.rest(QStringLiteral("主题")));
    r.insert(QStringLiteral("分类号"), read.rest(QStringLiteral("中图分类号")));
    // Each column inserted above becomes a non-null string, even when its label was missing.
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it->isNull())
            *it = QStringLiteral("");
    cut(r, BookWidths);
    return r;
}

// Unlike parseBook, nothing is rejected here, and the caller decides that the page is a
// magazine's.
CatalogueRecord parseMagazine(const QString &text)
{
    CatalogueRecord r;
    LabelReader read(text);

    const QString issnLine = read.rest(QStringLiteral("ISSN/价格"));
    r.insert(QStringLiteral("标准ISSN"), before(before(issnLine, QLatin1Char(':')), QLatin1Char('(')).trimmed());
    // The current price is the last one given.
    const qsizetype cny = text.lastIndexOf(QStringLiteral("CNY"));
    QString price;
    if (cny >= 0) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), cny);
        if (end < 0)
            end = text.size();
        price = text.mid(cny, end - cny);
    }
    r.insert(QStringLiteral("定价"), priceFrom(price));

    r.insert(QStringLiteral("语种"), read.rest(QStringLiteral("作品语种")));
    r.insert(QStringLiteral("期刊名称"), firstWord(read.rest(QStringLiteral("题名责任者项"))));

    const QString pub = read.rest(QStringLiteral("出版发行项"));
    r.insert(QStringLiteral("出版地"), firstWord(pub));
    r.insert(QStringLiteral("出版社"), before(after(pub, QLatin1Char(':')), QLatin1Char(',')).trimmed());

    const QString form = read.rest(QStringLiteral("载体形态项"));
    // The size runs from after the semicolon up to and including "cm". Without "cm" the whole
    // remainder is kept.
    QString size = after(form, QLatin1Char(';'));
    const qsizetype cm = size.indexOf(QStringLiteral("cm"));
    if (cm >= 0)
        size = size.left(cm + 2);
    r.insert(QStringLiteral("开本"), size.trimmed());

    r.insert(QStringLiteral("刊期类别"), firstWord(read.rest(QStringLiteral("出版频率附注"))));
    r.insert(QStringLiteral("分类名"), read.rest(QStringLiteral("非控主题词")));
    r.insert(QStringLiteral("分类号"), read.rest(QStringLiteral("中图分类号")));

    // Every editor the record names.
    QStringList editors;
    const QString editorLabel = QStringLiteral("个人名称等同");
    // Scans the whole text independently of the reader. Here the label need not start a line. Two
    // names found give "A/B".
    for (qsizetype at = text.indexOf(editorLabel); at >= 0; at = text.indexOf(editorLabel, at + 1)) {
        const qsizetype start = at + editorLabel.size();
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QString name = text.mid(start, end - start).trimmed();
        if (!name.isEmpty())
            editors << name;
    }
    r.insert(QStringLiteral("主编信息"), editors.join(QLatin1Char('/')));
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it->isNull())
            *it = QStringLiteral("");
    cut(r, MagazineWidths);
    return r;
}

} // namespace qandor::CataloguePages
