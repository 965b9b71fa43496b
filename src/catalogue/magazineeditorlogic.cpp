/*
 * The magazine editor's rules. A table description built once maps the record columns onto 期刊资料,
 * storing 标准ISSN as 标准ISBN. Two recalls copy an earlier magazine's details into the record being
 * added. rowsToSave expands one record into a run of issues, and completeRecord derives the plain
 * ISSN. The dialog sets the public generator fields before a save.
 */
#include "catalogue/magazineeditorlogic.h"

namespace qandor {

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }
const QString NumCol = QStringLiteral("期刊编号");
const QString TitleCol = QStringLiteral("期刊名称");
const QString IssnCol = QStringLiteral("标准ISSN");
const QString PicCol = QStringLiteral("图片");

QStringList list(std::initializer_list<const char *> names)
{
    QStringList l;
    for (const char *c : names)
        l << s(c);
    return l;
}

// Built on first use. dbCols renames 标准ISSN to the stored 标准ISBN, and the select list aliases it
// back ("…,标准ISBN as 标准ISSN,…"), so rows read from the table carry the record's column names.
const ItemEditorTable &magazineTable()
{
    static const ItemEditorTable t = [] {
        QStringList dbCols, select;
        for (const QString &c : MagazineEditorLogic::columns()) {
            dbCols << MagazineEditorLogic::dbColumn(c);
            select << (c == IssnCol ? QStringLiteral("标准ISBN as 标准ISSN") : c);
        }
        return ItemEditorTable{QStringLiteral("期刊资料"),
                               NumberKind::Magazine,
                               QStringLiteral("期刊"),
                               NumCol,
                               TitleCol,
                               IssnCol,
                               MagazineEditorLogic::columns(),
                               dbCols,
                               MagazineEditorLogic::previousColumns(),
                               select.join(QLatin1Char(',')),
                               "MagazineEditor",
                               "MagazineEditor::save",
                               QStringLiteral("期刊借阅信息")};
    }();
    return t;
}

// The columns both recalls copy, from ISSN on, and the picture.
QStringList recalledColumns()
{
    // Starts from the 21 previous-copy columns and drops the title and the standard ISSN, because
    // recall() writes those itself. Adding 图片 leaves 20 columns.
    QStringList cols = MagazineEditorLogic::previousColumns();
    cols.removeOne(TitleCol);
    cols.removeOne(IssnCol);
    cols << PicCol;
    return cols;
}
} // namespace

MagazineEditorLogic::MagazineEditorLogic(Database &db, MessageSink &messages, NumberRule rule) : ItemEditorLogic(db, messages, rule, magazineTable()) {}

// The order here sets the order of dbCols and of the select list built from it in magazineTable().
const QStringList &MagazineEditorLogic::columns()
{
    static const QStringList cols = list({"期刊编号", "期刊名称", "标准ISSN", "分类号", "分类名", "刊次", "总刊次", "主编信息",
                                          "定价", "出版社", "出版地", "出版日期", "密级", "存放位置", "入库时间", "刊期类别",
                                          "页码", "开本", "语种", "配送物品", "备注信息", "印刷版面", "图片", "ISSN"});
    return cols;
}

const QStringList &MagazineEditorLogic::previousColumns()
{
    static const QStringList cols = list({"期刊名称", "标准ISSN", "ISSN", "刊期类别", "刊次", "总刊次", "分类号", "分类名",
                                          "主编信息", "定价", "出版社", "出版地", "出版日期", "密级", "存放位置", "入库时间",
                                          "页码", "开本", "语种", "配送物品", "备注信息"});
    return cols;
}

QString MagazineEditorLogic::dbColumn(const QString &column)
{
    // Only 標准ISSN is renamed; every other record column has the same name in the table.
    return column == IssnCol ? QStringLiteral("标准ISBN") : column;
}

