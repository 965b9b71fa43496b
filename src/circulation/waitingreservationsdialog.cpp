/*
 * The dialog shows the waiting reservations, with a note for the staff, a grid and buttons to
 * refresh, export, print and close. The constructor sets up the grid columns whose field names
 * match waitingReservationRows() and loads the list once. reload() can be run again from the
 * refresh button, and the export and print buttons work on whatever the grid holds at that moment.
 */
#include "circulation/waitingreservationsdialog.h"
#include "circulation/waitingreservations.h"
#include "data/database.h"
#include "data/messagesink.h"
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"
#include "widgets/gridprint.h"
#include "widgets/gridstyle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

WaitingReservationsDialog::WaitingReservationsDialog(Database &db, MessageSink &messages, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages)
{
    setObjectName(QStringLiteral("frmReservationList"));
    setWindowTitle(QStringLiteral("待取预定书刊"));
    resize(1000, 520);

    // The note tells staff to take the listed copies off the open shelf by location and keep them
    // at the desk. A reservation lapses three days after its date, matching
    // WaitingReservation::PickUpDays, and queued reservations on copies already lent out are not
    // kept.
    auto *note = new QLabel(QStringLiteral("下列图书、期刊已由读者在网上图书馆预定，尚未取走。请按存放位置将其从开架上取下，留在服务台等候读者；"
                                           "预定日期3天后仍未取书的，预定自动失效。\n只有在馆的书刊可以预定，已借出书刊的排队预定不予保留。"),
                            this);
    note->setObjectName(QStringLiteral("L_Note"));
    note->setWordWrap(true);

    auto *box = new QGroupBox(QStringLiteral("待取预定列表（按存放位置排列）"), this);
    auto *bLay = new QVBoxLayout(box);
    m_grid = new DataGrid(box);
    m_grid->setObjectName(QStringLiteral("DataList"));
    // Each column's first string is the field name read from the page rows and the second is the
    // header shown. The footer puts "汇总:" under the location and the row count, suffixed "条",
    // under the reader number.
    m_grid->setColumns({
        {QStringLiteral("存放位置"), QStringLiteral("存放位置"), CellFormat::Text, {}, 110, true, false, {{FooterCell::Text, QStringLiteral("汇总:")}}},
        {QStringLiteral("读者编号"), QStringLiteral("读者编号"), CellFormat::Text, {}, 80, true, false, {{FooterCell::RowCount, QStringLiteral("条")}}},
        {QStringLiteral("读者姓名"), QStringLiteral("读者姓名"), CellFormat::Text, {}, 70},
        {QStringLiteral("编号"), QStringLiteral("图书/期刊编号"), CellFormat::Text, {}, 95},
        {QStringLiteral("名称"), QStringLiteral("图书/期刊名称"), CellFormat::Text, {}, 220},
        {QStringLiteral("类型"), QStringLiteral("类型"), CellFormat::Text, {}, 45},
        {QStringLiteral("状态"), QStringLiteral("书刊状态"), CellFormat::Text, {}, 60},
        {QStringLiteral("预定日期"), QStringLiteral("预定日期"), CellFormat::Date, {}, 85},
        {QStringLiteral("取书截止日期"), QStringLiteral("取书截止日期"), CellFormat::Date, {}, 95},
    });
    styleGrid(m_grid->view());
    bLay->addWidget(m_grid);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, a focused button does not become the dialog's default, so pressing
        // Enter in the dialog does not trigger refresh, export or print.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *refresh = button("B_Refresh", QStringLiteral("刷新(&R)"));
    QPushButton *exportButton = button("B_Export", QStringLiteral("导出(&E)"));
    QPushButton *printButton = button("B_Print", QStringLiteral("打印(&P)"));
    QPushButton *back = button("B_Back", QStringLiteral("返回(&Q)"));
    connect(refresh, &QPushButton::clicked, this, &WaitingReservationsDialog::reload);
    connect(exportButton, &QPushButton::clicked, this, &WaitingReservationsDialog::exportList);
    connect(printButton, &QPushButton::clicked, this, &WaitingReservationsDialog::print);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(printButton);
    buttons->addWidget(back);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(note);
    lay->addWidget(box, 1);
    lay->addLayout(buttons);
    // A failed first load shows the database error and leaves the grid without rows; the dialog
    // still opens.
    reload();
}

// Reads both kinds again and replaces the grid's page only on success, so after an error the rows
// already shown stay as they were.
bool WaitingReservationsDialog::reload()
{
    QList<WaitingReservation> list;
    try {
        list = waitingReservations(m_db);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    m_grid->setPage(waitingReservationRows(list));
    return true;
}

void WaitingReservationsDialog::exportList()
{
    // The export uses the window title as its name and the "xls" type; its errors go through the
    // message sink.
    exportGrid(*m_grid, windowTitle(), QStringLiteral("xls"), m_messages, this);
}

void WaitingReservationsDialog::print()
{
    printGrid(*m_grid, true, windowTitle());
}

} // namespace qandor
