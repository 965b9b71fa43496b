#pragma once

#include "catalogue/lookupcache.h"

#include <QObject>
#include <QStringList>

namespace qandor {

// Where the editors copy records from besides the web catalogue: the
// library's Z39.50/SRU targets. The program layer supplies it (the
// catalogue does not know the protocols); records arrive as cache rows.
class CopyCatalogueSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    enum class Key { Isbn, Issn, Title };

    // The targets to choose from, in their order.
    virtual QStringList targetNames() = 0;
    // Asks target `index` of targetNames(), or every target at once (-1).
    virtual void start(LookupCache::Kind kind, int index, Key key, const QString &text) = 0;
    virtual void cancel() = 0;
    virtual bool running() const = 0;

signals:
    // A target's records (one or more), in the order the answers come.
    void answered(const QList<qandor::CatalogueRecord> &records, const QString &target);
    // Every target has answered; `problems` holds what went wrong where
    // nothing was found (timed out, refused, not found).
    void finished(const QStringList &problems);
};

} // namespace qandor
