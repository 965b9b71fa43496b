/*
 * Works out where the library's data folder is from the built install layout and an optional home
 * override, finds the read-only files shipped with the program, and creates database/set.ini from
 * a template when it is missing. resolve does the folder work, and current feeds it this run's
 * executable folder and $QANDOR_HOME. ensureSetIni checks permissions first, then copies the
 * template so that a file another process has just made wins. prepare only changes the process's
 * file mode for group-shared folders, so it belongs before anything is created.
 */
#include "app/datafolders.h"
#include "buildconfig.h"
#include "data/sharedfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qandor {

InstallLayout DataFolders::builtLayout()
{
    return QANDOR_PACKAGE_LAYOUT ? InstallLayout::Package : InstallLayout::ProgramFolder;
}

QString DataFolders::packageDataFolder()
{
    return QStringLiteral(QANDOR_PACKAGE_DATA_DIR);
}

QString DataFolders::resolve(const QString &executableDir, InstallLayout layout, const QString &home)
{
    // A home of only spaces counts as unset. The value is trimmed, so " /srv/lib " resolves to
    // "/srv/lib/".
    QString p = home.trimmed();
    if (p.isEmpty())
        p = layout == InstallLayout::Package ? packageDataFolder() : executableDir;
    // A relative folder becomes absolute against the working directory. The trailing slash lets
    // callers append "database/set.ini" directly.
    p = QDir::fromNativeSeparators(QDir(p).absolutePath());
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString DataFolders::current()
{
    return resolve(QCoreApplication::applicationDirPath(), builtLayout(), qEnvironmentVariable("QANDOR_HOME"));
}

QString DataFolders::findResource(const QString &executableDir, const QString &name)
{
    // Cleaned before asking: "bin/.." is not there when bin is not.
    const QDir exe(executableDir);
    // Candidates are tried in order and the first regular file wins. From /opt/q/bin the second
    // one cleans to /opt/q/share/qandor/NAME.
    for (const QString &candidate : {exe.filePath(name), exe.filePath(QStringLiteral("../share/qandor/") + name),
                                     QDir(QStringLiteral(QANDOR_SHARE_DIR)).filePath(name)}) {
        if (const QString path = QDir::cleanPath(candidate); QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString DataFolders::findIniTemplate(const QString &dataFolder, const QString &executableDir)
{
    // The data folder's own template comes before any shipped copy.
    const QString own = dataFolder + QStringLiteral("database/set.ini.template");
    if (QFileInfo(own).isFile())
        return own;
    return findResource(executableDir, QStringLiteral("set.ini.template"));
}

bool DataFolders::ensureSetIni(const QString &dataFolder, const QString &executableDir, QString *error, bool *created)
{
    if (created)
        *created = false;
    // An account outside the library's group cannot even see set.ini there.
    if (const QFileInfo folder(dataFolder); folder.isDir() && !(folder.isReadable() && folder.isExecutable())) {
        if (error) {
            *error = QStringLiteral("没有权限使用数据文件夹%1。\n安装版由管理员用“sudo adduser 用户名 qandor”把用户加入 qandor 组，重新登录后生效。")
                         .arg(QDir::toNativeSeparators(dataFolder));
        }
        return false;
    }
    const QString ini = dataFolder + QStringLiteral("database/set.ini");
    if (const QFileInfo file(ini); file.exists()) {
        // Read as empty, it would send the program to a server nobody named.
        if (!file.isReadable() && error) {
            *error = QStringLiteral("没有权限读取配置文件%1。\n安装版由管理员用“sudo adduser 用户名 qandor”把用户加入 qandor 组，重新登录后生效。")
                         .arg(QDir::toNativeSeparators(ini));
        }
        // An existing file is never rewritten. Readable means success, with created left false.
        return file.isReadable();
    }
    const QString templ = findIniTemplate(dataFolder, executableDir);
    // Without a template nothing is made and true is returned, so the caller reports the missing
    // set.ini itself.
    if (templ.isEmpty())
        return true;
    const auto fail = [&](const QString &why) {
        if (error) {
            *error = QStringLiteral("无法建立配置文件%1：%2\n请确认当前用户可以写入数据文件夹%3"
                                    "（安装版由管理员用“sudo adduser 用户名 qandor”把用户加入 qandor 组，重新登录后生效）。")
                         .arg(QDir::toNativeSeparators(ini), why, QDir::toNativeSeparators(dataFolder));
        }
        return false;
    };
    QFile source(templ);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    const QByteArray text = source.readAll();
    if (!QDir().mkpath(dataFolder + QStringLiteral("database")))
        return fail(QStringLiteral("无法建立文件夹"));
    // NewOnly: a desk starting at the same moment may have made it; its
    // file stays. Written with the process's file mode (not the template's,
    // which belongs to root in an installation).
    QFile target(ini);
    // NewOnly fails when the file exists, so an already existing set.ini is never overwritten.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // A failure caused by a file that now exists means another process won the race. Its
        // content stays and created stays false.
        if (QFileInfo::exists(ini))
            return true;
        return fail(target.errorString());
    }
    // After a short write or a failed flush the partial file is removed, so a truncated set.ini is
    // not read at the next start.
    if (target.write(text) != text.size() || !target.flush()) {
        const QString why = target.errorString();
        target.close();
        target.remove();
        return fail(why);
    }
    target.close();
    if (created)
        *created = true;
    return true;
}

void DataFolders::prepare(const QString &dataFolder)
{
    if (isGroupSharedFolder(dataFolder))
        makeNewFilesGroupWritable();
}

} // namespace qandor
