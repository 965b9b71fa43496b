/*
 * Builds the announcement window and keeps the editor in step with one Placard, m_current, while
 * the list shows m_rows from PlacardLogic::list. Picking a row, pressing add or closing the window
 * first asks through mayLeaveEdits whenever isEdited finds the text or day different from
 * m_current. Saving and deleting go through PlacardLogic and then reload the list, reselecting the
 * saved row by id. A new announcement has id 0 and no list row selected.
 */
#include "app/placarddialog.h"
#include "app/hub.h"
#include "data/messagesink.h"
#include "widgets/datebox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

namespace {
// A list line: the day and the text's first line, shortened.
QString listLine(const Placard &p)
{
    // Only the first line of the text goes into the list; a line longer than 30 characters is cut
    // to 30 and gets an ellipsis.
    QString first = p.text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (first.size() > 30)
        first = first.left(30) + QStringLiteral("…");
    // A row without a valid date shows a placeholder in place of the ISO date.
    return (p.day.isValid() ? p.day.toString(Qt::ISODate) : QStringLiteral("（无日期）")) + QStringLiteral("  ") + first;
}
} // namespace

PlacardDialog::PlacardDialog(Hub &hub, QWidget *parent)
    : PlacardDialog(*hub.db(), hub.messages(), QDate::currentDate(), parent)
{
}

// An invalid today falls back to the system date; this is the date a new announcement starts with.
PlacardDialog::PlacardDialog(Database &db, MessageSink &messages, const QDate &today, QWidget *parent)
    : QDialog(parent), m_messages(messages), m_logic(db, messages), m_today(today.isValid() ? today : QDate::currentDate())
{
    build();
    // reload(0) matches no saved id, so it selects the newest row, or starts a new announcement
    // when the list is empty.
    reload(0);
}

void PlacardDialog::build()
{
    setObjectName(QStringLiteral("frmPlacard"));
    setWindowTitle(QStringLiteral("公告管理"));
    auto *outer = new QHBoxLayout(this);

    // The group boxes' mnemonics move the focus to their first control.
    auto *listBox = new QGroupBox(QStringLiteral("公告列表(&L)（新的在前）"), this);
    auto *lv = new QVBoxLayout(listBox);
    m_list = new QListWidget(listBox);
    m_list->setObjectName(QStringLiteral("PlacardList"));
    m_list->setMinimumWidth(300);
    lv->addWidget(m_list);
    outer->addWidget(listBox, 1);

    auto *editBox = new QGroupBox(QStringLiteral("公告内容(&C)"), this);
    auto *ev = new QVBoxLayout(editBox);
    auto *dayRow = new QHBoxLayout;
    auto *dayLabel = new QLabel(QStringLiteral("公告日期(&T)："), editBox);
    dayRow->addWidget(dayLabel);
    m_day = new DateBox(editBox, false);
    dayLabel->setBuddy(m_day);
    m_day->setObjectName(QStringLiteral("P_Date"));
    m_day->setToday(m_today);
    dayRow->addWidget(m_day);
    dayRow->addStretch();
    ev->addLayout(dayRow);
    m_text = new QPlainTextEdit(editBox);
    m_text->setObjectName(QStringLiteral("P_Content"));
    m_text->setMinimumSize(360, 220);
    // Tab goes on to the buttons, as in every other field of the program.
    m_text->setTabChangesFocus(true);
    ev->addWidget(m_text, 1);
    m_count = new QLabel(editBox);
    m_count->setObjectName(QStringLiteral("L_Count"));
    ev->addWidget(m_count);
    ev->addWidget(new QLabel(QStringLiteral("公告在网上图书馆首页显示，读者无需登录即可看到。"), editBox));

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *add = button("AddButton", QStringLiteral("新增(&A)"));
    QPushButton *save = button("SaveButton", QStringLiteral("保存(&S)"));
    QPushButton *del = button("DeleteButton", QStringLiteral("删除(&D)"));
    buttons->addStretch();
    QPushButton *quit = button("QuitButton", QStringLiteral("退出(&Q)"));
    ev->addLayout(buttons);
    outer->addWidget(editBox, 2);

    connect(add, &QPushButton::clicked, this, [this] {
        if (mayLeaveEdits())
            startNew();
    });
    connect(save, &QPushButton::clicked, this, &PlacardDialog::saveCurrent);
    connect(del, &QPushButton::clicked, this, &PlacardDialog::deleteCurrent);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (mayLeaveEdits()) {
            showPlacard(row);
            return;
        }
        // Stay on the one being edited.
        const QSignalBlocker block(m_list);
        // Finds m_current's row by id. A new announcement (id 0) has no row, so the selection is
        // cleared instead.
        int at = -1;
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_current.id != 0 && m_rows.at(i).id == m_current.id)
                at = i;
        // The blocker keeps this reselection from re-entering the handler and asking again.
        m_list->setCurrentRow(at);
        if (at < 0)
            m_list->clearSelection();
        m_text->setFocus();
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // Counts the trimmed text, the same way PlacardLogic::save measures it against MaxLength.
        const int n = int(m_text->toPlainText().trimmed().size());
        m_count->setText(QStringLiteral("已输入%1个字，最多%2个字").arg(n).arg(PlacardLogic::MaxLength));
    });
    resize(820, 420);
}

