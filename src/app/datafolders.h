#pragma once

#include <QString>
#include <QStringList>

namespace qandor {

// How the program was installed, decided when it was built (never guessed
// from whether the executable's folder is writable: root can write /usr/bin).
enum class InstallLayout {
    ProgramFolder, // ./run.sh's dist/ or a build tree: data beside the executable
    Package,       // the system package: one library per machine in a fixed folder
};

// Where the library's data lives (set.ini, db.dat, BFA.dat, backup/) and
// where the read-only files the program ships are found (help page,
// set.ini.template).
class DataFolders {
public:
    static InstallLayout builtLayout();
    // The data folder of the package layout ("/var/lib/qandor").
    static QString packageDataFolder();

    // The data folder, ending with "/": `home` ($QANDOR_HOME) when given,
    // else the package's folder or the executable's folder by `layout`.
    static QString resolve(const QString &executableDir, InstallLayout layout, const QString &home);
    // The same for this run: the built layout, $QANDOR_HOME and the executable.
    static QString current();

    // A read-only file shipped with the program: beside the executable
    // (build tree, dist/), in ../share/qandor (an installation under any
    // prefix) or in the share folder of the built prefix. Empty when none.
    static QString findResource(const QString &executableDir, const QString &name);
    // The template set.ini is made from: database/set.ini.template of the
    // data folder (dist/ has it there) or a shipped one.
    static QString findIniTemplate(const QString &dataFolder, const QString &executableDir);

    // Makes database/set.ini of `dataFolder` from the template when it is
    // missing (an existing one is never touched). False with the reason in
    // `error` when it could not be written; true, with nothing made, when
    // there is no template (the start then says set.ini is missing).
    static bool ensureSetIni(const QString &dataFolder, const QString &executableDir, QString *error, bool *created = nullptr);

    // Before anything is created in `dataFolder`: a folder shared by a group
    // gets group-writable files.
    static void prepare(const QString &dataFolder);
};

} // namespace qandor
