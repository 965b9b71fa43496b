/*
 * Opens the reader type list, the reader manager in edit or lookup mode, the new-reader editor and
 * the card settings, each modally. The reader number rule is read from the current system
 * parameters on every opening. The card settings dialog reloads those parameters after it saves,
 * so later openings pick up the change.
 */
#include "app/hub.h"
#include "app/mainwindow.h"
#include "app/hubservices.h"
#include "readers/cardsettings.h"
#include "readers/readereditordialog.h"
#include "readers/readermanagerscreen.h"
#include "readers/photocapturedialog.h"
#include "readers/readertypesscreen.h"

namespace qandor {

namespace {
NumberRule readerRule(const Hub &hub)
{
    return {hub.sysParams.AutoCreateReaderNum, hub.sysParams.R_Length};
}
} // namespace

void MainWindow::openReaderType()
{
    ReaderTypesScreen screen(*m_hub.db(), m_hub.messages(), this);
    screen.exec();
}

void MainWindow::openReaderManager()
{
    // The camera is registered only for the manager and the new-reader editor, not for the lookup
    // screen.
    ensureCameraRegistered();
    ReaderManagerScreen screen(*m_hub.db(), m_hub.messages(), readerRule(m_hub), m_hub.sysParams.PageSize, this);
    // The label offset is read again from the ini on each opening.
    screen.printOffset = LabelPrintSettings::load(m_hub.ini).offset;
    screen.setWindowState(Qt::WindowMaximized);
    screen.exec();
}

void MainWindow::openReaderLookup()
{
    ReaderManagerScreen screen(*m_hub.db(), m_hub.messages(), readerRule(m_hub), m_hub.sysParams.PageSize, this);
    screen.printOffset = LabelPrintSettings::load(m_hub.ini).offset;
    screen.setLookupMode(true);
    screen.setWindowState(Qt::WindowMaximized);
    screen.exec();
}

void MainWindow::openAddReader()
{
    ensureCameraRegistered();
    ReaderEditorDialog editor(*m_hub.db(), m_hub.messages(), readerRule(m_hub), nullptr, this);
    editor.exec();
}

void MainWindow::openCardSettings()
{
    CardSettingsDialog dialog(*m_hub.db(), m_hub.messages(), [this] {
        try {
            loadSysParameter(*m_hub.db(), m_hub.sysParams);
        } catch (const DbError &e) {
            m_hub.messages().showDbError(e);
        }
    }, this);
    dialog.exec();
}

} // namespace qandor
