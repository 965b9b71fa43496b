/*
 * A dialog that reads the records of a MARC file into a checkable list and imports the ticked
 * rows. Reading and importing both run in timer-driven slices that return to the event loop after
 * about ImportSliceMs, and m_mode (Idle, Reading, Importing) tells each slice whether to go on. A
 * quit request made while busy is held until the current slice ends, then confirmed once.
 * Unreadable records and rows that were skipped or failed appear in a red error table.
 * m_importRows maps each import position back to its list row.
 */
#include "import/marcimportscreen.h"
#include "import/importpacing.h"
#include "import/marcrowmodel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace qandor {

namespace {

// Rows per MarcImport::importSlice call, hence per transaction; a database failure loses at most
// this many rows.
constexpr int ImportRowsPerTransaction = 250;


QString countText(qsizetype n) { return QString::number(n) + QStringLiteral("条"); }

// Integer division rounds down: 249 of 250 gives "99%", and 0 is shown when the total is 0.
QString wholePercent(qsizetype part, qsizetype whole)
{
    return QString::number(whole > 0 ? part * 100 / whole : 0) + QLatin1Char('%');
}

// Any case of an extension: "*.[iI][sS][oO]".
QString anyCase(const char *ext)
{
    // Bracket patterns let the filter match the extension in any case on case-sensitive file
    // systems.
    QString out = QStringLiteral("*.");
    for (const char *c = ext; *c; ++c)
        out += QLatin1Char('[') + QLatin1Char(char(std::tolower(*c))) + QLatin1Char(char(std::toupper(*c))) + QLatin1Char(']');
    return out;
}

} // namespace

QString MarcImportScreen::fileFilter()
{
    QStringList patterns;
    for (const char *ext : {"iso", "mrc", "marc", "dat"})
        patterns << anyCase(ext);
    // The ";;" separates the two filter entries in QFileDialog's filter format.
    return QStringLiteral("Marc数据 (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;所有文件 (*)");
}

