#pragma once

#include "stocktake/stocktake.h"

namespace qandor {

// One line of a stocktake's report.
struct StocktakeReportRow {
    QString category; // 缺失 / 错架 / 借出在架 / 未知编号 / 范围外
    QString kind, number, title, classNumber, location, status, note;
};

// Copies in scope that are on the shelf by their status now and were never
// scanned: the statuses are read when the report is made (or the stocktake
// closed), so a copy lent after its shelf was scanned is not missing. A
// copy whose loan came back after the stocktake was opened may have gone
// back to a shelf already scanned: it is not counted missing either.
struct StocktakeReport {
    QList<StocktakeReportRow> rows; // by category, location, class, number
    int missing = 0, misplaced = 0, lentFound = 0, unknown = 0, outOfScope = 0, counted = 0;

    static StocktakeReport make(Database &db, const StocktakeInfo &info);
};

struct CloseOutcome {
    bool ok = false;
    int markedLost = 0;
    QString message; // the refusal, or what was done
};

// Closes an open stocktake in one transaction: with `markLost` the missing
// copies (在馆 or no word only: a 预定 copy may be on the hold shelf) become
// 遗失; the stocktake is marked closed and the closing written to 盘点日志.
// Another desk closing it first makes this a refusal, nothing written.
// Throws DbError after the rollback.
CloseOutcome closeStocktake(Database &db, qint64 id, bool markLost, const QString &operatorName);

} // namespace qandor
