/*
 * Shows a borrowing ranking as a chart in a dialog with print and return buttons. The first show
 * loads the ranking and fills the chart; refresh repeats both. report() prints that chart on a
 * landscape page, scaled to the view's proportions.
 */
#include "reports/rankingscreen.h"

#include "reports/statisticscharts.h"

#include "reports/reportpage.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

RankingScreen::RankingScreen(Database &db, MessageSink &messages, BorrowingRanking::Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_ranking(db, messages, kind)
{
    setObjectName(QStringLiteral("frmTaxisCount"));
    setWindowTitle(m_ranking.windowCaption());
    resize(792, 466);
    auto *layout = new QVBoxLayout(this);
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("借阅排名"));
    styleStatisticsChart(*chart);
    m_chart = new QChartView(chart, this);
    m_chart->setObjectName(QStringLiteral("Chart1"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_chart, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    addPrintAndReturnButtons(this, buttons, [this] { report().preview(this); });
    layout->addLayout(buttons);
}

void RankingScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Loading waits for the first show; later shows keep the chart as it is.
        refresh();
    }
}

void RankingScreen::refresh()
{
    // The caption is set again here because refresh reads it from the ranking each time.
    setWindowTitle(m_ranking.windowCaption());
    m_ranking.load();
    fillRankingChart(*m_chart->chart(), m_ranking.title(), m_ranking.entries());
}

ReportPage RankingScreen::report() const
{
    ReportPage page;
    page.title = m_ranking.title();
    page.landscape = true;
    QChartView *view = m_chart;
    page.chart = [view](QPainter &p, const QRectF &area) {
        // An unsized view falls back to 792x420 for its proportions.
        const QSize size = view->size().isEmpty() ? QSize(792, 420) : view->size();
        QRectF target = area;
        const qreal scale = std::min(area.width() / size.width(), area.height() / size.height());
        target.setSize(QSizeF(size.width() * scale, size.height() * scale));
        // Centred across but anchored to the top of the area; e.g. area 1000x600 and size 792x420
        // give scale about 1.26, a picture about 1000x530 at the top.
        target.moveCenter(QPointF(area.center().x(), area.top() + target.height() / 2));
        view->render(&p, target, QRect(QPoint(0, 0), size));
    };
    return page;
}

} // namespace qandor