MarcImportScreen::MarcImportScreen(Database &db, MessageSink &messages, const MarcProfile &profile, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_profile(profile)
{
    const bool books = profile.kind == MarcProfile::Kind::Books;
    setObjectName(books ? QStringLiteral("frmInputDataByMarc") : QStringLiteral("frmInputDataByMarcOfMag"));
    setWindowTitle(books ? QStringLiteral("图书Marc数据导入") : QStringLiteral("期刊Marc数据导入"));

    m_rows = new MarcRowModel(profile.columns, this);
    m_dataList = new QTableView(this);
    m_dataList->setObjectName(QStringLiteral("DataList"));
    m_dataList->setModel(m_rows);
    m_dataList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dataList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dataList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_dataList->verticalHeader()->setDefaultSectionSize(22);
    m_dataList->horizontalHeader()->setDefaultSectionSize(110);
    m_dataList->setColumnWidth(0, 200);
    m_dataList->installEventFilter(this);

    m_errorBox = new QGroupBox(QStringLiteral("导入失败的数据"), this);
    m_errorBox->setObjectName(QStringLiteral("ErrorBox"));
    m_errors = new QStandardItemModel(0, 0, this);
    // The record number, offset and reason come first, then the profile's columns, so the values
    // addError appends line up under their names.
    m_errors->setHorizontalHeaderLabels(QStringList{QStringLiteral("记录号"), QStringLiteral("位置"), QStringLiteral("原因")}
                                        + profile.columns);
    m_errorList = new QTableView(m_errorBox);
    m_errorList->setObjectName(QStringLiteral("ErrorList"));
    m_errorList->setModel(m_errors);
    m_errorList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_errorList->verticalHeader()->hide();
    m_errorList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_errorList->verticalHeader()->setDefaultSectionSize(22);
    m_errorList->setColumnWidth(0, 60);
    m_errorList->setColumnWidth(2, 260);
    auto *errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->addWidget(m_errorList);
    m_errorBox->hide();

    auto *counters = new QGroupBox(this);
    auto *grid = new QGridLayout(counters);
    // Places the caption in the even grid column and the value label right after it; the value
    // label is returned so its text can be set later.
    auto counter = [&](const char *name, const char *caption, int row, int col) {
        auto *l = new QLabel(counters);
        l->setObjectName(QString::fromUtf8(name));
        l->setMinimumWidth(90);
        grid->addWidget(new QLabel(QString::fromUtf8(caption), counters), row, col * 2, Qt::AlignRight);
        grid->addWidget(l, row, col * 2 + 1);
        return l;
    };
    m_loadCostTime = counter("LoadCostTimeShow", "提取耗时：", 0, 0);
    m_loadNum = counter("LoadNumShow", "当前提取：", 0, 1);
    m_dataCount = counter("MarcDataCountShow", "数据总量：", 0, 2);
    m_loadPercent = counter("LoadPercentShow", "提取进度：", 0, 3);
    m_selectedCount = counter("SelectedCountShow", "当前选中：", 0, 4);
    m_inputCostTime = counter("InPutCostTimeShow", "导入耗时：", 1, 0);
    m_inputNum = counter("InPutNumShow", "导入成功：", 1, 1);
    m_errorCount = counter("ErrorCountShow", "导入失败：", 1, 2);
    m_inputPercent = counter("InputPercentShow", "导入进度：", 1, 3);
    m_selectedPercent = counter("SuccessPercentShow", "选中比率：", 1, 4);
    m_skipCount = counter("SkipCountShow", "已跳过：", 2, 2);
    m_encodingShow = counter("EncodingShow", "文件字符集：", 2, 3);
    m_encodingBox = new QComboBox(counters);
    m_encodingBox->setObjectName(QStringLiteral("EncodingBox"));
    for (MarcEncoding e : {MarcEncoding::Auto, MarcEncoding::Gbk, MarcEncoding::Utf8})
        m_encodingBox->addItem(marcEncodingName(e), int(e));
    grid->addWidget(new QLabel(QStringLiteral("读取字符集："), counters), 2, 0, Qt::AlignRight);
    grid->addWidget(m_encodingBox, 2, 1);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        // Off so that the focused button does not become the dialog's default and Enter does not
        // click it.
        b->setAutoDefault(false);
        return b;
    };
    m_openButton = button("OpenButton", "打开Marc数据包(&O)");
    m_inputButton = button("InputButton", "导入选中的数据(&I)");
    QPushButton *all = button("ASButton", "全部选中(&A)");
    QPushButton *invert = button("BSButton", "反向选中(&B)");
    QPushButton *none = button("ACButton", "全部取消(&C)");
    QPushButton *quit = button("QuitButton", "退出操作(&Q)");
    connect(m_openButton, &QPushButton::clicked, this, &MarcImportScreen::openClicked);
    connect(m_inputButton, &QPushButton::clicked, this, &MarcImportScreen::importChecked);
    connect(all, &QPushButton::clicked, this, [this] { m_rows->checkAll(true); });
    connect(invert, &QPushButton::clicked, this, [this] { m_rows->invertChecks(); });
    connect(none, &QPushButton::clicked, this, [this] { m_rows->checkAll(false); });
    // reject is overridden to go through requestQuit, so the quit button and Esc both ask first
    // while work is running.
    connect(quit, &QPushButton::clicked, this, &MarcImportScreen::reject);
    connect(m_rows, &MarcRowModel::checkedCountChanged, this, &MarcImportScreen::refreshTicks);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_openButton, m_inputButton, all, invert, none, quit})
        buttons->addWidget(b);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &MarcImportScreen::refreshElapsed);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_dataList, 3);
    layout->addWidget(m_errorBox, 1);
    layout->addWidget(counters);
    layout->addLayout(buttons);
    resize(960, 620);

    // openClicked calls this only when it is set; an empty path, as on a cancelled dialog, does
    // nothing.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开Marc数据"), QString(), fileFilter());
    };
    resetCounters();
}

