#pragma once

#include "support/testdb.h"

#include <QElapsedTimer>

namespace qandor::test {

// The operator reading a box while another desk works: each time a message
// or a question is up, a second connection runs `probeSql` at once (a short
// lock wait). A box shown while a write transaction is still open keeps that
// desk waiting and its write fails; `blockedWhile` lists the texts shown
// then. Everything is recorded in `record`, with its scripted answers.
class WriteProbeSink final : public MessageSink {
public:
    WriteProbeSink(TestDb &t, QString probeSql, QVariantList binds = {})
        : m_other(t.openSecondConnection()), m_sql(std::move(probeSql)), m_binds(std::move(binds))
    {
        if (m_other)
            m_other->setLockTimeout(300);
    }

    bool ready() const { return m_other != nullptr; }

    void show(const QString &text, MessageKind kind) override
    {
        probe(text);
        record.show(text, kind);
    }
    bool ask(const QString &text, QuestionKind kind) override
    {
        probe(text);
        return record.ask(text, kind);
    }
    void showError(const QString &text, const QString &details) override
    {
        probe(text);
        record.showError(text, details);
    }

    RecordingSink record;
    QStringList blockedWhile;
    int probes = 0;

private:
    void probe(const QString &text)
    {
        ++probes;
        try {
            m_other->exec(m_sql, m_binds, "WriteProbeSink");
        } catch (const DbError &e) {
            blockedWhile << text + QStringLiteral(" — ") + e.userMessage();
        }
    }

    std::unique_ptr<Database> m_other;
    QString m_sql;
    QVariantList m_binds;
};

} // namespace qandor::test
