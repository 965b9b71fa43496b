/*
 * Loads an INI file into a list of lines kept in file order, edits key values in that list, and
 * writes the whole file back after every change. load detects the encoding (UTF-8 with BOM, plain
 * UTF-8, otherwise GB18030). It splits each line into section, key and value while keeping the raw
 * text. save rebuilds the file from each line's text alone, so comments, blank lines and line
 * order survive. Every read and write first requires that the path exists and that a file was
 * loaded.
 */
#include "data/inifile.h"
#include "data/gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace qandor {

void IniFile::setIniFilePath(const QString &path)
{
    m_path = path;
    // The path is stored as given, but existence is tested and the file loaded with it trimmed. If
    // no file is there, the previous lines and encoding stay.
    if (QFileInfo::exists(path.trimmed()) && QFileInfo(path.trimmed()).isFile()) {
        m_loadedPath = path.trimmed();
        load();
    }
}

bool IniFile::iniFileExists() const
{
    const QString t = m_path.trimmed();
    return !t.isEmpty() && QFileInfo(m_path).isFile();
}

void IniFile::requireFile() const
{
    // Both conditions are needed: the file must still exist at the path, and some file must have
    // been loaded into m_lines.
    if (!iniFileExists() || m_loadedPath.isEmpty())
        throw IniError(missingFileMessage());
}

void IniFile::load()
{
    m_lines.clear();
    QFile f(m_loadedPath);
    // An unreadable file leaves m_lines empty.
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = f.readAll();
    QString text;
    m_decodedCleanly = true;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8WithBom;
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes.mid(3));
        m_decodedCleanly = !utf8.hasError();
    } else {
        // Valid UTF-8 with characters beyond ASCII is UTF-8 (what editors on
        // Linux write); anything else is the Chinese code page.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString asUtf8 = utf8(bytes);
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Pure ASCII reads the same either way, so it takes the GB18030 branch and is written back
        // as GB18030.
        if (!utf8.hasError() && !ascii) {
            m_encoding = Encoding::Utf8;
            text = asUtf8;
        } else {
            m_encoding = Encoding::Gbk;
            // m_decodedCleanly turns false here when a byte was skipped, and that later blocks
            // save.
            text = fromGbk(bytes, &m_decodedCleanly);
        }
    }
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines.at(i);
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // Text that ends in a line break splits into a final empty string. Dropping it stops save,
        // which ends every line with CRLF, from adding a blank line on each write.
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the final line ending
        Line line;
        line.text = raw;
        const QString t = raw.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = t.mid(1, t.size() - 2).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#'))) {
            const int eq = raw.indexOf(QLatin1Char('='));
            // A key needs at least one character before the first '='. A line like "=x", or one
            // with no '=', is kept only as text. Key lines that come before any header get the
            // empty section.
            if (eq > 0) {
                line.section = section;
                line.key = raw.left(eq).trimmed();
                // The value is kept as written: a password may end in a blank.
                line.value = raw.mid(eq + 1);
            }
        }
        m_lines.append(line);
    }
}

void IniFile::save() const
{
    QString text;
    for (const Line &l : m_lines) {
        // Every line is written with CRLF, whatever line endings the file used before.
        text += l.text;
        text += QStringLiteral("\r\n");
    }
    // Checked before the file is opened, so a file that had skipped bytes is left untouched.
    if (!m_decodedCleanly)
        throw IniError(QStringLiteral("配置文件") + m_loadedPath
                       + QStringLiteral("的编码无法识别（既不是GBK也不是UTF-8），为免损坏未作修改。请用文本编辑器另存为UTF-8或GBK编码后重试。"));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(m_loadedPath);
    if (!f.open(QIODevice::WriteOnly))
        throw IniError(QStringLiteral("无法写入配置文件：") + m_loadedPath);
    switch (m_encoding) {
    case Encoding::Gbk: f.write(toGbk(text)); break;
    case Encoding::Utf8: f.write(text.toUtf8()); break;
    case Encoding::Utf8WithBom: f.write(QByteArray("\xEF\xBB\xBF") + text.toUtf8()); break;
    }
    if (!f.commit())
        throw IniError(QStringLiteral("无法写入配置文件：") + m_loadedPath);
}

const IniFile::Line *IniFile::find(const QString &section, const QString &key) const
{
    // Section and key compare case-insensitively. When a key appears more than once, the first one
    // in file order wins.
    for (const Line &l : m_lines)
        if (!l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0
            && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

bool IniFile::readBool(const QString &section, const QString &key) const
{
    requireFile();
    const Line *l = find(section, key);
    if (!l)
        return false;
    bool ok = false;
    // The value is trimmed and read as an integer: " 1 " and "2" give true, while "yes" or an
    // empty value give false.
    const int v = l->value.trimmed().toInt(&ok);
    return ok && v != 0;
}

QString IniFile::readString(const QString &section, const QString &key) const
{
    requireFile();
    const Line *l = find(section, key);
    // A found value is returned untrimmed.
    return l ? l->value : QStringLiteral("NULL");
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    requireFile();
    QString v = value;
    // A value must stay on one line, or load would read the rest as another line. So CR is dropped
    // and LF becomes a blank.
    v.remove(QLatin1Char('\r'));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (Line &l : m_lines)
        if (!l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0
            && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = v;
            // The line is rewritten as key=value, so any blanks that surrounded the '=' in the
            // file are lost.
            l.text = l.key + QLatin1Char('=') + v;
            save();
            return;
        }
    Line nl;
    nl.section = section;
    nl.key = key;
    nl.value = v;
    nl.text = key + QLatin1Char('=') + v;
    // After the last line of the section, or a new section at the end.
    int insertAt = -1;
    QString current;
    // Example: lines "[A]", "x=1", "", "[B]" and a new key in A. The header sets insertAt to 1,
    // "x=1" moves it to 2, and the blank leaves it there, so the key lands at index 2, before the
    // blank line.
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines.at(i).text.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
            current = t.mid(1, t.size() - 2).trimmed();
        else if (current.compare(section, Qt::CaseInsensitive) == 0 && !t.isEmpty())
            insertAt = i + 1;
        // For a section with no non-blank lines, the header itself sets insertAt to the position
        // just after it.
        if (t.startsWith(QLatin1Char('[')) && current.compare(section, Qt::CaseInsensitive) == 0 && insertAt < 0)
            insertAt = i + 1;
    }
    // No header for the section was found, so a new header and the key are appended at the end.
    if (insertAt < 0) {
        Line header;
        header.text = QLatin1Char('[') + section + QLatin1Char(']');
        m_lines.append(header);
        m_lines.append(nl);
    } else {
        m_lines.insert(insertAt, nl);
    }
    save();
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

} // namespace qandor
