/*
 * Opens the spreadsheet and MARC import screens, the Z39.50 target list and the box import screen,
 * each modally. Every entry point first asks the hub for the database and returns silently when
 * none is open, so no screen is built without one.
 */
#include "app/hub.h"
#include "app/mainwindow.h"
#include "import/marcimportscreen.h"
#include "import/boximportscreen.h"
#include "import/sheetimportscreen.h"
#include "import/z3950targetsdialog.h"

namespace qandor {

namespace {
void openMarc(Hub &hub, const MarcProfile &profile, QWidget *owner)
{
    Database *db = hub.db();
    if (!db)
        return;
    MarcImportScreen screen(*db, hub.messages(), profile, owner);
    screen.exec();
}
void openSheet(Hub &hub, SheetTarget::Kind kind, QWidget *owner)
{
    Database *db = hub.db();
    if (!db)
        return;
    SheetImportScreen screen(*db, hub.messages(), sheetTarget(kind), owner);
    screen.exec();
}
} // namespace

void MainWindow::openExcelBooks() { openSheet(m_hub, SheetTarget::Books, this); }

void MainWindow::openExcelMagazines() { openSheet(m_hub, SheetTarget::Magazines, this); }

void MainWindow::openExcelReaders() { openSheet(m_hub, SheetTarget::Readers, this); }

// The profile chooses between the book and the magazine MARC mapping; both go through openMarc.
void MainWindow::openMarcBooks() { openMarc(m_hub, bookMarcProfile(), this); }

void MainWindow::openMarcMagazines() { openMarc(m_hub, magazineMarcProfile(), this); }

void MainWindow::openZ3950Targets()
{
    if (Database *db = m_hub.db()) {
        Z3950TargetsDialog screen(*db, m_hub.messages(), this);
        screen.exec();
    }
}

void MainWindow::openZ3950Box()
{
    if (Database *db = m_hub.db()) {
        BoxImportScreen screen(*db, m_hub.messages(), this);
        screen.exec();
    }
}

} // namespace qandor
