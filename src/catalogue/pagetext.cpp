/*
 * Turns the bytes of a fetched page into plain text lines, its links, its images and its forms,
 * and encodes a form's fields back for sending. The constructor settles the charset from the
 * content type, then a meta tag, then UTF-8, with a fallback when bytes said to be UTF-8 are not.
 * It decodes the page and hands it to parse, a single forward pass over tags that fills m_text,
 * m_links, m_images and m_forms. encodeFields and submitUrl read a Form and encode it in the same
 * charset, through encode, which mirrors decode.
 */
#include "catalogue/pagetext.h"
#include "data/gbk.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace qandor {

namespace {

QString lower(const QString &s) { return s.toLower(); }

// Names are matched as given, so callers lower-case them first.
bool isGbkFamily(const QString &cs)
{
    static const QSet<QString> names{QStringLiteral("gbk"), QStringLiteral("gb2312"), QStringLiteral("gb18030"),
                                     QStringLiteral("x-gbk"), QStringLiteral("cp936"), QStringLiteral("euc-cn"),
                                     QStringLiteral("windows-936")};
    return names.contains(cs);
}

bool isLatin1(const QString &cs)
{
    static const QSet<QString> names{QStringLiteral("iso-8859-1"), QStringLiteral("latin1"), QStringLiteral("us-ascii"),
                                     QStringLiteral("windows-1252"), QStringLiteral("ascii")};
    return names.contains(cs);
}

// Serves both a Content-Type header and a meta tag: the first "charset=" with optional quotes wins
// and is lower-cased, so "text/html; charset=GBK" gives "gbk"; no match gives an empty string.
QString charsetIn(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_:.-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// The charset a meta tag of the page names, read before decoding.
QString metaCharset(const QByteArray &body)
{
    // Only the first 4096 bytes are read, and as Latin-1 so ASCII markup survives byte for byte
    // whatever the real encoding is; a meta tag further on is not seen.
    const QString head = QString::fromLatin1(body.left(4096));
    static const QRegularExpression meta(QStringLiteral("<meta[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    auto it = meta.globalMatch(head);
    while (it.hasNext()) {
        const QString cs = charsetIn(it.next().captured(0));
        if (!cs.isEmpty())
            return cs;
    }
    return {};
}

// Elements a browser starts on a line of their own.
bool isBlock(const QString &name)
{
    static const QSet<QString> blocks{
        QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"), QStringLiteral("blockquote"),
        QStringLiteral("body"), QStringLiteral("br"), QStringLiteral("caption"), QStringLiteral("center"),
        QStringLiteral("dd"), QStringLiteral("div"), QStringLiteral("dl"), QStringLiteral("dt"),
        QStringLiteral("fieldset"), QStringLiteral("figure"), QStringLiteral("footer"), QStringLiteral("form"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("header"), QStringLiteral("hr"), QStringLiteral("html"),
        QStringLiteral("li"), QStringLiteral("main"), QStringLiteral("nav"), QStringLiteral("ol"), QStringLiteral("p"),
        QStringLiteral("pre"), QStringLiteral("section"), QStringLiteral("table"), QStringLiteral("tbody"),
        QStringLiteral("tfoot"), QStringLiteral("thead"), QStringLiteral("tr"),
        QStringLiteral("ul")};
    return blocks.contains(name);
}

// attr gives an empty string for a missing attribute; has tells a missing attribute from an empty
// one, as "checked" and "selected" need.
struct Tag {
    QString name; // lower case
    bool closing = false;
    QHash<QString, QString> attrs; // names lower case, values entity-decoded
    QString attr(const char *n) const { return attrs.value(QString::fromLatin1(n)); }
    bool has(const char *n) const { return attrs.contains(QString::fromLatin1(n)); }
};

// Reads the tag starting at html[pos] == '<'; pos ends after its '>'.
Tag readTag(const QString &html, qsizetype &pos)
{
    Tag tag;
    const qsizetype n = html.size();
    qsizetype i = pos + 1;
    if (i < n && html.at(i) == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    // Names take letters, digits, '-' and ':', so "<br/>" gives "br" and the '/' is skipped by the
    // attribute loop below.
    const qsizetype nameStart = i;
    while (i < n && (html.at(i).isLetterOrNumber() || html.at(i) == QLatin1Char('-') || html.at(i) == QLatin1Char(':')))
        ++i;
    tag.name = lower(html.mid(nameStart, i - nameStart));
    while (i < n && html.at(i) != QLatin1Char('>')) {
        const QChar c = html.at(i);
        // Spaces and slashes between attributes are skipped, so the '/' of "/>" is never read as
        // an attribute name.
        if (c.isSpace() || c == QLatin1Char('/')) {
            ++i;
            continue;
        }
        const qsizetype an = i;
        while (i < n && !html.at(i).isSpace() && html.at(i) != QLatin1Char('=') && html.at(i) != QLatin1Char('>')
               && html.at(i) != QLatin1Char('/'))
            ++i;
        const QString name = lower(html.mid(an, i - an));
        while (i < n && html.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && html.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < n && html.at(i).isSpace())
                ++i;
            if (i < n && (html.at(i) == QLatin1Char('"') || html.at(i) == QLatin1Char('\''))) {
                const QChar q = html.at(i);
                // A quoted value runs to the matching quote; with no closing quote it takes the
                // rest of the text and the tag ends there.
                const qsizetype end = html.indexOf(q, i + 1);
                const qsizetype stop = end < 0 ? n : end;
                value = html.mid(i + 1, stop - i - 1);
                i = end < 0 ? n : end + 1;
            } else {
                const qsizetype vs = i;
                // An unquoted value stops only at a space or '>', so "a=b/>" gives the value "b/".
                while (i < n && !html.at(i).isSpace() && html.at(i) != QLatin1Char('>'))
                    ++i;
                value = html.mid(vs, i - vs);
            }
        }
        // The first of repeated attributes is kept and later ones are ignored; an empty name, as
        // from a stray '=', is dropped.
        if (!name.isEmpty() && !tag.attrs.contains(name))
            tag.attrs.insert(name, PageText::decodeEntities(value));
    }
    pos = i < n ? i + 1 : n;
    return tag;
}

// Each run of whitespace becomes one space; leading space is dropped but trailing space is kept as
// one, so "  a \n b  " gives "a b ", and chunks joined later keep their word gap until trimmed.
QString collapse(const QString &s)
{
    QString out;
    out.reserve(s.size());
    bool blank = false;
    for (QChar c : s) {
        if (c.isSpace()) {
            blank = true;
        } else {
            if (blank && !out.isEmpty())
                out += QLatin1Char(' ');
            blank = false;
            out += c;
        }
    }
    if (blank && !out.isEmpty())
        out += QLatin1Char(' ');
    return out;
}

} // namespace

bool PageText::Form::hasField(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return true;
    return false;
}

// Replaces the first entry of that name or appends one; inputs that use fields.append instead keep
// duplicates, which are sent as repeated pairs.
void PageText::Form::setField(const QString &name, const QString &value)
{
    for (auto &f : fields)
        if (f.first == name) {
            f.second = value;
            return;
        }
    fields.append({name, value});
}

// Order of charset sources: the content type, then a meta tag, then UTF-8.
PageText::PageText(const QByteArray &body, const QString &contentType, const QUrl &address) : m_address(address)
{
    m_charset = charsetIn(contentType);
    if (m_charset.isEmpty())
        m_charset = metaCharset(body);
    if (m_charset.isEmpty())
        m_charset = QStringLiteral("utf-8");
    // Servers that say UTF-8 (or say nothing) over a GBK page are common:
    // bytes that are not UTF-8 are read by the page's own meta tag, or as
    // GBK when they are that, rather than turned into replacement marks.
    const QString said = m_charset.toLower();
    // Only a charset said (or defaulted) to be UTF-8 is second-guessed, and only when the bytes
    // are not valid UTF-8.
    if ((said == QLatin1String("utf-8") || said == QLatin1String("utf8")) && !isValidUtf8(body)) {
        const QString meta = metaCharset(body);
        bool gbk = false;
        // A meta tag naming some other charset is taken, as it may have been passed over when the
        // header named one; otherwise the flag fromGbk fills decides whether the page is GBK, and
        // if not the charset stays UTF-8.
        if (!meta.isEmpty() && meta.toLower() != QLatin1String("utf-8") && meta.toLower() != QLatin1String("utf8")) {
            m_charset = meta;
        } else {
            fromGbk(body, &gbk);
            if (gbk)
                m_charset = QStringLiteral("gbk");
        }
    }
    parse(decode(body, m_charset));
}

// GBK-family names go to fromGbk, Latin-1-family names (windows-1252 and ASCII included) to
// fromLatin1, other names to QStringDecoder; a name the decoder does not know falls back to UTF-8.
QString PageText::decode(const QByteArray &bytes, const QString &charset)
{
    const QString cs = charset.toLower();
    if (isGbkFamily(cs))
        return fromGbk(bytes);
    if (isLatin1(cs))
        return QString::fromLatin1(bytes);
    if (cs != QStringLiteral("utf-8") && cs != QStringLiteral("utf8")) {
        QStringDecoder dec(cs.toLatin1().constData());
        if (dec.isValid())
            return dec.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Mirrors decode, so form fields go back in the charset the page was read in.
QByteArray PageText::encode(const QString &text, const QString &charset)
{
    const QString cs = charset.toLower();
    if (isGbkFamily(cs))
        return toGbk(text);
    if (isLatin1(cs))
        return text.toLatin1();
    if (cs != QStringLiteral("utf-8") && cs != QStringLiteral("utf8")) {
        QStringEncoder enc(cs.toLatin1().constData());
        if (enc.isValid())
            return enc.encode(text);
    }
    return text.toUtf8();
}

QString PageText::decodeEntities(const QString &text)
{
    // Text without '&' is returned as it is, with no copy built.
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("yen"), QStringLiteral("¥")},   {QStringLiteral("copy"), QStringLiteral("©")},
        {QStringLiteral("reg"), QStringLiteral("®")},   {QStringLiteral("middot"), QStringLiteral("·")},
        {QStringLiteral("mdash"), QStringLiteral("—")}, {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("hellip"), QStringLiteral("…")}, {QStringLiteral("laquo"), QStringLiteral("«")},
        {QStringLiteral("raquo"), QStringLiteral("»")}, {QStringLiteral("times"), QStringLiteral("×")},
    };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        // A ';' more than 12 characters on is taken as no entity, and the '&' stays as text.
        if (semi < 0 || semi - i > 12) {
            out += c;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        QString repl;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            // Numbers of zero or past the Unicode range are refused; "&#x4E2D;" gives 0x4E2D and
            // one character, and 160 becomes a plain space, as "nbsp" does.
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t cp = code == 0xA0 ? U' ' : char32_t(code);
                repl = QString::fromUcs4(&cp, 1);
            }
        } else {
            repl = named.value(name);
        }
        // An unknown name or a bad number keeps the '&' and scanning goes on right after it, so
        // "&foo;" stays as written.
        if (repl.isEmpty()) {
            out += c;
            continue;
        }
        out += repl;
        // With the loop's ++i this moves past the ';'.
        i = semi;
    }
    return out;
}

void PageText::parse(const QString &html)
{
    QStringList lines;
    QString line;
    // Collapses and trims the current line and keeps it only when not empty, so blank runs of
    // block tags add no empty lines.
    auto breakLine = [&] {
        const QString l = collapse(line).trimmed();
        if (!l.isEmpty())
            lines << l;
        line.clear();
    };

    // form points into m_forms; formIndex is kept too because appending may move the list, and the
    // pointer is refreshed after each tag.
    Form *form = nullptr;
    int formIndex = -1;
    bool inLink = false;
    QUrl linkUrl;
    QString linkText;
    // Select state: the field name, whether a selected option gave it a value, and the first
    // option's value as its default.
    QString selectName;
    bool selectHasValue = false;
    QString firstOption;
    bool inOption = false;
    QString optionValue;
    bool optionSelected = false;
    bool optionHasValue = false;
    QString optionText;

    // An option's value is its value attribute or else its collapsed text; firstOption stays null
    // until one is seen, so an option with an empty value still counts.
    auto finishOption = [&] {
        if (!inOption)
            return;
        inOption = false;
        const QString value = optionHasValue ? optionValue : collapse(optionText).trimmed();
        if (firstOption.isNull())
            firstOption = value;
        // A later selected option replaces an earlier one through setField.
        if (optionSelected && form && !selectName.isEmpty()) {
            form->setField(selectName, value);
            selectHasValue = true;
        }
    };

    const qsizetype n = html.size();
    qsizetype pos = 0;
    while (pos < n) {
        const QChar c = html.at(pos);
        if (c != QLatin1Char('<')) {
            qsizetype next = html.indexOf(QLatin1Char('<'), pos);
            if (next < 0)
                next = n;
            // A text chunk is entity-decoded and added to the line and to any open link or option.
            const QString chunk = decodeEntities(html.mid(pos, next - pos));
            line += chunk;
            if (inLink)
                linkText += chunk;
            if (inOption)
                optionText += chunk;
            pos = next;
            continue;
        }
        // Comments are skipped whole; one with no "-->" ends the parse.
        if (html.mid(pos, 4) == QStringLiteral("<!--")) {
            const qsizetype end = html.indexOf(QStringLiteral("-->"), pos + 4);
            pos = end < 0 ? n : end + 3;
            continue;
        }
        // Doctypes and processing instructions are skipped to the next '>'.
        if (pos + 1 < n && (html.at(pos + 1) == QLatin1Char('!') || html.at(pos + 1) == QLatin1Char('?'))) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), pos);
            pos = end < 0 ? n : end + 1;
            continue;
        }
        // A '<' not followed by a letter or '/' is text, as in "a < b".
        if (pos + 1 >= n || !(html.at(pos + 1).isLetter() || html.at(pos + 1) == QLatin1Char('/'))) {
            line += c; // a lone "<" in the text
            ++pos;
            continue;
        }
        const Tag tag = readTag(html, pos);
        const QString &name = tag.name;

