/*
 * Runs backup, restore, compaction, clearing and initialisation of the data from the main window.
 * MaintenanceCommands does the work, and commandsFor gives it file choosers and an event pump
 * bound to this window. When restore or initialisation succeeds, the program tries to restart
 * itself and this window closes.
 */
#include "app/cleardatadialog.h"
#include "app/hub.h"
#include "app/mainwindow.h"
#include "app/maintenancecommands.h"
#include "widgets/progresswindow.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace qandor {

namespace {
MaintenanceCommands commandsFor(Hub &hub, QWidget *owner)
{
    MaintenanceCommands c(hub);
    // Builds the file-type filter from an extension: an extension x gives the label followed by
    // "(*.x)".
    const auto filter = [](const QString &ext) -> QString { return QStringLiteral("数据库备份文件 (*.") + ext + QLatin1Char(')'); };
    c.chooseSaveFile = [owner, filter](const QString &title, const QString &suggested, const QString &ext) {
        QFileDialog d(owner, title, suggested, filter(ext));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(ext);
        // The replace question is the command's own.
        d.setOption(QFileDialog::DontConfirmOverwrite);
        d.selectFile(suggested);
        // An empty string means the operator cancelled.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().constFirst() : QString();
    };
    c.chooseOpenFile = [owner, filter](const QString &title, const QString &folder, const QString &ext) {
        return QFileDialog::getOpenFileName(owner, title, folder, filter(ext));
    };
    c.processEvents = [] { QCoreApplication::processEvents(); };
    return c;
}
} // namespace

void MainWindow::backupData() { commandsFor(m_hub, this).backup(); }

void MainWindow::restoreData()
{
    if (commandsFor(m_hub, this).restore())
        restartAfterDataChange();
}

void MainWindow::compactData() { commandsFor(m_hub, this).compact(); }

void MainWindow::openClearData()
{
    ClearDataDialog screen(*m_hub.db(), m_hub.messages(), this);
    screen.exec();
}

void MainWindow::initialiseData()
{
    ProgressWindow *window = nullptr;
    int counter = 0;
    // counter and window are passed by reference to stepProgressText on each step, so they carry
    // state from one step to the next. The callback returns false every time.
    const bool done = commandsFor(m_hub, this).initialise([&](int, int total, const QString &caption) {
        stepProgressText(this, total, counter, caption, window);
        return false;
    });
    closeProgress(window);
    if (done)
        restartAfterDataChange();
}

void MainWindow::restartAfterDataChange()
{
    if (!restartProgram || !restartProgram())
        m_hub.messages().warn(QStringLiteral("无法重新启动本程序，请手动启动！"));
    m_forceExit = true;
    close();
}

} // namespace qandor
