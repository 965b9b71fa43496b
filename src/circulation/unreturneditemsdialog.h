#pragma once

#include "circulation/itemterms.h"

#include <QDialog>

namespace qandor {

class DataGrid;

// "未还图书列表" / "未还期刊列表": the copies of one kind a reader still
// holds, read-only.
class UnreturnedItemsDialog : public QDialog {
    Q_OBJECT
public:
    UnreturnedItemsDialog(ItemKind kind, const QList<DeskSql::OpenLoanBrief> &loans, QWidget *parent = nullptr);
    DataGrid *grid() const { return m_grid; }

    // SeeHistory of the desks that have no LendingDesk: the kind's "none"
    // message when there are none, else the list, modally.
    static void showFor(Database &db, MessageSink &messages, ItemKind kind, const QString &readerNum, QWidget *parent);

private:
    DataGrid *m_grid;
};

} // namespace qandor