void PlacardDialog::reload(qint64 select)
{
    m_rows = m_logic.list();
    // Blocked so that filling the list does not run the row-change handler and its unsaved-changes
    // question.
    const QSignalBlocker block(m_list);
    m_list->clear();
    int at = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_list->addItem(listLine(m_rows.at(i)));
        if (m_rows.at(i).id == select)
            at = i;
    }
    // The one saved, else the newest; an empty list starts a new one.
    if (at < 0 && !m_rows.isEmpty())
        at = 0;
    if (at >= 0) {
        m_list->setCurrentRow(at);
        showPlacard(at);
    } else {
        startNew();
    }
}

void PlacardDialog::showPlacard(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // An out-of-range row, including -1 from a cleared list, leaves the editor unchanged.
    m_current = m_rows.at(row);
    m_day->setDate(m_current.day);
    m_text->setPlainText(m_current.text);
}

void PlacardDialog::startNew()
{
    // Id 0 makes save() insert. The text is empty and the day is today, so isEdited() stays false
    // until something is typed.
    m_current = Placard{0, QString(), m_today};
    {
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
    }
    m_day->setDate(m_today);
    m_text->clear();
    m_text->setFocus();
}

bool PlacardDialog::isEdited() const
{
    // Differences only in leading or trailing whitespace do not count as edits.
    return m_text->toPlainText().trimmed() != m_current.text.trimmed() || m_day->date() != m_current.day;
}

bool PlacardDialog::mayLeaveEdits()
{
    if (!isEdited())
        return true;
    return m_messages.ask(QStringLiteral("当前公告已修改但尚未保存，确定要放弃修改吗？"), QuestionKind::YesNoDefaultNo);
}

void PlacardDialog::reject()
{
    if (mayLeaveEdits())
        QDialog::reject();
}

bool PlacardDialog::saveCurrent()
{
    // Works on a copy so that a refused save leaves m_current unchanged; on success save() has
    // trimmed the text and filled in the id.
    Placard p = m_current;
    p.text = m_text->toPlainText();
    p.day = m_day->date();
    if (!m_logic.save(p))
        return false;
    m_current = p;
    reload(p.id);
    return true;
}

bool PlacardDialog::deleteCurrent()
{
    if (!m_logic.remove(m_current))
        return false;
    // Cleared before the reload so nothing refers to the deleted row; reload(0) then shows the
    // newest remaining one.
    m_current = Placard{};
    reload(0);
    return true;
}

} // namespace qandor
