#include "import/marcfile.h"

#include <QFile>
#include <cstring>

namespace qandor {

QString marcEncodingName(MarcEncoding encoding)
{
    switch (encoding) {
    case MarcEncoding::Auto: return QStringLiteral("自动识别");
    case MarcEncoding::Gbk: return QStringLiteral("GBK");
    case MarcEncoding::Utf8: return QStringLiteral("UTF-8");
    }
    return {};
}

std::optional<MarcEncoding> marcEncodingFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("auto"))
        return MarcEncoding::Auto;
    if (n == QLatin1String("gbk") || n == QLatin1String("gb18030") || n == QLatin1String("gb2312"))
        return MarcEncoding::Gbk;
    if (n == QLatin1String("utf8") || n == QLatin1String("utf-8"))
        return MarcEncoding::Utf8;
    return std::nullopt;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned min = 0, cp = 0;
        if ((c & 0xe0) == 0xc0) {
            more = 1, min = 0x80, cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2, min = 0x800, cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        p += more + 1;
    }
    return true;
}

bool MarcFile::open(const QString &path, MarcEncoding encoding, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件：") + f.errorString();
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("读取文件失败：") + f.errorString();
        return false;
    }
    setBytes(std::move(bytes), encoding);
    return true;
}

void MarcFile::setBytes(QByteArray bytes, MarcEncoding encoding)
{
    m_bytes = std::move(bytes);
    m_encoding = encoding != MarcEncoding::Auto ? encoding : isValidUtf8(m_bytes) ? MarcEncoding::Utf8 : MarcEncoding::Gbk;
    m_count = MarcReader::countRecords(m_bytes);
    m_reader = std::make_unique<MarcReader>(m_bytes);
    m_atEnd = m_count == 0;
}

QString MarcFile::decode(QByteArrayView bytes, bool *ok)
{
    if (m_encoding == MarcEncoding::Gbk)
        return m_gbk.decode(bytes, ok);
    *ok = isValidUtf8(bytes);
    return QString::fromUtf8(bytes);
}

QString MarcFile::clean(QString text) const
{
    // Double quotes become single ones; control characters (the non-sorting
    // marks some records carry, stray escapes) never reach the database.
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    QChar *d = text.data();
    qsizetype out = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = d[i].unicode();
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            continue;
        d[out++] = d[i];
    }
    text.truncate(out);
    return text.trimmed();
}

bool MarcFile::extract(const QList<MarcField> &fields, QStringList &values, QString *reason)
{
    values = QStringList(m_profile.columns.size());
    for (const MarcField &f : fields) {
        for (const MarcRule &rule : m_profile.rules) {
            if (std::memcmp(f.tag.data(), rule.tag, 3) != 0 || !values.at(rule.column).isEmpty())
                continue;
            // Subfields: the text between delimiters; the first byte is the code.
            QByteArrayView rest = f.data;
            qsizetype at = rest.indexOf(Marc::SubfieldDelimiter);
            QString value;
            bool found = false;
            while (at >= 0) {
                rest = rest.sliced(at + 1);
                const qsizetype nextAt = rest.indexOf(Marc::SubfieldDelimiter);
                const QByteArrayView sub = nextAt < 0 ? rest : rest.first(nextAt);
                at = nextAt;
                if (sub.isEmpty())
                    continue;
                const char code = sub.front();
                bool ok = true;
                if (!found) {
                    if (code != rule.code)
                        continue;
                    found = true;
                    value = clean(decode(sub.sliced(1), &ok));
                } else if (code == 'j' || code == 'x' || code == 'y' || code == 'z') {
                    const QString part = clean(decode(sub.sliced(1), &ok));
                    if (!part.isEmpty())
                        value += QStringLiteral("--") + part;
                } else {
                    continue;
                }
                if (!ok) {
                    *reason = QStringLiteral("字段%1含有不能按%2解码的字节").arg(QString::fromLatin1(f.tag), marcEncodingName(m_encoding));
                    return false;
                }
                if (rule.kind != MarcValueKind::Subject)
                    break;
            }
            if (rule.kind == MarcValueKind::Price)
                value = marcPriceText(value);
            if (found && !value.isEmpty() && value.startsWith(QStringLiteral("--")))
                value.clear();
            values[rule.column] = value;
        }
    }
    return true;
}

bool MarcFile::read(int maxRecords, QList<MarcRow> &rows, QList<MarcProblem> &problems)
{
    if (!m_reader || m_atEnd)
        return false;
    for (int i = 0; i < maxRecords; ++i) {
        const MarcReader::Step step = m_reader->next();
        if (step == MarcReader::Step::End) {
            m_atEnd = true;
            return false;
        }
        if (step == MarcReader::Step::Bad) {
            problems.append({m_reader->recordNumber(), m_reader->recordOffset(), m_reader->problem(), {}});
            continue;
        }
        MarcRow row{m_reader->recordNumber(), m_reader->recordOffset(), {}};
        QString reason;
        if (!extract(m_reader->fields(), row.values, &reason)) {
            problems.append({row.record, row.offset, reason, row.values});
            continue;
        }
        rows.append(std::move(row));
    }
    return true;
}

void MarcFile::readAll(QList<MarcRow> &rows, QList<MarcProblem> &problems)
{
    while (read(1000, rows, problems)) {
    }
}

} // namespace qandor
