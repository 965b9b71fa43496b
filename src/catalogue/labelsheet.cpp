/*
 * Checks typed barcode ranges and turns them into the label sequence for a sheet. A range is kept
 * as typed, with an empty name, prefix or suffix replaced by NoneMark. LabelRange expands a range
 * on demand into padded codes, a count and a longest length. LabelSheetLogic edits a range list
 * owned by its caller: addRange runs its checks in a fixed order, each failure posting one message
 * and returning which box should get focus, and sequence puts the blank fillers first and then
 * every range's codes in list order.
 */
#include "catalogue/labelsheet.h"
#include "data/messagesink.h"
#include "widgets/barcode.h"

#include <limits>

namespace qandor {

namespace {
// Empty or blank input becomes NoneMark, so the list never shows an empty cell; unlessNone undoes
// this before text is printed or measured.
QString orNone(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? NoneMark : t;
}

QString unlessNone(const QString &text)
{
    return text == NoneMark ? QString() : text;
}

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !text.isEmpty();
}

// The number as a whole number of the integer range; nullopt when it
// does not fit.
std::optional<qint64> toWhole(const QString &digits)
{
    // Leading zeros are stripped but one digit is kept, so "0000123" becomes "123" and "000"
    // becomes "0". The ten-digit cap keeps toLongLong within range before the qint32 test, which
    // refuses "2147483648".
    QString t = digits;
    while (t.size() > 1 && t.startsWith(QLatin1Char('0')))
        t.remove(0, 1);
    if (t.size() > 10)
        return std::nullopt;
    const qint64 v = t.toLongLong();
    if (v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return v;
}
} // namespace

QStringList LabelRange::codes() const
{
    QStringList out;
    const auto a = toWhole(first), b = toWhole(last);
    if (!a || !b)
        return out;
    // Width is the longer typed number, so first "007" and last "12" give "007" to "012".
    const int width = int(std::max(first.size(), last.size()));
    const QString pre = unlessNone(prefix), suf = unlessNone(suffix);
    // A reversed range reserves nothing and the loop never runs, giving an empty list.
    out.reserve(int(std::max<qint64>(0, *b - *a + 1)));
    for (qint64 n = *a; n <= *b; ++n)
        out << pre + QString::number(n).rightJustified(width, QLatin1Char('0')) + suf;
    return out;
}

qint64 LabelRange::count() const
{
    const auto a = toWhole(first), b = toWhole(last);
    return a && b && *b >= *a ? *b - *a + 1 : 0;
}

int LabelRange::codeLength() const
{
    const auto b = toWhole(last);
    // The digits are the widest of the two typed numbers and the printed last value: first "5",
    // last "0010" gives 4. Prefix and suffix count only when not NoneMark.
    const int digits = int(std::max({first.size(), last.size(), b ? qsizetype(QString::number(*b).size()) : 0}));
    return int(unlessNone(prefix).size() + digits + unlessNone(suffix).size());
}

LabelSheetLogic::LabelSheetLogic(MessageSink &messages, QList<LabelRange> &ranges)
    : m_messages(messages), m_ranges(ranges)
{
}

qint64 LabelSheetLogic::labelCount() const
{
    qint64 n = 0;
    for (const LabelRange &r : m_ranges)
        n += r.count();
    return n;
}

LabelSheetLogic::Outcome LabelSheetLogic::addRange(const Entry &entry)
{
    // Checks stop at the first failure, in this order: missing ends, non-digits, out of range,
    // reversed, prefix or suffix not Code 128 text, code too long, name too long, too many labels.
    const QString first = entry.first.trimmed(), last = entry.last.trimmed();
    if (first.isEmpty() || last.isEmpty()) {
        m_messages.warn(QStringLiteral("请您填写起末条码值！"));
        return {false, first.isEmpty() ? Focus::First : Focus::Last};
    }
    if (!allDigits(first) || !allDigits(last)) {
        m_messages.warn(QStringLiteral("条码值只能由数字0-9组成！"));
        // Focus goes to the first box if it is bad, otherwise to the last.
        return {false, allDigits(first) ? Focus::Last : Focus::First};
    }
    const auto a = toWhole(first), b = toWhole(last);
    if (!a || !b) {
        m_messages.error(QStringLiteral("条码长度溢出，请缩短条码长度！"));
        return {false, Focus::First};
    }
    if (*a > *b) {
        m_messages.warn(QStringLiteral("起末条码值大小设置有误！"));
        // The third field asks the screen to select the last box's text.
        return {false, Focus::First, true};
    }
    LabelRange range{orNone(entry.name), orNone(entry.prefix), orNone(entry.suffix), first, last};
    // The printed text must be a barcode: checked once here, not at print time.
    for (const QString &part : {unlessNone(range.prefix), unlessNone(range.suffix)}) {
        if (!part.isEmpty() && !isCode128Text(part)) {
            m_messages.warn(code128RefusalText(part));
            return {false, Focus::Name};
        }
    }
    if (range.codeLength() > MaxCodeLength) {
        m_messages.warn(QStringLiteral("条码长度超过%1个字符，请缩短前缀、后缀或数字码！").arg(MaxCodeLength));
        return {false, Focus::First};
    }
    if (unlessNone(range.name).size() > MaxNameLength) {
        m_messages.warn(QStringLiteral("商品名称过长，最多%1个字符！").arg(MaxNameLength));
        return {false, Focus::Name};
    }
    // The limits count the labels already in the list plus the new range.
    const qint64 total = labelCount() + range.count();
    if (total > RefuseAbove) {
        m_messages.warn(QStringLiteral("条码数量过多：共%1个，一次最多打印%2个，请分批打印！").arg(total).arg(RefuseAbove));
        return {false, Focus::First};
    }
    // The page count rounds up: 12001 labels at 60 per page ask about 201 pages. Declining leaves
    // the list unchanged.
    if (total > ConfirmAbove
        && !m_messages.ask(QStringLiteral("条码列表中共有%1个条码，将打印%2页以上，确定要添加么？").arg(total).arg((total + m_perPage - 1) / m_perPage),
                           QuestionKind::OkCancel))
        return {false, Focus::First};
    m_ranges.append(range);
    return {true, Focus::Name};
}

LabelSheetLogic::Outcome LabelSheetLogic::removeRange(int row)
{
    if (m_ranges.isEmpty() || row < 0 || row >= m_ranges.size()) {
        m_messages.inform(QStringLiteral("请您选中所要删除的数据！"));
        return {false, Focus::List};
    }
    m_ranges.removeAt(row);
    return {true, Focus::Name};
}

int LabelSheetLogic::fillerCount(const QString &row, const QString &column, int columns, int rows)
{
    bool okR = false, okC = false;
    const int r = row.trimmed().toInt(&okR), c = column.trimmed().toInt(&okC);
    if (!okR || !okC || r < 1 || c < 1 || r > rows || c > columns)
        return 0;
    // Labels before the start are counted row by row: row 2, column 3 on a sheet 5 wide gives 5 +
    // 2 = 7 fillers.
    return (r - 1) * columns + (c - 1);
}

QList<LabelCell> LabelSheetLogic::sequence(int fillers) const
{
    QList<LabelCell> cells;
    for (int i = 0; i < fillers; ++i)
        cells.append({QString(), QString(), true});
    for (const LabelRange &r : m_ranges) {
        // NoneMark is emptied, so a range without a name carries an empty name.
        const QString name = unlessNone(r.name);
        const QStringList codes = r.codes();
        for (const QString &code : codes)
            cells.append({code, name, false});
    }
    return cells;
}

std::optional<QList<LabelCell>> LabelSheetLogic::prepare(int fillers)
{
    // Only the empty list is refused; the filler count is used as given.
    if (m_ranges.isEmpty()) {
        m_messages.warn(QStringLiteral("请先添加条码信息！"));
        return std::nullopt;
    }
    return sequence(fillers);
}

} // namespace qandor
