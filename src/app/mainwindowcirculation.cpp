/*
 * Opens the lending, renewal, return, top-up, card-loss, card-cancellation, reservation and
 * overdue screens for the logged-in operator. Two templates build a modal screen from the
 * database, message sink and current user, and one of them also passes the book or magazine kind,
 * so each menu action is a single call. Overdue lists are shown either on request or through two
 * callbacks installed for automatic warnings.
 */
#include "app/hub.h"
#include "app/mainwindow.h"
#include "circulation/waitingreservationsdialog.h"
#include "circulation/topupscreen.h"
#include "circulation/returnscreen.h"
#include "circulation/cardcancelscreen.h"
#include "circulation/cardlossscreen.h"
#include "circulation/renewalscreen.h"
#include "circulation/lendingscreen.h"
#include "circulation/overduelistdialog.h"

namespace qandor {

namespace {
// A fresh desk screen for the operator logged in, freed when it closes.
template <class Screen>
void openDesk(Hub &hub, QWidget *owner)
{
    Screen screen(*hub.db(), hub.messages(), hub.g.currentUser, owner);
    screen.exec();
}

// A lending, renewal or return screen for books or magazines.
template <class Screen>
void openItemDesk(Hub &hub, ItemKind kind, QWidget *owner)
{
    Screen screen(*hub.db(), hub.messages(), hub.g.currentUser, kind, owner);
    screen.exec();
}
} // namespace

void MainWindow::openRentBook() { openItemDesk<LendingScreen>(m_hub, ItemKind::Book, this); }
void MainWindow::openReletBook() { openItemDesk<RenewalScreen>(m_hub, ItemKind::Book, this); }
void MainWindow::openBackBook() { openItemDesk<ReturnScreen>(m_hub, ItemKind::Book, this); }
void MainWindow::openRentMagazine() { openItemDesk<LendingScreen>(m_hub, ItemKind::Magazine, this); }
void MainWindow::openReletMagazine() { openItemDesk<RenewalScreen>(m_hub, ItemKind::Magazine, this); }
void MainWindow::openBackMagazine() { openItemDesk<ReturnScreen>(m_hub, ItemKind::Magazine, this); }

void MainWindow::openBookOverdue()
{
    // Passing true marks the list as asked for by the operator, unlike the automatic callbacks
    // below, which pass false.
    OverdueListDialog::showOverdue(*m_hub.db(), m_hub.messages(), ItemKind::Book, true, this);
}

void MainWindow::openReservationList()
{
    WaitingReservationsDialog dialog(*m_hub.db(), m_hub.messages(), this);
    dialog.exec();
}

void MainWindow::openMagazineOverdue()
{
    OverdueListDialog::showOverdue(*m_hub.db(), m_hub.messages(), ItemKind::Magazine, true, this);
}

void MainWindow::installOverdueWarnings()
{
    // Opened without the operator asking: an empty list shows nothing.
    openBookOverdueAuto = [this] {
        // The database is checked when the callback runs, not when it is installed, so a callback
        // fired while no database is open does nothing. The lambdas capture this, so they must not
        // outlive the window.
        if (m_hub.db())
            OverdueListDialog::showOverdue(*m_hub.db(), m_hub.messages(), ItemKind::Book, false, this);
    };
    openMagazineOverdueAuto = [this] {
        if (m_hub.db())
            OverdueListDialog::showOverdue(*m_hub.db(), m_hub.messages(), ItemKind::Magazine, false, this);
    };
}
void MainWindow::openActiveFixedRent() { openDesk<TopUpScreen>(m_hub, this); }
void MainWindow::openLostControl() { openDesk<CardLossScreen>(m_hub, this); }
void MainWindow::openLogOut() { openDesk<CardCancelScreen>(m_hub, this); }

} // namespace qandor
