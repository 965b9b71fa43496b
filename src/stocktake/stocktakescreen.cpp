/*
 * A Qt dialog that runs stocktakes: choose or create one, scan copy numbers or load a collector
 * file, and watch progress per shelf location. It also settles lent copies found on the shelf,
 * shows the report and closes the stocktake. chooseStocktake is the hub: it drops the current
 * scanner, builds a StocktakeScanner only for an open stocktake, and enables the buttons that fit.
 * Every typed scan goes through scanTyped to showOutcome, which colours the answer, keeps the last
 * lent-found outcome for F5/F6 and updates the count grid in place. m_all and the combo box share
 * indexes, so reloadList rebuilds both together.
 */
#include "stocktake/stocktakescreen.h"
#include "circulation/shelffinds.h"
#include "data/messagesink.h"
#include "reports/recordlistscreen.h"
#include "stocktake/collectorfile.h"
#include "stocktake/stocktakereport.h"
#include "widgets/datagrid.h"
#include "widgets/datebox.h"
#include "widgets/gridexport.h"
#include "widgets/gridprint.h"
#include "widgets/progresswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qandor {

namespace {

// Auto-default is off so Return in the scan field reaches returnPressed and never presses a button
// of the dialog.
QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The scope of a new stocktake.
class NewStocktakeDialog : public QDialog {
public:
    explicit NewStocktakeDialog(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("NewStocktake"));
        setWindowTitle(QStringLiteral("新建盘点"));
        auto *form = new QFormLayout;
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("StocktakeName"));
        name->setMaxLength(100);
        // Proposes a name from the current year and month; create() refuses it if that name
        // already exists.
        name->setText(QDate::currentDate().toString(QStringLiteral("yyyy年M月盘点")));
        books = new QCheckBox(QStringLiteral("图书"), this);
        books->setObjectName(QStringLiteral("ScopeBooks"));
        books->setChecked(true);
        magazines = new QCheckBox(QStringLiteral("期刊"), this);
        magazines->setObjectName(QStringLiteral("ScopeMagazines"));
        auto *kinds = new QHBoxLayout;
        kinds->addWidget(books);
        kinds->addWidget(magazines);
        kinds->addStretch();
        auto edit = [this](const char *objectName, const QString &hint) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(objectName));
            e->setPlaceholderText(hint);
            return e;
        };
        classes = edit("ScopeClasses", QStringLiteral("分类号开头，多个用逗号分隔，如 I2,K8；空：不限"));
        places = edit("ScopePlaces", QStringLiteral("存放位置，多个用逗号分隔；空：不限"));
        batches = edit("ScopeBatches", QStringLiteral("批次（仅图书），多个用逗号分隔；空：不限"));
        from = new DateBox(this);
        from->setObjectName(QStringLiteral("ScopeFrom"));
        to = new DateBox(this);
        to->setObjectName(QStringLiteral("ScopeTo"));
        auto *dates = new QHBoxLayout;
        dates->addWidget(from);
        dates->addWidget(new QLabel(QStringLiteral("至"), this));
        dates->addWidget(to);
        form->addRow(QStringLiteral("盘点名称："), name);
        form->addRow(QStringLiteral("盘点资料："), kinds);
        form->addRow(QStringLiteral("分类号："), classes);
        form->addRow(QStringLiteral("存放位置："), places);
        form->addRow(QStringLiteral("批次："), batches);
        form->addRow(QStringLiteral("入库日期："), dates);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("开始盘点"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(form);
        lay->addWidget(buttons);
        resize(520, sizeHint().height());
    }
    // Comma lists are split by splitList. An invalid date leaves that end of the entry range open,
    // as the scope's rule says.
    StocktakeScope scope() const
    {
        StocktakeScope s;
        s.books = books->isChecked();
        s.magazines = magazines->isChecked();
        s.classPrefixes = StocktakeScope::splitList(classes->text());
        s.locations = StocktakeScope::splitList(places->text());
        s.batches = StocktakeScope::splitList(batches->text());
        s.enteredFrom = from->date();
        s.enteredTo = to->date();
        return s;
    }
    // Public so newStocktake can read the name straight from the dialog.
    QLineEdit *name, *classes, *places, *batches;
    QCheckBox *books, *magazines;
    DateBox *from, *to;
};

