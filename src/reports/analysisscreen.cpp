/*
 * One dialog serves five kinds of grouped statistics. The Mode picks a GroupAnalysis subclass, and
 * title and choose later downcast it by the same Mode. Books, Magazines and Readers offer grouping
 * choices as radio buttons with F-key shortcuts. Classes and Batches load one fixed grouping and
 * have no chart. The first show calls choose(0), which loads the analysis, rebuilds the grid
 * columns around the grouping column, gives the rows to the grid and redraws the chart. Print and
 * export act on whatever the grid holds at click time.
 */
#include "reports/analysisscreen.h"

#include "data/money.h"
#include "reports/statisticscharts.h"
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"
#include "widgets/gridprint.h"

#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qandor {

namespace {

// A footer that totals its column, with no unit text.
FooterCell sumFooter() { return {FooterCell::Sum, QString()}; }

// A count column with a total footer; the caption stays empty unless one is passed.
GridColumn countColumn(const QString &field, const QString &unit, const QString &caption = {})
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.format = CellFormat::Count;
    c.unit = unit;
    c.footers = {sumFooter()};
    return c;
}

// A money column, 110 wide, with a total footer.
GridColumn moneyColumn(const QString &field)
{
    GridColumn c;
    c.field = field;
    c.format = CellFormat::Money;
    c.width = 110;
    c.footers = {sumFooter()};
    return c;
}

// A percentage column with no footer.
GridColumn shareColumn()
{
    GridColumn c;
    c.field = QStringLiteral("所占比率");
    c.format = CellFormat::Percent;
    return c;
}

// The footer counts rows and carries the given prefix and unit text.
GridColumn groupColumn(const QString &field, int width, const QString &prefix, const QString &unit)
{
    GridColumn c;
    c.field = field;
    c.width = width;
    FooterCell f{FooterCell::RowCount, unit};
    f.prefix = prefix;
    c.footers = {f};
    return c;
}

} // namespace

