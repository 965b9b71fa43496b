#pragma once

#include <QByteArray>

namespace qandor::gen {

// A CNMARC exchange file of `records` book records without line breaks,
// as suppliers send them: 010 (ISBN, price in CNY), 101, 200, 210, 215,
// 330, 606 with subdivisions, 690 and a few local fields the import skips.
// Text in GBK, or UTF-8 when `utf8`. The same seed gives the same file.
QByteArray generateMarcFile(int records, quint64 seed, bool utf8 = false);

} // namespace qandor::gen