        // Raw text elements: scripts, styles and the window title show
        // nothing on the page, a text area gives its form field.
        if (!tag.closing
            && (name == QStringLiteral("script") || name == QStringLiteral("style") || name == QStringLiteral("title")
                || name == QStringLiteral("textarea"))) {
            // The content up to "</name" (found case-insensitively) is not read as markup; a raw
            // element never closed takes the rest of the page.
            const QString closer = QStringLiteral("</") + name;
            const qsizetype end = html.indexOf(closer, pos, Qt::CaseInsensitive);
            const QString content = html.mid(pos, (end < 0 ? n : end) - pos);
            // A text area gives a field only inside a form and with a name.
            if (name == QStringLiteral("textarea") && form && tag.has("name"))
                form->fields.append({tag.attr("name"), decodeEntities(content)});
            if (end < 0) {
                pos = n;
            } else {
                const qsizetype gt = html.indexOf(QLatin1Char('>'), end);
                pos = gt < 0 ? n : gt + 1;
            }
            continue;
        }

        if (isBlock(name))
            breakLine();
        // A space before each cell keeps cells of a row apart on one line:
        // "<td>ISBN</td><td>978…</td>" gives "ISBN 978…".
        if ((name == QStringLiteral("td") || name == QStringLiteral("th")) && !tag.closing)
            line += QLatin1Char(' ');

