#include "import/marcreader.h"

#include <cstring>

namespace qandor {

namespace {

bool isGap(char c)
{
    // Line breaks, blanks and the old end-of-file mark between records.
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\x1a' || c == '\0';
}

// A number of the leader or directory: digits, blanks around them allowed.
// -1 when the text holds anything else or no digit at all.
qint64 numberAt(QByteArrayView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    if (from == to)
        return -1;
    qint64 n = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

QString tagText(QByteArrayView tag)
{
    QString t;
    for (char c : tag)
        t += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? QLatin1Char('?') : QLatin1Char(c);
    return t;
}

} // namespace

int MarcReader::countRecords(QByteArrayView bytes)
{
    int count = 0;
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    const char *last = p;
    while (p < end) {
        const void *hit = std::memchr(p, Marc::RecordTerminator, size_t(end - p));
        if (!hit)
            break;
        ++count;
        p = static_cast<const char *>(hit) + 1;
        last = p;
    }
    for (const char *q = last; q < end; ++q)
        if (!isGap(*q))
            return count + 1;
    return count;
}

bool MarcReader::fail(const QString &reason)
{
    m_problem = reason;
    m_fields.clear();
    return false;
}

MarcReader::Step MarcReader::next()
{
    const qint64 size = m_bytes.size();
    while (m_pos < size && isGap(m_bytes[m_pos]))
        ++m_pos;
    if (m_pos >= size)
        return Step::End;
    ++m_number;
    m_offset = m_pos;
    const void *hit = std::memchr(m_bytes.data() + m_pos, Marc::RecordTerminator, size_t(size - m_pos));
    if (!hit) {
        m_pos = size;
        fail(QStringLiteral("记录不完整：文件在记录结束符之前结束"));
        return Step::Bad;
    }
    const qint64 end = static_cast<const char *>(hit) - m_bytes.data() + 1;
    const QByteArrayView record = m_bytes.sliced(m_pos, end - m_pos);
    m_pos = end;
    return parse(record) ? Step::Record : Step::Bad;
}

bool MarcReader::parse(QByteArrayView record)
{
    m_fields.clear();
    m_problem.clear();
    const qint64 length = record.size();
    if (length <= Marc::LeaderLength)
        return fail(QStringLiteral("记录过短（%1字节），不足以容纳头标").arg(length));
    const qint64 declared = numberAt(record.first(5));
    if (declared < 0)
        return fail(QStringLiteral("头标中的记录长度不是数字"));
    if (declared != length)
        return fail(QStringLiteral("头标中的记录长度为%1字节，实际为%2字节").arg(declared).arg(length));
    const qint64 base = numberAt(record.sliced(12, 5));
    if (base < 0)
        return fail(QStringLiteral("头标中的数据起始地址不是数字"));
    if (base < Marc::LeaderLength + 1 || base > length)
        return fail(QStringLiteral("头标中的数据起始地址%1超出记录范围").arg(base));
    // The data part ends before the record terminator.
    const qint64 dataLength = length - 1 - base;
    const QByteArrayView data = record.sliced(base, dataLength);
    const QByteArrayView directory = record.sliced(Marc::LeaderLength, base - Marc::LeaderLength);
    for (qsizetype at = 0; directory.size() - at >= 12; at += 12) {
        const QByteArrayView entry = directory.sliced(at, 12);
        const QByteArrayView tag = entry.first(3);
        const qint64 fieldLength = numberAt(entry.sliced(3, 4));
        const qint64 start = numberAt(entry.sliced(7, 5));
        if (fieldLength < 0 || start < 0)
            return fail(QStringLiteral("目次中字段%1的长度或起始位置不是数字").arg(tagText(tag)));
        if (start + fieldLength > dataLength)
            return fail(QStringLiteral("目次中字段%1超出记录末尾").arg(tagText(tag)));
        QByteArrayView text = data.sliced(start, fieldLength);
        if (!text.isEmpty() && text.back() == Marc::FieldTerminator)
            text.chop(1);
        m_fields.append({tag, text});
    }
    return true;
}

} // namespace qandor
