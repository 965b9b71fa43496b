#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace qandor {

// Reads the members of a zip archive held in memory (an .xlsx workbook):
// stored and deflated members, found through the central directory.
// Written on zlib alone: the QuaZip library exports its own copies of the
// minizip functions, which take the place of those the Excel export
// (libxlsxwriter) calls and break it, so it cannot live in this program.
class ZipArchive {
public:
    // False when the bytes are not a zip archive this reader understands.
    bool open(QByteArray bytes);
    bool contains(const QString &name) const;
    // The member's bytes; false when missing, encrypted or damaged.
    bool read(const QString &name, QByteArray &out) const;
    bool hasEncryptedMembers() const { return m_encrypted; }

private:
    struct Member {
        quint16 method = 0;
        quint16 flags = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
    };
    QByteArray m_bytes;
    QHash<QString, Member> m_members; // by lower-case name
    bool m_encrypted = false;
};

} // namespace qandor
