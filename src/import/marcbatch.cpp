/*
 * Imports a MARC file with no window: MarcFile reads it in parts of 5,000 records, and each part
 * goes through one MarcImport, prepared on the first part and fed by nextRows after. Records that
 * were unreadable, skipped or failed are sorted and appended part by part to a report opened only
 * at the first such record. After a database error the remaining parts are still read and counted,
 * but all their rows count as failed. The report is committed only if every write succeeded, and
 * removed when there was nothing to report.
 */
#include "import/marcbatch.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace qandor {

MarcBatchSummary runMarcBatch(Database &db, MessageSink &messages, const MarcProfile &profile, const QString &path,
                              const MarcBatchOptions &options)
{
    MarcBatchSummary s;
    MarcFile file(profile);
    if (!file.open(path, options.encoding, &s.error))
        return s;
    s.fileRead = true;
    s.encoding = file.encoding();
    s.records = file.recordCount();

    // One line per record not imported: number, byte offset, reason, title;
    // written as the parts go, so nothing of the file is held past its part.
    const QString report = path + QStringLiteral(".errors.txt");
    QSaveFile out(report);
    bool reporting = false, reportOk = true;
    auto note = [&](QList<MarcProblem> &notImported) {
        // Unreadable records and rejected ones are gathered separately, so each part's list is
        // sorted by record number before writing.
        std::sort(notImported.begin(), notImported.end(), [](const MarcProblem &a, const MarcProblem &b) { return a.record < b.record; });
        if (notImported.isEmpty() || !reportOk)
            return;
        QByteArray text;
        if (!reporting) {
            // Opened at the first record to report, with a header row naming the profile's title
            // column.
            reportOk = reporting = out.open(QIODevice::WriteOnly);
            text = QStringLiteral("记录号\t位置\t原因\t").toUtf8() + profile.columns.at(profile.titleColumn).toUtf8() + '\n';
        }
        for (const MarcProblem &p : notImported)
            text += QByteArray::number(p.record) + '\t' + QByteArray::number(p.offset) + '\t' + p.reason.toUtf8() + '\t'
                + p.values.value(profile.titleColumn).toUtf8() + '\n';
        // After one failed write reportOk stays false, so nothing more is written and the report
        // is never committed.
        reportOk = reportOk && out.write(text) == text.size();
    };

    MarcImport import(db, messages, profile);
    bool started = false;
    // Parts of 5,000 records: memory stays small, and each commit (which
    // writes the title indexes' new segments) is paid once per 5,000.
    constexpr int Part = 5000;
    for (bool more = true; more;) {
        QList<MarcRow> rows;
        QList<MarcProblem> notImported;
        more = file.read(Part, rows, notImported);
        s.read += int(rows.size());
        s.failed += int(notImported.size());
        // A part with no readable rows still reports its bad records; the loop goes on as long as
        // read returned true.
        if (rows.isEmpty()) {
            note(notImported);
            continue;
        }
        QList<QStringList> values;
        values.reserve(rows.size());
        for (const MarcRow &r : rows)
            values << r.values;
        QList<MarcImportOutcome> outcomes;
        if (s.databaseOk) {
            // The first part prepares the import with the duplicates' answer, later parts go
            // through nextRows; started is set even when prepare fails, and the part is then
            // imported in one slice.
            s.databaseOk = started ? import.nextRows(values) : import.prepare(values, options.duplicates);
            started = true;
            if (s.databaseOk)
                s.databaseOk = import.importSlice(0, values.size(), outcomes);
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const MarcRow &r = rows.at(i);
            if (i < outcomes.size() && outcomes.at(i).status == MarcImportOutcome::Imported) {
                ++s.imported;
                continue;
            }
            // Rows a stopped run never reached count as failed.
            const MarcImportOutcome o = i < outcomes.size()
                ? outcomes.at(i)
                : MarcImportOutcome{MarcImportOutcome::Failed, {}, QStringLiteral("导入因数据库错误中止，未导入")};
            // Skipped rows count as skipped; every other outcome counts as failed.
            ++(o.status == MarcImportOutcome::Skipped ? s.skipped : s.failed);
            notImported.append({r.record, r.offset, o.reason, r.values});
        }
        note(notImported);
    }

    if (!reporting) {
        // Nothing to report: any report left from an earlier run of the same file is removed.
        QFile::remove(report);
        return s;
    }
    // failureFile is set only when the report was fully written and committed.
    if (reportOk && out.commit())
        s.failureFile = report;
    return s;
}

} // namespace qandor
