/*
 * Writes MARC exchange records in ISO 2709 form: marcSubfield builds one delimited subfield, and
 * marcRecord puts the fields behind a computed leader and directory.
 */
#include "import/marcwriter.h"
#include "import/marcreader.h"

namespace qandor {

QByteArray marcSubfield(char code, const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size() + 2);
    out += Marc::SubfieldDelimiter;
    out += code;
    out += value;
    return out;
}

QByteArray marcRecord(const QList<MarcFieldData> &fields, const QByteArray &recordStatus)
{
    QByteArray directory, data;
    for (const MarcFieldData &f : fields) {
        const QByteArray text = f.data + Marc::FieldTerminator;
        directory += f.tag.left(3).leftJustified(3, ' ');
        // Length counts the field terminator, and the offset runs from the start of the data: data
        // "abc" as the first field gives "0004" and "00000".
        directory += QByteArray::number(text.size()).rightJustified(4, '0');
        directory += QByteArray::number(data.size()).rightJustified(5, '0');
        data += text;
    }
    directory += Marc::FieldTerminator;
    const qsizetype base = Marc::LeaderLength + directory.size();
    // The base address is where the data begins; the total adds one byte for the record
    // terminator.
    const qsizetype length = base + data.size() + 1;
    QByteArray record = QByteArray::number(length).rightJustified(5, '0');
    record += recordStatus.leftJustified(4, ' ', true);
    record += " 22";
    record += QByteArray::number(base).rightJustified(5, '0');
    record += "   450 ";
    record += directory;
    record += data;
    record += Marc::RecordTerminator;
    return record;
}

} // namespace qandor
