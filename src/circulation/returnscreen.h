#pragma once

#include "circulation/deskwidgets.h"
#include "circulation/returndesk.h"
#include "circulation/itemterms.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace qandor {

// "归还图书" / "归还期刊": the return screen of one kind of item. Each row
// shows how its rent and fine were computed; the totals are the desk's sums
// of the ticked rows, and the return stores exactly those figures.
class ReturnScreen : public LoanListScreen {
    Q_OBJECT
public:
    explicit ReturnScreen(Database &db, MessageSink &messages, const QString &operatorName, ItemKind kind = ItemKind::Book,
                          QWidget *parent = nullptr);

    ReturnDesk &desk() { return m_desk; }

    // loadLoans (Input_ReaderNum / Input_BookNum), tickAll (RzBitBtn1),
    // untickAll (RzBitBtn2), clearAll (RzBitBtn5): see LoanListScreen.
    void returnBooks(); // RzBitBtn3

    // Place of a column in the list (the explanation "7天 × ￥0.35 = ￥2.45"
    // is DeskColumn::Explain); each kind orders its columns its own way.
    int column(DeskColumn c) const;

private:
    void refresh() override;
    void afterLoad(const DeskOutcome &o, LoanLookup kind) override;
    void refreshTotals();
    void showDetail();
    void itemChanged(QTreeWidgetItem *item, int column);

    ReturnDesk m_desk;
    QLineEdit *m_rent, *m_mulct;
    QLineEdit *m_tRent, *m_tMulct, *m_tSum;
    QLabel *m_detail;
};

} // namespace qandor
