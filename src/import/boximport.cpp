/*
 * Looks up a box of ISBNs through the Z39.50 targets and imports the chosen records as new copies.
 * isbnsOf splits the typed text into numbers; fetchAll hands the lines out to up to four threads,
 * each calling fetchOne, which asks the targets in order and stops at the first one whose answer
 * yields rows. importLines then takes every found line's chosen row and imports it through one
 * MarcImport, prepared once, in slices of a hundred, writing each outcome back into its line.
 * notFoundText lists what is left to retry, so lines must be fetched before they are imported.
 */
#include "import/boximport.h"
#include "import/copyrecords.h"

#include <QRegularExpression>
#include <QSet>
#include <thread>

namespace qandor {

QString BoxLine::title() const
{
    // QList::value gives an empty string when `chosen` is out of range or the row lacks the title
    // column.
    return rows.value(chosen).value(CopyRecords::importProfile(MarcProfile::Kind::Books).titleColumn);
}

QString BoxLine::stateText(State s)
{
    switch (s) {
    case State::Waiting: return QStringLiteral("等待检索");
    case State::Found: return QStringLiteral("找到");
    case State::Several: return QStringLiteral("多条记录");
    case State::NotFound: return QStringLiteral("未找到");
    case State::Failed: return QStringLiteral("检索失败");
    case State::Imported: return QStringLiteral("已导入");
    case State::Skipped: return QStringLiteral("已跳过");
    case State::NotImported: return QStringLiteral("未导入");
    }
    return {};
}

namespace BoxImport {

QStringList isbnsOf(const QString &text)
{
    // Full-width commas and semicolons count as separators too, and a run of them splits only
    // once.
    static const QRegularExpression gaps(QStringLiteral("[\\s,;，；]+"));
    QStringList out;
    QSet<QString> seen;
    for (const QString &part : text.split(gaps, Qt::SkipEmptyParts)) {
        const QStringList forms = CopyCatalogue::isbnForms(part);
        // The first of the number's forms is the key for duplicates; the text kept is the part as
        // typed.
        if (seen.contains(forms.first()))
            continue;
        seen.insert(forms.first());
        out << part;
    }
    return out;
}

BoxLine fetchOne(const QList<Z3950Target> &targets, const QString &isbn, const std::atomic_bool *cancel)
{
    BoxLine line;
    line.isbn = isbn;
    QStringList problems;
    bool anyFailed = false;
    for (const Z3950Target &t : targets) {
        if (cancel && cancel->load())
            break;
        const CopyCatalogue::Answer a = CopyCatalogue::fetch(t, CopyCatalogue::SearchKind::Isbn, isbn, CopyCatalogue::MaxRecords, cancel);
        // A found answer whose records give no rows counts as a failure, and the next target is
        // tried.
        if (a.status == CopyCatalogue::Answer::Status::Found) {
            const CopyRecords::Rows rows = CopyRecords::read(MarcProfile::Kind::Books, a);
            if (!rows.rows.isEmpty()) {
                line.rows = rows.rows;
                line.target = t.name;
                line.state = rows.rows.size() == 1 ? BoxLine::State::Found : BoxLine::State::Several;
                return line;
            }
            problems << rows.problems;
            anyFailed = true;
            continue;
        }
        // Only NotFound keeps a target from marking the line Failed, so a line is NotFound only
        // when no target failed.
        if (a.status != CopyCatalogue::Answer::Status::NotFound)
            anyFailed = true;
        problems << a.message;
    }
    line.state = anyFailed ? BoxLine::State::Failed : BoxLine::State::NotFound;
    line.message = targets.isEmpty() ? QStringLiteral("没有可用的检索目标") : problems.join(QLatin1Char(' '));
    return line;
}

void fetchAll(const QList<Z3950Target> &targets, QList<BoxLine> &lines, const std::atomic_bool *cancel,
              const std::function<void(int)> &done)
{
    // A few connections at once: the servers' answer time, not this desk,
    // is what a box of books waits on.
    std::atomic_int next = 0;
    // With no lines this is zero: no threads start, and the caller's own call to work ends at
    // once.
    const int workers = int(std::min<qsizetype>(4, lines.size()));
    auto work = [&] {
        // The atomic post-increment gives each index to exactly one worker; the calling thread is
        // one of the workers, so four workers means three extra threads.
        for (int i = next++; i < lines.size(); i = next++) {
            if (cancel && cancel->load())
                return;
            BoxLine found = fetchOne(targets, lines.at(i).isbn, cancel);
            // A lookup cut short by cancel is thrown away, and the line keeps its earlier state.
            if (cancel && cancel->load())
                return;
            // Each worker writes only its own element, so `lines` must not change size while this
            // runs.
            lines[i] = std::move(found);
            if (done)
                done(i);
        }
    };
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (std::thread &t : threads)
        t.join();
}

Summary importLines(Database &db, MessageSink &messages, QList<BoxLine> &lines, DuplicateChoice duplicates)
{
    Summary s;
    QList<QStringList> rows;
    QList<int> lineOf;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).importable())
            continue;
        rows << lines.at(i).rows.at(lines.at(i).chosen);
        lineOf << i;
    }
    if (rows.isEmpty())
        return s;
    MarcImport import(db, messages, CopyRecords::importProfile(MarcProfile::Kind::Books));
    // If prepare fails, no line is touched and the summary reports the database as not ok.
    if (!import.prepare(rows, duplicates)) {
        s.databaseOk = false;
        return s;
    }
    QList<MarcImportOutcome> outcomes;
    constexpr int Slice = 100;
    // The loop stops after the first failing slice: with 250 rows the slices start at 0, 100 and
    // 200, and if the second slice fails the third never runs.
    for (qsizetype first = 0; first < rows.size() && s.databaseOk; first += Slice)
        s.databaseOk = import.importSlice(first, std::min<qsizetype>(Slice, rows.size() - first), outcomes);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        BoxLine &line = lines[lineOf.at(r)];
        // Rows past the last outcome, whose slices never ran, are reported as stopped by the
        // database error.
        const MarcImportOutcome o = r < outcomes.size()
            ? outcomes.at(r)
            : MarcImportOutcome{MarcImportOutcome::Failed, {}, QStringLiteral("导入因数据库错误中止，未导入")};
        line.message = o.reason;
        line.number = o.number;
        switch (o.status) {
        case MarcImportOutcome::Imported:
            line.state = BoxLine::State::Imported;
            ++s.imported;
            break;
        case MarcImportOutcome::Skipped:
            line.state = BoxLine::State::Skipped;
            ++s.skipped;
            break;
        case MarcImportOutcome::Failed:
            line.state = BoxLine::State::NotImported;
            ++s.failed;
            break;
        }
    }
    return s;
}

QString notFoundText(const QList<BoxLine> &lines)
{
    QString out;
    // Failed lines are listed too, since a later try may reach the target.
    for (const BoxLine &l : lines)
        if (l.state == BoxLine::State::NotFound || l.state == BoxLine::State::Failed)
            out += l.isbn + QLatin1Char('\n');
    return out;
}

} // namespace BoxImport
} // namespace qandor
