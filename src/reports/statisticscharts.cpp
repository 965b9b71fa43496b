/*
 * Fills Qt Charts charts for the statistics screens: a money pie, a ranking bar chart and a
 * grouped bar chart. Each fill function first removes the chart's series and axes and applies the
 * shared style, so the same chart can be filled again and again. Helpers work out a whole-number
 * count axis, decide which pie labels can be drawn without overlapping, and make category names
 * unique for the bar axis.
 */
#include "reports/statisticscharts.h"
#include "widgets/gridprint.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace qandor {

namespace {

const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

// removeAllSeries deletes the series, but removeAxis only detaches an axis, so each one is deleted
// here; the loop walks the list that axes() returned.
void clearChart(QChart &chart)
{
    chart.removeAllSeries();
    for (QAbstractAxis *axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
}

// Distinct colours for bars that each need their own.
QColor barColor(int i)
{
    static const QColor colors[] = {QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x80, 0x00), QColor(0xFF, 0xFF, 0x00),
                                    QColor(0x00, 0x00, 0xFF), QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0x80, 0x80),
                                    QColor(0x80, 0x00, 0x00), QColor(0x80, 0x80, 0x00), QColor(0x00, 0xFF, 0xFF),
                                    QColor(0x80, 0x00, 0x80), QColor(0xFF, 0x80, 0x00), QColor(0x00, 0xFF, 0x00),
                                    QColor(0x80, 0x80, 0xFF), QColor(0xC0, 0x40, 0x40), QColor(0x40, 0x40, 0x40),
                                    QColor(0xA0, 0xA0, 0x00), QColor(0x00, 0x60, 0xC0), QColor(0xFF, 0x80, 0xC0),
                                    QColor(0x60, 0xC0, 0x60), QColor(0xC0, 0x80, 0x40)};
    // The twenty colours repeat, so bar 21 gets the same colour as bar 1.
    return colors[i % int(std::size(colors))];
}

} // namespace

