#pragma once

#include <QString>

namespace qandor {

class DbError;

// What a message box says about itself: its icon and tone.
enum class MessageKind { Information, Warning, Error };
// Which buttons a question offers: OK/Cancel or Yes/No. YesNoDefaultNo is
// a Yes/No whose default button is No: Enter alone must not agree to it.
enum class QuestionKind { OkCancel, YesNo, YesNoDefaultNo };

// Where messages and questions go. The program supplies message boxes
// captioned "系统提示"; tests supply a recorder with scripted answers.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(const QString &text, MessageKind kind) = 0;
    // True for OK or Yes.
    virtual bool ask(const QString &text, QuestionKind kind) = 0;
    // A failure with details the operator can open (a database error's
    // statement and the database's own text).
    virtual void showError(const QString &text, const QString &details)
    {
        Q_UNUSED(details);
        show(text, MessageKind::Error);
    }

    void inform(const QString &text) { show(text, MessageKind::Information); }
    void warn(const QString &text) { show(text, MessageKind::Warning); }
    void error(const QString &text) { show(text, MessageKind::Error); }
    // A database error: its short text, the statement and the database's
    // text as details.
    void showDbError(const DbError &e);
};

// A refusal decided inside a write transaction. It is thrown out of the
// transaction's scope and shown where it is caught, so the rollback comes
// first: no other desk waits on this one's locks while the box is up.
struct Refusal {
    QString text;
    MessageKind kind = MessageKind::Warning;
};

// Swallows everything and answers no.
class SilentSink final : public MessageSink {
public:
    void show(const QString &, MessageKind) override {}
    bool ask(const QString &, QuestionKind) override { return false; }
};

} // namespace qandor
