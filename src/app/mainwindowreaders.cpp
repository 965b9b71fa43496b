#include "app/hub.h"
#include "app/mainwindow.h"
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
    ensureCameraRegistered();
    ReaderManagerScreen screen(*m_hub.db(), m_hub.messages(), readerRule(m_hub), m_hub.sysParams.PageSize, this);
    screen.setWindowState(Qt::WindowMaximized);
    screen.exec();
}

void MainWindow::openReaderLookup()
{
    ReaderManagerScreen screen(*m_hub.db(), m_hub.messages(), readerRule(m_hub), m_hub.sysParams.PageSize, this);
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

} // namespace qandor