// Tracing top = 37: step 1 gives 38 intervals and step 2 gives 19, but step 5 gives 8, so the axis
// runs to 40 with 9 ticks. For top = 10, step 2 gives 0 to 12 with 7 ticks. For top = 0, the axis
// runs 0 to 1 with 2 ticks. The extra interval leaves room above the highest bar even when top is
// an exact multiple of the step.
WholeNumberAxis wholeNumberAxis(qint64 top)
{
    // Steps of 1, 2, 5, 10, 20, 50 …: the smallest that needs at most ten
    // intervals, with room above the highest bar for its label.
    qint64 step = 1;
    for (qint64 decade = 1;; decade *= 10) {
        bool found = false;
        for (const qint64 m : {1, 2, 5}) {
            step = m * decade;
            if (top / step + 1 <= 10) {
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    const qint64 intervals = std::max<qint64>(1, top / step + 1);
    return {step * intervals, int(intervals) + 1};
}

// Negative values count as zero; when the total is not positive, no label is shown.
QList<bool> pieLabelPlaces(const QList<double> &values, double minDegrees)
{
    double total = 0;
    for (const double v : values)
        total += std::max(0.0, v);
    QList<bool> shown(values.size(), false);
    if (total <= 0)
        return shown;
    // A label sits at the middle of its slice; one closer than `minDegrees`
    // to the last label placed (or, going round, to the first) would be
    // written over it, so it is left out (the table beside the chart has
    // every amount).
    double start = 0, lastShown = -1e9, firstShown = 1e9;
    for (int i = 0; i < values.size(); ++i) {
        const double sweep = std::max(0.0, values.at(i)) * 360.0 / total;
        const double mid = start + sweep / 2;
        start += sweep;
        if (sweep <= 0)
            continue;
        // firstShown above 360 means no label has been placed yet. Tracing values 180, 2, 2, 176
        // with minDegrees 10: the midpoints are 90, 181, 183 and 272. The third label is dropped
        // because it is only 2 degrees from 181, and the fourth is kept because it is 178 degrees
        // short of wrapping back to 90.
        if (mid - lastShown >= minDegrees && (firstShown > 360 || firstShown + 360 - mid >= minDegrees)) {
            shown[i] = true;
            lastShown = mid;
            firstShown = std::min(firstShown, mid);
        }
    }
    return shown;
}

void styleStatisticsChart(QChart &chart)
{
    // With object-bounding coordinates, 0 to 1 spans the chart's full height, shading from white
    // at the top to green at the bottom.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, MoneyGreen);
    chart.setBackgroundBrush(g);
    chart.setBackgroundRoundness(0);
    chart.setTitleFont(printFont(9, true));
    chart.setTitleBrush(QColor(0x00, 0x00, 0xFF));
    chart.legend()->setFont(printFont(9, false));
    chart.setAnimationOptions(QChart::NoAnimation);
}

QStringList distinctCategories(const QStringList &names)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &name : names) {
        QString label = name.isEmpty() ? QStringLiteral(" ") : name;
        while (seen.contains(label))
            label += QChar(0x200B);
        seen.insert(label);
        out << label;
    }
    return out;
}

void fillMoneyPie(QChart &chart, const MoneyFigures &figures)
{
    clearChart(chart);
    styleStatisticsChart(chart);
    chart.setTitle(QStringLiteral("资金汇总图"));
    auto *series = new QPieSeries;
    const QList<MoneySlice> slices = moneySlices(figures);
    Money total;
    for (const MoneySlice &s : slices)
        total += s.value;
    QList<double> values;
    // Slices whose label is hidden count as zero here, so they are never labelled and take no room
    // in the spacing check.
    for (const MoneySlice &s : slices)
        values << (s.labelVisible ? double(s.value.units()) : 0.0);
    const QList<bool> labelled = pieLabelPlaces(values, PieLabelDegrees);
    QStringList legend;
    for (int i = 0; i < slices.size(); ++i) {
        const MoneySlice &s = slices.at(i);
        auto *slice = series->append(s.label, double(s.value.units()) / Money::Scale);
        slice->setColor(s.color);
        slice->setBorderColor(Qt::darkGray);
        // For example, 250 units out of 1000 gives "25.00% " followed by the formatted amount;
        // when the total is zero, every share is 0.
        const double share = total.isZero() ? 0.0 : double(s.value.units()) * 100.0 / double(total.units());
        const QString marks = QString::number(share, 'f', 2) + QStringLiteral("% ") + s.value.format();
        // Two short lines fit beside the pie where one long line would be cut.
        slice->setLabel(s.label + QStringLiteral("<br>") + marks);
        slice->setLabelVisible(s.labelVisible && labelled.at(i));
        slice->setLabelFont(printFont(8, false));
        slice->setExploded(s.exploded);
        slice->setExplodeDistanceFactor(0.10);
        legend << s.label;
    }
    series->setPieSize(0.55);
    chart.addSeries(series);
    chart.legend()->setAlignment(Qt::AlignBottom);
    chart.legend()->setFont(printFont(8, false));
    chart.legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    // The legend names the categories; the marks carry the figures.
    const QList<QLegendMarker *> markers = chart.legend()->markers(series);
    for (int i = 0; i < markers.size() && i < legend.size(); ++i)
        markers.at(i)->setLabel(legend.at(i));
}

void fillRankingChart(QChart &chart, const QString &title, const QList<RankingEntry> &entries)
{
    clearChart(chart);
    styleStatisticsChart(chart);
    chart.setTitle(title);
    chart.legend()->hide();
    QStringList names;
    qint64 top = 0;
    for (const RankingEntry &e : entries) {
        names << e.name;
        top = std::max(top, e.count);
    }
    // One set per bar, stacked on its own category, so each bar has its own colour.
    auto *series = new QStackedBarSeries;
    for (int i = 0; i < entries.size(); ++i) {
        auto *set = new QBarSet(names.at(i));
        for (int k = 0; k < entries.size(); ++k)
            *set << (k == i ? double(entries.at(i).count) : 0.0);
        set->setColor(barColor(i));
        set->setLabelColor(Qt::black);
        set->setLabelFont(printFont(8, false));
        series->append(set);
    }
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    series->setBarWidth(0.7);
    chart.addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(distinctCategories(names));
    // Upright labels: a slanted last label overhangs the plot and is dropped.
    x->setLabelsAngle(-90);
    x->setLabelsFont(printFont(8, false));
    x->setTruncateLabels(false);
    chart.addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    // Counts: ticks on whole numbers only, so no two labels read the same.
    const WholeNumberAxis whole = wholeNumberAxis(top);
    y->setRange(0, double(whole.max));
    y->setTickCount(whole.tickCount);
    y->setLabelFormat(QStringLiteral("%d"));
    chart.addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void fillGroupBars(QChart &chart, const QString &title, const QStringList &categories, const QList<BarSeriesData> &series)
{
    clearChart(chart);
    styleStatisticsChart(chart);
    chart.setTitle(title);
    chart.legend()->setAlignment(Qt::AlignBottom);
    chart.legend()->show();
    auto *bars = new QBarSeries;
    // top is the largest value across all sets; it stays 0 when there are no values or none is
    // positive.
    qreal top = 0;
    for (const BarSeriesData &s : series) {
        auto *set = new QBarSet(s.name);
        for (qreal v : s.values) {
            *set << v;
            top = std::max(top, v);
        }
        set->setColor(s.color);
        set->setLabelColor(Qt::black);
        set->setLabelFont(printFont(7, false));
        bars->append(set);
    }
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    bars->setLabelsPrecision(10);
    chart.addSeries(bars);
    auto *x = new QBarCategoryAxis;
    x->append(distinctCategories(categories));
    // Upright labels: a slanted last label overhangs the plot and is dropped.
    x->setLabelsAngle(-90);
    x->setLabelsFont(printFont(8, false));
    x->setTruncateLabels(false);
    chart.addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    auto *y = new QValueAxis;
    // Leaves 15% headroom so the labels drawn outside the bar ends stay inside the plot; with top
    // at 0, the axis falls back to 0 to 1.
    y->setRange(0, top > 0 ? top * 1.15 : 1);
    chart.addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
}

} // namespace qandor
