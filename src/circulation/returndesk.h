#pragma once

#include "circulation/deskcommon.h"
#include "circulation/loancharges.h"

#include <QByteArray>
#include <QList>

namespace qandor {

// One row of the return list: the loan and what returning it today costs.
struct ReturnRow {
    qint64 id = 0;
    QString itemNum, title, issue, className;
    QDate lent, due;
    LoanCharges charges; // exactly what is shown and what is stored
    bool ticked = false;
};

struct ReturnTotals {
    Money rent, fine;
    Money sum() const { return rent + fine; }
};

struct ReturnOutcome : DeskOutcome {
    int returned = 0;
    QString refusedItem;
};

// The rules of the return screens (ReturnScreen, books or magazines).
// Charges are computed once when the loans are called up, from the rates of
// the type each loan names, and the return stores exactly those figures.
class ReturnDesk : public OpenLoanDesk {
public:
    using OpenLoanDesk::OpenLoanDesk;

    DeskOutcome loadOpenLoans(const QString &text, LoanLookup kind) override;
    const QList<ReturnRow> &rows() const { return m_rows; }

    void setTicked(int row, bool ticked);
    DeskOutcome tickAll() override;
    DeskOutcome untickAll() override;
    int tickedCount() const;
    // SumTicked.
    ReturnTotals totals() const;

    // Closes the ticked loans in one transaction: the reader row first, then
    // loan and copy by copy number. A loan already returned (or renewed) at
    // another desk stops the whole return and nothing is written. When the
    // day has changed since the loans were called up (the desk stayed open
    // past midnight), nothing is written: the loans are called up again with
    // today's charges, the ticks kept, for the operator to check and confirm.
    ReturnOutcome returnBooks();

protected:
    void clearRows() override { m_rows.clear(); } // ResetReturn

private:
    QList<ReturnRow> m_rows;
    QDate m_calledUpOn; // the day the shown charges were computed for
};

} // namespace qandor
