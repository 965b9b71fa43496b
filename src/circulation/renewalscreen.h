#pragma once

#include "circulation/deskwidgets.h"
#include "circulation/renewdesk.h"
#include "circulation/itemterms.h"

class QLineEdit;
class QTreeWidgetItem;

namespace qandor {

// "续借图书" / "续借期刊": the renewal screen of one kind of item, laid out
// like the return screen.
class RenewalScreen : public LoanListScreen {
    Q_OBJECT
public:
    explicit RenewalScreen(Database &db, MessageSink &messages, const QString &operatorName, ItemKind kind = ItemKind::Book,
                           QWidget *parent = nullptr);

    RenewDesk &desk() { return m_desk; }

    // loadLoans, tickAll (RzBitBtn1), untickAll (RzBitBtn2), clearAll
    // (RzBitBtn5): see LoanListScreen.
    void renewBooks(); // RzBitBtn3

    // Place of a column in the list.
    int column(DeskColumn c) const;

private:
    void refresh() override;
    void itemChanged(QTreeWidgetItem *item, int column);

    RenewDesk m_desk;
    QLineEdit *m_countLimit, *m_dateLimit;
};

} // namespace qandor
