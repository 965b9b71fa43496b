#pragma once

#include "data/database.h"
#include "data/messagesink.h"
#include "import/boximport.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qandor {

// "按ISBN批量编目" (frmZ3950Box): ISBNs of a box of new books, typed or
// scanned one after another (or pasted), looked up through the Z39.50/SRU
// targets off the screen's thread, then imported as new copies by the MARC
// import's rules. Lines not found stay in the list for later, or go to a file.
class BoxImportScreen : public QDialog {
    Q_OBJECT
public:
    BoxImportScreen(Database &db, MessageSink &messages, QWidget *parent = nullptr);
    ~BoxImportScreen() override;

    // Adds the ISBNs of a text (one scan, or many lines pasted).
    void addIsbns(const QString &text);
    // "检索(&F)": looks up the lines not settled yet.
    void fetch();
    bool fetching() const { return m_fetching; }
    // "导入(&I)".
    void importFound();
    // "选择记录(&R)" on a line with several records.
    void chooseRecord(int line);
    // The ISBNs not found, one a line, written to `path`; false when it cannot be written.
    bool exportNotFound(const QString &path);
    // "清除已导入(&L)": the imported lines go, the rest stay.
    void clearImported();

    const QList<BoxLine> &lines() const { return m_lines; }
    QTableWidget *table() const { return m_table; }
    // The file chooser of the export (tests put their own).
    std::function<QString()> chooseExportFile;

    void reject() override;

private:
    void showLine(int i);
    void updateButtons();
    QList<Z3950Target> chosenTargets();

    Database &m_db;
    MessageSink &m_messages;
    QList<Z3950Target> m_targets;
    QList<BoxLine> m_lines;
    QComboBox *m_source;
    QLineEdit *m_input;
    QTableWidget *m_table;
    QLabel *m_summary;
    QPushButton *m_fetch, *m_import, *m_choose, *m_export, *m_clear;
    bool m_fetching = false;
    struct Run;
    std::shared_ptr<Run> m_run;
};

} // namespace qandor
