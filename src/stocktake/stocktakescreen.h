#pragma once

#include "stocktake/stocktake.h"

#include <QColor>
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace qandor {

class DateBox;
class MessageSink;

// "图书盘点": the scanner types a copy number and Enter; the answer comes
// as a colour, a sound for what needs a look and one line, with the running
// count per shelf location. A copy shown as lent but found here is returned
// with one key (F5, charges waived) or F6 (charged up to a day the operator
// names). Collector files, the report and the closing start from here.
class StocktakeScreen : public QDialog {
    Q_OBJECT
public:
    StocktakeScreen(Database &db, MessageSink &messages, QString operatorName, QWidget *parent = nullptr);
    ~StocktakeScreen() override;

    // For tests and automation: scan as if typed and Enter pressed.
    void scanTyped(const QString &number);
    bool selectStocktake(const QString &name);
    QLabel *answer() const { return m_answer; }
    QTableWidget *counts() const { return m_counts; }
    QListWidget *lines() const { return m_lines; }

    // Colours of the answer, by outcome.
    static QColor colourOf(ScanResult r);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void reloadList(qint64 select = 0);
    void chooseStocktake();
    void refreshCounts();
    void showOutcome(const ScanOutcome &o);
    void newStocktake();
    void loadFile();
    void showReport();
    void closeIt();
    void returnLentFound(bool dated);

    Database &m_db;
    MessageSink &m_messages;
    QString m_operator;
    QList<StocktakeInfo> m_all;
    std::unique_ptr<StocktakeScanner> m_scanner;
    std::optional<ScanOutcome> m_lastLentFound;

    QComboBox *m_choice;
    QLabel *m_scope, *m_answer, *m_total;
    QLineEdit *m_input;
    QListWidget *m_lines;
    QTableWidget *m_counts;
    QPushButton *m_waived, *m_dated, *m_load, *m_report, *m_close;
};

} // namespace qandor
