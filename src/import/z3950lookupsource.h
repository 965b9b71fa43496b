#pragma once

#include "catalogue/copycataloguesource.h"
#include "data/messagesink.h"
#include "z3950/copycatalogueclient.h"

namespace qandor {

// The editors' Z39.50/SRU source: the enabled targets of the table, asked
// through CopyCatalogueClient, their records read by the MARC import's
// reader and tag tables.
class Z3950LookupSource : public CopyCatalogueSource {
    Q_OBJECT
public:
    Z3950LookupSource(Database &db, MessageSink &messages, QObject *parent = nullptr);

    QStringList targetNames() override;
    void start(LookupCache::Kind kind, int index, Key key, const QString &text) override;
    void cancel() override;
    bool running() const override { return m_client->running(); }

private:
    Database &m_db;
    MessageSink &m_messages;
    QList<Z3950Target> m_targets;
    bool m_loaded = false;
    CopyCatalogueClient *m_client;
    LookupCache::Kind m_kind = LookupCache::Kind::Book;
    QStringList m_problems;
};

} // namespace qandor
