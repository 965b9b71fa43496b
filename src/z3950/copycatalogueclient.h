#pragma once

#include "z3950/z3950target.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

namespace qandor {

namespace CopyCatalogue {

enum class SearchKind { Isbn, Issn, Title };

// The forms one ISBN is catalogued under: digits only in its 13- and
// 10-digit forms (a 979 number has no 10-digit form) and as typed with
// hyphens. A text that is no ISBN is given back alone, trimmed.
QStringList isbnForms(const QString &text);
// An ISSN with and without its hyphen.
QStringList issnForms(const QString &text);
// The Bib-1 prefix query for a key (use attributes 7 ISBN, 8 ISSN, 4 title);
// every form of a number ORed; terms quoted, so no key can change the query.
QByteArray prefixQuery(SearchKind kind, const QString &key);
// The same in CQL for SRU (bath.isbn, bath.issn, dc.title).
QByteArray cqlQuery(SearchKind kind, const QString &key);

// MARCXML (a <record>, or the first <record> of a <collection>) as one
// UTF-8 ISO 2709 record; empty with *error set when it is not MARCXML.
QByteArray marcXmlToIso2709(const QByteArray &xml, QString *error);

// What one target answered.
struct Answer {
    enum class Status { Found, NotFound, Failed, TimedOut, Cancelled };
    Status status = Status::Failed;
    QString target;               // its name
    Z3950Target::Syntax syntax = Z3950Target::Syntax::Unimarc;
    int hits = 0;                 // the server's count (more than records when it had more)
    QList<QByteArray> records;    // UTF-8 ISO 2709, at most the limit asked
    QString message;              // for the operator when not Found
};

inline constexpr int MaxRecords = 20;

// Searches one target and reads up to `maxRecords` records: blocking, for a
// worker thread or a command. `cancel`, when given, is looked at between
// the steps (the wait on the network itself ends by the target's time-out).
Answer fetch(const Z3950Target &target, SearchKind kind, const QString &key, int maxRecords = MaxRecords,
             const std::atomic_bool *cancel = nullptr);

} // namespace CopyCatalogue

// Asks several targets at once off the screen's thread: each answer is
// delivered as it comes (the first good one first), then finished().
// cancel() drops whatever is still on its way; the workers end by
// themselves within their time-out.
class CopyCatalogueClient : public QObject {
    Q_OBJECT
public:
    explicit CopyCatalogueClient(QObject *parent = nullptr);
    ~CopyCatalogueClient() override;

    void start(const QList<Z3950Target> &targets, CopyCatalogue::SearchKind kind, const QString &key,
               int maxRecords = CopyCatalogue::MaxRecords);
    void cancel();
    bool running() const { return m_pending > 0; }

signals:
    void answered(const qandor::CopyCatalogue::Answer &answer);
    void finished();

private:
    struct Run;
    std::shared_ptr<Run> m_run;
    int m_pending = 0;
};

} // namespace qandor

Q_DECLARE_METATYPE(qandor::CopyCatalogue::Answer)
