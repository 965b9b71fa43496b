#pragma once

#include "circulation/lendingdesk.h"

#include <QDialog>

namespace qandor {

class DataGrid;

// Several copies match a search at a lending desk: the operator picks one.
// "选择(&S)" lists it through the desk and closes only when it was added
// (a lent copy keeps the chooser open). Window, caption and columns are the
// desk's kind's. A title search opens it on its first matches and the rest
// are read as the list is scrolled (or sorted), in the same order.
class ItemChooserDialog : public QDialog {
    Q_OBJECT
public:
    // `moreByTitle`: the search's ItemSearchOutcome::moreByTitle.
    ItemChooserDialog(LendingDesk &desk, const QList<ItemCandidate> &items, QWidget *parent = nullptr,
                      const QString &moreByTitle = QString());

    DataGrid *grid() const { return m_grid; }
    // The copy under the cursor, in the order shown (after a title-click sort).
    int currentCandidate() const;
    void choose(); // "选择(&S)"

    // Rows read per scroll past the end.
    static constexpr int FetchSize = 200;

private:
    QVariantList rowOf(qsizetype i) const;
    LendingDesk &m_desk;
    QList<ItemCandidate> m_items;
    DataGrid *m_grid;
};

} // namespace qandor