// The column order matches the QVariantList each report row is turned into in showReport.
QList<GridColumn> reportColumns()
{
    return {listColumn(QStringLiteral("类别"), 70), listColumn(QStringLiteral("存放位置"), 100), listColumn(QStringLiteral("分类号"), 80),
            listColumn(QStringLiteral("种类"), 40), listColumn(QStringLiteral("编号"), 90), listColumn(QStringLiteral("名称"), 200),
            listColumn(QStringLiteral("状态"), 50), listColumn(QStringLiteral("说明"), 220)};
}

} // namespace

StocktakeScreen::StocktakeScreen(Database &db, MessageSink &messages, QString operatorName, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_operator(std::move(operatorName))
{
    setObjectName(QStringLiteral("StocktakeForm"));
    setWindowTitle(QStringLiteral("图书盘点"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(980, 640);

    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("StocktakeBox"));
    m_choice->setMinimumWidth(260);
    auto *add = button("NewButton", QStringLiteral("新建盘点(&N)"), this);
    m_scope = new QLabel(this);
    m_scope->setObjectName(QStringLiteral("ScopeLabel"));
    m_scope->setWordWrap(true);
    auto *top = new QHBoxLayout;
    auto *choiceLabel = new QLabel(QStringLiteral("盘点(&K)："), this);
    choiceLabel->setBuddy(m_choice);
    top->addWidget(choiceLabel);
    top->addWidget(m_choice);
    top->addWidget(add);
    top->addWidget(m_scope, 1);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("ScanEdit"));
    m_input->setMaxLength(50);
    m_input->setPlaceholderText(QStringLiteral("扫描或输入图书/期刊编号，回车"));
    QFont big = m_input->font();
    big.setPointSize(16);
    m_input->setFont(big);
    m_answer = new QLabel(QStringLiteral("请选择或新建一次盘点，然后开始扫描。"), this);
    m_answer->setObjectName(QStringLiteral("AnswerLabel"));
    m_answer->setWordWrap(true);
    m_answer->setMinimumHeight(64);
    QFont answerFont = m_answer->font();
    answerFont.setPointSize(14);
    answerFont.setBold(true);
    m_answer->setFont(answerFont);
    m_answer->setAutoFillBackground(true);
    m_answer->setMargin(8);

    m_lines = new QListWidget(this);
    m_lines->setObjectName(QStringLiteral("ScanList"));
    // Column 0 is location, 1 scanned, 2 expected. refreshCounts and showOutcome both address
    // cells by these indexes.
    m_counts = new QTableWidget(0, 3, this);
    m_counts->setObjectName(QStringLiteral("CountGrid"));
    m_counts->setHorizontalHeaderLabels({QStringLiteral("存放位置"), QStringLiteral("已盘"), QStringLiteral("应盘")});
    m_counts->verticalHeader()->hide();
    m_counts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_counts->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_counts->setMinimumWidth(300);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("TotalLabel"));
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("各存放位置进度："), this));
    right->addWidget(m_counts, 1);
    right->addWidget(m_total);
    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(m_input);
    left->addWidget(m_answer);
    left->addWidget(new QLabel(QStringLiteral("本次扫描记录（最新在上）："), this));
    left->addWidget(m_lines, 1);
    middle->addLayout(left, 3);
    middle->addLayout(right, 2);

    m_waived = button("WaivedReturnButton", QStringLiteral("免费归还(F5)"), this);
    m_dated = button("DatedReturnButton", QStringLiteral("按日归还(F6)"), this);
    m_load = button("LoadButton", QStringLiteral("载入采集器文件(&L)"), this);
    m_report = button("ReportButton", QStringLiteral("盘点报告(&R)"), this);
    m_close = button("CloseButton", QStringLiteral("结束盘点(&E)"), this);
    auto *refresh = button("RefreshButton", QStringLiteral("刷新进度(&G)"), this);
    auto *quit = button("QuitButton", QStringLiteral("退出(&Q)"), this);
    auto *bottom = new QHBoxLayout;
    for (QPushButton *b : {m_waived, m_dated, m_load, refresh, m_report, m_close})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(quit);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(middle, 1);
    lay->addLayout(bottom);

    connect(add, &QPushButton::clicked, this, &StocktakeScreen::newStocktake);
    connect(m_choice, &QComboBox::currentIndexChanged, this, &StocktakeScreen::chooseStocktake);
    // The field is cleared before the scan, so a barcode reader's next number lands in an empty
    // field whatever the outcome.
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        const QString typed = m_input->text();
        m_input->clear();
        scanTyped(typed);
    });
    connect(m_waived, &QPushButton::clicked, this, [this] { returnLentFound(false); });
    connect(m_dated, &QPushButton::clicked, this, [this] { returnLentFound(true); });
    connect(m_load, &QPushButton::clicked, this, &StocktakeScreen::loadFile);
    connect(refresh, &QPushButton::clicked, this, &StocktakeScreen::refreshCounts);
    connect(m_report, &QPushButton::clicked, this, &StocktakeScreen::showReport);
    connect(m_close, &QPushButton::clicked, this, &StocktakeScreen::closeIt);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    // Selects the first open stocktake, if any, which also builds its scanner and fills the
    // counts.
    reloadList();
    m_input->setFocus();
}

