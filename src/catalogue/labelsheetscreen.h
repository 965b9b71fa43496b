#pragma once

#include "catalogue/labelsheet.h"
#include "widgets/labelpage.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QTreeWidget;

namespace qandor {

class IniFile;

// "自制条码": the range list, the start position on the sheet, the sheet
// and this desk's printer offset, and the print of the label sheet.
class LabelSheetScreen : public QDialog {
    Q_OBJECT
public:
    // `ranges` outlives the screen (the list is kept for the run); `ini` is
    // the desk's set.ini for the sheet and offset (may be null).
    LabelSheetScreen(MessageSink &messages, QList<LabelRange> &ranges, IniFile *ini, QWidget *parent = nullptr);

    LabelSheetLogic &logic() { return m_logic; }
    LabelTemplate currentTemplate() const;
    PrintOffset currentOffset() const;

    // A test hook: the finished document goes here (default: the preview).
    std::function<void(const LabelDocument &)> showDocument;

public slots:
    void addRange();
    void removeSelected();
    void clearAll();
    void print();
    void saveSettings();

private:
    void fillList();
    void clearEntries();
    void templateChanged();

    LabelSheetLogic m_logic;
    MessageSink &m_messages;
    IniFile *m_ini;
    QList<LabelTemplate> m_templates;
    QLineEdit *m_name, *m_price, *m_prefix, *m_suffix, *m_first, *m_last;
    QTreeWidget *m_list;
    QComboBox *m_row, *m_column, *m_template;
    QDoubleSpinBox *m_offsetX, *m_offsetY;
};

} // namespace qandor
