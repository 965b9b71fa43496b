#pragma once

#include "data/gbk.h"
#include "import/marcprofile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <memory>

namespace qandor {

// The character set of a MARC file. Auto decides record by record: a
// record that is valid UTF-8 is read as UTF-8, any other as GBK, and one
// that is neither is reported (the file as a whole is shown as UTF-8 when
// all of it is valid UTF-8, else as GBK).
enum class MarcEncoding { Auto, Gbk, Utf8 };
QString marcEncodingName(MarcEncoding encoding);
// "gbk", "utf8"/"utf-8", "auto" (any case); nullopt otherwise.
std::optional<MarcEncoding> marcEncodingFromName(const QString &name);

// One record read into list values.
struct MarcRow {
    int record = 0;     // 1-based number in the file
    qint64 offset = 0;  // byte offset in the file
    QStringList values; // the profile's columns
};

// A record that could not be read, or a row that could not be imported.
struct MarcProblem {
    int record = 0;
    qint64 offset = 0;
    QString reason;
    QStringList values; // what was read of it (may be empty)
};

// A MARC file being read into rows of a profile, a slice at a time so a
// screen stays live and a command can read it in one go.
class MarcFile {
public:
    explicit MarcFile(const MarcProfile &profile) : m_profile(profile) {}

    // Opens the file to be read record by record (it is never held whole).
    // False with *error set when it cannot be read.
    bool open(const QString &path, MarcEncoding encoding, QString *error);
    // The same for bytes already in memory.
    void setBytes(QByteArray bytes, MarcEncoding encoding);

    // The character set in use (never Auto once bytes are set).
    MarcEncoding encoding() const { return m_encoding; }
    int recordCount() const { return m_count; }
    qint64 size() const { return m_size; }
    qint64 position() const { return m_reader ? m_reader->position() : 0; }
    bool atEnd() const { return m_atEnd; }

    // Reads up to `maxRecords` further records; false once the file is done.
    bool read(int maxRecords, QList<MarcRow> &rows, QList<MarcProblem> &problems);
    // Everything at once.
    void readAll(QList<MarcRow> &rows, QList<MarcProblem> &problems);

private:
    // The values of the current record; false with *reason when a value
    // could not be decoded.
    bool extract(const QList<MarcField> &fields, QStringList &values, QString *reason);
    QString decode(QByteArrayView bytes, bool *ok);
    QString clean(QString text) const;

    const MarcProfile &m_profile;
    std::unique_ptr<QFile> m_device; // an opened file
    QByteArray m_bytes;              // bytes given in memory
    qint64 m_size = 0;
    MarcEncoding m_encoding = MarcEncoding::Gbk;
    MarcEncoding m_recordEncoding = MarcEncoding::Gbk; // of the record being read
    bool m_perRecord = false;
    int m_count = 0;
    bool m_atEnd = true;
    std::unique_ptr<MarcReader> m_reader;
    GbkDecoder m_gbk;
};

} // namespace qandor
