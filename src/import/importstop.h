#pragma once

#include "data/database.h"

#include <QString>

namespace qandor {

// What the operator is told when an import stops on a database error after
// some slices were already committed: the database's own "nothing was
// written" would be untrue, so the message says how many records are saved
// and how a second run carries on (`resume`).
QString importStoppedText(const DbError &e, qint64 written, const QString &resume);

} // namespace qandor
