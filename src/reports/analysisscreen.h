#pragma once

#include "reports/groupanalysis.h"

#include <QDialog>
#include <memory>

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE
class QRadioButton;

namespace qandor {

class DataGrid;
struct GridColumn;

// The analysis screens: a grouping of the catalogue or the readers in a
// grid with footers, a bar chart (collection and readers), print and
// .xlsx export. The radio buttons (keys F1 to F8) choose the grouping.
class AnalysisScreen : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Books, Magazines, Readers, Classes, Batches };

    AnalysisScreen(Database &db, MessageSink &messages, Mode mode, QWidget *parent = nullptr);
    ~AnalysisScreen() override;

    Mode mode() const { return m_mode; }
    GroupAnalysis &analysis() { return *m_analysis; }
    DataGrid *grid() const { return m_grid; }
    // nullptr for the class and batch screens.
    QChartView *chartView() const { return m_chart; }
    QList<QRadioButton *> choiceButtons() const { return m_choices; }
    // Groups by choice `index` (the first when the screen opens) and fills
    // grid and chart; false when the database failed (the error shown).
    bool choose(int index);
    QString title() const;

    // At most this many groups are charted by the collection analysis.
    static constexpr int ChartedGroups = 30;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<GridColumn> columnsFor(const QString &groupColumn) const;
    void fillChart();

    Mode m_mode;
    MessageSink &m_messages;
    std::unique_ptr<GroupAnalysis> m_analysis;
    DataGrid *m_grid = nullptr;
    QChartView *m_chart = nullptr;
    QList<QRadioButton *> m_choices;
    bool m_shownOnce = false;
};

} // namespace qandor
