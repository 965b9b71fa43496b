/*
 * Collects ISBNs into a list of lines, looks them up on the chosen Z39.50/SRU targets on a
 * detached worker thread, and then imports the found lines, exports the ones not found, or drops
 * the imported ones. Each entry of m_lines is drawn in the table row of the same index, and every
 * change ends in updateButtons, which recounts the states. A shared Run object links a fetch's
 * worker to the screen: the worker posts each result as a queued call only while Run::owner is
 * set, and the destructor clears it under the mutex. m_fetching stays true from fetch until the
 * worker's last queued call, and while it is set a second fetch, choosing, importing and clearing
 * are refused or disabled.
 */
#include "import/boximportscreen.h"
#include "catalogue/lookupchooserdialog.h"
#include "import/copyrecords.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <mutex>
#include <thread>

namespace qandor {

namespace {
// Column indexes of the table; ColumnCount is passed to the table as its column count, so it has
// to stay last.
enum Column { Isbn, State, Title, Target, Count, Note, ColumnCount };
// Item data of the first combo entry; the other entries carry their index into m_targets, which is
// never negative, so -1 cannot clash with them.
constexpr int AllInOrder = -1;
} // namespace

// The fetch's worker and the screen share this; a screen closed meanwhile
// leaves the worker to end by itself (within the targets' time-out).
struct BoxImportScreen::Run {
    // Held while the worker reads owner and posts, and while the destructor clears it, so no
    // queued call is posted after the screen has let go of the run.
    std::mutex mutex;
    // Set by fetch, cleared only by the destructor; the worker posts nothing once it is null.
    BoxImportScreen *owner = nullptr;
    // Handed to BoxImport::fetchAll by address; only the destructor sets it here.
    std::atomic_bool cancel = false;
};

BoxImportScreen::BoxImportScreen(Database &db, MessageSink &messages, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages)
{
    setObjectName(QStringLiteral("frmZ3950Box"));
    setWindowTitle(QStringLiteral("按ISBN批量编目"));
    resize(1000, 600);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *sourceLabel = new QLabel(QStringLiteral("检索目标(&T)："), this);
    top->addWidget(sourceLabel);
    m_source = new QComboBox(this);
    sourceLabel->setBuddy(m_source);
    m_source->setObjectName(QStringLiteral("TargetChoice"));
    m_source->addItem(QStringLiteral("全部检索目标（按顺序）"), AllInOrder);
    // A database error while loading the targets is shown and leaves m_targets empty, so the combo
    // offers only the all-targets entry and the no-targets text goes into the summary.
    try {
        m_targets = Z3950Targets::enabled(m_db);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
    }
    // The item data is the index into m_targets that chosenTargets reads back.
    for (int i = 0; i < m_targets.size(); ++i)
        m_source->addItem(m_targets.at(i).name, i);
    top->addWidget(m_source);
    auto *inputLabel = new QLabel(QStringLiteral("ISBN(&B)（扫描或输入后回车，可粘贴多行）："), this);
    top->addWidget(inputLabel);
    m_input = new QLineEdit(this);
    inputLabel->setBuddy(m_input);
    m_input->setObjectName(QStringLiteral("IsbnInput"));
    top->addWidget(m_input, 1);
    lay->addLayout(top);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("BoxGrid"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("ISBN"), QStringLiteral("状态"), QStringLiteral("图书名称"), QStringLiteral("检索目标"),
                                        QStringLiteral("记录数"), QStringLiteral("说明")});
    m_table->setColumnWidth(Isbn, 150);
    m_table->setColumnWidth(State, 150);
    m_table->setColumnWidth(Title, 300);
    m_table->setColumnWidth(Target, 120);
    m_table->setColumnWidth(Count, 60);
    m_table->horizontalHeader()->setSectionResizeMode(Note, QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(m_table, 1);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Summary"));
    lay->addWidget(m_summary);

    auto *buttons = new QHBoxLayout;
    // Auto-default is switched off so that Return in the ISBN field, which a dialog would
    // otherwise hand to a default button, only adds the ISBN.
    auto button = [&](const QString &text, const char *name, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    m_fetch = button(QStringLiteral("检索(&F)"), "FetchButton", [this] { fetch(); });
    // currentRow is -1 when no row is current, and chooseRecord then returns at once.
    m_choose = button(QStringLiteral("选择记录(&R)"), "ChooseButton", [this] { chooseRecord(m_table->currentRow()); });
    m_import = button(QStringLiteral("导入(&I)"), "ImportButton", [this] { importFound(); });
    m_export = button(QStringLiteral("导出未找到的ISBN(&E)"), "ExportButton", [this] {
        // When chooseExportFile is set, it replaces the file dialog.
        const QString path = chooseExportFile ? chooseExportFile()
                                              : QFileDialog::getSaveFileName(this, QStringLiteral("导出未找到的ISBN"), QStringLiteral("未找到的ISBN.txt"),
                                                                             QStringLiteral("文本文件 (*.txt)"));
        // An empty path is a cancelled choice and does nothing; only a failed write is reported.
        if (!path.isEmpty() && !exportNotFound(path))
            m_messages.show(QStringLiteral("无法写入文件：") + path, MessageKind::Error);
    });
    m_clear = button(QStringLiteral("清除已导入(&L)"), "ClearButton", [this] { clearImported(); });
    buttons->addStretch();
    // Closing goes through reject, so a running fetch asks before the dialog closes.
    button(QStringLiteral("关闭(&C)"), "CloseButton", [this] { reject(); });
    lay->addLayout(buttons);

    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        addIsbns(m_input->text());
        m_input->clear();
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseRecord(row); });
    // Keeps the choose button in step with the current row, which decides whether it applies.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    // updateButtons writes the summary only when targets exist, so this text stays.
    if (m_targets.isEmpty())
        m_summary->setText(QStringLiteral("没有启用的检索目标：请先在“系统设置 → Z39.50/SRU检索目标设置”中登记。"));
    updateButtons();
}

