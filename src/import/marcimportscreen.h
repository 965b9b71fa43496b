#pragma once

#include "data/database.h"
#include "data/messagesink.h"
#include "import/marcfile.h"
#include "import/marcimport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace qandor {

class MarcRowModel;

// The MARC import screen of books (frmInputDataByMarc) and of magazines
// (frmInputDataByMarcOfMag): read an exchange file into a ticked list, tick,
// import the ticked rows. Reading and importing run in slices between
// which the window stays live; a quit request is held until the slice
// ends and then asked once.
class MarcImportScreen : public QDialog {
    Q_OBJECT
public:
    MarcImportScreen(Database &db, MessageSink &messages, const MarcProfile &profile, QWidget *parent = nullptr);
    ~MarcImportScreen() override;

    // The file chooser (a file dialog; tests put their own).
    std::function<QString()> chooseFile;
    // Reads `path` into the list (what "打开Marc数据包(&O)" does after the choice).
    void readFile(const QString &path);
    // "导入选中的数据(&I)".
    void importChecked();
    bool isBusy() const { return m_mode != Mode::Idle; }

    MarcRowModel *rows() const { return m_rows; }
    QStandardItemModel *errors() const { return m_errors; }

    // The file dialog's filter: the usual extensions in any case, and all files.
    static QString fileFilter();

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Mode { Idle, Reading, Importing };
    void openClicked();
    void readSlice();
    void finishReading(bool completed);
    void importSlice();
    void finishImport(bool stopped);
    bool quitRequestedAndConfirmed();
    void requestQuit();
    void addError(int record, qint64 offset, const QString &reason, const QStringList &values);
    void refreshTicks();
    void refreshElapsed();
    void resetCounters();

    Database &m_db;
    MessageSink &m_messages;
    const MarcProfile &m_profile;
    Mode m_mode = Mode::Idle;
    bool m_quitPending = false;
    bool m_askedQuit = false;
    bool m_closing = false;
    std::unique_ptr<MarcFile> m_file;
    std::unique_ptr<MarcImport> m_import;
    QList<int> m_importRows; // list rows being imported, in order
    qsizetype m_importDone = 0;
    int m_imported = 0, m_skipped = 0, m_failed = 0, m_readCount = 0;
    QElapsedTimer m_clock;

    MarcRowModel *m_rows;
    QStandardItemModel *m_errors;
    QTableView *m_dataList;
    QTableView *m_errorList;
    QGroupBox *m_errorBox;
    QComboBox *m_encodingBox;
    QLabel *m_encodingShow;
    QLabel *m_loadCostTime, *m_loadNum, *m_dataCount, *m_loadPercent;
    QLabel *m_inputCostTime, *m_inputNum, *m_errorCount, *m_skipCount, *m_inputPercent;
    QLabel *m_selectedCount, *m_selectedPercent;
    QPushButton *m_openButton, *m_inputButton;
    QTimer *m_timer;
};

} // namespace qandor
