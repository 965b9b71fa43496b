#pragma once

#include "data/messagesink.h"

#include <QList>
#include <QQueue>
#include <QString>

namespace qandor::test {

// Records every message instead of showing a box; questions get the
// scripted answers in order, then the default answer.
class RecordingSink final : public MessageSink {
public:
    // What was shown: a message of one of the three kinds, or a question
    // with its buttons; Nothing when no entry was recorded.
    enum Kind { Nothing, Information, Warning, Error, OkCancel, YesNo, YesNoDefaultNo };
    struct Entry {
        QString text;
        Kind kind = Nothing;
        bool question = false;
    };

    void show(const QString &text, MessageKind kind) override
    {
        static constexpr Kind kinds[] = {Information, Warning, Error};
        entries.append({text, kinds[int(kind)], false});
    }
    bool ask(const QString &text, QuestionKind kind) override
    {
        static constexpr Kind kinds[] = {OkCancel, YesNo, YesNoDefaultNo};
        entries.append({text, kinds[int(kind)], true});
        return answers.isEmpty() ? defaultAnswer : answers.dequeue();
    }
    void showError(const QString &text, const QString &details) override
    {
        entries.append({text, Error, false});
        lastDetails = details;
    }

    QString lastText() const { return entries.isEmpty() ? QString() : entries.last().text; }
    Kind lastKind() const { return entries.isEmpty() ? Nothing : entries.last().kind; }
    QStringList texts() const
    {
        QStringList out;
        for (const Entry &e : entries)
            out << e.text;
        return out;
    }
    void clear() { entries.clear(); answers.clear(); lastDetails.clear(); }

    QList<Entry> entries;
    QQueue<bool> answers;
    bool defaultAnswer = true;
    QString lastDetails;
};

} // namespace qandor::test
