#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class QIODevice;

namespace qandor {

// The separator bytes of an ISO 2709 exchange record.
namespace Marc {
inline constexpr char SubfieldDelimiter = '\x1f';
inline constexpr char FieldTerminator = '\x1e';
inline constexpr char RecordTerminator = '\x1d';
inline constexpr int LeaderLength = 24;
} // namespace Marc

// One field of a record: its tag as written (local tags such as "CAT" are
// kept as text) and its bytes without the field terminator.
struct MarcField {
    QByteArrayView tag;
    QByteArrayView data;
};

// Walks the records of an ISO 2709 file, held in memory or read from a
// device a piece at a time (only the record being read and a read-ahead
// are held, whatever the file's size). A record ends where its leader's
// length says when that length ends on a record terminator (a stray
// terminator byte inside a field does not split it), else at the next
// terminator; line breaks and blanks between records are skipped, so files
// written one record per line read as well. A record that does not hold
// together is reported on its own and the next one is read as usual.
class MarcReader {
public:
    explicit MarcReader(QByteArrayView bytes);
    // Reads from the device's current position; the device must outlive
    // the reader.
    explicit MarcReader(QIODevice *device);

    enum class Step { Record, Bad, End };
    // Reads the next record. On Record, fields() holds its fields; on Bad,
    // problem() says what is wrong. recordNumber() and recordOffset() name
    // the record in both cases. Fields and record() stay valid until the
    // next call.
    Step next();

    const QList<MarcField> &fields() const { return m_fields; }
    // The bytes of the record just read, terminator included.
    QByteArrayView record() const { return m_record; }
    const QString &problem() const { return m_problem; }
    // 1 for the first record of the file.
    int recordNumber() const { return m_number; }
    // Byte offset of the record in the file.
    qint64 recordOffset() const { return m_offset; }
    // How far reading has come, in bytes.
    qint64 position() const { return m_base + m_at; }

    // The number of records of a file: terminated ones plus a cut-off rest
    // (anything but blanks after the last terminator). The device is read
    // to its end; *allUtf8 tells whether every record is valid UTF-8.
    static int countRecords(QByteArrayView bytes);
    static int countRecords(QIODevice *device, bool *allUtf8 = nullptr);

    // A record is at most 99,999 bytes by its leader; bytes this far
    // without a terminator are no record, and are not held waiting for one.
    static constexpr qint64 MaxScan = 1024 * 1024;

private:
    Step advance(bool parseIt);
    // Makes `need` bytes from the read position available; false when the
    // source ends first.
    bool more(qint64 need);
    // The length of the record at the read position: -1 when the source
    // ends first, -2 when no terminator comes within MaxScan.
    qint64 recordLength();
    bool parse(QByteArrayView record);
    bool fail(const QString &reason);

    QIODevice *m_device = nullptr;
    QByteArray m_buffer;   // the device's bytes held, from m_base on
    QByteArrayView m_view; // the bytes in memory, or m_buffer
    qint64 m_base = 0;     // file offset of m_view[0]
    qint64 m_at = 0;       // read position within m_view
    bool m_eof = true;
    int m_number = 0;
    qint64 m_offset = 0;
    QByteArrayView m_record;
    QList<MarcField> m_fields;
    QString m_problem;
};

} // namespace qandor
