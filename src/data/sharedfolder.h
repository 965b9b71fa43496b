#pragma once

#include <QString>

namespace qandor {

// A folder the library's staff share through their group: its setgid bit
// makes everything created in it belong to that group (the installed
// program's /var/lib/qandor is one).
bool isGroupSharedFolder(const QString &folder);

// From now on, files and folders this process creates are writable by
// their group as well (another account of the group must be able to write
// the database, the class tree and set.ini the first one made).
void makeNewFilesGroupWritable();

// Lets the group read and write `file` when its folder is group-shared
// (SQLite makes a database 0644 whatever the umask says; its journal files
// take the database's mode). Left as it is when this account may not change it.
void letGroupWriteIfShared(const QString &file);

} // namespace qandor
