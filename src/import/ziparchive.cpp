/*
 * Reads a zip archive held in memory. open finds the end-of-central-directory record, walks the
 * central directory and indexes each member's method, flags, sizes and local-header offset by
 * lower-cased name. read then follows that offset to the member's data and returns stored bytes as
 * they are or inflates deflated ones with zlib. open must come first, and read slices the bytes
 * that open kept.
 */
#include "import/ziparchive.h"

#include <zlib.h>

namespace qandor {

namespace {

// Zip fields are little-endian. The caller must keep at + 1 inside the array.
quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}

quint32 u32(const QByteArray &b, qsizetype at) { return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16; }

} // namespace

bool ZipArchive::open(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    m_members.clear();
    m_encrypted = false;
    // The end-of-central-directory record: within the last 64 KiB + 22 bytes.
    const qsizetype size = m_bytes.size();
    if (size < 22)
        return false;
    qsizetype end = -1;
    // The search runs backwards from the last position the 22-byte record could start at. The
    // trailing archive comment can be up to 65535 bytes, so the scan stops there, and the first
    // match from the end wins.
    for (qsizetype at = size - 22; at >= 0 && at >= size - 22 - 65535; --at)
        if (u32(m_bytes, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0)
        return false;
    // These are the record's entry count, the directory's size and the directory's offset, at
    // bytes 10, 12 and 16 of the record.
    const quint16 count = u16(m_bytes, end + 10);
    const quint32 dirSize = u32(m_bytes, end + 12);
    const quint32 dirOffset = u32(m_bytes, end + 16);
    // The directory must end before the record that describes it; the sum is done in 64 bits so
    // that it cannot wrap.
    if (qint64(dirOffset) + dirSize > end)
        return false;
    qsizetype at = dirOffset;
    for (int i = 0; i < count; ++i) {
        // Each central header has 46 fixed bytes before its name, and the header's signature is
        // checked for every entry.
        if (at + 46 > end || u32(m_bytes, at) != 0x02014b50)
            return false;
        Member m;
        m.flags = u16(m_bytes, at + 8);
        m.method = u16(m_bytes, at + 10);
        m.compressedSize = u32(m_bytes, at + 20);
        m.size = u32(m_bytes, at + 24);
        const quint16 nameLength = u16(m_bytes, at + 28);
        const quint16 extraLength = u16(m_bytes, at + 30);
        const quint16 commentLength = u16(m_bytes, at + 32);
        m.localOffset = u32(m_bytes, at + 42);
        if (at + 46 + nameLength > end)
            return false;
        const QString name = QString::fromUtf8(m_bytes.constData() + at + 46, nameLength);
        m_encrypted = m_encrypted || (m.flags & 1);
        // Names that differ only in case share one key, so the later entry replaces the earlier
        // one.
        m_members.insert(name.toLower(), m);
        // The step skips the name, the extra field and the comment. Their lengths can differ from
        // entry to entry.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

bool ZipArchive::contains(const QString &name) const { return m_members.contains(name.toLower()); }

bool ZipArchive::read(const QString &name, QByteArray &out) const
{
    const auto it = m_members.constFind(name.toLower());
    if (it == m_members.cend())
        return false;
    const Member &m = *it;
    // Bit 0 of the flags marks an encrypted member, whose bytes cannot be read here.
    if (m.flags & 1)
        return false;
    const qsizetype local = m.localOffset;
    if (local + 30 > m_bytes.size() || u32(m_bytes, local) != 0x04034b50)
        return false;
    // The data follows the local header's own name and extra fields. Their lengths are read from
    // the local header, because they can differ from the central copy.
    const qsizetype data = local + 30 + u16(m_bytes, local + 26) + u16(m_bytes, local + 28);
    if (data + qint64(m.compressedSize) > m_bytes.size())
        return false;
    if (m.method == 0) {
        out = m_bytes.mid(data, m.compressedSize);
        // A stored member must be exactly as long as its recorded size.
        return out.size() == qsizetype(m.size);
    }
    if (m.method != 8)
        return false;
    out.resize(m.size);
    z_stream z{};
    // A negative window size selects raw deflate without a zlib header, which is how zip stores
    // deflated members.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_bytes.constData() + data));
    z.avail_in = m.compressedSize;
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = m.size;
    // The output is sized to the recorded size beforehand, so one Z_FINISH call suffices. Success
    // needs the stream's end and exactly that many bytes.
    const int rc = inflate(&z, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && z.total_out == m.size;
    inflateEnd(&z);
    return ok;
}

} // namespace qandor