MarcImportScreen::~MarcImportScreen() = default;

void MarcImportScreen::resetCounters()
{
    m_loadCostTime->setText(importElapsedText(0));
    m_inputCostTime->setText(importElapsedText(0));
    for (QLabel *l : {m_loadNum, m_dataCount, m_inputNum, m_errorCount, m_skipCount})
        l->setText(countText(0));
    m_loadPercent->setText(QStringLiteral("0%"));
    m_inputPercent->setText(QStringLiteral("0%"));
    m_encodingShow->setText(QString());
    // Also resets the selection counters from the model's current checks.
    refreshTicks();
}

void MarcImportScreen::refreshTicks()
{
    const int ticked = m_rows->checkedCount();
    const int total = m_rows->rowCount();
    m_selectedCount->setText(countText(ticked));
    // Two decimals: 1 of 3 rows ticked gives "33.33%".
    m_selectedPercent->setText(QString::number(total > 0 ? ticked * 100.0 / total : 0.0, 'f', 2) + QLatin1Char('%'));
}

// Only the label of the running phase advances; m_clock is restarted when each phase starts.
void MarcImportScreen::refreshElapsed()
{
    if (m_mode == Mode::Reading)
        m_loadCostTime->setText(importElapsedText(m_clock.elapsed()));
    else if (m_mode == Mode::Importing)
        m_inputCostTime->setText(importElapsedText(m_clock.elapsed()));
}

void MarcImportScreen::openClicked()
{
    if (isBusy())
        return;
    const QString path = chooseFile ? chooseFile() : QString();
    if (!path.isEmpty())
        readFile(path);
}

// The new file is opened and checked before anything on screen changes, so a failed open or an
// empty file leaves the current list and counters as they were.
void MarcImportScreen::readFile(const QString &path)
{
    auto file = std::make_unique<MarcFile>(m_profile);
    QString error;
    if (!file->open(path, static_cast<MarcEncoding>(m_encodingBox->currentData().toInt()), &error)) {
        m_messages.warn(error);
        return;
    }
    if (file->recordCount() == 0) {
        m_messages.warn(QStringLiteral("当前打开的Marc数据包内数据量为零,没有可提取的对象！"));
        return;
    }
    m_file = std::move(file);
    m_errorBox->hide();
    m_rows->clear();
    m_errors->removeRows(0, m_errors->rowCount());
    m_imported = m_skipped = m_failed = m_readCount = 0;
    resetCounters();
    m_dataCount->setText(countText(m_file->recordCount()));
    m_encodingShow->setText(marcEncodingName(m_file->encoding()));
    m_mode = Mode::Reading;
    m_quitPending = m_askedQuit = false;
    m_clock.start();
    m_timer->start();
    m_openButton->setEnabled(false);
    m_inputButton->setEnabled(false);
    // Zero-delay single shot: the first slice runs after control returns to the event loop.
    QTimer::singleShot(0, this, &MarcImportScreen::readSlice);
}

// Reads batches of up to 500 records until the file is done or the slice time is used, always at
// least one batch. Unreadable records count toward the read total, so the percentage reaches 100%
// even when some records fail.
void MarcImportScreen::readSlice()
{
    if (m_mode != Mode::Reading)
        return;
    QElapsedTimer slice;
    slice.start();
    QList<MarcRow> rows;
    QList<MarcProblem> problems;
    bool more = true;
    while (more && slice.elapsed() < ImportSliceMs)
        more = m_file->read(500, rows, problems);
    m_readCount += int(rows.size() + problems.size());
    m_rows->append(std::move(rows));
    for (const MarcProblem &p : problems)
        addError(p.record, p.offset, p.reason, p.values);
    m_loadNum->setText(countText(m_rows->rowCount()));
    m_loadPercent->setText(wholePercent(m_readCount, m_file->recordCount()));
    refreshElapsed();
    // Checked after the slice's rows are shown, so an abandoned read still shows what was read
    // until the dialog closes.
    if (quitRequestedAndConfirmed()) {
        finishReading(false);
        return;
    }
    if (more)
        QTimer::singleShot(0, this, &MarcImportScreen::readSlice);
    else
        finishReading(true);
}

