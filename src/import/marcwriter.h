#pragma once

#include <QByteArray>
#include <QList>

namespace qandor {

// One field to write: a three-byte tag and its data (indicators and
// subfields, without the field terminator).
struct MarcFieldData {
    QByteArray tag;
    QByteArray data;
};

// Subfield `code` with its value, ready to append to a field's data.
QByteArray marcSubfield(char code, const QByteArray &value);

// One ISO 2709 record with a correct leader and directory, ending with the
// record terminator. Used to make exchange files (the library generator).
QByteArray marcRecord(const QList<MarcFieldData> &fields, const QByteArray &recordStatus = "nam0");

} // namespace qandor
