/*
 * Opens a spreadsheet, shows the table's columns beside the sheet's titles, and imports the rows
 * through a SheetImport in timed steps on the event loop. openFile reads the file and sets the
 * sheet, and the row spin boxes set it again silently. startImport locks the buttons and schedules
 * importSlice, which runs 250-row transactions until its time slice is up, then reschedules itself
 * until finish. m_busy guards the entry points while an import runs, and a quit asked for during
 * the run is held until the current step ends.
 */
#include "import/sheetimportscreen.h"
#include "import/importpacing.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

namespace {

// Rows handed to SheetImport::importSlice per call, so each database transaction covers at most
// this many rows.
constexpr int RowsPerTransaction = 250;


} // namespace

QString SheetImportScreen::fileFilter()
{
    return QStringLiteral("Excel文件 (*.xls *.xlsx *.XLS *.XLSX *.csv *.CSV);;所有文件 (*)");
}

SheetImportScreen::SheetImportScreen(Database &db, MessageSink &messages, const SheetTarget &target, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_target(target), m_import(db, messages, target)
{
    setObjectName(QStringLiteral("frmInputDataByExcel"));
    setWindowTitle(target.table + QStringLiteral("Excel数据导入"));

    auto *columnsBox = new QGroupBox(QStringLiteral("数据库字段名"), this);
    m_columns = new QListWidget(columnsBox);
    m_columns->setObjectName(QStringLiteral("ListBox1"));
    m_columns->addItems(m_import.columnNames());
    (new QVBoxLayout(columnsBox))->addWidget(m_columns);
    auto *titlesBox = new QGroupBox(QStringLiteral("Excel字段名"), this);
    m_titles = new QListWidget(titlesBox);
    m_titles->setObjectName(QStringLiteral("ListBox2"));
    (new QVBoxLayout(titlesBox))->addWidget(m_titles);

    auto *settings = new QGroupBox(this);
    auto *grid = new QGridLayout(settings);
    m_titleRow = new QSpinBox(settings);
    m_titleRow->setObjectName(QStringLiteral("TitleFlag"));
    // The title row starts at 1 and the data row at 2, matching setSheet's rule that data follows
    // the title.
    m_titleRow->setRange(1, 1048576);
    m_titleRow->setValue(1);
    m_dataRow = new QSpinBox(settings);
    m_dataRow->setObjectName(QStringLiteral("DataFlag"));
    m_dataRow->setRange(2, 1048576);
    m_dataRow->setValue(2);
    auto label = [settings](const char *name, const QString &text) {
        auto *l = new QLabel(text, settings);
        l->setObjectName(QString::fromUtf8(name));
        return l;
    };
    m_count = label("MarcDataCountShow", QStringLiteral("0条"));
    m_costTime = label("InPutCostTimeShow", importElapsedText(0));
    m_percent = label("InputPercentShow", QStringLiteral("0%"));
    m_status = label("Label5", QString());
    grid->addWidget(new QLabel(QStringLiteral("Excel标题行位置："), settings), 0, 0);
    grid->addWidget(m_titleRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Excel数据行位置："), settings), 0, 2);
    grid->addWidget(m_dataRow, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("数据总量："), settings), 1, 0);
    grid->addWidget(m_count, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("导入耗时："), settings), 1, 2);
    grid->addWidget(m_costTime, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("导入进度："), settings), 2, 0);
    grid->addWidget(m_percent, 2, 1);
    grid->addWidget(m_status, 2, 2, 1, 2);

    // Builds a captioned box around a flat tree list and hands the box back through the reference.
    auto list = [this](const char *boxName, const char *caption, const char *name, QGroupBox *&box) {
        box = new QGroupBox(QString::fromUtf8(caption), this);
        box->setObjectName(QString::fromUtf8(boxName));
        auto *l = new QTreeWidget(box);
        l->setObjectName(QString::fromUtf8(name));
        l->setRootIsDecorated(false);
        l->setUniformRowHeights(true);
        (new QVBoxLayout(box))->addWidget(l);
        return l;
    };
    m_success = list("SuccessInputBox", "导入成功", "ListView1", m_successBox);
    m_failure = list("ErrorInputBox", "导入失败", "ListView2", m_failureBox);
    // The failure list shows row, reason, then the cells; the success list leaves out the reason,
    // and addRow builds its items in the same shape.
    QStringList headers{QStringLiteral("行号"), QStringLiteral("原因")};
    headers += m_import.columnNames();
    m_failure->setHeaderLabels(headers);
    m_success->setHeaderLabels(QStringList{QStringLiteral("行号")} + m_import.columnNames());
    // Column 0, the row number, keeps its default width.
    for (QTreeWidget *t : {m_success, m_failure})
        for (int c = 1; c < t->columnCount(); ++c)
            t->setColumnWidth(c, 80);
    m_failure->setColumnWidth(1, 220);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        return b;
    };
    m_openButton = button("OpenButton", "打开Excel文件(&O)");
    m_inputButton = button("InputButton", "开始导入数据(&I)");
    QPushButton *quit = button("QuitButton", "取消返回(&Q)");
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        // When chooseFile is empty or returns no path, the click does nothing.
        const QString path = chooseFile ? chooseFile() : QString();
        if (!path.isEmpty())
            openFile(path);
    });
    connect(m_inputButton, &QPushButton::clicked, this, &SheetImportScreen::startImport);
    connect(m_titleRow, &QSpinBox::valueChanged, this, &SheetImportScreen::rowsChanged);
    connect(m_dataRow, &QSpinBox::valueChanged, this, &SheetImportScreen::rowsChanged);
    connect(quit, &QPushButton::clicked, this, &SheetImportScreen::reject);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    // While importing, the elapsed-time label is refreshed each second from m_clock.
    connect(m_timer, &QTimer::timeout, this, [this] { m_costTime->setText(importElapsedText(m_clock.elapsed())); });

    auto *top = new QHBoxLayout;
    top->addWidget(columnsBox);
    top->addWidget(titlesBox);
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_successBox);
    lists->addWidget(m_failureBox);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_openButton, m_inputButton, quit})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addWidget(settings);
    layout->addLayout(lists, 2);
    layout->addLayout(buttons);
    resize(900, 640);

    // Set last, as a replaceable member: the open button calls whatever it holds at click time.
    chooseFile = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("打开Excel文件"), QString(), fileFilter()); };
}

