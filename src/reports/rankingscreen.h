#pragma once

#include "reports/borrowingranking.h"
#include "reports/reportpage.h"

#include <QDialog>

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace qandor {

// The borrowing ranking of books, magazines or readers as a bar chart,
// with its printed page.
class RankingScreen : public QDialog {
    Q_OBJECT
public:
    RankingScreen(Database &db, MessageSink &messages, BorrowingRanking::Kind kind, QWidget *parent = nullptr);

    BorrowingRanking &ranking() { return m_ranking; }
    QChartView *chartView() const { return m_chart; }
    // Reads the ranking and draws it (also done when shown).
    void refresh();
    ReportPage report() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    BorrowingRanking m_ranking;
    QChartView *m_chart = nullptr;
    bool m_shownOnce = false;
};

} // namespace qandor
