#pragma once

#include <QDialog>

namespace qandor {

class Database;
class DataGrid;
class MessageSink;

// "待取预定书刊": the reservations waiting to be collected, by shelf, with
// export and print from the grid.
class WaitingReservationsDialog : public QDialog {
    Q_OBJECT
public:
    WaitingReservationsDialog(Database &db, MessageSink &messages, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    // Reads the list again. False after a database error (shown).
    bool reload();

public slots:
    void exportList();
    void print();

private:
    Database &m_db;
    MessageSink &m_messages;
    DataGrid *m_grid;
};

} // namespace qandor
