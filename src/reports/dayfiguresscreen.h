#pragma once

#include "reports/dayfigures.h"
#include "reports/reportpage.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qandor {

// "今日数据统计": the day's figures, read when the screen opens, and their
// printed page.
class DayFiguresScreen : public QDialog {
    Q_OBJECT
public:
    DayFiguresScreen(Database &db, MessageSink &messages, QWidget *parent = nullptr);

    DayFigures &figures() { return m_figures; }
    // Reads the figures again and fills the fields (also done when shown).
    void refresh();
    // The field of a figure by its objectName ("B_Count", "Rent_Sum", ...).
    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    // The printed page as the print command prepares it.
    ReportPage report() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    DayFigures m_figures;
    QLabel *m_date = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    bool m_shownOnce = false;
};

} // namespace qandor
