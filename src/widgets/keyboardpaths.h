#pragma once

#include <QList>
#include <QObject>

class QEvent;
class QWidget;

namespace qandor {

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

} // namespace qandor