BoxImportScreen::~BoxImportScreen()
{
    // m_run is only set while a fetch runs. Clearing owner makes the worker post nothing more, and
    // cancel is there for fetchAll to see; the Run itself lives on through the worker's shared
    // pointer.
    if (m_run) {
        std::lock_guard lock(m_run->mutex);
        m_run->owner = nullptr;
        m_run->cancel = true;
    }
}

void BoxImportScreen::reject()
{
    // Only a running fetch needs confirming; answering no keeps the dialog open.
    if (m_fetching && !m_messages.ask(QStringLiteral("正在检索，确实要停止并关闭吗？"), QuestionKind::YesNo))
        return;
    QDialog::reject();
}

void BoxImportScreen::addIsbns(const QString &text)
{
    // Duplicates are compared by the first entry of isbnForms, not by the raw text, so two
    // spellings with the same key count as one line.
    QSet<QString> have;
    for (const BoxLine &l : std::as_const(m_lines))
        have.insert(CopyCatalogue::isbnForms(l.isbn).first());
    for (const QString &isbn : BoxImport::isbnsOf(text)) {
        if (have.contains(CopyCatalogue::isbnForms(isbn).first()))
            continue;
        // Adding the key here also drops repeats inside the same pasted text.
        have.insert(CopyCatalogue::isbnForms(isbn).first());
        m_lines.append(BoxLine{isbn});
        // The row is added before showLine, which fills row size-1, so row i stays line i.
        m_table->insertRow(m_table->rowCount());
        showLine(int(m_lines.size()) - 1);
    }
    updateButtons();
}

QList<Z3950Target> BoxImportScreen::chosenTargets()
{
    const int i = m_source->currentData().toInt();
    // Item data -1 gives every target in order; an index picks one, e.g. 2 gives m_targets.mid(2,
    // 1).
    return i == AllInOrder ? m_targets : m_targets.mid(i, 1);
}

