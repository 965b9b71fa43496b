/*
 * Builds the money statistics dialog: two date boxes and a restart button on top, read-only money
 * fields grouped in titled boxes, a pie chart, and print and return buttons. recompute resolves
 * the period from the date fields, writes the resolved dates back, asks MoneyStatistics for the
 * figures, then fills each field by its object name and redraws the pie. The first show runs
 * recompute once. report() builds a printable page from the last result and period, and draws the
 * live chart view into it when printed.
 */
#include "reports/moneystatisticsscreen.h"

#include "reports/statisticscharts.h"
#include "widgets/datebox.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

namespace {

// The resolved dates are written back in this form, which readDateField reads again on the next
// recompute.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

MoneyStatisticsScreen::MoneyStatisticsScreen(Database &db, MessageSink &messages, QWidget *parent)
    : QDialog(parent)
    , m_statistics(db, messages)
{
    setObjectName(QStringLiteral("frmMoneyCount"));
    setWindowTitle(QStringLiteral("租金罚金及办证押金统计"));
    resize(707, 562);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("输入统计时间区间："), this));
    // They open empty (the whole history) and an entry that is not a date
    // reads as today.
    m_begin = new DateBox(this);
    m_begin->setObjectName(QStringLiteral("B_Date"));
    m_end = new DateBox(this);
    m_end->setObjectName(QStringLiteral("E_Date"));
    for (QLineEdit *e : {m_begin, m_end})
        e->setFixedWidth(130);
    top->addWidget(m_begin);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(m_end);
    auto *again = new QPushButton(QStringLiteral("重新开始统计(&S)"), this);
    again->setObjectName(QStringLiteral("RzBitBtn3"));
    top->addWidget(again);
    top->addStretch();
    // The print button previews a page built from whatever figures were last computed.
    addPrintAndReturnButtons(this, top, [this] { report().preview(this); });
    layout->addLayout(top);

    auto *detail = new QGroupBox(QStringLiteral("资金统计明细"), this);
    auto *grid = new QGridLayout(detail);
    // Each pair is (label, object name): label and field sit side by side in one row of the box,
    // and the field is registered in m_fields under its object name so recompute and field() can
    // find it; the box spans `span` columns of the detail grid.
    auto addBox = [&](const QString &caption, const QList<std::pair<QString, QString>> &fields, int row, int col, int span) {
        auto *box = new QGroupBox(caption, detail);
        auto *g = new QGridLayout(box);
        int c = 0;
        for (const auto &[label, name] : fields) {
            auto *edit = new QLineEdit(box);
            edit->setObjectName(name);
            edit->setReadOnly(true);
            edit->setAlignment(Qt::AlignRight);
            g->addWidget(new QLabel(label, box), 0, c++);
            g->addWidget(edit, 0, c++);
            m_fields.insert(name, edit);
        }
        grid->addWidget(box, row, col, 1, span);
    };
    addBox(QStringLiteral("图书借阅产生金额"), {{QStringLiteral("借书租金："), QStringLiteral("B_Rent")}, {QStringLiteral("超期罚金："), QStringLiteral("B_Mulct")}}, 0, 0, 1);
    addBox(QStringLiteral("期刊借阅产生的金额"), {{QStringLiteral("借书租金："), QStringLiteral("M_Rent")}, {QStringLiteral("超期罚金："), QStringLiteral("M_Mulct")}}, 0, 1, 1);
    addBox(QStringLiteral("包租模式产生金额"), {{QStringLiteral("包租租金："), QStringLiteral("FixedRent")}}, 1, 0, 1);
    // Deposits paid back in the period: apart from the deposits taken, so a
    // later cancellation never changes a closed period's figures.
    addBox(QStringLiteral("注销退还押金"), {{QStringLiteral("退还押金："), QStringLiteral("Foregift_Back")}}, 1, 1, 1);
    // The summary box takes row 2 across both columns, leaving row 3 for the chart.
    addBox(QStringLiteral("所有类型金额汇总"),
           {{QStringLiteral("租金汇总："), QStringLiteral("Rent_Sum")}, {QStringLiteral("罚金汇总："), QStringLiteral("Mulct_Sum")},
            {QStringLiteral("办证押金："), QStringLiteral("Foregift_Sum")}, {QStringLiteral("合计金额："), QStringLiteral("T_Sum")}},
           2, 0, 2);
    auto *chartBox = new QGroupBox(QStringLiteral("资金汇总及比率图"), detail);
    auto *chartLayout = new QVBoxLayout(chartBox);
    // The view takes ownership of the new chart.
    m_chart = new QChartView(new QChart, chartBox);
    m_chart->setObjectName(QStringLiteral("Chart1"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumHeight(300);
    chartLayout->addWidget(m_chart);
    grid->addWidget(chartBox, 3, 0, 1, 2);
    // Extra height goes to the chart row only.
    grid->setRowStretch(3, 1);
    layout->addWidget(detail, 1);

    connect(again, &QPushButton::clicked, this, &MoneyStatisticsScreen::recompute);
}

void MoneyStatisticsScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Running on the first show rather than in the constructor lets statistics().setToday() take
    // effect before the first computation; later shows keep the figures.
    if (!m_shownOnce) {
        m_shownOnce = true;
        recompute();
    }
}

