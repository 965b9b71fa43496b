#pragma once

#include "circulation/deskcommon.h"
#include "circulation/itemterms.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace qandor {

// The reader shown at the lending desk, with the terms of the reader's type
// for the desk's kind of item.
struct LendReader {
    QString number, name, sex, type;
    int itemLimit = 0;          // 图书可借数量 / 期刊可借数量
    int loanDays = 0;           // 图书可借天数 / 期刊可借天数 (DateLimit)
    int openLoans = 0;          // open loans of the kind when loaded
    bool prepaidReader = false; // 读者资料.包租 (the FixedRentFlag label)
    bool rentalType = false;    // 读者类型.包租: the quota limits the list
    int quotaBought = 0;        // 当前包租量 (FixedNum)
    int quotaLeft = 0;          // 当前可用量 (RemainNum)
    QByteArray photo;
    int allowance() const { return itemLimit - openLoans; } // CountLimit
};

// A copy found by a search, as the chooser lists it.
struct ItemCandidate {
    qint64 id = 0;
    QString status, number, title, isbn, issue, className;
};

// One row of the lending list.
struct PendingItem {
    QString number, title, isbn, issue, className;
    QDate lendDate, dueDate;
    // The waiting reservations of other readers the operator agreed to pass
    // over when the copy was added (empty: none). The lend claims the copy
    // only while no other reader's waiting reservation holds it, and voids these.
    QList<qint64> passedReservations;
};

// A waiting reservation of a copy, as the desk names it to the operator.
struct ReservationBrief {
    qint64 id = 0;
    QString reader, name;
    QDate day;
};

// Number, standard ISBN (books) or ISSN (magazines), title.
enum class ItemSearch { Number = 1, Isbn = 2, Title = 3 };

struct ItemSearchOutcome : DeskOutcome {
    // Several copies match: the screen opens the chooser on these and calls
    // addBookToList with the one picked.
    QList<ItemCandidate> candidates;
    bool needsChoice = false;
    // A title search lists its first LendingDesk::TitlePage matches; when
    // there may be more, this is the text the chooser fetches them with
    // (LendingDesk::titleMatches) as it is scrolled.
    QString moreByTitle;
    // The copy table was searched (steps past the input checks): the screen
    // empties its three search boxes.
    bool searched = false;
};

struct LendOutcome : DeskOutcome {
    int lent = 0;
    QString refusedItem; // the copy that stopped the lend, when one did
};

// The rules of the lending screens (LendingScreen, books or magazines): the
// reader, the pending list and the lend command. Messages go through the
// message sink; each entry point returns what happened so the screen can
// refresh and move the focus.
class LendingDesk : public DeskBase {
public:
    LendingDesk(Database &db, MessageSink &messages, QString operatorName, ItemKind kind = ItemKind::Book)
        : DeskBase(db, messages, std::move(operatorName)), m_kind(kind), m_terms(itemTerms(kind))
    {
    }

    ItemKind kind() const { return m_kind; }
    const ItemTerms &terms() const { return m_terms; }
    const std::optional<LendReader> &reader() const { return m_reader; }
    const QList<PendingItem> &pending() const { return m_pending; }

    // LoadReader, then the reader's valid reservations of the kind go
    // through addBookBySearch one by one.
    DeskOutcome loadReader(const QString &text);
    ItemSearchOutcome addBookBySearch(const QString &text, ItemSearch kind);
    // A title search reads this many matches before the chooser opens.
    static constexpr int TitlePage = 20;
    // The copies whose title contains `text` (as the title search takes
    // it) after the copy `afterId`, in id order, at most `count`: the
    // chooser's next rows. Throws DbError.
    QList<ItemCandidate> titleMatches(const QString &text, qint64 afterId, int count);
    // The chooser's pick (and each single search hit). Only a copy on the
    // shelf (在馆 or no status) or reserved ("预定") is listed; a copy another
    // reader reserved is listed only after the operator's yes (default no).
    DeskOutcome addBookToList(const ItemCandidate &item);
    DeskOutcome removePending(int row);
    DeskOutcome clearPending();
    // Open loans of the kind of the shown reader for the unreturned list
    // window; says so when there are none.
    QList<DeskSql::OpenLoanBrief> unreturnedItems(DeskOutcome *outcome = nullptr);

    // Lends the whole list in one transaction: the reader row is claimed
    // first and the card, allowance and quota checked again on it, then
    // each copy is claimed (in number order) with a conditional update.
    // Anything refused: nothing written. The prepaid quota (one pool for
    // books and magazines) follows the reader's type; only the reader's
    // current top-up record is debited, and only the reservations of the
    // copies lent are fulfilled. A copy is claimed only while it is on the
    // shelf or reserved, and never while a waiting reservation of another
    // reader that the operator did not pass over holds it; the reservations
    // passed over are voided ("失效") and named to the operator after the commit.
    LendOutcome lendBooks();

    // ResetLending.
    void reset();

    // Each listed book is lent today, due after the shown reader's days:
    // the list never keeps the day it was made or another reader's terms.
    void refreshDates();

private:
    // The chooser's fields of a copy, in ItemCandidate's order.
    QString candidateColumns() const;
    static QList<ItemCandidate> readCandidates(const QList<QVariantList> &rows);
    // Waiting reservations of the copy by readers other than the shown one.
    QList<ReservationBrief> othersReservations(const QString &itemNumber);
    LendOutcome refuse(const QString &text, DeskFocus focus = DeskFocus::None);

    ItemKind m_kind;
    const ItemTerms &m_terms;
    std::optional<LendReader> m_reader;
    QList<PendingItem> m_pending;
};

} // namespace qandor