AnalysisScreen::AnalysisScreen(Database &db, MessageSink &messages, Mode mode, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_messages(messages)
{
    QList<GroupingChoice> choices;
    // Each case sets m_analysis and the object name; only the three choice modes fill choices.
    switch (mode) {
    case Mode::Books:
    case Mode::Magazines: {
        // One class covers both books and magazines, told apart by its kind argument.
        auto a = std::make_unique<CollectionAnalysis>(db, messages, mode == Mode::Books ? CollectionAnalysis::Books
                                                                                        : CollectionAnalysis::Magazines);
        // The choices are read before the move, because a is empty once moved into m_analysis.
        choices = a->choices();
        m_analysis = std::move(a);
        setObjectName(QStringLiteral("frmDataAnalyse"));
        break;
    }
    case Mode::Readers:
        m_analysis = std::make_unique<ReaderAnalysis>(db, messages);
        choices = ReaderAnalysis::choices();
        setObjectName(QStringLiteral("frmAnalysOfReaderData"));
        break;
    // Classes and Batches have no choices, so no radio box is built for them.
    case Mode::Classes:
        m_analysis = std::make_unique<ClassAnalysis>(db, messages);
        setObjectName(QStringLiteral("FrmBookKindAnaly"));
        resize(865, 464);
        break;
    case Mode::Batches:
        m_analysis = std::make_unique<BatchAnalysis>(db, messages);
        setObjectName(QStringLiteral("FrmBookInputlist"));
        resize(862, 466);
        break;
    }
    // title() reads m_analysis, so it can only be called after the switch.
    setWindowTitle(title());
    auto *layout = new QVBoxLayout(this);

    if (!choices.isEmpty()) {
        auto *box = new QGroupBox(QStringLiteral("统计分析方式"), this);
        auto *row = new QHBoxLayout(box);
        for (int i = 0; i < choices.size(); ++i) {
            // Labels read "【F1】" plus the caption for i = 0, "【F2】" for i = 1, and so on; object
            // names follow as Chk1, Chk2.
            auto *radio = new QRadioButton(QStringLiteral("【F%1】").arg(i + 1) + choices.at(i).caption, box);
            radio->setObjectName(QStringLiteral("Chk%1").arg(i + 1));
            row->addWidget(radio);
            m_choices << radio;
            // i is captured by value, so each button and shortcut passes its own index.
            connect(radio, &QRadioButton::clicked, this, [this, i] { choose(i); });
            // Relies on the F-key codes being consecutive: i = 2 gives F3.
            auto *key = new QShortcut(QKeySequence(Qt::Key_F1 + i), this);
            connect(key, &QShortcut::activated, this, [this, i] {
                // A shortcut does not click the radio, so it checks the radio itself before
                // loading.
                m_choices.at(i)->setChecked(true);
                choose(i);
            });
        }
        row->addStretch();
        // The first radio starts checked to match choose(0), which runs on first show.
        m_choices.first()->setChecked(true);
        layout->addWidget(box);
    }

    // Class and batch lists get their own grid caption and no chart, so m_chart stays null for
    // them.
    const bool kindList = mode == Mode::Classes || mode == Mode::Batches;
    auto *gridBox = new QGroupBox(kindList ? QStringLiteral("图书分类统计分析列表") : QStringLiteral("数据统计分析列表"), this);
    auto *gridLayout = new QVBoxLayout(gridBox);
    m_grid = new DataGrid(gridBox);
    m_grid->setObjectName(QStringLiteral("DataList"));
    m_grid->setFooterColor(QColor(0xC0, 0xDC, 0xC0));
    gridLayout->addWidget(m_grid);
    layout->addWidget(gridBox, 1);

    if (!kindList) {
        auto *chartBox = new QGroupBox(QStringLiteral("数据统计分析图示"), this);
        auto *chartLayout = new QVBoxLayout(chartBox);
        m_chart = new QChartView(new QChart, chartBox);
        m_chart->setObjectName(QStringLiteral("Chart1"));
        m_chart->setRenderHint(QPainter::Antialiasing);
        m_chart->setMinimumHeight(260);
        chartLayout->addWidget(m_chart);
        layout->addWidget(chartBox, 1);
    }

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ControlBox"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(10);
    barLayout->addStretch();
    auto *print = new QPushButton(QStringLiteral("打印当前的数据表(&P)"), bar);
    print->setObjectName(QStringLiteral("PintButton"));
    auto *exportButton = new QPushButton(QStringLiteral("导出数据到 Excel(&S)"), bar);
    exportButton->setObjectName(QStringLiteral("ExceButton"));
    auto *quit = new QPushButton(QStringLiteral("退出当前统计分析(&Q)"), bar);
    quit->setObjectName(QStringLiteral("QuitButton"));
    for (QPushButton *b : {print, exportButton, quit}) {
        b->setFlat(true);
        barLayout->addWidget(b);
    }
    layout->addWidget(bar);
    // Only the class screen passes true to printGrid. The title is computed when the button is
    // clicked.
    connect(print, &QPushButton::clicked, this, [this] { printGrid(*m_grid, m_mode == Mode::Classes, title()); });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { exportGrid(*m_grid, title(), QStringLiteral("xls"), m_messages, this); });
    // Esc closes the dialog as QDialog does.
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

AnalysisScreen::~AnalysisScreen() = default;

// Books and Magazines ask the instance, because their caption depends on its kind; the other modes
// use static captions. Batches breaks out of the switch, so every path returns.
QString AnalysisScreen::title() const
{
    switch (m_mode) {
    case Mode::Books:
    case Mode::Magazines: return static_cast<const CollectionAnalysis &>(*m_analysis).windowCaption();
    case Mode::Readers: return ReaderAnalysis::windowCaption();
    case Mode::Classes: return ClassAnalysis::windowCaption();
    case Mode::Batches: break;
    }
    return BatchAnalysis::windowCaption();
}

// The first load waits for the first show, and m_shownOnce stops later shows from loading again.
void AnalysisScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        choose(0);
    }
}

// Books, Magazines and Readers group by the column passed in; Classes and Batches always use their
// own fixed grouping column.
QList<GridColumn> AnalysisScreen::columnsFor(const QString &group) const
{
    const QString total = QStringLiteral("汇总："), records = QStringLiteral("条记录");
    switch (m_mode) {
    case Mode::Books:
    case Mode::Magazines:
        return {groupColumn(group, 300, total, records), moneyColumn(QStringLiteral("总价格")),
                countColumn(QStringLiteral("馆藏数量"), QStringLiteral("本")), shareColumn(),
                countColumn(QStringLiteral("当前借出数量"), QStringLiteral("本")),
                countColumn(QStringLiteral("合计借阅次数"), QStringLiteral("次")), countColumn(QStringLiteral("遗失数量"), QStringLiteral("本"))};
    case Mode::Readers:
        return {groupColumn(group, 300, total, records), countColumn(QStringLiteral("合计人数"), QStringLiteral("人")),
                moneyColumn(QStringLiteral("合计交纳押金")), countColumn(QStringLiteral("合计借阅次数"), QStringLiteral("次"))};
    case Mode::Classes:
        return {groupColumn(QStringLiteral("中图分类法根类型名称"), 350, total, records),
                countColumn(QStringLiteral("种数"), QStringLiteral("种")),
                countColumn(QStringLiteral("册数"), QStringLiteral("本"), QStringLiteral("馆藏数量")),
                moneyColumn(QStringLiteral("总金额")), shareColumn()};
    case Mode::Batches:
        break;
    }
    // The batch range column is plain text, 350 wide, with no footer.
    GridColumn range;
    range.field = QStringLiteral("范围");
    range.width = 350;
    return {groupColumn(QStringLiteral("批次"), 118, QStringLiteral("共计："), QStringLiteral("批")), range,
            countColumn(QStringLiteral("种数"), QStringLiteral("种")), countColumn(QStringLiteral("册数"), QStringLiteral("本")),
            shareColumn()};
}