StocktakeScreen::~StocktakeScreen() = default;

// Misplaced and out-of-scope share yellow, and unknown and failed share red. Empty, and any value
// not listed, falls through to white.
QColor StocktakeScreen::colourOf(ScanResult r)
{
    switch (r) {
    case ScanResult::Counted: return QColor(0xc8, 0xf0, 0xc8);   // green
    case ScanResult::LostFound: return QColor(0xb8, 0xe0, 0xff); // blue
    case ScanResult::LentFound: return QColor(0xff, 0xd0, 0x80); // orange
    case ScanResult::Misplaced:
    case ScanResult::OutOfScope: return QColor(0xff, 0xf0, 0x80); // yellow
    case ScanResult::Repeat: return QColor(0xe0, 0xe0, 0xe0);    // grey
    case ScanResult::Unknown:
    case ScanResult::Failed: return QColor(0xff, 0xa0, 0xa0);    // red
    case ScanResult::Empty: break;
    }
    return QColor(Qt::white);
}

// A select of 0 means "first open stocktake". On a database error the list is emptied, so the
// screen shows nothing selected rather than stale rows.
void StocktakeScreen::reloadList(qint64 select)
{
    try {
        m_all = Stocktakes::list(m_db);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        m_all.clear();
    }
    // Without the blocker every clear and addItem would run chooseStocktake; it runs once at the
    // end instead.
    QSignalBlocker block(m_choice);
    m_choice->clear();
    int index = -1;
    for (int i = 0; i < m_all.size(); ++i) {
        const StocktakeInfo &s = m_all.at(i);
        m_choice->addItem(s.name + (s.open ? QStringLiteral("（进行中）") : QStringLiteral("（已结束）")));
        // Example: stocktakes [A closed, B open, C open] with select 0 pick B (index 1); with C's
        // id they pick C (2). An id not found, or no open stocktake, leaves -1, and then index 0
        // is shown.
        if (index < 0 && (select ? s.id == select : s.open))
            index = i;
    }
    m_choice->setCurrentIndex(index < 0 && !m_all.isEmpty() ? 0 : index);
    chooseStocktake();
}

// Matches the stored name exactly. The explicit chooseStocktake covers the case where the index is
// already i and no change signal fires.
bool StocktakeScreen::selectStocktake(const QString &name)
{
    for (int i = 0; i < m_all.size(); ++i) {
        if (m_all.at(i).name == name) {
            m_choice->setCurrentIndex(i);
            chooseStocktake();
            return true;
        }
    }
    return false;
}

void StocktakeScreen::chooseStocktake()
{
    // The old scanner is destroyed before a new one is made, so its connection setting is given
    // back first.
    m_scanner.reset();
    m_lastLentFound.reset();
    m_lines->clear();
    const int i = m_choice->currentIndex();
    const bool any = i >= 0 && i < m_all.size();
    const bool open = any && m_all.at(i).open;
    if (any) {
        const StocktakeInfo &s = m_all.at(i);
        m_scope->setText(QStringLiteral("范围：") + s.scope.describe() + QStringLiteral("；") + s.openedBy + QStringLiteral("于")
                         + s.openedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("开始")
                         + (s.open ? QString()
                                   : QString(QStringLiteral("，") + s.closedBy + QStringLiteral("于") + s.closedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                             + QStringLiteral("结束，登记遗失") + QString::number(s.lostCount) + QStringLiteral("册"))));
        // A closed stocktake gets no scanner, so scanTyped and loadFile do nothing for it.
        if (open)
            m_scanner = std::make_unique<StocktakeScanner>(m_db, s, m_operator);
    } else {
        m_scope->clear();
    }
    m_input->setEnabled(open);
    m_load->setEnabled(open);
    m_close->setEnabled(open);
    m_report->setEnabled(any);
    // The kept lent-found outcome was just cleared, so F5/F6 start disabled for every stocktake.
    m_waived->setEnabled(false);
    m_dated->setEnabled(false);
    refreshCounts();
    if (open)
        m_input->setFocus();
}