void MoneyStatisticsScreen::recompute()
{
    // The fields then show the resolved dates, e.g. an empty begin reads 2000-01-01 afterwards.
    m_period = resolvePeriod(m_begin->text(), m_end->text(), m_statistics.today());
    m_begin->setText(m_period.begin.toString(DateFormat));
    m_end->setText(m_period.end.toString(DateFormat));
    // On a failure the money fields and the chart keep what they showed before.
    if (!m_statistics.compute(m_period.begin, m_period.end))
        return;
    const MoneyFigures &f = m_statistics.result();
    // Each name here matches an object name given to addBox above.
    const QList<std::pair<const char *, Money>> values = {
        {"B_Rent", f.bookRent},     {"B_Mulct", f.bookFines},   {"M_Rent", f.magazineRent},
        {"M_Mulct", f.magazineFines}, {"FixedRent", f.fixedRent}, {"Rent_Sum", f.rentSum()},
        {"Mulct_Sum", f.finesSum()}, {"Foregift_Sum", f.deposits}, {"T_Sum", f.total()},
        {"Foregift_Back", f.depositRefunds},
    };
    for (const auto &[name, value] : values)
        m_fields.value(QString::fromUtf8(name))->setText(value.format());
    // The pie is rebuilt from the same figures as the fields.
    fillMoneyPie(*m_chart->chart(), f);
}

// Uses the last stored result and m_period; before any successful compute the figures are default
// Money values.
ReportPage MoneyStatisticsScreen::report() const
{
    const MoneyFigures &f = m_statistics.result();
    // The printout uses Money::toString with a yuan sign, while the screen fields use format().
    const auto money = [](const Money &m) -> QString { return QStringLiteral("￥") + m.toString(); };
    const QString cn = QStringLiteral("yyyy年MM月dd日");
    ReportPage page;
    page.title = QStringLiteral("租金罚金及办证押金统计");
    page.subtitle = QStringLiteral("统计时间范围：") + m_period.begin.toString(cn) + QStringLiteral(" 至 ") + m_period.end.toString(cn);
    // Each appended band is one row of the printout, mirroring the rows of boxes on screen.
    page.bands.append({{QStringLiteral("图书借阅产生金额"),
                        {{QStringLiteral("借书租金："), money(f.bookRent)}, {QStringLiteral("超期罚金："), money(f.bookFines)}}},
                       {QStringLiteral("期刊借阅产生金额"),
                        {{QStringLiteral("借书租金："), money(f.magazineRent)}, {QStringLiteral("超期罚金："), money(f.magazineFines)}}}});
    page.bands.append({{QStringLiteral("包租模式产生金额"), {{QStringLiteral("包租租金："), money(f.fixedRent)}}},
                       {QStringLiteral("注销退还押金"), {{QStringLiteral("退还押金："), money(f.depositRefunds)}}}});
    page.bands.append({{QStringLiteral("所有类型金额汇总"),
                        {{QStringLiteral("租金汇总："), money(f.rentSum())},
                         {QStringLiteral("罚金汇总："), money(f.finesSum())},
                         {QStringLiteral("办证押金："), money(f.deposits)},
                         {QStringLiteral("合计金额："), money(f.total())}}}});
    page.chartHeading = QStringLiteral("资金汇总及比率图");
    QChartView *view = m_chart;
    // The lambda keeps only the view pointer and draws the live view, so the page must be painted
    // while the dialog still exists.
    page.chart = [view](QPainter &p, const QRectF &area) {
        // A view that was never laid out has an empty size; the fixed size then stands in for its
        // proportions.
        const QSize size = view->size().isEmpty() ? QSize(640, 400) : view->size();
        // Painted at the view's proportions, centred in the area.
        QRectF target = area;
        // Example: area 800x400 and view 640x400 give scale min(1.25, 1.0) = 1, so 640x400 centred
        // with 80 on each side.
        const qreal scale = std::min(area.width() / size.width(), area.height() / size.height());
        target.setSize(QSizeF(size.width() * scale, size.height() * scale));
        target.moveCenter(area.center());
        view->render(&p, target, QRect(QPoint(0, 0), size));
    };
    return page;
}

} // namespace qandor
