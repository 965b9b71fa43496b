/*
 * Edits the copy-cataloguing targets as one table row per target, with combo boxes for protocol,
 * record format and charset and a checkable cell for enabling. The constructor loads rows from
 * Z3950Targets::all, and addRow builds each row. Every action that reads rows back goes through
 * targets(): save checks and writes the whole list, moveCurrent rebuilds the table in the new
 * order, and testCurrent sends one search through the dialog's own CopyCatalogueClient. The
 * client's answered signal writes the outcome into the result label, so a test reports after the
 * fact rather than inside testCurrent.
 */
#include "import/z3950targetsdialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qandor {

namespace {
// The enum's order fixes both the header labels set in the constructor and the cell index each row
// uses. ColumnCount comes last so that it equals the number of columns, 11.
enum Column { Name, Host, Port, Base, Protocol, Syntax, Charset, User, Password, Timeout, Enabled, ColumnCount };

// The password column shows dots and is typed unseen.
class PasswordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        // Every character becomes the same mark, so the length shows but not the text. An empty
        // password shows as nothing.
        return QString(value.toString().size(), QChar(0x25CF));
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only a QLineEdit editor is switched to hidden echo; the cast leaves any other editor
        // type as the base class made it.
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setEchoMode(QLineEdit::Password);
        return w;
    }
};

// The box is not editable, so a current text that is not among the items leaves the first item
// selected. For example, an unknown charset name shows as UTF-8.
QComboBox *choice(const QStringList &items, const QString &current)
{
    auto *box = new QComboBox;
    box->addItems(items);
    box->setCurrentText(current);
    return box;
}
} // namespace

Z3950TargetsDialog::Z3950TargetsDialog(Database &db, MessageSink &messages, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_client(new CopyCatalogueClient(this))
{
    setObjectName(QStringLiteral("frmZ3950Targets"));
    setWindowTitle(QStringLiteral("Z39.50/SRU检索目标设置"));
    resize(1060, 420);
    auto *lay = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("图书、期刊编目窗口和“按ISBN批量编目”从这些检索目标复制书目记录，按列表顺序检索；"
                                           "未勾选“启用”的目标不检索。地址、数据库名和字符集请向提供服务的图书馆确认。"),
                            this);
    hint->setWordWrap(true);
    lay->addWidget(hint);
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("TargetGrid"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("主机"), QStringLiteral("端口"), QStringLiteral("数据库"),
                                        QStringLiteral("协议"), QStringLiteral("记录格式"), QStringLiteral("字符集"), QStringLiteral("用户名"),
                                        QStringLiteral("密码"), QStringLiteral("超时(秒)"), QStringLiteral("启用")});
    m_table->setColumnWidth(Name, 170);
    m_table->setColumnWidth(Host, 130);
    m_table->setColumnWidth(Protocol, 85);
    m_table->setColumnWidth(Syntax, 90);
    m_table->setColumnWidth(Charset, 85);
    m_table->setColumnWidth(Port, 60);
    m_table->setColumnWidth(Base, 90);
    m_table->setColumnWidth(User, 80);
    m_table->setColumnWidth(Password, 80);
    m_table->setColumnWidth(Timeout, 70);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setItemDelegateForColumn(Password, new PasswordDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(m_table, 1);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("TestResult"));
    m_result->setWordWrap(true);
    lay->addWidget(m_result);

    auto *buttons = new QHBoxLayout;
    // setAutoDefault(false) keeps each push button from becoming the dialog's default, so pressing
    // Enter while editing a cell does not click a button such as Save.
    auto button = [&](const QString &text, const char *name, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("添加(&A)"), "AddButton", [this] {
        Z3950Target t;
        t.name = QStringLiteral("新检索目标");
        addRow(t);
        // The new row is selected and its name cell is opened for editing, so the placeholder name
        // can be typed over at once.
        m_table->setCurrentCell(m_table->rowCount() - 1, Name);
        m_table->editItem(m_table->item(m_table->rowCount() - 1, Name));
    });
    button(QStringLiteral("删除(&D)"), "DeleteButton", [this] {
        // This removes the row from the table only; the database changes when Save writes the
        // whole list.
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
    });
    button(QStringLiteral("上移(&U)"), "UpButton", [this] { moveCurrent(-1); });
    button(QStringLiteral("下移(&N)"), "DownButton", [this] { moveCurrent(1); });
    // The examples are appended after the existing rows, not put in their place. A name that
    // appears twice is refused when saving.
    button(QStringLiteral("添加示例(&E)"), "ExampleButton", [this] {
        for (const Z3950Target &t : Z3950Targets::examples())
            addRow(t);
    });
    button(QStringLiteral("测试(&T)"), "TestButton", [this] { testCurrent(); });
    buttons->addStretch();
    button(QStringLiteral("保存(&S)"), "SaveButton", [this] {
        if (save())
            accept();
    });
    button(QStringLiteral("关闭(&C)"), "CloseButton", [this] { reject(); });
    lay->addLayout(buttons);

    // A Found answer reports both the hit count and the number of records read; a test asks for
    // one record, so the read count is at most 1. Any other status shows the client's own message.
    connect(m_client, &CopyCatalogueClient::answered, this, [this](const CopyCatalogue::Answer &a) {
        using S = CopyCatalogue::Answer::Status;
        m_result->setText(a.status == S::Found      ? QStringLiteral("“%1”连接正常：找到%2条记录，已读取%3条。").arg(a.target).arg(a.hits).arg(a.records.size())
                          : a.status == S::NotFound ? QStringLiteral("“%1”连接正常（测试检索没有找到记录）。").arg(a.target)
                                                    : a.message);
    });

    // If loading fails the error is shown and the dialog opens with an empty table.
    try {
        setTargets(Z3950Targets::all(m_db));
    } catch (const DbError &e) {
        m_messages.showDbError(e);
    }
}

