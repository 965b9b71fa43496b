#pragma once

#include "stocktake/stocktake.h"

#include <QByteArray>
#include <functional>

namespace qandor {

// One line of a handheld collector's file: a copy number, optionally
// followed (after a comma, tab or spaces) by the time it was read.
struct CollectorLine {
    int lineNumber = 0;
    QString number;
    QDateTime at;
};

struct CollectorParse {
    QList<CollectorLine> lines;
    QStringList badLines; // "第n行：why"
};

// Reads the file's text as UTF-8 when it is valid UTF-8 (a byte-order mark
// allowed), else as GBK. Empty lines are skipped; a line whose number has
// spaces inside or whose time stamp cannot be read is bad, the rest kept.
CollectorParse parseCollectorFile(const QByteArray &bytes);

struct CollectorLoad {
    int applied = 0, counted = 0, lentFound = 0, lostFound = 0, misplaced = 0, outOfScope = 0, repeats = 0, unknown = 0;
    QStringList badLines;
    QString failure; // a database error stopped the load (the scans before it stay)
    QString summary() const;
};

// Applies the lines as scans of the stocktake, each written as the scan
// screen writes it. `progress(done, total)` returns false to stop.
CollectorLoad applyCollectorFile(StocktakeScanner &scanner, const CollectorParse &parsed,
                                 const std::function<bool(int, int)> &progress = {});

} // namespace qandor