// Classes and Batches ignore index. On failure, false is returned before the grid or chart is
// touched, so the previous data stays on screen.
bool AnalysisScreen::choose(int index)
{
    bool ok = false;
    QString group;
    switch (m_mode) {
    case Mode::Books:
    case Mode::Magazines: {
        auto &a = static_cast<CollectionAnalysis &>(*m_analysis);
        ok = a.load(index);
        group = a.groupColumn();
        break;
    }
    case Mode::Readers: {
        auto &a = static_cast<ReaderAnalysis &>(*m_analysis);
        ok = a.load(index);
        group = a.groupColumn();
        break;
    }
    case Mode::Classes:
        ok = static_cast<ClassAnalysis &>(*m_analysis).load();
        group = QStringLiteral("中图分类法根类型名称");
        break;
    case Mode::Batches:
        ok = static_cast<BatchAnalysis &>(*m_analysis).load();
        group = QStringLiteral("批次");
        break;
    }
    if (!ok)
        return false;
    // The range check lets choose(0) run on screens that have no radio buttons.
    if (index >= 0 && index < m_choices.size())
        m_choices.at(index)->setChecked(true);
    // Title clicks fall back to the grouping column's order.
    m_grid->setKeyField(group);
    m_grid->setColumns(columnsFor(group));
    m_grid->setPage(m_analysis->rows());
    fillChart();
    return true;
}

// Readers chart every group. The collection analysis charts at most ChartedGroups rows, so 45
// groups give 30 bars. Category labels come from column 0 of each row.
void AnalysisScreen::fillChart()
{
    if (!m_chart)
        return;
    const PageRows &rows = m_analysis->rows();
    const bool readers = m_mode == Mode::Readers;
    const int n = readers ? int(rows.rows.size()) : std::min<int>(ChartedGroups, int(rows.rows.size()));
    QStringList categories;
    QList<BarSeriesData> series;
    if (readers) {
        series = {{QStringLiteral("合计人数"), QColor(0xFF, 0, 0), {}},
                  {QStringLiteral("合计交纳押金"), QColor(0, 0x80, 0), {}},
                  {QStringLiteral("合计借阅次数"), QColor(0xFF, 0xFF, 0), {}}};
    } else {
        series = {{QStringLiteral("总价格"), QColor(0xFF, 0, 0), {}}, {QStringLiteral("馆藏数量"), QColor(0, 0x80, 0), {}}};
    }
    for (int r = 0; r < n; ++r) {
        const QVariantList &row = rows.rows.at(r);
        categories << row.at(0).toString();
        for (int s = 0; s < series.size(); ++s) {
            // Each series finds its column by name in the page. A missing column gives a null
            // QVariant, which a count series turns into 0.
            const int col = int(rows.columns.indexOf(series.at(s).name));
            const QVariant v = col >= 0 ? row.at(col) : QVariant();
            const bool money = series.at(s).name == QStringLiteral("总价格") || series.at(s).name == QStringLiteral("合计交纳押金");
            // Money series are converted to a double by dividing the integer units by
            // Money::Scale, so the amount itself never passes through floating point until
            // charting.
            series[s].values << (money ? double(Money::fromVariant(v).units()) / Money::Scale : v.toDouble());
        }
    }
    fillGroupBars(*m_chart->chart(),
                  readers ? QStringLiteral("所处分析方式的读者数据柱状图") : QStringLiteral("所处分析方式的书籍总价格及馆藏总量柱状图"),
                  categories, series);
}

} // namespace qandor
