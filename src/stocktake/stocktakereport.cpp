/*
 * Builds a stocktake's report and closes a stocktake, both from the same per-kind table
 * descriptions. make() gathers the missing copies of every covered kind in one unioned,
 * database-sorted query. It then appends the scan rows that are neither counted nor found-lost,
 * sorted in memory, and counts the counted scans with a separate statement. closeStocktake()
 * claims the stocktake inside a transaction before it marks unseen copies lost. The report's
 * missing rows and the lost marking share the unseenSql condition, and every caller must append
 * unseenBinds right after that condition's other binds.
 */
#include "stocktake/stocktakereport.h"
#include "data/statuswords.h"

#include <QSqlQuery>
#include <algorithm>
#include <tuple>

namespace qandor {

namespace {

// Names of the copy table, its number and title columns, and its loan table for one kind. The SQL
// is assembled from these as text, not bound, so they must stay plain table and column names.
struct Table {
    StockKind kind;
    QString copies, number, title, loans;
};
// Built once on the first call. Books come first, so the union in make() and the loop in
// closeStocktake() both take the kinds in this order.
const QList<Table> &tablesOf()
{
    static const QList<Table> t{
        {StockKind::Book, QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("图书借阅信息")},
        {StockKind::Magazine, QStringLiteral("期刊资料"), QStringLiteral("期刊编号"), QStringLiteral("期刊名称"), QStringLiteral("期刊借阅信息")}};
    return t;
}

// Never scanned in this stocktake, and no loan of it came back since the
// stocktake was opened. Both as a list the database makes once and probes
// per copy (a probe of the loans per copy costs a whole library's report
// seconds); the lists leave out empty numbers, which would make "not in"
// false for every copy.
QString unseenSql(const Table &t)
{
    // Adds three placeholders, filled by unseenBinds in this order: stocktake id, kind word, then
    // the open date compared with 实还日期. Only the date is compared, so a loan returned earlier on
    // the same day the stocktake opened also counts as returned since then.
    return QStringLiteral(" and C.") + t.number + QStringLiteral(" not in (select S.编号 from 盘点扫描 S where S.盘点ID=? and S.种类=? and S.编号 is not null)")
        + QStringLiteral(" and C.") + t.number + QStringLiteral(" not in (select L.") + t.number + QStringLiteral(" from ") + t.loans
        + QStringLiteral(" L where L.实还日期>=? and L.") + t.number + QStringLiteral(" is not null)");
}

QVariantList unseenBinds(const StocktakeInfo &info, const Table &t)
{
    // The order must match the three placeholders of unseenSql exactly; callers append these after
    // any binds of their own earlier placeholders.
    return {info.id, stockKindWord(t.kind), info.openedAt.date()};
}

} // namespace

StocktakeReport StocktakeReport::make(Database &db, const StocktakeInfo &info)
{
    StocktakeReport r;
    const Dialect &d = db.dialect();
    // The missing copies of both kinds in one statement, in the report's
    // order (location, class, number): a whole library's report is mostly
    // these rows, and the database sorts them faster than a list of rows.
    QStringList parts;
    QVariantList binds;
    // An uncovered kind adds neither a part nor binds, so placeholders and binds stay in step.
    // With neither kind covered, no missing query runs and missing stays 0.
    for (const Table &t : tablesOf()) {
        if (!info.scope.covers(t.kind))
            continue;
        // Each part yields the same six columns in the same order (kind, num, title, cls, loc,
        // status), so the union lines up. The scope's values are quoted into the text by the
        // dialect; only the unseen condition uses placeholders.
        parts << QStringLiteral("select ") + d.quote(stockKindWord(t.kind)) + QStringLiteral(" as kind,trim(C.") + t.number
                     + QStringLiteral(") as num,trim(C.") + t.title + QStringLiteral("),trim(coalesce(C.分类号,'')) as cls,trim(coalesce(C.存放位置,'')) as loc,")
                     + QStringLiteral("trim(coalesce(C.状态,'')) from ") + t.copies + QStringLiteral(" C where ")
                     + info.scope.sql(t.kind, d, QStringLiteral("C")) + QStringLiteral(" and ") + Status::Copy::onShelfSql(QStringLiteral("C.状态"))
                     + unseenSql(t);
        binds << unseenBinds(info, t);
    }
    if (!parts.isEmpty()) {
        // Ordering by the aliases of the outer select lets one order clause sort both kinds
        // together, each column by the dialect's text ordering.
        QSqlQuery q = db.exec(QStringLiteral("select * from (") + parts.join(QStringLiteral(" union all ")) + QStringLiteral(") m order by ") + d.textOrder(QStringLiteral("loc")) + QLatin1Char(',')
                                  + d.textOrder(QStringLiteral("cls")) + QLatin1Char(',') + d.textOrder(QStringLiteral("num")),
                              binds, "StocktakeReport::missing");
        const QString missing = QStringLiteral("缺失"), reservedNote = QStringLiteral("预定，或在预约架上");
        while (q.next()) {
            // Fields follow StocktakeReportRow's order: category, kind, number, title, class,
            // location, status, note. So column 3 (cls) goes to classNumber and column 4 (loc) to
            // location.
            StocktakeReportRow row{missing, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString(), q.value(4).toString(), q.value(5).toString(), {}};
            // A reserved copy counts as on the shelf here but may sit on the hold shelf, so it is
            // listed with a note; closing leaves such a copy unmarked.
            if (row.status == Status::Copy::Reserved)
                row.note = reservedNote;
            r.rows << row;
        }
        // Taken before the found rows are appended, so it counts only the missing rows.
        r.missing = int(r.rows.size());
    }
    // What the scans found (a few rows beside the missing ones): the title
    // from the copy as it is now.
    QList<StocktakeReportRow> found;
    // The kind word is bound into each join so a book number never picks up a magazine title under
    // the same number. Counted and found-lost scans are left out here and counted below.
    QSqlQuery s = db.exec(QStringLiteral("select S.种类,S.编号,S.结果,S.扫描时状态,S.存放位置,S.分类号,B.图书名称,M.期刊名称,S.操作员,S.扫描时间 from 盘点扫描 S "
                                         "left join 图书资料 B on S.种类=? and B.图书编号=S.编号 "
                                         "left join 期刊资料 M on S.种类=? and M.期刊编号=S.编号 where S.盘点ID=? and S.结果 not in (?,?)"),
                          {stockKindWord(StockKind::Book), stockKindWord(StockKind::Magazine), info.id, ScanWord::Counted, ScanWord::LostFound},
                          "StocktakeReport::scans");
    while (s.next()) {
        const QString word = s.value(2).toString().trimmed();
        StocktakeReportRow row;
        row.category = word;
        row.kind = s.value(0).toString().trimmed();
        row.number = s.value(1).toString().trimmed();
        row.status = s.value(3).toString().trimmed();
        row.location = s.value(4).toString().trimmed();
        row.classNumber = s.value(5).toString().trimmed();
        // At most one join matches per scan, so the title comes from whichever side is not null; a
        // copy no longer in its table leaves the title empty.
        row.title = (!s.value(6).isNull() ? s.value(6) : s.value(7)).toString().trimmed();
        row.note = s.value(8).toString().trimmed() + QLatin1Char(' ') + toDateTime(s.value(9)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        if (word == ScanWord::Misplaced) {
            // The location stored with a misplaced scan is the copy's recorded place, so the note
            // tells the operator where it belongs.
            row.note = QStringLiteral("应放在“") + row.location + QStringLiteral("”；") + row.note;
            ++r.misplaced;
        } else if (word == ScanWord::LentFound) {
            ++r.lentFound;
        } else if (word == ScanWord::Unknown) {
            ++r.unknown;
        } else {
            ++r.outOfScope;
        }
        found << row;
    }
    // Releases the result set before the next statement runs on the same connection.
    s.finish();
    // Uses the same two words the query above excluded, so counted plus the found rows covers
    // every scan of the stocktake.
    r.counted = db.scalar(QStringLiteral("select count(*) from 盘点扫描 where 盘点ID=? and 结果 in (?,?)"), {info.id, ScanWord::Counted, ScanWord::LostFound},
                          "StocktakeReport::scans")
                    .toInt();
    static const QStringList order{ScanWord::Misplaced, ScanWord::LentFound, ScanWord::Unknown, ScanWord::OutOfScope};
    // Stable, so rows equal in every key keep the query's order.
    std::stable_sort(found.begin(), found.end(), [](const StocktakeReportRow &a, const StocktakeReportRow &b) {
        const qsizetype ra = order.indexOf(a.category), rb = order.indexOf(b.category);
        // A word not in `order` ranks -1 and sorts first. Location, class and number then compare
        // as QString values, not by the dialect's text ordering used for the missing rows.
        return std::tie(ra, a.location, a.classNumber, a.number) < std::tie(rb, b.location, b.classNumber, b.number);
    });
    r.rows << found;
    return r;
}

CloseOutcome closeStocktake(Database &db, qint64 id, bool markLost, const QString &operatorName)
{
    CloseOutcome out;
    // Read fresh, so the scope and open date come from the stored row, not from a caller's copy.
    const std::optional<StocktakeInfo> info = Stocktakes::byId(db, id);
    if (!info) {
        out.message = QStringLiteral("此盘点已不存在！");
        return out;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Rolls back unless commit() is reached, so the refusal return and any throw below leave
    // nothing written.
    Transaction tx(db);
    // The close claims the stocktake first: a second desk closing it finds
    // it closed and writes nothing.
    if (db.execAffected(QStringLiteral("update 图书盘点 set 状态=?,结束操作员=?,结束时间=? where ID=? and 状态=?"),
                        {QStringLiteral("结束"), operatorName, now, id, QStringLiteral("进行")}, "closeStocktake")
        != 1) {
        // No row changed: another desk closed it first, or the row is gone since the read.
        out.message = QStringLiteral("盘点“") + info->name + QStringLiteral("”已经结束，不能再次结束！");
        return out;
    }
    if (markLost) {
        for (const Table &t : tablesOf()) {
            if (!info->scope.covers(t.kind))
                continue;
            // Bind order: the new status, then the one status word accepted besides blank, then
            // the three unseen binds for unseenSql.
            QVariantList binds{Status::Copy::Lost, Status::Copy::OnShelf};
            binds << unseenBinds(*info, t);
            // Selecting IDs in a subquery lets the alias C and unseenSql work inside an update.
            // Only blank or in-library copies change, a narrower test than the report's on-shelf
            // test.
            out.markedLost += db.execAffected(QStringLiteral("update ") + t.copies + QStringLiteral(" set 状态=? where ID in (select C.ID from ")
                                                  + t.copies + QStringLiteral(" C where ") + info->scope.sql(t.kind, db.dialect(), QStringLiteral("C"))
                                                  + QStringLiteral(" and (C.状态 is null or trim(C.状态) in ('',?))") + unseenSql(t)
                                                  + QLatin1Char(')'),
                                              binds, "closeStocktake");
        }
    }
    // Written even without markLost, storing 0.
    db.execAffected(QStringLiteral("update 图书盘点 set 遗失数量=? where ID=?"), {out.markedLost, id}, "closeStocktake");
    db.exec(QStringLiteral("insert into 盘点日志 (盘点ID,动作,种类,编号,数量,备注,操作员,时间) values (?,?,'','',?,?,?,?)"),
            {id, QStringLiteral("结束盘点"), out.markedLost,
             markLost ? QStringLiteral("未扫描到的在馆资料登记为遗失") : QStringLiteral("结束，未登记遗失"), operatorName, now},
            "closeStocktake");
    tx.commit();
    out.ok = true;
    out.message = QStringLiteral("盘点“") + info->name + QStringLiteral("”已结束") +
        (markLost ? QString(QStringLiteral("，") + QString::number(out.markedLost) + QStringLiteral("册未扫描到的资料已登记为遗失。")) : QStringLiteral("。"));
    return out;
}

} // namespace qandor