void BoxImportScreen::fetch()
{
    // A second fetch while one is running is ignored.
    if (m_fetching)
        return;
    QList<int> waiting;
    QList<BoxLine> work;
    // Waiting, Failed and NotFound lines are looked up again; Found, Several and Imported lines
    // are left as they are.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).state == BoxLine::State::Waiting || m_lines.at(i).state == BoxLine::State::Failed
            || m_lines.at(i).state == BoxLine::State::NotFound) {
            waiting << i;
            // work holds fresh lines with only the ISBN, so nothing from an earlier lookup carries
            // over; waiting[k] is the m_lines index for work[k].
            work << BoxLine{m_lines.at(i).isbn};
        }
    if (waiting.isEmpty()) {
        m_messages.show(QStringLiteral("没有需要检索的ISBN！"), MessageKind::Warning);
        return;
    }
    const QList<Z3950Target> targets = chosenTargets();
    if (targets.isEmpty()) {
        m_messages.show(QStringLiteral("没有启用的检索目标！"), MessageKind::Warning);
        return;
    }
    m_fetching = true;
    // A new Run for each fetch; the queued calls compare it with m_run, so posts from an older run
    // are ignored.
    m_run = std::make_shared<Run>();
    m_run->owner = this;
    updateButtons();
    m_summary->setText(QStringLiteral("正在检索%1个ISBN……").arg(waiting.size()));
    // The worker captures copies of targets, indexes and work, and a shared pointer to Run, so it
    // touches nothing of the screen except through queued calls.
    std::thread([run = m_run, targets, waiting, work = std::move(work)]() mutable {
        // For each k that fetchAll reports, work[k] is copied under the lock into a call queued on
        // the screen's thread, where m_lines may be changed.
        BoxImport::fetchAll(targets, work, &run->cancel, [&](int k) {
            std::lock_guard lock(run->mutex);
            if (BoxImportScreen *owner = run->owner)
                QMetaObject::invokeMethod(
                    owner,
                    [owner, run, line = waiting.at(k), found = work.at(k)] {
                        // The call is dropped when a newer run has replaced this one or the line
                        // no longer exists.
                        if (owner->m_run != run || line >= owner->m_lines.size())
                            return;
                        // The whole line is replaced by the worker's result, state, rows and
                        // message together.
                        owner->m_lines[line] = found;
                        owner->showLine(line);
                    },
                    Qt::QueuedConnection);
        });
        // Once fetchAll returns, one last queued call ends the fetch on the screen's thread.
        std::lock_guard lock(run->mutex);
        if (BoxImportScreen *owner = run->owner)
            QMetaObject::invokeMethod(
                owner,
                [owner, run] {
                    if (owner->m_run != run)
                        return;
                    owner->m_fetching = false;
                    // Releases the screen's share of Run; the worker and any calls still queued
                    // hold their own.
                    owner->m_run.reset();
                    owner->updateButtons();
                },
                Qt::QueuedConnection);
    }).detach();
}

