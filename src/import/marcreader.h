#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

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

// Walks the records of an ISO 2709 file held in memory. Records are cut at
// the record terminator; line breaks and blanks between records are
// skipped, so files written one record per line read as well. The leader's
// record length is only checked: a record that does not hold together is
// reported on its own and the next one is read as usual.
class MarcReader {
public:
    explicit MarcReader(QByteArrayView bytes) : m_bytes(bytes) {}

    enum class Step { Record, Bad, End };
    // Reads the next record. On Record, fields() holds its fields; on Bad,
    // problem() says what is wrong. recordNumber() and recordOffset() name
    // the record in both cases.
    Step next();

    const QList<MarcField> &fields() const { return m_fields; }
    const QString &problem() const { return m_problem; }
    // 1 for the first record of the file.
    int recordNumber() const { return m_number; }
    // Byte offset of the record in the file.
    qint64 recordOffset() const { return m_offset; }
    // How far reading has come, in bytes.
    qint64 position() const { return m_pos; }
    qint64 size() const { return m_bytes.size(); }

    // The number of records of a file: terminated ones plus a cut-off rest
    // (anything but blanks after the last terminator).
    static int countRecords(QByteArrayView bytes);

private:
    bool parse(QByteArrayView record);
    bool fail(const QString &reason);

    QByteArrayView m_bytes;
    qint64 m_pos = 0;
    int m_number = 0;
    qint64 m_offset = 0;
    QList<MarcField> m_fields;
    QString m_problem;
};

} // namespace qandor