SheetImportScreen::~SheetImportScreen() = default;

bool SheetImportScreen::openFile(const QString &path)
{
    // No file may be opened while an import runs, as m_import is still reading the current sheet.
    if (m_busy)
        return false;
    m_failure->clear();
    m_success->clear();
    m_titles->clear();
    m_status->clear();
    m_count->setText(QStringLiteral("0条"));
    m_costTime->setText(importElapsedText(0));
    m_percent->setText(QStringLiteral("0%"));
    QString error;
    SheetData sheet;
    // A file that cannot be read leaves the previous sheet in place, though the lists were already
    // cleared.
    if (!readSpreadsheet(path, sheet, &error)) {
        m_messages.warn(error);
        return false;
    }
    // The sheet is kept in this dialog because m_import holds only a pointer to it. It counts as
    // open even when setSheet fails below, so changing the row numbers can still bring it in.
    m_sheet = std::move(sheet);
    m_sheetOpen = true;
    if (!m_import.setSheet(m_sheet, m_titleRow->value(), m_dataRow->value()))
        return false;
    m_titles->addItems(m_import.titles());
    m_count->setText(QString::number(m_import.rowCount()) + QStringLiteral("条"));
    m_messages.inform(QStringLiteral("Excel标题字段读取成功,请检查数据库字段名和Excel字段名是否一一对应，确认无误后可以进行导入操作！"));
    m_status->setText(QStringLiteral("Excel文件成功打开！"));
    return true;
}

void SheetImportScreen::rowsChanged()
{
    // The open sheet is read again at once with the new rows; a setting
    // that does not fit yet (mid-way through typing) is said on the status
    // line rather than in a box at every step.
    if (!m_sheetOpen || m_busy)
        return;
    m_titles->clear();
    m_count->setText(QStringLiteral("0条"));
    QString problem;
    bool isError = false;
    // The silent overload is used: its problem goes to the status line, and the lists are left
    // empty.
    if (!m_import.setSheet(m_sheet, m_titleRow->value(), m_dataRow->value(), &problem, &isError)) {
        m_status->setText(problem);
        return;
    }
    m_titles->addItems(m_import.titles());
    m_count->setText(QString::number(m_import.rowCount()) + QStringLiteral("条"));
    m_status->setText(QStringLiteral("已按新的标题行和数据行位置重新读取。"));
}

