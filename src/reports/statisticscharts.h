#pragma once

#include "reports/borrowingranking.h"
#include "reports/moneystatistics.h"

#include <QColor>
#include <QList>
#include <QString>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace qandor {

// Gradient background of the statistics charts, ending in money green.
void styleStatisticsChart(QChart &chart);

// The money pie "资金汇总图": six slices in display order with their colours,
// marks (label, share, amount) and legend; the biggest slice pulled out.
void fillMoneyPie(QChart &chart, const MoneyFigures &figures);

// A ranking as bars, each its own colour with its value above it. Two
// entries of one name (readers) keep their name and stay two bars.
void fillRankingChart(QChart &chart, const QString &title, const QList<RankingEntry> &entries);

// Bars of an analysis: one series per value column, one category per group.
struct BarSeriesData {
    QString name;
    QColor color;
    QList<qreal> values;
};
void fillGroupBars(QChart &chart, const QString &title, const QStringList &categories, const QList<BarSeriesData> &series);

// The value axis of counts: a maximum above `top` and a tick count that
// put every tick on a whole number (0, 1, 2 … or 0, 5, 10 …).
struct WholeNumberAxis {
    qint64 max = 1;
    int tickCount = 2;
};
WholeNumberAxis wholeNumberAxis(qint64 top);

// Which pie slices keep a mark beside the pie: the slices in pie order,
// a mark left out when it would sit closer than `minDegrees` to the last
// one placed. Empty (zero) slices get none.
inline constexpr double PieLabelDegrees = 14.0;
QList<bool> pieLabelPlaces(const QList<double> &values, double minDegrees);

// Category labels that are unique for the axis but read as the names:
// a repeated name gets invisible zero-width spaces appended.
QStringList distinctCategories(const QStringList &names);

} // namespace qandor
