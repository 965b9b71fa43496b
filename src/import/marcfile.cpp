/*
 * Reads MARC records from a file or a byte buffer and extracts one value per profile column from
 * each. open counts the records in one pass and rewinds for MarcReader, setBytes does the same in
 * memory, and both settle an encoding for the whole input or, in Auto, one per record. read takes
 * up to a given number of records, reporting unreadable records and records whose fields will not
 * decode as problems; extract applies the profile's rules to the fields, with decode and clean
 * turning bytes into stored text.
 */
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
    // Names are matched trimmed and in any case; gb18030 and gb2312 both map to Gbk, and an
    // unknown name gives no value.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("auto"))
        return MarcEncoding::Auto;
    if (n == QLatin1String("gbk") || n == QLatin1String("gb18030") || n == QLatin1String("gb2312"))
        return MarcEncoding::Gbk;
    if (n == QLatin1String("utf8") || n == QLatin1String("utf-8"))
        return MarcEncoding::Utf8;
    return std::nullopt;
}

bool MarcFile::open(const QString &path, MarcEncoding encoding, QString *error)
{
    // The file is read record by record, never held whole: one pass counts
    // the records (and sees whether all are UTF-8), the next reads them.
    m_bytes.clear();
    m_reader.reset();
    m_device = std::make_unique<QFile>(path);
    if (!m_device->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件：") + m_device->errorString();
        m_device.reset();
        return false;
    }
    bool allUtf8 = true;
    // The counting pass also reports whether every record is valid UTF-8; a read error or a failed
    // rewind makes open fail.
    m_count = MarcReader::countRecords(m_device.get(), &allUtf8);
    if (m_device->error() != QFileDevice::NoError || !m_device->seek(0)) {
        *error = QStringLiteral("读取文件失败：") + m_device->errorString();
        m_device.reset();
        return false;
    }
    m_size = m_device->size();
    // Auto sets per-record decoding in read; m_encoding still gets a whole-file choice, which is
    // what encoding() reports.
    m_perRecord = encoding == MarcEncoding::Auto;
    m_encoding = encoding != MarcEncoding::Auto ? encoding : allUtf8 ? MarcEncoding::Utf8 : MarcEncoding::Gbk;
    m_recordEncoding = m_encoding;
    m_reader = std::make_unique<MarcReader>(m_device.get());
    // An empty file starts at the end, so read returns false at once.
    m_atEnd = m_count == 0;
    return true;
}

void MarcFile::setBytes(QByteArray bytes, MarcEncoding encoding)
{
    m_reader.reset();
    m_device.reset();
    m_bytes = std::move(bytes);
    m_size = m_bytes.size();
    m_perRecord = encoding == MarcEncoding::Auto;
    // Without a given encoding the whole buffer decides: valid UTF-8 or else GBK.
    m_encoding = encoding != MarcEncoding::Auto ? encoding : isValidUtf8(m_bytes) ? MarcEncoding::Utf8 : MarcEncoding::Gbk;
    m_recordEncoding = m_encoding;
    m_count = MarcReader::countRecords(m_bytes);
    m_reader = std::make_unique<MarcReader>(m_bytes);
    m_atEnd = m_count == 0;
}

QString MarcFile::decode(QByteArrayView bytes, bool *ok)
{
    // fromUtf8 substitutes bad bytes instead of failing, so UTF-8 validity is checked separately
    // to set ok.
    if (m_recordEncoding == MarcEncoding::Gbk)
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
        // Drops C0 controls, DEL and the C1 range 0x7F–0x9F by compacting in place, e.g. "a"
        // U+001F "b" becomes "ab".
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            continue;
        d[out++] = d[i];
    }
    text.truncate(out);
    return text.trimmed();
}

namespace {

// Whether the field holds subfield when[0] with the text after it (any case).
bool fieldHolds(QByteArrayView data, const char *when)
{
    // when[0] is the subfield code and the rest the text to match, e.g. "2rda" matches a subfield
    // 2 holding "rda" or " RDA ".
    const QByteArrayView want(when + 1);
    for (qsizetype at = data.indexOf(Marc::SubfieldDelimiter); at >= 0;) {
        const QByteArrayView rest = data.sliced(at + 1);
        const qsizetype next = rest.indexOf(Marc::SubfieldDelimiter);
        const QByteArrayView sub = next < 0 ? rest : rest.first(next);
        if (!sub.isEmpty() && sub.front() == when[0] && sub.sliced(1).trimmed().compare(want, Qt::CaseInsensitive) == 0)
            return true;
        // next is measured from rest, so the delimiter's place in data is at + 1 + next.
        at = next < 0 ? -1 : at + 1 + next;
    }
    return false;
}

// MARC 21 ends a value with the punctuation that leads into the next one.
QString withoutIsbdEnd(QString text)
{
    static const QString marks = QStringLiteral(" /:;,=");
    // Trailing space, slash, colon, semicolon, comma and equals signs are stripped repeatedly,
    // e.g. "Title : " becomes "Title".
    while (!text.isEmpty() && marks.contains(text.back()))
        text.chop(1);
    // "2009." is a year; "Mass." and "p." keep their abbreviation mark.
    if (text.size() > 1 && text.back() == QLatin1Char('.') && text.at(text.size() - 2).isDigit())
        text.chop(1);
    return text;
}

} // namespace

