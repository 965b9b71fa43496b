/*
 * Shows the DayFigures result in read-only fields grouped as the Groups table lists them, and
 * builds a printable page from the same figures. Groups drives both the widget layout and
 * report(): each field's objectName is the key used by the refresh lookups and by report's value
 * hash. The figures are first computed when the dialog is first shown. report() reads the latest
 * result without querying again.
 */
#include "reports/dayfiguresscreen.h"

#include "reports/reportpage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

namespace {

// Caption text and widget objectName of one figure.
struct FieldDef {
    const char *caption;
    const char *name;
};
// Each group has exactly three fields, laid out on one row.
struct GroupDef {
    const char *caption;
    FieldDef fields[3];
};
// refresh dereferences the pointer it looks up by each name, so every name used there must be
// listed here. report looks up values by these same names, so the names and the hash keys must
// stay in step.
const GroupDef Groups[] = {
    {"新增书籍与读者数据", {{"新增图书：", "B_Count"}, {"新增期刊：", "M_Count"}, {"新增读者：", "R_Count"}}},
    {"图书借出与归还数据", {{"借出图书：", "RB_Count"}, {"归还图书：", "BB_Count"}, {"超期未还：", "BROut_Count"}}},
    {"期刊借出与归还数据", {{"借出期刊：", "RM_Count"}, {"归还期刊：", "BM_Count"}, {"超期未还：", "MROut_Count"}}},
    {"租金罚金及押金数据", {{"收取租金：", "Rent_Sum"}, {"收取罚金：", "Mulct_Sum"}, {"收取押金：", "Foregift_Sum"}}},
};

} // namespace

DayFiguresScreen::DayFiguresScreen(Database &db, MessageSink &messages, QWidget *parent)
    : QDialog(parent)
    , m_figures(db, messages)
{
    setObjectName(QStringLiteral("frmDayData"));
    setWindowTitle(QStringLiteral("今日数据统计"));
    // The size cannot change, so the four group boxes must fit in 376 pixels.
    setFixedSize(542, 376);
    auto *layout = new QVBoxLayout(this);
    // Four rows of fields in a fixed 376-pixel window: tight spacing.
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(4);

    auto *header = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("今天日期是："), this);
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("DataShow"));
    // Copies the label's current font and changes only its size and weight, so the family follows
    // the widget.
    QFont big = m_date->font();
    big.setPixelSize(29);
    big.setBold(true);
    m_date->setFont(big);
    header->addWidget(caption);
    header->addWidget(m_date);
    header->addStretch();
    layout->addLayout(header);

    auto *detail = new QGroupBox(QStringLiteral("今日数据统计明细"), this);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(6, 4, 6, 4);
    detailLayout->setSpacing(2);
    for (const GroupDef &g : Groups) {
        auto *box = new QGroupBox(QString::fromUtf8(g.caption), detail);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(6, 2, 6, 2);
        // Each field takes two grid columns: captions go in columns 0, 2 and 4, and edits in 1, 3
        // and 5.
        int col = 0;
        for (const FieldDef &f : g.fields) {
            auto *edit = new QLineEdit(box);
            edit->setObjectName(QString::fromUtf8(f.name));
            edit->setReadOnly(true);
            edit->setAlignment(Qt::AlignRight);
            grid->addWidget(new QLabel(QString::fromUtf8(f.caption), box), 0, col++);
            grid->addWidget(edit, 0, col++);
            // Keyed by objectName for refresh and for the public field() accessor.
            m_fields.insert(edit->objectName(), edit);
        }
        detailLayout->addWidget(box);
    }
    layout->addWidget(detail);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Print previews report(), which formats the figures last computed and does not query again.
    addPrintAndReturnButtons(this, buttons, [this] { report().preview(this); });
    layout->addLayout(buttons);
}

// Refreshes only on the first show, so hiding and showing the dialog again keeps the figures.
// Callers use refresh() to reload.
void DayFiguresScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        refresh();
    }
}

void DayFiguresScreen::refresh()
{
    m_date->setText(m_figures.today().toString(QStringLiteral("yyyy年MM月dd日")));
    // The result of compute is ignored. On failure the error has already been shown, and the
    // fields show the previous result, which is all zeros before any success.
    m_figures.compute();
    const DayFiguresResult &r = m_figures.result();
    // Appends the count word to each number, for example 5 becomes "5本".
    const auto books = [](qint64 n) -> QString { return QString::number(n) + QStringLiteral("本"); };
    m_fields.value(QStringLiteral("B_Count"))->setText(books(r.newBooks));
    m_fields.value(QStringLiteral("M_Count"))->setText(books(r.newMagazines));
    m_fields.value(QStringLiteral("R_Count"))->setText(QString::number(r.newReaders) + QStringLiteral("人"));
    m_fields.value(QStringLiteral("RB_Count"))->setText(books(r.booksLent));
    m_fields.value(QStringLiteral("BB_Count"))->setText(books(r.booksReturned));
    m_fields.value(QStringLiteral("BROut_Count"))->setText(books(r.booksOverdue));
    m_fields.value(QStringLiteral("RM_Count"))->setText(books(r.magazinesLent));
    m_fields.value(QStringLiteral("BM_Count"))->setText(books(r.magazinesReturned));
    m_fields.value(QStringLiteral("MROut_Count"))->setText(books(r.magazinesOverdue));
    // The screen uses Money::format(), while the printed page uses "￥" plus toString(), so the two
    // can differ in form.
    m_fields.value(QStringLiteral("Rent_Sum"))->setText(r.rent.format());
    m_fields.value(QStringLiteral("Mulct_Sum"))->setText(r.fines.format());
    m_fields.value(QStringLiteral("Foregift_Sum"))->setText(r.deposits.format());
}

// Builds a name-to-text hash first, then walks Groups so the page keeps the screen's captions and
// order.
ReportPage DayFiguresScreen::report() const
{
    const DayFiguresResult &r = m_figures.result();
    const auto books = [](qint64 n) -> QString { return QString::number(n) + QStringLiteral("本"); };
    const auto money = [](const Money &m) -> QString { return QStringLiteral("￥") + m.toString(); };
    const QHash<QString, QString> values = {
        {QStringLiteral("B_Count"), books(r.newBooks)},
        {QStringLiteral("M_Count"), books(r.newMagazines)},
        {QStringLiteral("R_Count"), QString::number(r.newReaders) + QStringLiteral("人")},
        {QStringLiteral("RB_Count"), books(r.booksLent)},
        {QStringLiteral("BB_Count"), books(r.booksReturned)},
        {QStringLiteral("BROut_Count"), books(r.booksOverdue)},
        {QStringLiteral("RM_Count"), books(r.magazinesLent)},
        {QStringLiteral("BM_Count"), books(r.magazinesReturned)},
        {QStringLiteral("MROut_Count"), books(r.magazinesOverdue)},
        {QStringLiteral("Rent_Sum"), money(r.rent)},
        {QStringLiteral("Mulct_Sum"), money(r.fines)},
        {QStringLiteral("Foregift_Sum"), money(r.deposits)},
    };
    ReportPage page;
    page.title = QStringLiteral("今日数据统计");
    page.subtitle = QStringLiteral("今日数据统计明细");
    for (const GroupDef &g : Groups) {
        // One section per group, each filled with caption and value pairs in field order.
        ReportPage::Section s{QString::fromUtf8(g.caption), {}};
        for (const FieldDef &f : g.fields)
            s.fields.append({QString::fromUtf8(f.caption), values.value(QString::fromUtf8(f.name))});
        // Each band holds a single section, one band per group.
        page.bands.append({s});
    }
    return page;
}

} // namespace qandor
