#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qandor {

class MessageSink;

// The placeholder of an empty name, prefix or suffix in the range list.
inline const QString NoneMark = QStringLiteral("无");

// One row of the range list, as shown: empty parts are "无", the numbers
// as typed (leading zeros kept).
struct LabelRange {
    QString name;
    QString prefix;
    QString suffix;
    QString first;
    QString last;

    // Every label text of the range, in order: the number padded with
    // zeros to the longer number's width, prefix and suffix around it.
    QStringList codes() const;
    qint64 count() const;
    // The longest label text of the range.
    int codeLength() const;
};

// One label of the sequence printed on the sheet; a filler is a blank
// label that makes the first real one start at the chosen position.
struct LabelCell {
    QString code;
    QString name;
    bool filler = false;
};

// The rules of "自制条码": the range list and its entry checks and the start
// position. The list lives in the opener (so it outlives the screen for the
// run). Printing works from the list in memory: the shared work table `条码`
// is left alone, so a large print never holds other desks' writes.
class LabelSheetLogic {
public:
    // Entry boxes, as typed.
    struct Entry {
        QString name, prefix, suffix, first, last;
    };
    enum class Focus { None, Name, First, Last, List };
    struct Outcome {
        bool done = false;
        Focus focus = Focus::None;
        bool selectLast = false; // select the text of the last-number box
    };

    // Above this many labels in the list, adding a range asks first.
    static constexpr qint64 ConfirmAbove = 10000;
    // More than this many labels are refused (a few thousand sheets).
    static constexpr qint64 RefuseAbove = 100000;
    // The width of the work table's label column.
    static constexpr int MaxCodeLength = 50;
    static constexpr int MaxNameLength = 255;

    LabelSheetLogic(MessageSink &messages, QList<LabelRange> &ranges);

    // The labels one page of the chosen sheet holds (for the page count of
    // the large-range question).
    void setLabelsPerPage(int labels) { m_perPage = std::max(1, labels); }

    const QList<LabelRange> &ranges() const { return m_ranges; }
    qint64 labelCount() const;

    // "添加条码信息".
    Outcome addRange(const Entry &entry);
    // "清除选中信息" on list row `row` (-1: none chosen).
    Outcome removeRange(int row);
    // "清除全部信息".
    void clear() { m_ranges.clear(); }

    // Blank labels before the first real one for a start at `row`, `column`
    // (1-based) on a sheet `columns` wide and `rows` high; 0 when either is
    // not a number in its range.
    static int fillerCount(const QString &row, const QString &column, int columns, int rows);

    // The sequence to print: `fillers` blank labels, then every range's labels.
    QList<LabelCell> sequence(int fillers) const;

    // "打印": refuses an empty list (the message was shown); otherwise the
    // sequence to print.
    std::optional<QList<LabelCell>> prepare(int fillers);

private:
    MessageSink &m_messages;
    QList<LabelRange> &m_ranges;
    int m_perPage = 60;
};

} // namespace qandor