void SheetImportScreen::startImport()
{
    if (m_busy)
        return;
    // The titles list stays empty until a sheet has been set with at least one title.
    if (m_titles->count() == 0) {
        m_messages.warn(QStringLiteral("Excel数据字段值为空，请确认Excel标题行位置是否正确，如果没有标题，\n"
                                       "请按照数据库字段名给所选Excel文件添加对应的标题！如果没有打开Excel\n"
                                       "文件，请先打开要导入的Excel文件！"));
        return;
    }
    m_success->clear();
    m_failure->clear();
    m_done = m_imported = m_failed = 0;
    m_busy = true;
    m_quitPending = m_askedQuit = false;
    m_openButton->setEnabled(false);
    m_inputButton->setEnabled(false);
    m_clock.start();
    m_timer->start();
    // The first step runs from the event loop after this handler returns.
    QTimer::singleShot(0, this, &SheetImportScreen::importSlice);
}

void SheetImportScreen::addRow(QTreeWidget *list, const SheetRowOutcome &o)
{
    QStringList texts{QString::number(o.row)};
    if (list == m_failure)
        texts << o.reason;
    texts += o.cells;
    list->addTopLevelItem(new QTreeWidgetItem(texts));
}

void SheetImportScreen::importSlice()
{
    if (!m_busy)
        return;
    QElapsedTimer slice;
    slice.start();
    bool ok = true;
    QList<SheetRowOutcome> outcomes;
    // Steps of RowsPerTransaction rows run until ImportSliceMs has passed, a step fails or no rows
    // remain.
    while (ok && m_done < m_import.rowCount() && slice.elapsed() < ImportSliceMs) {
        const qsizetype from = outcomes.size();
        ok = m_import.importSlice(m_done, RowsPerTransaction, outcomes);
        // A failed step still adds an outcome for each of its rows, so m_done moves past them
        // either way.
        m_done += int(outcomes.size() - from);
    }
    for (const SheetRowOutcome &o : outcomes) {
        ++(o.imported ? m_imported : m_failed);
        addRow(o.imported ? m_success : m_failure, o);
    }
    // An integer percent: 333 of 1000 rows shows 33%, and a sheet with no rows shows 100%.
    m_percent->setText(QString::number(m_import.rowCount() ? m_done * 100 / m_import.rowCount() : 100) + QLatin1Char('%'));
    m_successBox->setTitle(QStringLiteral("导入成功（%1条）").arg(m_imported));
    m_failureBox->setTitle(QStringLiteral("导入失败（%1条）").arg(m_failed));
    if (!ok) {
        finish(true);
        return;
    }
    // A quit asked for during the step is answered here, between steps. m_askedQuit makes later
    // quit clicks in this run do nothing, and on cancel the import goes on.
    if (m_quitPending) {
        m_quitPending = false;
        m_askedQuit = true;
        if (m_messages.ask(QStringLiteral("数据导入尚未完成,确定要放弃么？"), QuestionKind::OkCancel)) {
            finish(true);
            // finish runs first, so the counts are reported before the dialog closes.
            QDialog::reject();
            return;
        }
    }
    // Rescheduling through the event loop lets the dialog handle input between steps.
    if (m_done < m_import.rowCount())
        QTimer::singleShot(0, this, &SheetImportScreen::importSlice);
    else
        finish(false);
}

void SheetImportScreen::finish(bool stopped)
{
    m_timer->stop();
    m_costTime->setText(importElapsedText(m_clock.elapsed()));
    m_busy = false;
    m_openButton->setEnabled(true);
    m_inputButton->setEnabled(true);
    const QString counts = QStringLiteral("成功导入%1条，失败%2条").arg(m_imported).arg(m_failed);
    // The remaining count is the rows not yet reached; a failed step's rows are counted as failed,
    // not as remaining.
    if (stopped)
        m_messages.inform(QStringLiteral("数据导入已中止：") + counts + QStringLiteral("（已导入的数据已保存），其余%1条未导入。")
                                                                         .arg(m_import.rowCount() - m_done));
    else
        m_messages.inform(QStringLiteral("数据导入完毕！") + counts + QStringLiteral("。"));
}

void SheetImportScreen::reject()
{
    // While importing, a close is only recorded; importSlice asks about it after the current step.
    if (!m_busy) {
        QDialog::reject();
        return;
    }
    if (!m_askedQuit)
        m_quitPending = true;
}

} // namespace qandor
