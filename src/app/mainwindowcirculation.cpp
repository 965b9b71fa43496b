#include "app/hub.h"
#include "app/mainwindow.h"
#include "circulation/topupscreen.h"
#include "circulation/returnscreen.h"
#include "circulation/cardcancelscreen.h"
#include "circulation/cardlossscreen.h"
#include "circulation/renewalscreen.h"
#include "circulation/lendingscreen.h"

namespace qandor {

namespace {
// A fresh desk screen for the operator logged in, freed when it closes.
template <class Screen>
void openDesk(Hub &hub, QWidget *owner)
{
    Screen screen(*hub.db(), hub.messages(), hub.g.currentUser, owner);
    screen.exec();
}
} // namespace

void MainWindow::openRentBook() { openDesk<LendingScreen>(m_hub, this); }
void MainWindow::openReletBook() { openDesk<RenewalScreen>(m_hub, this); }
void MainWindow::openBackBook() { openDesk<ReturnScreen>(m_hub, this); }
void MainWindow::openActiveFixedRent() { openDesk<TopUpScreen>(m_hub, this); }
void MainWindow::openLostControl() { openDesk<CardLossScreen>(m_hub, this); }
void MainWindow::openLogOut() { openDesk<CardCancelScreen>(m_hub, this); }

} // namespace qandor
