/*
 * Describes each of the seven history lists for the record list screen. recordListDescription
 * picks a window name, caption, table, grid name and column set for a list, and the local helpers
 * build those columns through listColumn and the footer helpers of recordlistscreen. Every
 * description reads all fields of its table, keyed by ID, and prints under its caption. Each one
 * gets the same footer: a caption on the first column and a row count on the second, on top of any
 * sums the columns carry. recordLists gives the order in which the lists are offered.
 */
#include "reports/recordlists.h"

#include "data/statuswords.h"

namespace qandor {

namespace {

// Every literal in this file passes through here, because the field names and units are written as
// UTF-8 text.
QString s(const char *text) { return QString::fromUtf8(text); }

GridColumn text(const char *field, int width) { return listColumn(s(field), width); }
// A summed count column whose footer total carries the unit 天; volumes below does the same with 本.
GridColumn days(const char *field, int width)
{
    GridColumn c = listColumn(s(field), width, CellFormat::Count, s("天"));
    return withSum(c);
}
GridColumn volumes(const char *field, int width)
{
    GridColumn c = listColumn(s(field), width, CellFormat::Count, s("本"));
    return withSum(c);
}
GridColumn money(const char *field, int width)
{
    GridColumn c = listColumn(s(field), width, CellFormat::Money);
    return withSum(c);
}
GridColumn date(const char *field, int width) { return listColumn(s(field), width, CellFormat::Date); }

// The first column says whose totals the footer shows, the second counts the rows.
QList<GridColumn> withTotals(QList<GridColumn> columns)
{
    // Both helpers replace the column's footer list, so a sum set on either of the first two
    // columns is dropped. A description needs at least two columns, because both are indexed
    // without a check.
    withFooterText(columns[0], s("本页汇总:"));
    withRowCount(columns[1], s("条记录"));
    return columns;
}

// A text column whose cells are drawn bold and coloured from the given word list.
GridColumn status(const char *field, int width, const QString &words)
{
    GridColumn c = text(field, width);
    return withStatusColours(c, words);
}

// The status word list of the two loan lists, built from the shared Status::Loan words in the
// comma form withStatusColours takes.
QString loanWords() { return Status::Loan::Returned + s(",Null,") + Status::Loan::Open + s(",Null"); }

// Fills the fields every history list shares. The title always equals the caption, and the columns
// pass through withTotals, so callers give only the bare columns.
RecordListDescription make(const char *windowName, const char *caption, const char *table, const char *grid,
                           QList<GridColumn> columns)
{
    RecordListDescription d;
    d.windowName = s(windowName);
    d.caption = s(caption);
    d.title = d.caption;
    d.gridName = s(grid);
    d.source = PageSource{s(table), s("*"), s("ID")};
    d.columns = withTotals(std::move(columns));
    return d;
}

} // namespace

// The order here differs from the enum's: TopUps comes after the renewals and before the card
// lists.
QList<RecordList> recordLists()
{
    return {RecordList::BookLoans,  RecordList::MagazineLoans,     RecordList::BookRenewals, RecordList::MagazineRenewals,
            RecordList::TopUps,     RecordList::CardLosses,        RecordList::CardCancellations};
}

// Each case passes window name, caption, table, grid name and columns, in that order; the column
// order is the grid's display order.
RecordListDescription recordListDescription(RecordList list)
{
    switch (list) {
    case RecordList::BookLoans:
        return make("frmBookRentList", "图书借阅信息", "图书借阅信息", "BookRentDataList",
                    {status("状态", 60, loanWords()), text("读者编号", 68), text("姓名", 50), text("性别", 38),
                     text("读者类型", 68), text("图书编号", 80), text("图书名称", 150), text("标准ISBN", 90),
                     text("分类名", 100), date("借出日期", 70), date("应还日期", 70), date("实还日期", 70),
                     days("借阅天数", 60), money("借阅租金", 60), days("超期天数", 60), money("超期罚金", 60),
                     text("操作员", 60)});
    case RecordList::MagazineLoans:
        return make("frmMagazineRentList", "期刊借阅信息", "期刊借阅信息", "MagazineRentDataList",
                    {status("状态", 65, loanWords()), text("读者编号", 68), text("姓名", 50), text("性别", 38),
                     text("读者类型", 60), text("期刊编号", 80), text("期刊名称", 150), text("标准ISBN", 90),
                     text("刊次", 90), text("分类名", 100), date("借出日期", 70), date("应还日期", 70),
                     date("实还日期", 70), days("借阅天数", 60), money("借阅租金", 60), days("超期天数", 60),
                     money("超期罚金", 60), text("操作员", 60)});
    case RecordList::BookRenewals:
        return make("frmBookReletList", "图书续借记录", "图书续借记录", "BookReletDataList",
                    {date("续借日期", 70), text("读者编号", 68), text("读者姓名", 68), text("读者性别", 68),
                     text("读者类型", 68), text("图书编号", 80), text("图书名称", 150), text("标准ISBN", 90),
                     text("分类名", 100), date("借阅日期", 70), date("续借前应还日期", 100), date("续借后应还日期", 100),
                     text("操作员", 60)});
    case RecordList::MagazineRenewals:
        return make("frmMagazineReletList", "期刊续借记录", "期刊续借记录", "MagazineReletDataList",
                    {date("续借日期", 70), text("读者编号", 68), text("读者姓名", 68), text("读者性别", 68),
                     text("读者类型", 68), text("期刊编号", 80), text("期刊名称", 150), text("标准ISBN", 90),
                     text("刊次", 90), text("分类名", 100), date("借阅日期", 70), date("续借前应还日期", 100),
                     date("续借后应还日期", 100), text("操作员", 60)});
    case RecordList::CardLosses:
        // This status column has its own word list, mixing the literal 解除挂失 with the shared
        // Status::Card::Lost word.
        return make("frmReaderLoseDataList", "读者挂失记录", "读者挂失记录", "BookReletDataList",
                    {status("操作方式", 100, s("解除挂失,Null,") + Status::Card::Lost + s(",Null")), date("操作日期", 100), text("读者编号", 68),
                     text("读者姓名", 68), text("读者性别", 68), text("读者类型", 100), text("操作员", 70)});
    case RecordList::CardCancellations:
        return make("frmReaderLogOutDataList", "读者注销记录", "读者注销记录", "BookReletDataList",
                    {date("注销日期", 100), text("读者编号", 68), text("读者姓名", 68), text("读者性别", 68),
                     text("读者类型", 70), money("退还押金", 80), text("备注", 150), text("操作员", 70)});
    // The only list whose table name differs from its caption; its three volume columns are summed
    // with the unit 本.
    case RecordList::TopUps:
        return make("frmActiveFixedRentList", "读者包租充值信息", "包租充值", "ActiveFixedRentDataList",
                    {status("状态", 60, Status::TopUp::Valid + s(",Null,") + Status::TopUp::Void + s(",Null")),
                     text("读者编号", 68), text("姓名", 50), text("性别", 38), text("读者类型", 68), date("充值日期", 70),
                     money("充值金额", 60), volumes("包租量", 70), volumes("可用量", 70), volumes("已用量", 60),
                     date("生效日期", 70), date("失效日期", 70), text("备注", 168), text("操作员", 60)});
    }
    // Reached only for a value outside the enumerators; the empty description has no columns.
    return {};
}

} // namespace qandor
