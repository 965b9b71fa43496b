#pragma once

#include "catalogue/cataloguepages.h"
#include "data/database.h"
#include "data/messagesink.h"

#include <QList>

namespace qandor {

// The local store of records read from the online catalogue (tables Book
// and Magazine): a key met before is answered from here without going
// online. Keys are compared exactly; a title search takes % and _ literally.
class LookupCache {
public:
    enum class Kind { Book, Magazine };
    LookupCache(Database &db, MessageSink &messages) : m_db(db), m_messages(messages) {}

    // The stored records a key finds, oldest first, each with its "id".
    // Books: by standard ISBN or its 13-digit form (an ISBN-10 typed without
    // hyphens finds its 13-digit form too), or by title (equal or containing
    // the key). Magazines: by standard ISSN or the ISSN without "-". A
    // database error is shown and gives no rows.
    QList<CatalogueRecord> books(const QString &key, bool byTitle);
    QList<CatalogueRecord> magazines(const QString &key);

    // Whether this record (same standard number and title) is stored;
    // throws DbError.
    bool contains(Kind kind, const CatalogueRecord &record);
    // Stores a record with a title that is not stored yet. False when it was
    // not written (no title, already stored, or a database error, shown).
    bool store(Kind kind, const CatalogueRecord &record);

    // The columns a chooser shows and copies, in order.
    static const QStringList &bookColumns();
    static const QStringList &magazineColumns();

private:
    QList<CatalogueRecord> rows(const QString &sql, const QVariantList &binds, const QStringList &columns,
                                const char *where);

    Database &m_db;
    MessageSink &m_messages;
};

} // namespace qandor
