/*
 * Builds the card cancellation dialog on the shared card screen. It adds a read-only refund field
 * and a note box, shows the desk's refund on each refresh and clears the note on each reset. Just
 * before apply, it hands the trimmed note to the desk.
 */
#include "circulation/cardcancelscreen.h"

#include <QGridLayout>
#include <QLineEdit>

namespace qandor {

CardCancelScreen::CardCancelScreen(Database &db, MessageSink &messages, const QString &operatorName, QWidget *parent)
    : CardScreen(m_desk, parent), m_desk(db, messages, operatorName)
{
    setObjectName(QStringLiteral("frmLogOut"));
    setWindowTitle(QStringLiteral("读者借书证注销操作"));

    m_refund = m_panel.addField("BackForegift", QStringLiteral("退还押金："), true);
    m_memo = new QLineEdit(m_panel.box());
    m_memo->setObjectName(QStringLiteral("LogOutMemo"));
    // The note takes a row of its own, across both columns.
    DeskUi::addField(m_panel.grid(), 4, 0, QStringLiteral("备注："), m_memo);
    // Seven fields already fill grid rows 0 to 3, two per row: the four standard ones, the state,
    // the date and the refund. That makes row 4 the first free row. Placing the box again at
    // column 1 with a span of three leaves addField's caption in column 0.
    m_panel.grid()->addWidget(m_memo, 4, 1, 1, 3);

    finishLayout();
    // The tab order runs from the name box to the note.
    setTabOrder(m_inName, m_memo);
    resetScreen();
}

void CardCancelScreen::refreshMore() { m_refund->setText(m_desk.refund().format()); }

void CardCancelScreen::clearMore() { m_memo->clear(); }

// The note is read only here, at apply time.
void CardCancelScreen::beforeApply() { m_desk.setNote(m_memo->text().trimmed()); }

} // namespace qandor
