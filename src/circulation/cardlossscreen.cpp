/*
 * Builds the loss and recovery dialog on the shared card screen: a box of two radio buttons below
 * the reader panel mirrors the operation the desk holds. A click goes to the desk's
 * chooseOperation. The refresh that follow then runs sets each button from the desk's operation,
 * so a click the card's status rejects is undone on screen.
 */
#include "circulation/cardlossscreen.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace qandor {

CardLossScreen::CardLossScreen(Database &db, MessageSink &messages, const QString &operatorName, QWidget *parent)
    : CardScreen(m_desk, parent), m_desk(db, messages, operatorName)
{
    setObjectName(QStringLiteral("frmLostOrUnLost"));
    setWindowTitle(QStringLiteral("读者借书证挂失与解除挂失操作"));

    auto *opBox = new QGroupBox(QStringLiteral("当前可操作方式："), this);
    auto *opLay = new QHBoxLayout(opBox);
    m_lost = new QRadioButton(QStringLiteral("借书证挂失操作"), opBox);
    m_lost->setObjectName(QStringLiteral("LostCheck"));
    m_unlost = new QRadioButton(QStringLiteral("借书证解除挂失操作"), opBox);
    m_unlost->setObjectName(QStringLiteral("UnLostCheck"));
    // The card's status decides which one is on; both may be off.
    m_lost->setAutoExclusive(false);
    m_unlost->setAutoExclusive(false);
    opLay->addWidget(m_lost);
    opLay->addWidget(m_unlost);
    opLay->addStretch();
    // QAbstractButton::clicked is raised only by the user, not by setChecked, so refreshMore
    // setting the buttons never calls choose again.
    connect(m_lost, &QRadioButton::clicked, this, [this] { choose(CardLossDesk::Operation::Loss); });
    connect(m_unlost, &QRadioButton::clicked, this, [this] { choose(CardLossDesk::Operation::Recovery); });

    finishLayout(opBox);
    resetScreen();
}

void CardLossScreen::refreshMore()
{
    // With no operation chosen (Operation::None) both buttons end up off.
    m_lost->setChecked(m_desk.operation() == CardLossDesk::Operation::Loss);
    m_unlost->setChecked(m_desk.operation() == CardLossDesk::Operation::Recovery);
}

void CardLossScreen::choose(CardLossDesk::Operation clicked) { follow(m_desk.chooseOperation(clicked)); }

} // namespace qandor