        // A new "<a" or an "</a>" ends any open link, so unclosed anchors still each give one
        // link; href is resolved against the page address.
        if (name == QStringLiteral("a")) {
            if (inLink) {
                m_links.append({linkUrl, collapse(linkText).trimmed()});
                inLink = false;
            }
            if (!tag.closing && tag.has("href")) {
                inLink = true;
                linkUrl = m_address.resolved(QUrl(tag.attr("href").trimmed()));
                linkText.clear();
            }
        } else if (name == QStringLiteral("img") && !tag.closing) {
            // Image sources are resolved against the page address too.
            const QString src = tag.attr("src").trimmed();
            if (!src.isEmpty())
                m_images.append(m_address.resolved(QUrl(src)));
        } else if (name == QStringLiteral("form")) {
            if (!tag.closing) {
                Form f;
                const QString action = tag.attr("action").trimmed();
                f.action = action.isEmpty() ? m_address : m_address.resolved(QUrl(action));
                f.post = tag.attr("method").trimmed().compare(QStringLiteral("post"), Qt::CaseInsensitive) == 0;
                m_forms.append(f);
                formIndex = int(m_forms.size()) - 1;
                form = &m_forms[formIndex];
            } else {
                form = nullptr;
                formIndex = -1;
            }
        } else if (name == QStringLiteral("input") && !tag.closing && form) {
            const QString type = tag.attr("type").trimmed().toLower();
            const QString fieldName = tag.attr("name");
            static const QSet<QString> skipped{QStringLiteral("submit"), QStringLiteral("reset"), QStringLiteral("button"),
                                               QStringLiteral("image"), QStringLiteral("file")};
            const bool checkable = type == QStringLiteral("checkbox") || type == QStringLiteral("radio");
            // Buttons, images and files give no field, and checkboxes and radios only when
            // checked, with "on" when they have no value.
            if (!fieldName.isEmpty() && !skipped.contains(type) && (!checkable || tag.has("checked"))) {
                const QString value = checkable && !tag.has("value") ? QStringLiteral("on") : tag.attr("value");
                // Radios of one name keep only the last checked one; other inputs are appended,
                // repeats included.
                if (type == QStringLiteral("radio"))
                    form->setField(fieldName, value);
                else
                    form->fields.append({fieldName, value});
            }
        } else if (name == QStringLiteral("select")) {
            if (!tag.closing) {
                selectName = tag.attr("name");
                selectHasValue = false;
                firstOption = QString();
            } else {
                finishOption();
                // With no selected option the first option's value is used; a select outside a
                // form or without a name gives no field.
                if (form && !selectName.isEmpty() && !selectHasValue && !firstOption.isNull())
                    form->fields.append({selectName, firstOption});
                selectName.clear();
            }
        } else if (name == QStringLiteral("option")) {
            // An option ends at the next option tag, its own closing tag or the closing select.
            finishOption();
            if (!tag.closing) {
                inOption = true;
                optionHasValue = tag.has("value");
                optionValue = tag.attr("value");
                optionSelected = tag.has("selected");
                optionText.clear();
            }
        }
        if (formIndex >= 0)
            form = &m_forms[formIndex]; // appending may have moved the list
    }
    // A link still open at the end of the page is kept.
    if (inLink)
        m_links.append({linkUrl, collapse(linkText).trimmed()});
    breakLine();
    // m_text holds one line per block, joined by '\n'.
    m_text = lines.join(QLatin1Char('\n'));
}