bool MarcFile::extract(const QList<MarcField> &fields, QStringList &values, QString *reason)
{
    // One empty value per profile column to start with.
    values = QStringList(m_profile.columns.size());
    for (const MarcField &f : fields) {
        for (const MarcRule &rule : m_profile.rules) {
            const bool note = rule.kind == MarcValueKind::Note;
            // For an ordinary rule the first field with the tag that yields text fills the column
            // and later ones are skipped; note rules append every match.
            if (std::memcmp(f.tag.data(), rule.tag, 3) != 0 || (!note && !values.at(rule.column).isEmpty()))
                continue;
            if (rule.when && !fieldHolds(f.data, rule.when))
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
                // Subfields before the first one with the rule's code are skipped; that one starts
                // the value.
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
                // One undecodable subfield rejects the whole record; the reason depends on whether
                // encodings are chosen per record.
                if (!ok) {
                    *reason = m_perRecord
                        ? QStringLiteral("字段%1既不是有效的UTF-8编码，也不是有效的GBK编码，记录未读取").arg(QString::fromLatin1(f.tag))
                        : QStringLiteral("字段%1含有不能按%2解码的字节").arg(QString::fromLatin1(f.tag), marcEncodingName(m_encoding));
                    return false;
                }
                if (rule.kind != MarcValueKind::Subject)
                    break;
            }
            switch (rule.kind) {
            case MarcValueKind::Price: value = marcPriceText(value); break;
            case MarcValueKind::Isbd: value = withoutIsbdEnd(value); break;
            // A number keeps only its first word and the part before "(", e.g. "0123 (pbk.)" gives
            // "0123".
            case MarcValueKind::Number: value = value.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0); break;
            default: break;
            }
            // A value that begins with "--" had an empty main subfield, and is dropped.
            if (found && !value.isEmpty() && value.startsWith(QStringLiteral("--")))
                value.clear();
            if (note) {
                if (!value.isEmpty()) {
                    // Notes are joined with "；", each led by the rule's label when it has one.
                    QString &into = values[rule.column];
                    into += (into.isEmpty() ? QString() : QStringLiteral("；")) + QString::fromUtf8(rule.label ? rule.label : "") + value;
                }
                continue;
            }
            // May store an empty value, which leaves the column open for a later field.
            values[rule.column] = value;
        }
    }
    return true;
}

bool MarcFile::read(int maxRecords, QList<MarcRow> &rows, QList<MarcProblem> &problems)
{
    // Without a reader (open failed or was never called) or at the end, nothing is read.
    if (!m_reader || m_atEnd)
        return false;
    // Returns true after maxRecords steps even if the input ends there; the next call then meets
    // End and returns false with nothing added.
    for (int i = 0; i < maxRecords; ++i) {
        const MarcReader::Step step = m_reader->next();
        if (step == MarcReader::Step::End) {
            m_atEnd = true;
            return false;
        }
        if (step == MarcReader::Step::Bad) {
            // A record MarcReader cannot parse is reported with no values.
            problems.append({m_reader->recordNumber(), m_reader->recordOffset(), m_reader->problem(), {}});
            continue;
        }
        // Files gathered from several sources mix character sets: each
        // record is read as UTF-8 when all of it is valid UTF-8, else as
        // GBK, so one odd record never garbles or rejects the others.
        if (m_perRecord)
            m_recordEncoding = isValidUtf8(m_reader->record()) ? MarcEncoding::Utf8 : MarcEncoding::Gbk;
        MarcRow row{m_reader->recordNumber(), m_reader->recordOffset(), {}};
        QString reason;
        // A record whose fields will not decode is reported with the values extracted up to that
        // point.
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
    // Reads in steps of 1,000 until read returns false; records met before End in the last step
    // are already appended.
    while (read(1000, rows, problems)) {
    }
}

} // namespace qandor