void BoxImportScreen::chooseRecord(int line)
{
    // Refused while fetching, since a queued result could replace the line being chosen for.
    if (line < 0 || line >= m_lines.size() || m_fetching)
        return;
    BoxLine &l = m_lines[line];
    // Only a Several line with at least two rows gets the chooser.
    if (l.rows.size() < 2 || l.state != BoxLine::State::Several)
        return;
    QList<CatalogueRecord> records;
    for (const QStringList &r : std::as_const(l.rows))
        records << CopyRecords::toCatalogueRecord(MarcProfile::Kind::Books, r);
    LookupChooserDialog chooser(LookupCache::Kind::Book, records, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // The choice is mapped back by equality with the converted records; if two rows convert to
    // equal records the first one wins, and a record not found leaves chosen as it was.
    const qsizetype at = records.indexOf(chooser.chosen());
    if (at >= 0)
        l.chosen = int(at);
    // Redraws the state column, which shows the chosen record one-based.
    showLine(line);
}

void BoxImportScreen::importFound()
{
    if (m_fetching)
        return;
    bool any = false;
    for (const BoxLine &l : std::as_const(m_lines))
        any = any || l.importable();
    if (!any) {
        m_messages.show(QStringLiteral("没有可导入的记录：请先检索。"), MessageKind::Warning);
        return;
    }
    // Duplicates are left to ask the operator; afterwards every line is redrawn, since the import
    // works on m_lines.
    const BoxImport::Summary s = BoxImport::importLines(m_db, m_messages, m_lines, DuplicateChoice::Ask);
    for (int i = 0; i < m_lines.size(); ++i)
        showLine(i);
    updateButtons();
    // With a database failure no counts are shown.
    if (!s.databaseOk)
        return;
    m_messages.show(QStringLiteral("导入%1册，跳过%2册，失败%3册。").arg(s.imported).arg(s.skipped).arg(s.failed),
                    s.failed ? MessageKind::Warning : MessageKind::Information);
}

bool BoxImportScreen::exportNotFound(const QString &path)
{
    // QSaveFile writes aside and replaces the file only on commit, so a failed export leaves any
    // existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = BoxImport::notFoundText(m_lines).toUtf8();
    // A short write returns false without committing, and the uncommitted file is discarded.
    return f.write(text) == text.size() && f.commit();
}

void BoxImportScreen::clearImported()
{
    for (int i = int(m_lines.size()) - 1; i >= 0; --i)
        if (m_lines.at(i).state == BoxLine::State::Imported) {
            m_lines.removeAt(i);
            m_table->removeRow(i);
        }
    updateButtons();
}

void BoxImportScreen::showLine(int i)
{
    const BoxLine &l = m_lines.at(i);
    auto set = [&](int c, const QString &text) {
        auto *item = m_table->item(i, c);
        // Items are made on a row's first draw and reused afterwards.
        if (!item)
            m_table->setItem(i, c, item = new QTableWidgetItem);
        item->setText(text);
    };
    set(Isbn, l.isbn);
    QString state = BoxLine::stateText(l.state);
    // chosen is zero-based; the state shows it one-based, e.g. chosen 1 shows 第2条.
    if (l.state == BoxLine::State::Several)
        state += QStringLiteral("（第%1条）").arg(l.chosen + 1);
    set(State, state);
    set(Title, l.rows.isEmpty() ? QString() : l.rows.value(l.chosen).value(CopyRecords::importProfile(MarcProfile::Kind::Books).titleColumn));
    set(Target, l.target);
    set(Count, l.rows.isEmpty() ? QString() : QString::number(l.rows.size()));
    set(Note, l.state == BoxLine::State::Imported ? QStringLiteral("图书编号 ") + l.number : l.message);
    updateButtons();
}

void BoxImportScreen::updateButtons()
{
    int found = 0, several = 0, missing = 0, done = 0, waiting = 0;
    for (const BoxLine &l : std::as_const(m_lines)) {
        found += l.state == BoxLine::State::Found;
        several += l.state == BoxLine::State::Several;
        // Not found and failed lines count together as missing, and any of them enables the
        // export.
        missing += l.state == BoxLine::State::NotFound || l.state == BoxLine::State::Failed;
        done += l.state == BoxLine::State::Imported;
        waiting += l.state == BoxLine::State::Waiting;
    }
    m_fetch->setEnabled(!m_fetching && !m_targets.isEmpty());
    // Only Found and Several lines are importable, so import needs one of them.
    m_import->setEnabled(!m_fetching && found + several > 0);
    const int row = m_table->currentRow();
    m_choose->setEnabled(!m_fetching && row >= 0 && row < m_lines.size() && m_lines.at(row).state == BoxLine::State::Several);
    // The export does not depend on m_fetching, so it stays available during a fetch.
    m_export->setEnabled(missing > 0);
    m_clear->setEnabled(!m_fetching && done > 0);
    if (!m_targets.isEmpty())
        m_summary->setText(QStringLiteral("共%1个ISBN：找到%2，多条记录%3，未找到%4，已导入%5，等待检索%6%7")
                               .arg(m_lines.size())
                               .arg(found)
                               .arg(several)
                               .arg(missing)
                               .arg(done)
                               .arg(waiting)
                               .arg(m_fetching ? QStringLiteral("（正在检索……）") : QString()));
}

} // namespace qandor