void Z3950TargetsDialog::addRow(const Z3950Target &t)
{
    // r is the old row count, so the new row is appended at the end.
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    auto text = [&](int c, const QString &v) { m_table->setItem(r, c, new QTableWidgetItem(v)); };
    text(Name, t.name);
    text(Host, t.host);
    text(Port, QString::number(t.port));
    text(Base, t.database);
    // The choices are cell widgets, not items, and targets() reads them back through qobject_cast.
    // Every row must therefore be built here for that cast to find a combo box.
    m_table->setCellWidget(r, Protocol, choice({QStringLiteral("Z39.50"), QStringLiteral("SRU")}, Z3950Target::protocolName(t.protocol)));
    m_table->setCellWidget(r, Syntax, choice({QStringLiteral("CNMARC"), QStringLiteral("MARC21")}, Z3950Target::syntaxName(t.syntax)));
    m_table->setCellWidget(r, Charset,
                           choice({QStringLiteral("UTF-8"), QStringLiteral("GBK"), QStringLiteral("MARC-8")}, Z3950Target::charsetName(t.charset)));
    text(User, t.user);
    text(Password, t.password);
    text(Timeout, QString::number(t.timeoutSeconds));
    auto *on = new QTableWidgetItem;
    // The flags leave out ItemIsEditable, so the cell can only be ticked, never typed into.
    on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    on->setCheckState(t.enabled ? Qt::Checked : Qt::Unchecked);
    m_table->setItem(r, Enabled, on);
}

void Z3950TargetsDialog::setTargets(const QList<Z3950Target> &targets)
{
    m_table->setRowCount(0);
    for (const Z3950Target &t : targets)
        addRow(t);
}