void StocktakeScreen::refreshCounts()
{
    m_counts->setRowCount(0);
    m_total->clear();
    const int i = m_choice->currentIndex();
    if (i < 0 || i >= m_all.size())
        return;
    QList<LocationCount> counts;
    try {
        counts = locationCounts(m_db, m_all.at(i));
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return;
    }
    int scanned = 0, expected = 0;
    m_counts->setRowCount(int(counts.size()));
    for (int r = 0; r < counts.size(); ++r) {
        const LocationCount &c = counts.at(r);
        // An empty location is shown under a placeholder word; showOutcome matches rows by this
        // shown text, so both places must use the same word.
        m_counts->setItem(r, 0, new QTableWidgetItem(c.location.isEmpty() ? QStringLiteral("（未定）") : c.location));
        m_counts->setItem(r, 1, new QTableWidgetItem(QString::number(c.scanned)));
        m_counts->setItem(r, 2, new QTableWidgetItem(QString::number(c.expected)));
        for (int col : {1, 2})
            m_counts->item(r, col)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        scanned += c.scanned;
        expected += c.expected;
    }
    m_total->setText(QStringLiteral("合计：已盘 ") + QString::number(scanned) + QStringLiteral(" / 应盘 ") + QString::number(expected));
}

void StocktakeScreen::scanTyped(const QString &number)
{
    if (!m_scanner)
        return;
    ScanOutcome o;
    try {
        o = m_scanner->scan(number);
    } catch (const DbError &e) {
        // A failed save is shown like any other outcome (red, beeping) so the operator rescans;
        // nothing of it was written.
        o.result = ScanResult::Failed;
        o.number = number.trimmed();
        o.line = QStringLiteral("未能保存：[") + o.number + QStringLiteral("]请重新扫描。") + e.userMessage();
    }
    // Blank input gives Empty and leaves the screen unchanged.
    if (o.result == ScanResult::Empty)
        return;
    showOutcome(o);
}

void StocktakeScreen::showOutcome(const ScanOutcome &o)
{
    QPalette pal = m_answer->palette();
    pal.setColor(QPalette::Window, colourOf(o.result));
    m_answer->setPalette(pal);
    m_answer->setText(o.line);
    auto *item = new QListWidgetItem(QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) + o.line);
    item->setBackground(colourOf(o.result));
    m_lines->insertItem(0, item);
    // Keeps only the 500 newest lines; the newest are at the top.
    while (m_lines->count() > 500)
        delete m_lines->takeItem(m_lines->count() - 1);
    // The operator looks up only when the shelf needs a look: a counted copy
    // is silent, anything else rings.
    if (o.result != ScanResult::Counted)
        QApplication::beep();
    // Only a later lent-found scan replaces the kept one, so F5/F6 still act on it after other
    // scans.
    if (o.result == ScanResult::LentFound)
        m_lastLentFound = o;
    m_waived->setEnabled(m_lastLentFound.has_value());
    m_dated->setEnabled(m_lastLentFound.has_value());
    // The running count follows the scan without reading the shelf again.
    if ((o.result == ScanResult::Counted || o.result == ScanResult::LostFound) && o.inScope) {
        const QString place = o.location.isEmpty() ? QStringLiteral("（未定）") : o.location;
        bool found = false;
        for (int r = 0; r < m_counts->rowCount(); ++r) {
            if (m_counts->item(r, 0)->text() == place) {
                m_counts->item(r, 1)->setText(QString::number(m_counts->item(r, 1)->text().toInt() + 1));
                if (o.result == ScanResult::LostFound) // it is on the shelf by status now
                    m_counts->item(r, 2)->setText(QString::number(m_counts->item(r, 2)->text().toInt() + 1));
                m_counts->selectRow(r);
                found = true;
            }
        }
        // A location not yet in the grid needs a full reread to get its row and expected count.
        if (!found)
            refreshCounts();
        else {
            // Totals are summed from the grid cells rather than reread, so they match the rows
            // just changed.
            int scanned = 0, expected = 0;
            for (int r = 0; r < m_counts->rowCount(); ++r) {
                scanned += m_counts->item(r, 1)->text().toInt();
                expected += m_counts->item(r, 2)->text().toInt();
            }
            m_total->setText(QStringLiteral("合计：已盘 ") + QString::number(scanned) + QStringLiteral(" / 应盘 ") + QString::number(expected));
        }
    }
}

