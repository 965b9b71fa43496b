#include "import/marcbatch.h"

#include <QFile>
#include <algorithm>
#include <QSaveFile>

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
    QList<MarcRow> rows;
    QList<MarcProblem> problems;
    file.readAll(rows, problems);
    s.read = int(rows.size());
    s.failed = int(problems.size());

    // One line per record not imported: number, byte offset, reason, title.
    QList<MarcProblem> notImported = problems;
    if (!rows.isEmpty()) {
        QList<QStringList> values;
        values.reserve(rows.size());
        for (const MarcRow &r : rows)
            values << r.values;
        MarcImport import(db, messages, profile);
        s.databaseOk = import.prepare(values, options.duplicates);
        QList<MarcImportOutcome> outcomes;
        constexpr qsizetype Slice = 1000;
        for (qsizetype i = 0; i < values.size() && s.databaseOk; i += Slice)
            s.databaseOk = import.importSlice(i, Slice, outcomes);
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
            ++(o.status == MarcImportOutcome::Skipped ? s.skipped : s.failed);
            notImported.append({r.record, r.offset, o.reason, r.values});
        }
    }
    std::sort(notImported.begin(), notImported.end(), [](const MarcProblem &a, const MarcProblem &b) { return a.record < b.record; });

    const QString report = path + QStringLiteral(".errors.txt");
    if (notImported.isEmpty()) {
        QFile::remove(report);
        return s;
    }
    QSaveFile out(report);
    if (out.open(QIODevice::WriteOnly)) {
        QByteArray text = QStringLiteral("记录号\t位置\t原因\t") .toUtf8() + profile.columns.at(profile.titleColumn).toUtf8() + '\n';
        for (const MarcProblem &p : notImported)
            text += QByteArray::number(p.record) + '\t' + QByteArray::number(p.offset) + '\t' + p.reason.toUtf8() + '\t'
                + p.values.value(profile.titleColumn).toUtf8() + '\n';
        out.write(text);
        if (out.commit())
            s.failureFile = report;
    }
    return s;
}

} // namespace qandor
