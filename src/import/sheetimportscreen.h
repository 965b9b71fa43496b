#pragma once

#include "data/database.h"
#include "data/messagesink.h"
#include "import/sheetimport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTimer;
class QGroupBox;

namespace qandor {

// The spreadsheet import screen (frmInputDataByExcel) for one of the three
// tables: the table's columns and the sheet's titles side by side, then the
// import with its success and failure lists. The import runs in slices
// between which the window stays live.
class SheetImportScreen : public QDialog {
    Q_OBJECT
public:
    SheetImportScreen(Database &db, MessageSink &messages, const SheetTarget &target, QWidget *parent = nullptr);
    ~SheetImportScreen() override;

    std::function<QString()> chooseFile;
    // Reads `path` (what "打开Excel文件(&O)" does after the choice).
    bool openFile(const QString &path);
    // "开始导入数据(&I)".
    void startImport();
    bool isBusy() const { return m_busy; }

    QListWidget *columnList() const { return m_columns; }
    QListWidget *titleList() const { return m_titles; }
    QTreeWidget *successList() const { return m_success; }
    QTreeWidget *failureList() const { return m_failure; }

    static QString fileFilter();
    void reject() override;

private:
    void importSlice();
    void rowsChanged();
    void finish(bool stopped);
    void addRow(QTreeWidget *list, const SheetRowOutcome &o);

    Database &m_db;
    MessageSink &m_messages;
    const SheetTarget &m_target;
    SheetImport m_import;
    SheetData m_sheet;
    bool m_busy = false, m_quitPending = false, m_askedQuit = false, m_sheetOpen = false;
    int m_done = 0, m_imported = 0, m_failed = 0;
    QElapsedTimer m_clock;

    QListWidget *m_columns, *m_titles;
    QSpinBox *m_titleRow, *m_dataRow;
    QLabel *m_count, *m_costTime, *m_percent, *m_status;
    QGroupBox *m_successBox, *m_failureBox;
    QTreeWidget *m_success, *m_failure;
    QPushButton *m_openButton, *m_inputButton;
    QTimer *m_timer;
};

} // namespace qandor
