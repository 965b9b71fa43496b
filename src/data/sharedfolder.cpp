/*
 * Lets a staff group share files: a setgid folder marks sharing, the umask frees the group's bits,
 * and a shared regular file this account owns gains group read and write.
 */
#include "data/sharedfolder.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <sys/stat.h>

namespace qandor {

bool isGroupSharedFolder(const QString &folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID);
}

void makeNewFilesGroupWritable()
{
    // Keeps what the account allows others; only the group's bits are freed.
    const mode_t old = ::umask(0);
    ::umask(old & ~mode_t(S_IRWXG));
}

void letGroupWriteIfShared(const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    struct stat st {};
    // A path that cannot be read, is not a regular file, is already group-writable or is owned by
    // another account is left as it is.
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWGRP) || st.st_uid != ::geteuid())
        return;
    if (isGroupSharedFolder(QFileInfo(file).absolutePath()))
        ::chmod(name.constData(), (st.st_mode & 07777) | S_IRGRP | S_IWGRP);
}

} // namespace qandor
