#pragma once

#include <QApplication>

namespace qandor {

class Database;
class DbError;

class MessageSink;

// The application object with a last-resort guard: a database error (or any
// other exception) that escapes a screen's handler is shown to the operator
// and the screen stays, instead of ending the program in the middle of the
// desk's work.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    // Where the guard reports; until set, to standard error only.
    void setMessageSink(MessageSink *sink) { m_sink = sink; }
    // The connection to open again when the server has dropped it.
    void setDatabase(Database *db) { m_db = db; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    MessageSink *m_sink = nullptr;
    Database *m_db = nullptr;
};

// A database error no screen caught, shown to the operator. A connection
// the server dropped is opened again once; the operator is told whether
// that worked and that the action must be repeated.
void reportEscapedDbError(const DbError &e, Database *db, MessageSink &messages);

} // namespace qandor
