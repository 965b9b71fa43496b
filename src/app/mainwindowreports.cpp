/*
 * Opens the daily figures, money statistics, borrowing rankings and analysis screens modally. The
 * rankings differ only in the kind passed. The analyses differ in mode and in whether they open
 * maximized: books, magazines and readers do, while classes and batches do not.
 */
#include "app/hub.h"
#include "app/mainwindow.h"
#include "reports/analysisscreen.h"
#include "reports/dayfiguresscreen.h"
#include "reports/moneystatisticsscreen.h"
#include "reports/rankingscreen.h"

namespace qandor {

namespace {

void openRanking(Hub &hub, BorrowingRanking::Kind kind, QWidget *parent)
{
    RankingScreen screen(*hub.db(), hub.messages(), kind, parent);
    screen.exec();
}

// The window state is set before exec(), so the dialog appears maximized from the start.
void openAnalysis(Hub &hub, AnalysisScreen::Mode mode, bool maximized, QWidget *parent)
{
    AnalysisScreen screen(*hub.db(), hub.messages(), mode, parent);
    if (maximized)
        screen.setWindowState(Qt::WindowMaximized);
    screen.exec();
}

} // namespace

void MainWindow::openDayData()
{
    DayFiguresScreen screen(*m_hub.db(), m_hub.messages(), this);
    screen.exec();
}

void MainWindow::openMoneyCount()
{
    MoneyStatisticsScreen screen(*m_hub.db(), m_hub.messages(), this);
    screen.exec();
}

void MainWindow::openBookRanking() { openRanking(m_hub, BorrowingRanking::Books, this); }
void MainWindow::openMagazineRanking() { openRanking(m_hub, BorrowingRanking::Magazines, this); }
void MainWindow::openReaderRanking() { openRanking(m_hub, BorrowingRanking::Readers, this); }

void MainWindow::openBookAnalysis() { openAnalysis(m_hub, AnalysisScreen::Mode::Books, true, this); }
void MainWindow::openMagazineAnalysis() { openAnalysis(m_hub, AnalysisScreen::Mode::Magazines, true, this); }
void MainWindow::openReaderAnalysis() { openAnalysis(m_hub, AnalysisScreen::Mode::Readers, true, this); }
// Class and batch analyses keep their own dialog size.
void MainWindow::openClassAnalysis() { openAnalysis(m_hub, AnalysisScreen::Mode::Classes, false, this); }
void MainWindow::openBatchAnalysis() { openAnalysis(m_hub, AnalysisScreen::Mode::Batches, false, this); }

} // namespace qandor