// The file is released after reading, while its rows stay in the model. An abandoned read closes
// the dialog through QDialog::reject directly, bypassing the overridden reject.
void MarcImportScreen::finishReading(bool completed)
{
    m_timer->stop();
    refreshElapsed();
    m_mode = Mode::Idle;
    m_openButton->setEnabled(true);
    m_inputButton->setEnabled(true);
    m_file.reset();
    if (!completed) {
        QDialog::reject();
        return;
    }
    // Every read row starts ticked.
    m_rows->checkAll(true);
    const int bad = m_errors->rowCount();
    m_messages.inform(bad == 0 ? QStringLiteral("数据提取完毕！")
                               : QStringLiteral("数据提取完毕！\n其中%1条记录无法读取，已列入“导入失败的数据”。").arg(bad));
}

// m_askedQuit is set before asking, so whatever the answer, further quit requests in the same run
// are ignored by requestQuit.
bool MarcImportScreen::quitRequestedAndConfirmed()
{
    if (!m_quitPending)
        return false;
    m_quitPending = false;
    m_askedQuit = true;
    const QString text = m_mode == Mode::Reading ? QStringLiteral("数据提取尚未完成,确定要放弃么？")
                                                 : QStringLiteral("数据导入尚未完成,确定要放弃么？");
    return m_messages.ask(text, QuestionKind::OkCancel);
}

// When idle, the dialog closes at once; while busy, the request only sets a flag that the next
// slice checks.
void MarcImportScreen::requestQuit()
{
    if (!isBusy()) {
        QDialog::reject();
        return;
    }
    // Held until the slice ends, asked once per run.
    if (!m_askedQuit)
        m_quitPending = true;
}

void MarcImportScreen::reject() { requestQuit(); }


