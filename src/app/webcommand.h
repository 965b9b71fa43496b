#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace qandor {

// "qandor web [--listen ADDR:PORT] [--home DIR]": the readers' web
// catalogue on the database set.ini names, until SIGTERM or Ctrl+C. The
// access log goes to `out`. It never upgrades the database: one the desks
// have not brought up to date is refused with a non-zero exit code.
int webCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace qandor
