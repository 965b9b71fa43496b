/*
 * Opens the catalogue screens from the main window: the book and magazine editors, the class tree,
 * publishers, the book and magazine managers in edit or query mode, stocktaking and label sheets.
 * Each action builds its screen on the stack and runs it modally with exec(), so the screen is
 * gone when the call returns. Editors and managers get a CatalogueContext built afresh from the
 * hub on every opening, so they see the current system parameters, ini settings and operator
 * rights. The other screens take the database, message sink and other hub values directly.
 */
#include "app/hub.h"
#include "app/hubservices.h"
#include "app/mainwindow.h"
#include "catalogue/cataloguecontext.h"
#include "catalogue/bookeditordialog.h"
#include "catalogue/magazineeditordialog.h"
#include "catalogue/publishersdialog.h"
#include "catalogue/classtreescreen.h"
#include "catalogue/cataloguemanagerscreen.h"
#include "catalogue/labelsheetscreen.h"
#include "import/z3950lookupsource.h"
#include "stocktake/stocktakescreen.h"

namespace qandor {

namespace {
// Copies the hub's numbering rules, tree file, lookup endpoints and label offset into a new
// context. The two callbacks capture the hub by reference, so the hub has to outlive every screen
// that holds the context.
CatalogueContext catalogueContext(Hub &hub, const OperatorRights &rights)
{
    CatalogueContext ctx;
    ctx.database = hub.db();
    ctx.sink = &hub.messages();
    ctx.treeFile = hub.g.treeFile;
    ctx.bookRule = {hub.sysParams.AutoCreateBookNum, hub.sysParams.B_Length};
    ctx.magazineRule = {hub.sysParams.AutoCreateMagazineNum, hub.sysParams.M_Length};
    ctx.publisherRight = rights.has(QStringLiteral("出版社信息设置"));
    ctx.lookup = readLookupEndpoints(hub.ini);
    ctx.labelOffset = LabelPrintSettings::load(hub.ini).offset;
    // Looks for a database only when a copy source is asked for and returns null when there is
    // none, so callers must allow for a missing source.
    ctx.copySource = [&hub](QObject *parent) -> CopyCatalogueSource * {
        Database *db = hub.db();
        return db ? new Z3950LookupSource(*db, hub.messages(), parent) : nullptr;
    };
    // Reloads the system parameters after settings are saved, so later number rules use the new
    // values. A database error is shown rather than thrown out of the callback.
    ctx.settingsSaved = [&hub] {
        try {
            if (Database *db = hub.db())
                loadSysParameter(*db, hub.sysParams);
        } catch (const DbError &e) {
            hub.messages().showDbError(e);
        }
    };
    return ctx;
}

void openManager(Hub &hub, const OperatorRights &rights, const CatalogueManager::Kind &kind, bool query, QWidget *owner)
{
    CatalogueManagerScreen screen(catalogueContext(hub, rights), kind, hub.sysParams.PageSize, owner);
    screen.setQueryMode(query);
    screen.setWindowState(Qt::WindowMaximized);
    screen.exec();
}
} // namespace

void MainWindow::openAddBook()
{
    BookEditorDialog editor(catalogueContext(m_hub, m_rights), this);
    // The dialog is shown only when starting the add succeeded; otherwise it is destroyed without
    // being shown.
    if (editor.startAdd())
        editor.exec();
}

void MainWindow::openAddMagazine()
{
    MagazineEditorDialog editor(catalogueContext(m_hub, m_rights), this);
    if (editor.startAdd())
        editor.exec();
}

void MainWindow::openClassification()
{
    ClassTreeScreen screen(*m_hub.db(), m_hub.messages(), m_hub.g.treeFile, QString(), this);
    screen.exec();
}

void MainWindow::openBookConcern()
{
    PublishersDialog screen(*m_hub.db(), m_hub.messages(), QString(), true, this);
    screen.exec();
}

void MainWindow::openBookManager() { openManager(m_hub, m_rights, CatalogueManager::Kind::books(), false, this); }
void MainWindow::openMagazineManager() { openManager(m_hub, m_rights, CatalogueManager::Kind::magazines(), false, this); }
void MainWindow::openStocktake()
{
    StocktakeScreen screen(*m_hub.db(), m_hub.messages(), m_hub.g.currentUser, this);
    screen.exec();
}
void MainWindow::openBookLookup() { openManager(m_hub, m_rights, CatalogueManager::Kind::books(), true, this); }
void MainWindow::openMagazineLookup() { openManager(m_hub, m_rights, CatalogueManager::Kind::magazines(), true, this); }

void MainWindow::openLabelSheet()
{
    // The range list is kept for the run, like the screen that is only hidden on closing.
    static QList<LabelRange> ranges;
    LabelSheetScreen screen(m_hub.messages(), ranges, &m_hub.ini, this);
    screen.exec();
}

} // namespace qandor
