/*
 * Gives forms their keyboard paths. makeEnterMoveOn installs one event filter on the form's
 * current fields and buttons, and the filter turns a plain Enter into a button click or a Tab
 * press. formState reads every editable value as a "name=value" string. mayCloseOnEscape compares
 * a fresh reading with one the caller took earlier and asks before anything typed is dropped.
 * isLeaveWithinWindow separates focus changes inside the window from those caused by window
 * switches, pop-ups and menus.
 */
#include "widgets/keyboardpaths.h"

#include "data/messagesink.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace qandor {

bool isLeaveWithinWindow(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // Only window activation, pop-ups and the menu bar count as leaving the window; Tab, Backtab,
    // mouse clicks, shortcuts and other reasons all count as a leave within it.
    switch (static_cast<const QFocusEvent *>(event)->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return true;
    }
}

namespace {

class EnterMovesOn final : public QObject {
public:
    // The filter is parented to the form, so it is deleted with the form.
    explicit EnterMovesOn(QWidget *form) : QObject(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is masked out so the keypad's Enter counts too; any Shift, Ctrl or
        // Alt lets the key through untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isEnabled())
            return false;
        // Checkable buttons such as check boxes and radio buttons are not toggled; they fall
        // through to the Tab move.
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->isCheckable()) {
            button->click();
            return true;
        }
        // An open drop-down list takes its Enter first.
        if (auto *combo = qobject_cast<QComboBox *>(w->parentWidget() ? w->parentWidget() : w);
            combo && combo->view() && combo->view()->isVisible())
            return false;
        // As Tab would: the box's leave rules run as it loses the focus.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The synthetic Tab also passes through this filter, which lets it go because it is not
        // Enter.
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }
};

} // namespace

void makeEnterMoveOn(QWidget *form, const QList<QWidget *> &keep)
{
    auto *filter = new EnterMovesOn(form);
    // Buttons lose their auto-default and default flags, so the dialog's own Enter handling cannot
    // press them.
    for (QPushButton *b : form->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(filter);
    }
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // A kept widget and its direct children, such as the line edit inside a kept combo box,
        // are skipped; deeper descendants are not.
        if (keep.contains(w) || (w->parentWidget() && keep.contains(w->parentWidget())))
            continue;
        // Multi-line editors get no filter, so Enter still inserts a line break; Tab is made to
        // change the focus instead.
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
            if (auto *p = qobject_cast<QPlainTextEdit *>(w))
                p->setTabChangesFocus(true);
            if (auto *t = qobject_cast<QTextEdit *>(w))
                t->setTabChangesFocus(true);
            continue;
        }
        // Push buttons already received the filter above, so only the other buttons, such as check
        // boxes, radio buttons and tool buttons, are added here.
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QPushButton *>(w)))
            w->installEventFilter(filter);
    }
}

QStringList formState(const QWidget *form)
{
    QStringList state;
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (const QWidget *w : children) {
        // Pop-ups (a calendar, a drop-down) are windows of their own.
        if (w->window() != form->window())
            continue;
        QString value;
        if (auto *e = qobject_cast<const QLineEdit *>(w)) {
            // The line inside a spin box or an editable list is read through its owner.
            if (qobject_cast<const QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<const QComboBox *>(w->parentWidget()))
                continue;
            value = e->text();
        } else if (auto *c = qobject_cast<const QComboBox *>(w)) {
            value = c->currentText();
        } else if (auto *p = qobject_cast<const QPlainTextEdit *>(w)) {
            value = p->toPlainText();
        } else if (auto *t = qobject_cast<const QTextEdit *>(w)) {
            value = t->toPlainText();
        } else if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) {
            value = s->text();
        } else if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
            if (!b->isCheckable())
                continue;
            value = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        } else if (auto *l = qobject_cast<const QLabel *>(w)) {
            // A picture put in or cleared; a label's text is no input.
            const QPixmap pm = l->pixmap();
            // A newly set picture has a new cache key, so putting in, swapping or clearing a
            // picture changes the reading.
            value = pm.isNull() ? QString() : QString::number(pm.cacheKey());
        } else {
            continue;
        }
        // Entries follow findChildren order, so two readings of the same widgets line up item by
        // item.
        state << w->objectName() + QLatin1Char('=') + value;
    }
    return state;
}

bool isEscape(const QKeyEvent *event)
{
    // Esc together with any modifier is not treated as Esc here.
    return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
}

bool mayCloseOnEscape(const QWidget *form, const QStringList &before, MessageSink &messages)
{
    // An equal reading closes without asking; otherwise the operator's answer decides, and a yes
    // returns true.
    if (formState(form) == before)
        return true;
    return messages.ask(QStringLiteral("放弃已输入的内容？"), QuestionKind::YesNo);
}

} // namespace qandor
