/*
 * Turns the bytes of a handheld collector's file into scan lines and feeds them to a
 * StocktakeScanner in committed batches, counting each outcome. parseCollectorFile never touches
 * the database: it decodes the text, splits it into lines and sorts each one into a kept
 * CollectorLine or a message naming the line and the reason. applyCollectorFile passes the kept
 * lines in chunks through scanMany, each chunk in a transaction, and keeps only the totals of
 * committed chunks. CollectorLoad::summary then renders those totals, the unreadable lines and any
 * stopping error as one message.
 */
#include "stocktake/collectorfile.h"
#include "data/gbk.h"

#include <QRegularExpression>
#include <algorithm>

namespace qandor {

namespace {

// Tries each format in turn and returns the first valid result. A stamp with slashes and a
// one-digit month, day and hour fails the first three formats and matches "yyyy/M/d H:mm:ss". When
// nothing matches, an invalid QDateTime comes back, and the caller turns that into a bad line.
QDateTime readStamp(const QString &text)
{
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm:ss", "yyyy/M/d H:mm:ss",
                                          "yyyyMMddHHmmss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"};
    for (const char *f : formats) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return {};
}

} // namespace

CollectorParse parseCollectorFile(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // The byte-order mark is dropped before the UTF-8 test, so it cannot end up in front of the
    // first line's number.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = isValidUtf8(data) ? QString::fromUtf8(data) : fromGbk(data);
    CollectorParse out;
    // Used only when a line has no comma: the number is the first run of non-space characters, and
    // the optional rest follows after commas, tabs or spaces.
    static const QRegularExpression split(QStringLiteral("^(\\S+)(?:[,\\t ]+(.*))?$"));
    // Lines are counted before empty ones are skipped, so the line numbers in messages match the
    // file. A '\r' left by Windows line ends is removed by trimmed().
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const QString where = QStringLiteral("第") + QString::number(i + 1) + QStringLiteral("行：");
        QString first = line, rest;
        // A comma takes precedence, so everything before the first comma is the number. For
        // example, "A 12,rest" gives the number "A 12", which the space check below rejects.
        const int comma = line.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            first = line.left(comma).trimmed();
            rest = line.mid(comma + 1).trimmed();
        } else {
            const QRegularExpressionMatch m = split.match(line);
            first = m.captured(1);
            rest = m.captured(2).trimmed();
        }
        // Reached for a line that starts with a comma, such as ",rest".
        if (first.isEmpty()) {
            out.badLines << where + QStringLiteral("没有编号");
            continue;
        }
        // Apart from the length limit of 50, only a plain space is refused. The message quotes at
        // most 60 characters of the number.
        if (first.size() > 50 || first.contains(QLatin1Char(' '))) {
            out.badLines << where + QStringLiteral("编号“") + first.left(60) + QStringLiteral("”不是有效的编号");
            continue;
        }
        CollectorLine l{i + 1, first, {}};
        if (!rest.isEmpty()) {
            // Anything after the number must be a readable time: "123, x" is a bad line, not the
            // number 123 without a time.
            l.at = readStamp(rest);
            if (!l.at.isValid()) {
                out.badLines << where + QStringLiteral("时间“") + rest.left(40) + QStringLiteral("”无法识别");
                continue;
            }
        }
        out.lines << l;
    }
    return out;
}

QString CollectorLoad::summary() const
{
    // The checked total adds lostFound to counted, because a lost copy found on the shelf has been
    // checked as well.
    QString s = QStringLiteral("共处理") + QString::number(applied) + QStringLiteral("条：已盘") + QString::number(counted + lostFound)
        + QStringLiteral("，借出在架") + QString::number(lentFound) + QStringLiteral("，遗失找回") + QString::number(lostFound)
        + QStringLiteral("，错架") + QString::number(misplaced) + QStringLiteral("，范围外") + QString::number(outOfScope)
        + QStringLiteral("，重复") + QString::number(repeats) + QStringLiteral("，未知编号") + QString::number(unknown) + QStringLiteral("。");
    // At most 20 bad lines are listed; a trailing ellipsis line shows that more were left out.
    if (!badLines.isEmpty())
        s += QStringLiteral("\n有") + QString::number(badLines.size()) + QStringLiteral("行无法读取，未处理：\n") + badLines.mid(0, 20).join(QLatin1Char('\n'))
            + (badLines.size() > 20 ? QStringLiteral("\n……") : QString());
    if (!failure.isEmpty())
        s += QStringLiteral("\n载入中途出错而停止（此前的扫描已保存）：") + failure;
    return s;
}

CollectorLoad applyCollectorFile(StocktakeScanner &scanner, const CollectorParse &parsed, const std::function<bool(int, int)> &progress)
{
    CollectorLoad out;
    // Parse failures are carried into the result so that the summary reports them together with
    // the load.
    out.badLines = parsed.badLines;
    const int total = int(parsed.lines.size());
    // A thousand scans a commit, looked up and written a few hundred at a
    // time: the file is still there if the load stops, and loading it again
    // only repeats what was kept.
    constexpr int Chunk = 1000;
    for (int start = 0; start < total; start += Chunk) {
        // Counts go into a copy, and out is replaced only after the chunk commits. If a chunk
        // throws, out still holds exactly the totals of the chunks committed before it.
        CollectorLoad pending = out;
        const int end = std::min(total, start + Chunk);
        QList<StocktakeScanner::Typed> lines;
        lines.reserve(end - start);
        for (int i = start; i < end; ++i)
            lines.append({parsed.lines.at(i).number, parsed.lines.at(i).at});
        try {
            // The chunk's scans are committed only after all its outcomes have been counted; a
            // DbError thrown before that goes to the catch without reaching the commit.
            Transaction tx(scanner.db());
            const QList<ScanOutcome> outcomes = scanner.scanMany(lines);
            for (const ScanOutcome &o : outcomes) {
                ++pending.applied;
                switch (o.result) {
                case ScanResult::Counted: ++pending.counted; break;
                case ScanResult::LentFound: ++pending.lentFound; break;
                case ScanResult::LostFound: ++pending.lostFound; break;
                case ScanResult::Misplaced: ++pending.misplaced; break;
                case ScanResult::OutOfScope: ++pending.outOfScope; break;
                case ScanResult::Repeat: ++pending.repeats; break;
                case ScanResult::Unknown: ++pending.unknown; break;
                // These two results still count as applied but fall under no category, so applied
                // can exceed the sum of the other counts.
                case ScanResult::Empty:
                case ScanResult::Failed: break;
                }
            }
            tx.commit();
        } catch (const DbError &e) {
            // The message names the file lines of the failed chunk, from the line number of its
            // first kept line to that of its last. Because bad lines are skipped, these are file
            // line numbers, not positions in the list.
            out.failure = QStringLiteral("第") + QString::number(parsed.lines.at(start).lineNumber) + QStringLiteral("～")
                          + QString::number(parsed.lines.at(end - 1).lineNumber) + QStringLiteral("行：") + e.userMessage();
            return out;
        }
        out = pending;
        // Progress is reported after each committed chunk as (lines done, total). A false answer
        // stops before the next chunk, and the totals committed so far are returned.
        if (progress && !progress(end, total))
            break;
    }
    return out;
}

} // namespace qandor
