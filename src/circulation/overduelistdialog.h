#pragma once

#include "circulation/overduelist.h"

#include <QDialog>
#include <memory>

namespace qandor {

class DataGrid;

// "图书到期未还信息" / "期刊到期未还信息": the overdue loans of one kind,
// read-only, fetched as the grid scrolls; the footer counts them all and
// the print command prints them all.
class OverdueListDialog : public QDialog {
    Q_OBJECT
public:
    OverdueListDialog(Database &db, MessageSink &messages, ItemKind kind, const QDate &today, int total, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    void print(); // RzBitBtn1

    // ShowOverdue: counts the overdue loans; with none, the operator who
    // asked is told so and the automatic opening shows nothing; otherwise
    // the window is shown modally.
    static void showOverdue(Database &db, MessageSink &messages, ItemKind kind, bool asked, QWidget *parent,
                            const QDate &today = QDate::currentDate());

private:
    std::unique_ptr<OverdueList> m_list;
    DataGrid *m_grid;
};

} // namespace qandor
