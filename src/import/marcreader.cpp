/*
 * Splits an ISO 2709 byte stream into records and each record into fields. advance skips the gaps
 * between records, asks recordLength where the record ends, and then, unless it is only counting,
 * calls parse to check the leader and directory. The reader works either on a view of bytes in
 * memory or on a buffer filled from a device; more() refills that buffer and drops the bytes
 * already used, so that m_base plus m_at always gives the file position. Every failure goes
 * through fail, which records the reason and empties the field list.
 */
#include "import/marcreader.h"
#include "data/gbk.h"

#include <QIODevice>
#include <algorithm>

#include <cstring>

namespace qandor {

namespace {

// The NUL byte also counts as a gap, so padding of zero bytes between records is skipped rather
// than read as a record.
bool isGap(char c)
{
    // Line breaks, blanks and the old end-of-file mark between records.
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\x1a' || c == '\0';
}

// A number of the leader or directory: digits, blanks around them allowed.
// -1 when the text holds anything else or no digit at all.
qint64 numberAt(QByteArrayView text)
{
    // Example: " 123 " gives 123, "12a4" gives -1, and "    " gives -1 because no digit is left
    // once the blanks are trimmed.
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
    // Bytes outside printable ASCII are shown as '?', so a damaged tag can still be put into a
    // readable error message.
    for (char c : tag)
        t += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? QLatin1Char('?') : QLatin1Char(c);
    return t;
}

} // namespace

// m_eof keeps its default of true here, so more() never tries to read and simply reports what the
// view already holds.
MarcReader::MarcReader(QByteArrayView bytes) : m_view(bytes) {}

MarcReader::MarcReader(QIODevice *device) : m_device(device), m_eof(false) {}

bool MarcReader::more(qint64 need)
{
    constexpr qint64 Chunk = 256 * 1024;
    // Example: needing 100 bytes while 10 are held reads max(262144, 90) = 262144 bytes, so small
    // requests still fetch a whole chunk.
    while (m_view.size() - m_at < need && !m_eof) {
        // What was read before the record is let go first.
        if (m_at > 0) {
            // This runs only while the record at m_at is still being assembled, so only bytes from
            // records already handed out are dropped. advance clears m_record before it calls
            // more() again.
            m_buffer.remove(0, m_at);
            m_base += m_at;
            m_at = 0;
        }
        const qint64 held = m_buffer.size();
        const qint64 want = std::max(Chunk, need - held);
        m_buffer.resize(held + want);
        const qint64 got = m_device->read(m_buffer.data() + held, want);
        // A short read or a read error both end the source. m_view is pointed at the buffer again
        // because resizing may move its data.
        m_buffer.resize(held + std::max<qint64>(got, 0));
        if (got <= 0)
            m_eof = true;
        m_view = m_buffer;
    }
    return m_view.size() - m_at >= need;
}

qint64 MarcReader::recordLength()
{
    // The leader's length, when it ends on a record terminator, holds even
    // where a terminator byte stands inside a field; otherwise the next
    // terminator ends the record.
    if (more(Marc::LeaderLength + 1)) {
        const qint64 declared = numberAt(m_view.sliced(m_at, 5));
        // The declared length is trusted only when it is longer than the leader, fits in the
        // source, and its last byte is the record terminator. Otherwise the code falls through to
        // scanning for the next terminator.
        if (declared > Marc::LeaderLength && more(declared) && m_view[m_at + declared - 1] == Marc::RecordTerminator)
            return declared;
    }
    qint64 searched = 0;
    while (true) {
        const qint64 held = m_view.size() - m_at;
        const char *from = m_view.data() + m_at;
        // The search starts at `searched`, so bytes already scanned are not scanned again after
        // each refill. The offsets are relative to m_at, which still marks the start of the record
        // even if more() has shifted the buffer.
        if (const void *hit = std::memchr(from + searched, Marc::RecordTerminator, size_t(held - searched)))
            return static_cast<const char *>(hit) - from + 1;
        searched = held;
        if (searched >= MaxScan)
            return -2;
        if (!more(held + 1))
            return -1;
    }
}

int MarcReader::countRecords(QByteArrayView bytes)
{
    MarcReader r(bytes);
    int count = 0;
    // Bad records count as well as good ones, and parseIt false skips field parsing, so only the
    // record boundaries are found.
    while (r.advance(false) != Step::End)
        ++count;
    return count;
}

int MarcReader::countRecords(QIODevice *device, bool *allUtf8)
{
    MarcReader r(device);
    int count = 0;
    bool utf8 = true;
    while (r.advance(false) != Step::End) {
        ++count;
        // Once one record fails the UTF-8 check, the rest are not checked, and the count
        // continues.
        if (allUtf8 && utf8)
            utf8 = isValidUtf8(r.record());
    }
    if (allUtf8)
        *allUtf8 = utf8;
    return count;
}

bool MarcReader::fail(const QString &reason)
{
    // Returns false so that parse can write `return fail(...)`. Clearing m_fields means a Bad step
    // never shows fields from an earlier record.
    m_problem = reason;
    m_fields.clear();
    return false;
}

MarcReader::Step MarcReader::next() { return advance(true); }

MarcReader::Step MarcReader::advance(bool parseIt)
{
    m_record = {};
    while (more(1) && isGap(m_view[m_at]))
        ++m_at;
    if (!more(1))
        return Step::End;
    // The number and offset are set before the length is known, so a Bad step still names the
    // record where it occurred.
    ++m_number;
    m_offset = position();
    const qint64 length = recordLength();
    if (length == -2) {
        // Let the bytes go and carry on after them.
        m_at += MaxScan;
        fail(QStringLiteral("记录过长：%1字节内没有记录结束符，不是有效的记录").arg(MaxScan));
        return Step::Bad;
    }
    if (length < 0) {
        // Everything that is left becomes the record, so record() still shows the cut-off bytes
        // and the next call returns End.
        m_record = m_view.sliced(m_at);
        m_at = m_view.size();
        fail(QStringLiteral("记录不完整：文件在记录结束符之前结束"));
        return Step::Bad;
    }
    m_record = m_view.sliced(m_at, length);
    m_at += length;
    if (!parseIt)
        return Step::Record;
    return parse(m_record) ? Step::Record : Step::Bad;
}

bool MarcReader::parse(QByteArrayView record)
{
    m_fields.clear();
    m_problem.clear();
    const qint64 length = record.size();
    // A record no longer than the 24-byte leader has no room for a directory or data.
    if (length <= Marc::LeaderLength)
        return fail(QStringLiteral("记录过短（%1字节），不足以容纳头标").arg(length));
    const qint64 declared = numberAt(record.first(5));
    if (declared < 0)
        return fail(QStringLiteral("头标中的记录长度不是数字"));
    if (declared != length)
        return fail(QStringLiteral("头标中的记录长度为%1字节，实际为%2字节").arg(declared).arg(length));
    // The leader's bytes 12 to 16 give where the data part begins, and it must lie after the
    // leader and within the record.
    const qint64 base = numberAt(record.sliced(12, 5));
    if (base < 0)
        return fail(QStringLiteral("头标中的数据起始地址不是数字"));
    if (base < Marc::LeaderLength + 1 || base > length)
        return fail(QStringLiteral("头标中的数据起始地址%1超出记录范围").arg(base));
    // The data part ends before the record terminator.
    const qint64 dataLength = length - 1 - base;
    // Example: length 100 and base 50 give 49 data bytes, at positions 50 to 98, with the record
    // terminator at 99.
    const QByteArrayView data = record.sliced(base, dataLength);
    const QByteArrayView directory = record.sliced(Marc::LeaderLength, base - Marc::LeaderLength);
    // Each entry is 12 bytes: a 3-byte tag, a 4-digit length and a 5-digit start. Example: a
    // 25-byte directory yields two entries, and the one byte left over, the directory's field
    // terminator, is ignored.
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
        // The field terminator is cut off so that data holds only the indicators and subfields.
        // The views point into the record and stay valid only until the next call.
        if (!text.isEmpty() && text.back() == Marc::FieldTerminator)
            text.chop(1);
        m_fields.append({tag, text});
    }
    return true;
}

} // namespace qandor