// Runs only while adding, and only when the box is non-blank and differs from the value last
// recalled for it. When a row is taken, the box gets the row's stored spelling, the other field
// gets the row's value, and both last-values are updated. Leaving the other field next therefore
// does not offer the same row again.
bool MagazineEditorLogic::recall(const QString &boxCol, const QString &otherCol, const QString &condition,
                                 const char *where, const QString &question, QString &lastOfBox, QString &lastOfOther)
{
    if (!m_addMode)
        return false;
    const QString box = EditorRecords::text(record, boxCol);
    if (box.trimmed().isEmpty() || box == lastOfBox)
        return false;
    const auto row = offerRecall(condition, {box}, where, question);
    if (!row)
        return false;
    // Set only after a row is taken, so an offer that returns no row is made again the next time
    // the same value is left.
    lastOfBox = box;
    lastOfOther = EditorRecords::text(*row, otherCol);
    // The stored spelling of the matched value comes along too.
    record.insert(boxCol, row->value(boxCol));
    record.insert(otherCol, lastOfOther);
    copyFromRow(*row, recalledColumns());
    return true;
}

bool MagazineEditorLogic::recallByIssn()
{
    // The ISSN recall and the title recall share LastRecalledIsbn and LastRecalledTitle crosswise,
    // so recalling by ISSN also marks the recalled title as already seen.
    return recall(IssnCol, TitleCol, QStringLiteral("标准ISBN=?"), "RecallByIssn",
                  QStringLiteral("从库中检索到拥有相同ISBN号的期刊资料，是否调用其相关信息？"), LastRecalledIsbn,
                  LastRecalledTitle);
}

bool MagazineEditorLogic::recallByTitle()
{
    return recall(TitleCol, IssnCol, QStringLiteral("期刊名称=?"), "RecallByTitle",
                  QStringLiteral("从库中检索到拥有相同名称的期刊资料，是否调用其相关信息？"), LastRecalledTitle,
                  LastRecalledIsbn);
}

void MagazineEditorLogic::resetRange()
{
    year = m_today.year();
    bNum = 1;
    eNum = 2;
    overallIndex = 1;
}

// Edit mode, or an unticked generator, saves the one record. Otherwise both issues are clamped to
// 1..99 first, so bNum 0 becomes 1. Example: issues 3 to 5 with overallIndex 40 give 刊次 y年第3期, 第4期
// and 第5期, 总刊次 40, 41 and 42, and numbers stepped by 0, 1 and 2.
QList<EditorRecord> MagazineEditorLogic::rowsToSave()
{
    if (!m_addMode || !checkMany)
        return {record};
    const int from = clampIssue(bNum), to = clampIssue(eNum);
    if (from > to) {
        m_messages.show(QStringLiteral("起始期数不能大于结束期数，请重新设置期刊多刊生成范围！"), MessageKind::Warning);
        return {};
    }
    // A year of 0 or below stands for the current year of m_today.
    const int y = year > 0 ? year : m_today.year();
    const QString first = EditorRecords::text(record, NumCol).trimmed();
    QList<EditorRecord> rows;
    for (int i = from; i <= to; ++i) {
        EditorRecord r = record;
        QString num;
        // One number that cannot be stepped returns no rows at all, with a message, so no partial
        // run is handed on.
        if (!EditorRecords::stepNumber(first, i - from, num)) {
            m_messages.show(QStringLiteral("期刊编号[") + first
                               + QStringLiteral("]不是纯数字，无法为多期期刊依次编号，请输入数字编号！"),MessageKind::Warning);
            return {};
        }
        r.insert(NumCol, num);
        r.insert(QStringLiteral("刊次"), QStringLiteral("%1年第%2期").arg(y).arg(i));
        r.insert(QStringLiteral("总刊次"), QString::number(clampOverall(overallIndex) + (i - from)));
        r.insert(QStringLiteral("出版日期"), QDate());
        rows << r;
    }
    return rows;
}

void MagazineEditorLogic::completeRecord()
{
    // Overwrites ISSN with 标准ISSN trimmed and stripped of dashes, whatever ISSN held before.
    QString issn = EditorRecords::text(record, IssnCol).trimmed();
    issn.remove(QLatin1Char('-'));
    record.insert(QStringLiteral("ISSN"), issn);
}

} // namespace qandor