void StocktakeScreen::keyPressEvent(QKeyEvent *e)
{
    // F5/F6 act only while their buttons are enabled; every other key, Esc included, goes to
    // QDialog.
    if (e->key() == Qt::Key_F5 && m_waived->isEnabled()) {
        returnLentFound(false);
        return;
    }
    if (e->key() == Qt::Key_F6 && m_dated->isEnabled()) {
        returnLentFound(true);
        return;
    }
    QDialog::keyPressEvent(e);
}

void StocktakeScreen::returnLentFound(bool dated)
{
    // Without a kept outcome of known kind there is nothing to return.
    if (!m_lastLentFound || !m_lastLentFound->kind)
        return;
    // Copied so the outcome stays fixed while the input dialogs below are open.
    const ScanOutcome o = *m_lastLentFound;
    std::optional<QDate> day;
    if (dated) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("按日归还"),
                                                   QStringLiteral("编号为[") + o.number + QStringLiteral("]的资料按哪一天归还计费（yyyy-MM-dd）："),
                                                   QLineEdit::Normal, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), &ok);
        if (!ok)
            return;
        // Strict yyyy-MM-dd after trimming; anything else is refused before the note is asked.
        day = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!day->isValid()) {
            m_messages.show(QStringLiteral("日期格式不正确，请按yyyy-MM-dd输入！"), MessageKind::Warning);
            return;
        }
    }
    bool ok = false;
    const QString note = QInputDialog::getText(this, dated ? QStringLiteral("按日归还") : QStringLiteral("免费归还"),
                                               QStringLiteral("备注（可不填）："), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    ShelfFindOutcome r;
    try {
        // The note is prefixed with the stocktake's name. m_scanner exists here because
        // chooseStocktake clears m_lastLentFound whenever it drops the scanner.
        r = ShelfFinds::returnFoundOnShelf(m_db, *o.kind == StockKind::Book ? DeskSql::ItemKind::Book : DeskSql::ItemKind::Magazine,
                                           o.number, day, QStringLiteral("盘点“") + m_scanner->info().name + QStringLiteral("”：") + note,
                                           m_operator);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return;
    }
    m_messages.show(r.message, r.ok ? MessageKind::Information : MessageKind::Warning);
    // Only a success forgets the outcome; a refusal leaves F5/F6 enabled to try again.
    if (r.ok) {
        m_lastLentFound.reset();
        m_waived->setEnabled(false);
        m_dated->setEnabled(false);
    }
    m_input->setFocus();
}

void StocktakeScreen::newStocktake()
{
    NewStocktakeDialog d(this);
    // After a refusal the same dialog opens again with the operator's entries kept; a database
    // error or Cancel ends the loop.
    while (d.exec() == QDialog::Accepted) {
        QString refusal;
        qint64 id = 0;
        try {
            id = Stocktakes::create(m_db, d.name->text(), d.scope(), m_operator, &refusal);
        } catch (const DbError &e) {
            m_messages.showDbError(e);
            return;
        }
        if (id) {
            // Reloads and selects the new stocktake by id, which also builds its scanner.
            reloadList(id);
            return;
        }
        m_messages.show(refusal, MessageKind::Warning);
    }
}

void StocktakeScreen::loadFile()
{
    if (!m_scanner)
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("载入采集器文件"), QString(),
                                                      QStringLiteral("文本文件 (*.txt *.csv *.dat);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_messages.show(QStringLiteral("无法打开文件：") + path, MessageKind::Warning);
        return;
    }
    // The whole file is read into memory and parsed before anything is applied.
    const CollectorParse parsed = parseCollectorFile(file.readAll());
    ProgressWindow progress(ProgressWindow::processingCaption(), int(parsed.lines.size()), this);
    progress.show();
    // processEvents keeps the progress window painting and its cancel button working; returning
    // false stops the load.
    const CollectorLoad load = applyCollectorFile(*m_scanner, parsed, [&](int done, int) {
        progress.setPosition(done);
        QApplication::processEvents();
        return !progress.cancelled();
    });
    progress.close();
    // Counts are reread whole, since a file can touch many locations.
    refreshCounts();
    // A warning if anything failed or any line could not be read, otherwise information.
    m_messages.show(load.summary(), load.failure.isEmpty() && load.badLines.isEmpty() ? MessageKind::Information : MessageKind::Warning);
}

