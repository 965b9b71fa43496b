/*
 * Runs a catalogue lookup against the targets that Z3950Targets::enabled reads from the database
 * and passes the found records on as CatalogueRecords. start loads the target list once, remembers
 * the record kind and hands the search to a CopyCatalogueClient. Each answer from the client is
 * converted and re-emitted as answered. Failures and conversion problems gather in m_problems
 * until the client's finished signal emits them together; start clears them, so they belong to one
 * search.
 */
#include "import/z3950lookupsource.h"
#include "import/copyrecords.h"

namespace qandor {

Z3950LookupSource::Z3950LookupSource(Database &db, MessageSink &messages, QObject *parent)
    : CopyCatalogueSource(parent), m_db(db), m_messages(messages), m_client(new CopyCatalogueClient(this))
{
    connect(m_client, &CopyCatalogueClient::answered, this, [this](const CopyCatalogue::Answer &a) {
        if (a.status != CopyCatalogue::Answer::Status::Found) {
            m_problems << a.message;
            return;
        }
        // m_kind is set by start; any kind other than Book reads as magazines.
        const auto kind = m_kind == LookupCache::Kind::Book ? MarcProfile::Kind::Books : MarcProfile::Kind::Magazines;
        const CopyRecords::Rows rows = CopyRecords::read(kind, a);
        QList<CatalogueRecord> records;
        for (const QStringList &r : rows.rows)
            records << CopyRecords::toCatalogueRecord(kind, r);
        m_problems << rows.problems;
        // answered is emitted only when at least one row converts.
        if (!records.isEmpty())
            emit answered(records, a.target);
    });
    connect(m_client, &CopyCatalogueClient::finished, this, [this] { emit finished(m_problems); });
}

QStringList Z3950LookupSource::targetNames()
{
    // Loaded only once: after a DbError has been shown the list stays empty and is not retried.
    if (!m_loaded) {
        try {
            m_targets = Z3950Targets::enabled(m_db);
        } catch (const DbError &e) {
            m_messages.showDbError(e);
        }
        m_loaded = true;
    }
    QStringList names;
    for (const Z3950Target &t : std::as_const(m_targets))
        names << t.name;
    return names;
}

void Z3950LookupSource::start(LookupCache::Kind kind, int index, Key key, const QString &text)
{
    targetNames();
    m_kind = kind;
    m_problems.clear();
    // A negative index searches every target; otherwise a single one, and an index past the end
    // gives none.
    const QList<Z3950Target> targets = index < 0 ? m_targets : m_targets.mid(index, 1);
    const auto what = key == Key::Isbn ? CopyCatalogue::SearchKind::Isbn
        : key == Key::Issn              ? CopyCatalogue::SearchKind::Issn
                                        : CopyCatalogue::SearchKind::Title;
    m_client->start(targets, what, text);
}

void Z3950LookupSource::cancel() { m_client->cancel(); }

} // namespace qandor