QList<Z3950Target> Z3950TargetsDialog::targets(QString *problem) const
{
    QList<Z3950Target> out;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        // Text cells are trimmed, and a missing item reads as an empty string.
        auto text = [&](int c) { return m_table->item(r, c) ? m_table->item(r, c)->text().trimmed() : QString(); };
        auto combo = [&](int c) { return qobject_cast<QComboBox *>(m_table->cellWidget(r, c))->currentText(); };
        Z3950Target t;
        t.name = text(Name);
        t.host = text(Host);
        bool portOk = false, timeoutOk = false;
        t.port = text(Port).toInt(&portOk);
        t.database = text(Base);
        t.protocol = *Z3950Target::protocolFromName(combo(Protocol));
        t.syntax = *Z3950Target::syntaxFromName(combo(Syntax));
        t.charset = *Z3950Target::charsetFromName(combo(Charset));
        t.user = text(User);
        // The password is read untrimmed, unlike the other text cells, so leading and trailing
        // spaces are kept.
        t.password = m_table->item(r, Password) ? m_table->item(r, Password)->text() : QString();
        t.timeoutSeconds = text(Timeout).toInt(&timeoutOk);
        // A port or timeout that does not parse is stored as 0. For example, "80a" gives port 0,
        // and t.problem() then judges it.
        if (!portOk)
            t.port = 0;
        if (!timeoutOk)
            t.timeoutSeconds = 0;
        t.enabled = m_table->item(r, Enabled) && m_table->item(r, Enabled)->checkState() == Qt::Checked;
        // Only the first row with a problem is reported. If rows 2 and 4 are both wrong, row 2's
        // text is kept, because *problem is no longer empty when row 4 is checked.
        if (problem && problem->isEmpty())
            *problem = t.problem();
        out << t;
    }
    return out;
}

bool Z3950TargetsDialog::save()
{
    QString problem;
    // The per-row problems are checked before the duplicate-name check, so the user fixes rows in
    // that order.
    const QList<Z3950Target> list = targets(&problem);
    if (!problem.isEmpty()) {
        m_messages.show(problem, MessageKind::Warning);
        return false;
    }
    QStringList names;
    for (const Z3950Target &t : list) {
        // Names are compared after trimming and with case. "Lib" and "Lib " clash, but "Lib" and
        // "lib" do not.
        if (names.contains(t.name)) {
            m_messages.show(QStringLiteral("检索目标名称“%1”重复！").arg(t.name), MessageKind::Warning);
            return false;
        }
        names << t.name;
    }
    try {
        // The whole list is written in row order, which is the order the targets are searched.
        Z3950Targets::saveAll(m_db, list);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

void Z3950TargetsDialog::testCurrent()
{
    const int r = m_table->currentRow();
    if (r < 0) {
        m_messages.show(QStringLiteral("请先选中要测试的检索目标！"), MessageKind::Warning);
        return;
    }
    // The row is read from the table as it stands, so unsaved edits are what gets tested.
    const Z3950Target t = targets().at(r);
    if (const QString p = t.problem(); !p.isEmpty()) {
        m_messages.show(p, MessageKind::Warning);
        return;
    }
    m_result->setText(QStringLiteral("正在测试“%1”……").arg(t.name));
    // The test is a title search for a fixed word, limited to one record. The outcome arrives
    // later through the answered connection set up in the constructor.
    m_client->start({t}, CopyCatalogue::SearchKind::Title, QStringLiteral("中国"), 1);
}

void Z3950TargetsDialog::moveCurrent(int by)
{
    const int r = m_table->currentRow();
    const int to = r + by;
    // A move past either end is ignored. For example, moving the top row up gives to = -1.
    if (r < 0 || to < 0 || to >= m_table->rowCount())
        return;
    // The table is rebuilt from targets() instead of moving cells, so the cell widgets and check
    // states are recreated for their new rows and the edits are kept.
    QList<Z3950Target> list = targets();
    list.move(r, to);
    setTargets(list);
    // The selection follows the moved row, so pressing Up or Down again keeps moving the same
    // target.
    m_table->setCurrentCell(to, Name);
}

} // namespace qandor