// Returns the first link in page order whose text equals or, with exact false, begins with text;
// no match gives an empty URL, and an empty text with exact false matches the first link.
QUrl PageText::linkByText(const QString &text, bool exact) const
{
    for (const Link &l : m_links)
        if (exact ? l.text == text : l.text.startsWith(text))
            return l.url;
    return {};
}

// Returns the first form holding that field name, a pointer into m_forms, or nullptr when none
// does.
const PageText::Form *PageText::formWithField(const QString &name) const
{
    for (const Form &f : m_forms)
        if (f.hasField(name))
            return &f;
    return nullptr;
}

// Each name and value is encoded in the page's charset, then percent-encoded with spaces left
// alone and turned into '+', so "a b&c" gives "a+b%26c"; pairs keep the form's order, repeats
// included.
QByteArray PageText::encodeFields(const Form &form) const
{
    auto enc = [this](const QString &s) {
        QByteArray b = encode(s, m_charset).toPercentEncoding(" ");
        b.replace(' ', '+');
        return b;
    };
    QByteArray out;
    for (const auto &f : form.fields) {
        if (!out.isEmpty())
            out += '&';
        out += enc(f.first) + '=' + enc(f.second);
    }
    return out;
}

// A POST form goes to its action with the fields sent apart as the body; a GET form's fields
// replace the action's query and fragment, so "/s?x=1" with q=abc gives "/s?q=abc".
QUrl PageText::submitUrl(const Form &form) const
{
    if (form.post)
        return form.action;
    const QByteArray base = form.action.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QUrl::fromEncoded(base + '?' + encodeFields(form));
}

} // namespace qandor
