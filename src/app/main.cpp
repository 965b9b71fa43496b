#include "app/commandline.h"
#include "app/datafolders.h"
#include "app/guardedapplication.h"
#include "app/housekeeping.h"
#include "app/hub.h"
#include "app/messageboxsink.h"
#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/networksetupdialog.h"
#include "app/translations.h"
#include "readers/photocapturedialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <memory>

using namespace qandor;

int main(int argc, char *argv[])
{
    // "qandor <command> ...": no display, messages on the console.
    if (argc > 1 && isCommandLine(argv[1])) {
        QCoreApplication core(argc, argv);
        useChineseLocale();
        QTextStream out(stdout), err(stderr);
        const int code = runCommandLine(core.arguments().mid(1), out, err);
        out.flush();
        err.flush();
        return code;
    }

    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qandor"));
    // The menu entry's icon and name for the window (Wayland matches by it).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qandor.Qandor"));
    loadChineseTranslations(app);

    MessageBoxSink sink;
    app.setMessageSink(&sink);
    Hub hub(&sink);
    const QString appPath = Hub::resolveAppPath(QCoreApplication::applicationDirPath());
    DataFolders::prepare(appPath);
    // A new installation starts from the shipped set.ini.
    if (QString why; !DataFolders::ensureSetIni(appPath, QCoreApplication::applicationDirPath(), &why)) {
        sink.show(why, MessageKind::Error);
        return 1;
    }
    StartOutcome outcome;
    try {
        outcome = hub.start(appPath);
    } catch (const IniError &e) {
        sink.show(e.message(), MessageKind::Error);
        return 1;
    }
    switch (outcome) {
    case StartOutcome::FirstRun: {
        // The setup always ends the run; the next start uses what it wrote.
        NetworkSetupDialog setup(hub.ini, sink);
        setup.exec();
        return 0;
    }
    case StartOutcome::ConnectFailed:
        return 1;
    case StartOutcome::Ready:
        break;
    }

    // A connection the server dropped is opened again at the next failing key.
    app.setDatabase(hub.db());
    hub.exitBackup = [&hub] { backupOnExit(hub); };
    // Every editor with a photo or cover box reaches the camera screen.
    ensureCameraRegistered();

    LoginWindow login(hub);
    // A plain progress window for the long upgrade steps.
    std::unique_ptr<QProgressDialog> progress;
    login.setProgress([&progress](int done, int total, const QString &caption) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(caption, QString(), 0, total);
            progress->setWindowTitle(QStringLiteral("系统提示"));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(500);
        }
        progress->setLabelText(caption);
        progress->setMaximum(total);
        progress->setValue(done);
        if (done >= total)
            progress.reset();
        return false;
    });
    // Start-up housekeeping: any failure stops the start with the reason shown.
    try {
        login.prepare();
    } catch (const DbError &e) {
        progress.reset();
        hub.messages().showDbError(e);
        return 1;
    } catch (const IniError &e) {
        progress.reset();
        sink.show(e.message(), MessageKind::Error);
        return 1;
    }
    login.setProgress({});
    progress.reset();
    // "退出" or the close box: the question and the backup ran in reject().
    QObject::connect(&login, &QDialog::rejected, &app, &QCoreApplication::quit);
    // A good login: the main window for the rest of the run (its close ends the program).
    QObject::connect(&login, &LoginWindow::loggedIn, &login, [&hub, &login] {
        MainWindow frmMain(hub);
        login.hide();
        QCoreApplication::exit(frmMain.execModal());
    });
    login.show();
    return app.exec();
}
