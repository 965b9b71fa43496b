/*
 * Opens a maximized, modal list of loan, renewal, card or top-up records, paged by the system page
 * size.
 */
#include "app/hub.h"
#include "app/mainwindow.h"
#include "reports/recordlists.h"

namespace qandor {

template <RecordList List>
void MainWindow::openRecordList()
{
    // A fresh screen every time: each opening starts on the newest records.
    RecordListScreen screen(*m_hub.db(), m_hub.messages(), recordListDescription(List), m_hub.sysParams.PageSize, this);
    screen.setWindowState(Qt::WindowMaximized);
    screen.exec();
}

// The template is defined only in this file, so only these seven list kinds are instantiated for
// the linker. A new kind needs its own line here.
template void MainWindow::openRecordList<RecordList::BookLoans>();
template void MainWindow::openRecordList<RecordList::MagazineLoans>();
template void MainWindow::openRecordList<RecordList::BookRenewals>();
template void MainWindow::openRecordList<RecordList::MagazineRenewals>();
template void MainWindow::openRecordList<RecordList::CardLosses>();
template void MainWindow::openRecordList<RecordList::CardCancellations>();
template void MainWindow::openRecordList<RecordList::TopUps>();

} // namespace qandor
