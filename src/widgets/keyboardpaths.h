#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QEvent;
class QKeyEvent;
class QWidget;

namespace qandor {

class MessageSink;

// True for a focus-out to another widget of the same window. Switching to
// another program, opening a menu or a drop-down list also takes the focus
// away; the rules that run "on leaving a box" must not run for those.
bool isLeaveWithinWindow(const QEvent *event);

// Enter moves on in a form, as it does at the desk: on a field it gives the
// focus to the next one, on a button it presses that button. No button
// becomes the form's default, so Enter never presses one the operator did
// not reach. Multi-line boxes keep Enter for new lines and leave Tab to
// move on. Applies to the fields and buttons the form holds now, except
// `keep` (boxes whose Enter does something of its own, a look-up).
void makeEnterMoveOn(QWidget *form, const QList<QWidget *> &keep = {});

// What the operator can change on a form, read off its boxes, lists, check
// boxes and pictures. Two readings differ once anything was typed, picked
// or ticked in between.
QStringList formState(const QWidget *form);

// Esc on an editor: whether it may close. An untouched form (the same
// reading as `before`) closes at once; after a change the operator is asked
// "放弃已输入的内容？".
bool mayCloseOnEscape(const QWidget *form, const QStringList &before, MessageSink &messages);
// Esc without modifiers.
bool isEscape(const QKeyEvent *event);

} // namespace qandor
