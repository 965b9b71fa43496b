#pragma once

#include "support/recordingsink.h"

#include <QApplication>
#include <QDialog>
#include <QtTest>

namespace qandor::test {

// The columns of every editor's Esc table: open on a stored record or a new
// one, the box typed into (empty: nothing typed), the answer to the
// question, whether it is asked, whether the editor closes.
inline void addEscapeColumns()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("typeInto");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
}

// The editor shown and active: types one character over the box named
// `typeInto` (nothing when empty), presses Esc where the focus is with the
// operator answering `answer`, and checks that "放弃已输入的内容？" was asked
// (a yes/no question, nothing else shown) exactly when `asked` and that the
// editor closed, cancelled, exactly when `closed`.
inline void pressEscape(QDialog &dlg, RecordingSink &sink, const QString &typeInto, bool answer, bool asked, bool closed)
{
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    sink.clear();
    if (!typeInto.isEmpty()) {
        QWidget *box = dlg.findChild<QWidget *>(typeInto);
        QVERIFY2(box, qPrintable(typeInto));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("6"));
    }
    sink.defaultAnswer = answer;
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &dlg, Qt::Key_Escape);
    QCOMPARE(sink.texts(), asked ? QStringList{QStringLiteral("放弃已输入的内容？")} : QStringList{});
    if (asked)
        QCOMPARE(sink.lastKind(), RecordingSink::YesNo);
    QCOMPARE(!dlg.isVisible(), closed);
    if (closed)
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

} // namespace qandor::test
