#pragma once

#include "reports/moneystatistics.h"
#include "reports/reportpage.h"

#include <QDialog>
#include <QHash>

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE
class QLineEdit;

namespace qandor {

// "租金罚金及办证押金统计": the money of a period in six categories, the
// totals and the pie chart, with its printed page.
class MoneyStatisticsScreen : public QDialog {
    Q_OBJECT
public:
    MoneyStatisticsScreen(Database &db, MessageSink &messages, QWidget *parent = nullptr);

    MoneyStatistics &statistics() { return m_statistics; }
    QLineEdit *beginField() const { return m_begin; }
    QLineEdit *endField() const { return m_end; }
    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    QChartView *chartView() const { return m_chart; }
    // "重新开始统计(&S)": the period rules applied to the date fields (the
    // fields show the resolved dates), then the figures and the chart.
    void recompute();
    const MoneyPeriod &period() const { return m_period; }
    ReportPage report() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    MoneyStatistics m_statistics;
    QLineEdit *m_begin = nullptr;
    QLineEdit *m_end = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QChartView *m_chart = nullptr;
    MoneyPeriod m_period;
    bool m_shownOnce = false;
};

} // namespace qandor
