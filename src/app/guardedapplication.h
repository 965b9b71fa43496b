#pragma once

#include <QApplication>

namespace qandor {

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
    bool notify(QObject *receiver, QEvent *event) override;

private:
    MessageSink *m_sink = nullptr;
};

} // namespace qandor
