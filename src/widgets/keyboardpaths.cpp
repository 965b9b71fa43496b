#include "widgets/keyboardpaths.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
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
    explicit EnterMovesOn(QWidget *form) : QObject(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isEnabled())
            return false;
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
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }
};

} // namespace

void makeEnterMoveOn(QWidget *form, const QList<QWidget *> &keep)
{
    auto *filter = new EnterMovesOn(form);
    for (QPushButton *b : form->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(filter);
    }
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (keep.contains(w) || (w->parentWidget() && keep.contains(w->parentWidget())))
            continue;
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
            if (auto *p = qobject_cast<QPlainTextEdit *>(w))
                p->setTabChangesFocus(true);
            if (auto *t = qobject_cast<QTextEdit *>(w))
                t->setTabChangesFocus(true);
            continue;
        }
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QPushButton *>(w)))
            w->installEventFilter(filter);
    }
}

} // namespace qandor
