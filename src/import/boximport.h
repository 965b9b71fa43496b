#pragma once

#include "import/marcimport.h"
#include "z3950/copycatalogueclient.h"

#include <functional>

namespace qandor {

// One ISBN of a box of new books and what the targets gave for it.
struct BoxLine {
    enum class State { Waiting, Found, Several, NotFound, Failed, Imported, Skipped, NotImported };
    BoxLine() = default;
    explicit BoxLine(QString number) : isbn(std::move(number)) {}

    QString isbn;
    State state = State::Waiting;
    QString target;           // the one that found it
    QList<QStringList> rows;  // its records, in CopyRecords::importProfile(Books)'s columns
    int chosen = 0;           // the record to import
    QString message;          // why nothing was found, or why it was not imported
    QString number;           // the item number given

    QString title() const;
    bool importable() const { return (state == State::Found || state == State::Several) && chosen >= 0 && chosen < rows.size(); }
    static QString stateText(State s);
};

// A box of new books catalogued from the library's targets: the ISBNs are
// looked up one by one through the targets in their order (the first that
// finds a number answers for it) and the chosen records become new copies
// by the MARC import's rules. The screen and `qandor import z3950` share it.
namespace BoxImport {

// The ISBNs of a typed or scanned text: one a line, or separated by blanks,
// commas or semicolons; a number met again (in either form) is dropped.
QStringList isbnsOf(const QString &text);

// Looks one ISBN up; blocking.
BoxLine fetchOne(const QList<Z3950Target> &targets, const QString &isbn, const std::atomic_bool *cancel = nullptr);

// Looks every line up, a few at a time; `done(i)` is called (from a worker
// thread) as line i is settled. Returns when all are, or on cancel.
void fetchAll(const QList<Z3950Target> &targets, QList<BoxLine> &lines, const std::atomic_bool *cancel,
              const std::function<void(int)> &done);

struct Summary {
    int imported = 0, skipped = 0, failed = 0;
    bool databaseOk = true;
};
// Imports the chosen record of each found line (slices of a hundred, each
// one transaction); every line found gets its outcome (Imported with its
// number, Skipped or NotImported with the reason).
Summary importLines(Database &db, MessageSink &messages, QList<BoxLine> &lines, DuplicateChoice duplicates);

// The ISBNs nothing was found for, one a line (to keep for later).
QString notFoundText(const QList<BoxLine> &lines);

} // namespace BoxImport
} // namespace qandor
