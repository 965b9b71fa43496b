/*
 * Edits a copy of a reader type in a form whose controls are kept consistent as the validity flag
 * and the prepaid check box change. The form is saved through ReaderTypeBook's checks and write.
 * The constructor fills the editors from the copy, connects the two rule slots, replays the
 * prepaid rule for a stored prepaid type, and then records the form state that Escape compares
 * against. saveType reads the form back through typeOnScreen and accepts only after a successful
 * write.
 */
#include "readers/readertypeeditordialog.h"
#include "data/statuswords.h"
#include "readers/readerwidgets.h"
#include "widgets/keyboardpaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qandor {

namespace {
QSpinBox *countEdit(QWidget *parent, const char *name, const QString &suffix)
{
    auto *s = new QSpinBox(parent);
    // The object name is what focusEditor looks up after a failed check, so it must match the
    // focus names ReaderTypeBook::check returns, such as "BRN_limit".
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 99999);
    s->setSuffix(suffix);
    return s;
}

MoneyEdit *moneyEdit(QWidget *parent, const char *name, const QString &suffix = {})
{
    auto *m = new MoneyEdit(parent, suffix);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

QLabel *banner(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("background:#dfe8f6;font-weight:bold;padding:2px;"));
    return l;
}
} // namespace

// m_adding follows from original being null. The original name and limit flag are kept apart from
// the edited copy, so a save can still find the row by its old name, and unticking prepaid can
// restore the stored flag.
ReaderTypeEditorDialog::ReaderTypeEditorDialog(Database &db, MessageSink &messages, const ReaderType *original, QWidget *parent)
    : QDialog(parent)
    , m_book(db, messages)
    , m_messages(messages)
    , m_adding(original == nullptr)
{
    setObjectName(QStringLiteral("frmAddOrEditTypeOfReader"));
    setWindowTitle(m_adding ? QStringLiteral("添加读者类型") : QStringLiteral("修改当前选中的读者类型"));
    if (original) {
        m_type = *original;
        m_originalName = original->name;
        m_originalLimit = original->limitFlag;
    }

    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("读者类型基本信息"), this);
    auto *g = new QGridLayout(group);
    outer->addWidget(group);

    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("TypeName"));
    m_name->setMaxLength(50);
    m_deposit = moneyEdit(group, "Foregift");
    int row = 0;
    g->addWidget(new QLabel(QStringLiteral("类型名称"), group), row, 0);
    g->addWidget(m_name, row, 1);
    g->addWidget(new QLabel(QStringLiteral("办证押金"), group), row, 2);
    g->addWidget(m_deposit, row, 3);

    // Lays out a banner and two rows of four cells for one loan kind, handing the created editors
    // back through the reference parameters. Row advances inside, so the magazine section lands
    // below the book section.
    auto fourRows = [&](const QString &title, const QString &rentCaption, const QString &fineCaption, QSpinBox *&count,
                        QSpinBox *&days, MoneyEdit *&rent, MoneyEdit *&fine, const char *cn, const char *dn,
                        const char *rn, const char *fn) {
        g->addWidget(banner(title, group), ++row, 0, 1, 4);
        count = countEdit(group, cn, QStringLiteral("本"));
        days = countEdit(group, dn, QStringLiteral("天"));
        rent = moneyEdit(group, rn, QStringLiteral("/天"));
        fine = moneyEdit(group, fn, QStringLiteral("/天"));
        ++row;
        g->addWidget(new QLabel(QStringLiteral("单次可借数量"), group), row, 0);
        g->addWidget(count, row, 1);
        g->addWidget(new QLabel(QStringLiteral("单次可借天数"), group), row, 2);
        g->addWidget(days, row, 3);
        ++row;
        g->addWidget(new QLabel(rentCaption, group), row, 0);
        g->addWidget(rent, row, 1);
        g->addWidget(new QLabel(fineCaption, group), row, 2);
        g->addWidget(fine, row, 3);
    };
    fourRows(QStringLiteral("图书借阅参数"), QStringLiteral("图书每日租金"), QStringLiteral("图书超期罚金"), m_bookCount,
             m_bookDays, m_bookRent, m_bookFine, "BRN_limit", "BRD_limit", "BD_Rent", "BD_Mulct");
    fourRows(QStringLiteral("期刊借阅参数"), QStringLiteral("期刊每日租金"), QStringLiteral("期刊超期罚金"), m_magCount,
             m_magDays, m_magRent, m_magFine, "MRN_limit", "MRD_limit", "MD_Rent", "MD_Mulct");

    g->addWidget(banner(QStringLiteral("有效期设置"), group), ++row, 0, 1, 4);
    m_prepaid = new QCheckBox(QStringLiteral("当前读者类型启用包租模式"), group);
    m_prepaid->setObjectName(QStringLiteral("FixedRentCheck"));
    g->addWidget(m_prepaid, ++row, 0, 1, 4);
    m_limitFlag = new QComboBox(group);
    m_limitFlag->setObjectName(QStringLiteral("LimitFlag"));
    m_limitFlag->setEditable(true);
    m_limitFlag->addItems(ReaderTypeBook::limitItems());
    m_timeLimit = countEdit(group, "TimeLimit", QStringLiteral("月"));
    ++row;
    g->addWidget(new QLabel(QStringLiteral("有效期限限制"), group), row, 0);
    g->addWidget(m_limitFlag, row, 1);
    g->addWidget(new QLabel(QStringLiteral("有效期限"), group), row, 2);
    g->addWidget(m_timeLimit, row, 3);
    m_fixedRent = moneyEdit(group, "FixedRent");
    m_fixedNum = countEdit(group, "FixedNum", QStringLiteral("本"));
    ++row;
    g->addWidget(new QLabel(QStringLiteral("包租应交金额"), group), row, 0);
    g->addWidget(m_fixedRent, row, 1);
    g->addWidget(new QLabel(QStringLiteral("包租总量"), group), row, 2);
    g->addWidget(m_fixedNum, row, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保存数据(&S)"), this);
    save->setObjectName(QStringLiteral("RzBitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("取消返回(&Q)"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtn2"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &ReaderTypeEditorDialog::saveType);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fill the editors from the copy.
    m_name->setText(m_type.name);
    m_deposit->setMoney(m_type.deposit);
    m_bookCount->setValue(m_type.bookCount);
    m_bookDays->setValue(m_type.bookDays);
    m_bookRent->setMoney(m_type.bookRent);
    m_bookFine->setMoney(m_type.bookFine);
    m_magCount->setValue(m_type.magazineCount);
    m_magDays->setValue(m_type.magazineDays);
    m_magRent->setMoney(m_type.magazineRent);
    m_magFine->setMoney(m_type.magazineFine);
    // A new type starts on the first limit item, the unlimited flag.
    m_limitFlag->setCurrentText(m_adding ? ReaderTypeBook::limitItems().first() : m_type.limitFlag);
    m_timeLimit->setValue(m_type.months);
    m_fixedRent->setMoney(m_type.prepaidPrice);
    m_fixedNum->setValue(m_type.prepaidQuota);
    m_fixedRent->setEnabled(false);
    m_fixedNum->setEnabled(false);

    // Connected only after the editors are filled, so the setters above trigger no rule; from here
    // on, a flag change enables or clears the month count.
    connect(m_limitFlag, &QComboBox::currentTextChanged, this, &ReaderTypeEditorDialog::limitFlagChanged);
    connect(m_prepaid, &QCheckBox::toggled, this, &ReaderTypeEditorDialog::prepaidToggled);
    if (!m_adding && m_type.prepaid) {
        // Ticking sets the flag to limited (which enables the months), locks the flag, and enables
        // the prepaid editors.
        m_prepaid->setChecked(true); // runs the check-box rule
        // The rule's focus step clears nothing when ticked; keep the stored figures.
        m_fixedRent->setMoney(m_type.prepaidPrice);
        m_fixedNum->setValue(m_type.prepaidQuota);
    }
    // A stored flag outside the list, or the unlimited one, leaves the months at 0 and disabled; a
    // listed limited flag, as a prepaid type always has here, keeps them editable.
    const QString flag = m_limitFlag->currentText().trimmed();
    if (ReaderTypeBook::limitItems().contains(m_limitFlag->currentText()) && flag != Status::Validity::Unlimited) {
        m_timeLimit->setEnabled(true);
    } else {
        m_timeLimit->setValue(0);
        m_timeLimit->setEnabled(false);
    }
    setFixedSize(sizeHint());
    // Taken last, after every programmatic change, so Escape asks only when the user has altered
    // something.
    m_untouched = formState(this);
}

void ReaderTypeEditorDialog::keyPressEvent(QKeyEvent *event)
{
    // Only an Escape whose discard the user declines is swallowed; other keys and a permitted
    // Escape go to QDialog, which rejects on Escape.
    if (isEscape(event) && !mayCloseOnEscape(this, m_untouched, m_messages)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReaderTypeEditorDialog::limitFlagChanged()
{
    // Any text but the limited flag, typed text included, zeroes and disables the months; check
    // later refuses a flag outside the list.
    if (m_limitFlag->currentText().trimmed() == Status::Validity::Limited) {
        m_timeLimit->setEnabled(true);
    } else {
        m_timeLimit->setValue(0);
        m_timeLimit->setEnabled(false);
    }
}

void ReaderTypeEditorDialog::prepaidToggled(bool on)
{
    if (on) {
        // This triggers limitFlagChanged, which also enables the months.
        m_limitFlag->setCurrentText(Status::Validity::Limited);
        m_limitFlag->setEnabled(false);
        m_fixedRent->setEnabled(true);
        m_fixedNum->setEnabled(true);
        m_timeLimit->setEnabled(true);
        m_fixedRent->setFocus();
        return;
    }
    m_limitFlag->setEnabled(true);
    // A new type falls back to unlimited with 0 months; an existing type gets back its stored
    // flag, and the months stay editable only if that flag is limited.
    if (m_adding) {
        m_limitFlag->setCurrentText(Status::Validity::Unlimited);
        m_timeLimit->setValue(0);
        m_timeLimit->setEnabled(false);
    } else {
        m_limitFlag->setCurrentText(m_originalLimit);
        m_timeLimit->setEnabled(m_originalLimit.trimmed() == Status::Validity::Limited);
    }
    m_limitFlag->setFocus();
    // The prepaid figures are cleared to zero, which check accepts because it tests them only
    // while prepaid is ticked.
    m_fixedRent->setMoney(Money());
    m_fixedNum->setValue(0);
    m_fixedRent->setEnabled(false);
    m_fixedNum->setEnabled(false);
}

ReaderType ReaderTypeEditorDialog::typeOnScreen() const
{
    // Starting from the stored copy carries the id, which has no editor, into the save.
    ReaderType t = m_type;
    t.name = m_name->text();
    t.deposit = m_deposit->money();
    t.bookCount = m_bookCount->value();
    t.bookDays = m_bookDays->value();
    t.bookRent = m_bookRent->money();
    t.bookFine = m_bookFine->money();
    t.magazineCount = m_magCount->value();
    t.magazineDays = m_magDays->value();
    t.magazineRent = m_magRent->money();
    t.magazineFine = m_magFine->money();
    t.limitFlag = m_limitFlag->currentText();
    t.months = m_timeLimit->value();
    t.prepaid = m_prepaid->isChecked();
    t.prepaidPrice = m_fixedRent->money();
    t.prepaidQuota = m_fixedNum->value();
    return t;
}

// A spin box also gets its text selected, so typing replaces the bad value; a name matching no
// child does nothing.
void ReaderTypeEditorDialog::focusEditor(const QString &name)
{
    if (auto *w = findChild<QWidget *>(name)) {
        w->setFocus();
        if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
            s->selectAll();
    }
}

bool ReaderTypeEditorDialog::saveType()
{
    ReaderType t = typeOnScreen();
    // The check runs once more inside save(); asking here first lets the
    // dialog put the focus on the editor at fault.
    if (const auto failure = m_book.check(t, m_adding, m_originalName)) {
        focusEditor(failure->focus);
        return m_book.save(t, m_adding, m_originalName); // shows the message, returns false
    }
    if (!m_book.save(t, m_adding, m_originalName))
        return false;
    // The copy, now with the id that save sets for a new row, becomes savedType before the dialog
    // accepts.
    m_type = t;
    accept();
    return true;
}

} // namespace qandor