// Space toggles the tick of the current row; returning true keeps the view from handling the key
// as well.
bool MarcImportScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dataList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && m_dataList->currentIndex().isValid()) {
            const int row = m_dataList->currentIndex().row();
            m_rows->setChecked(row, !m_rows->isChecked(row));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Each row is padded to the model's column count so that every cell gets the red background.
void MarcImportScreen::addError(int record, qint64 offset, const QString &reason, const QStringList &values)
{
    QList<QStandardItem *> items;
    QStringList texts = QStringList{QString::number(record), QString::number(offset), reason} + values;
    // Every column red, also where the record gave no value.
    while (texts.size() < m_errors->columnCount())
        texts << QString();
    for (const QString &t : texts) {
        auto *item = new QStandardItem(t);
        item->setBackground(QColor(Qt::red));
        item->setForeground(QColor(Qt::white));
        item->setToolTip(t);
        items << item;
    }
    m_errors->appendRow(items);
    m_errorBox->show();
}

// Only ticked rows are imported; m_importRows[k] is the list row of the k-th value passed to
// prepare, and importSlice relies on this to map outcomes back.
void MarcImportScreen::importChecked()
{
    if (isBusy())
        return;
    if (m_rows->rowCount() == 0) {
        m_messages.warn(QStringLiteral("当前数据列表为空,没有可导入的对象！请先打开要导入的Marc数据包"));
        return;
    }
    if (m_rows->checkedCount() == 0) {
        m_messages.warn(QStringLiteral("当前没有选中的数据，请先勾选要导入的数据！"));
        return;
    }
    m_importRows.clear();
    QList<QStringList> values;
    for (int i = 0; i < m_rows->rowCount(); ++i)
        if (m_rows->isChecked(i)) {
            m_importRows << i;
            values << m_rows->row(i).values;
        }
    // A new importer per run; prepare may ask the duplicates question and returns false after
    // showing a database error.
    m_import = std::make_unique<MarcImport>(m_db, m_messages, m_profile);
    if (!m_import->prepare(values)) {
        m_import.reset();
        return;
    }
    m_importDone = 0;
    m_imported = m_skipped = m_failed = 0;
    m_inputNum->setText(countText(0));
    m_errorCount->setText(countText(0));
    m_skipCount->setText(countText(0));
    m_inputPercent->setText(QStringLiteral("0%"));
    m_inputCostTime->setText(importElapsedText(0));
    m_mode = Mode::Importing;
    m_quitPending = m_askedQuit = false;
    m_clock.start();
    m_timer->start();
    m_openButton->setEnabled(false);
    m_inputButton->setEnabled(false);
    QTimer::singleShot(0, this, &MarcImportScreen::importSlice);
}

// Calls the importer on successive 250-row ranges until the time is used. Outcome i belongs to
// import position m_importDone+i. Imported rows are unticked, so importing the ticks again leaves
// them out; skipped and failed rows are listed as errors. A failed range still returns one Failed
// outcome per row and then stops the loop.
void MarcImportScreen::importSlice()
{
    if (m_mode != Mode::Importing)
        return;
    QElapsedTimer slice;
    slice.start();
    bool ok = true;
    while (ok && m_importDone < m_importRows.size() && slice.elapsed() < ImportSliceMs) {
        QList<MarcImportOutcome> outcomes;
        ok = m_import->importSlice(m_importDone, ImportRowsPerTransaction, outcomes);
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const int listRow = m_importRows.at(m_importDone + i);
            const MarcImportOutcome &o = outcomes.at(i);
            if (o.status == MarcImportOutcome::Imported) {
                ++m_imported;
                m_rows->setChecked(listRow, false);
                continue;
            }
            // Increments whichever counter the status selects.
            ++(o.status == MarcImportOutcome::Skipped ? m_skipped : m_failed);
            const MarcRow &r = m_rows->row(listRow);
            addError(r.record, r.offset, o.reason, r.values);
        }
        m_importDone += outcomes.size();
    }
    m_inputNum->setText(countText(m_imported));
    m_errorCount->setText(countText(m_failed));
    m_skipCount->setText(countText(m_skipped));
    m_inputPercent->setText(wholePercent(m_importDone, m_importRows.size()));
    refreshElapsed();
    if (!ok) {
        finishImport(true);
        return;
    }
    // Rows already committed stay written; the summary is shown before the dialog closes.
    if (quitRequestedAndConfirmed()) {
        finishImport(true);
        QDialog::reject();
        return;
    }
    if (m_importDone < m_importRows.size())
        QTimer::singleShot(0, this, &MarcImportScreen::importSlice);
    else
        finishImport(false);
}

// The remaining count excludes the rows of a failed range, because those were counted as done:
// with 1000 ticked and a failure on rows 500 to 749, m_importDone is 750 and 250 are reported as
// not imported.
void MarcImportScreen::finishImport(bool stopped)
{
    m_timer->stop();
    refreshElapsed();
    m_mode = Mode::Idle;
    m_openButton->setEnabled(true);
    m_inputButton->setEnabled(true);
    m_import.reset();
    const QString counts = QStringLiteral("成功导入%1条，跳过%2条，失败%3条").arg(m_imported).arg(m_skipped).arg(m_failed);
    if (stopped)
        m_messages.inform(QStringLiteral("数据导入已中止：") + counts + QStringLiteral("（已导入的数据已保存），其余%1条选中的数据未导入。")
                                                                         .arg(m_importRows.size() - m_importDone));
    else
        m_messages.inform(QStringLiteral("数据导入完毕！") + counts + QStringLiteral("。"));
}

} // namespace qandor