void StocktakeScreen::showReport()
{
    const int i = m_choice->currentIndex();
    if (i < 0 || i >= m_all.size())
        return;
    // Copied from m_all; a closed stocktake can be reported too.
    const StocktakeInfo info = m_all.at(i);
    StocktakeReport r;
    try {
        r = StocktakeReport::make(m_db, info);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return;
    }
    PageRows rows;
    rows.columns = QStringList{QStringLiteral("类别"), QStringLiteral("存放位置"), QStringLiteral("分类号"), QStringLiteral("种类"),
                               QStringLiteral("编号"),  QStringLiteral("名称"),    QStringLiteral("状态"),   QStringLiteral("说明")};
    for (const StocktakeReportRow &row : std::as_const(r.rows))
        rows.rows << QVariantList{row.category, row.location, row.classNumber, row.kind, row.number, row.title, row.status, row.note};
    const QString title = QStringLiteral("盘点报告：") + info.name;

    QDialog d(this);
    d.setObjectName(QStringLiteral("StocktakeReport"));
    d.setWindowTitle(title);
    d.resize(1000, 620);
    auto *summary = new QLabel(QStringLiteral("已盘 ") + QString::number(r.counted) + QStringLiteral("，缺失 ") + QString::number(r.missing)
                                   + QStringLiteral("，错架 ") + QString::number(r.misplaced) + QStringLiteral("，借出在架 ")
                                   + QString::number(r.lentFound) + QStringLiteral("，未知编号 ") + QString::number(r.unknown)
                                   + QStringLiteral("，范围外 ") + QString::number(r.outOfScope)
                                   + QStringLiteral("。缺失按当前状态计算；盘点开始后归还的资料不计缺失。"),
                               &d);
    summary->setObjectName(QStringLiteral("ReportSummary"));
    summary->setWordWrap(true);
    auto *grid = new DataGrid(&d);
    grid->setObjectName(QStringLiteral("ReportGrid"));
    QList<GridColumn> cols = reportColumns();
    // The first column also shows the number of rows, with this unit word.
    withRowCount(cols.first(), QStringLiteral("条"));
    grid->setColumns(cols);
    grid->setPage(rows);
    auto *excel = button("ExportButton", QStringLiteral("导出Excel(&X)"), &d);
    auto *text = button("ExportTextButton", QStringLiteral("导出文本(&T)"), &d);
    auto *print = button("PrintButton", QStringLiteral("打印(&P)"), &d);
    auto *quit = button("QuitButton", QStringLiteral("关闭(&Q)"), &d);
    // The lambdas capture locals by reference; d.exec() below runs the dialog inside this
    // function, so those locals live while it is open.
    connect(excel, &QPushButton::clicked, &d, [&] { exportGrid(*grid, title, QStringLiteral("xls"), m_messages, &d); });
    connect(text, &QPushButton::clicked, &d, [&] { exportGrid(*grid, title, QStringLiteral("txt"), m_messages, &d); });
    connect(print, &QPushButton::clicked, &d, [&] { printGrid(*grid, true, title); });
    connect(quit, &QPushButton::clicked, &d, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {excel, text, print})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(quit);
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(summary);
    lay->addWidget(grid, 1);
    lay->addLayout(buttons);
    d.exec();
}

void StocktakeScreen::closeIt()
{
    const int i = m_choice->currentIndex();
    if (i < 0 || i >= m_all.size() || !m_all.at(i).open)
        return;
    const StocktakeInfo info = m_all.at(i);
    // Two separate questions: answering No to the second still closes, only without marking copies
    // lost.
    if (!m_messages.ask(QStringLiteral("是否确定结束盘点“") + info.name + QStringLiteral("”？结束后不能再扫描。"), QuestionKind::YesNo))
        return;
    const bool markLost = m_messages.ask(QStringLiteral("是否将未扫描到的在馆资料登记为“遗失”？\n（预定的资料、盘点开始后归还的资料不登记。）"),
                                         QuestionKind::YesNo);
    CloseOutcome out;
    m_scanner.reset(); // its connection setting goes back before the close
    try {
        out = closeStocktake(m_db, info.id, markLost, m_operator);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        // Reloads after a failure so the list and buttons show the stocktake's stored state.
        reloadList(info.id);
        return;
    }
    m_messages.show(out.message, out.ok ? MessageKind::Information : MessageKind::Warning);
    // Reloads whatever the outcome, so a stocktake closed by another desk shows as closed and
    // scanning stops.
    reloadList(info.id);
}

} // namespace qandor
