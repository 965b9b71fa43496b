/*
 * Holds the wording, window names and table and column names of every circulation screen, once for
 * books and once for magazines, each filled member by member from UTF-8 literals. itemTerms builds
 * both on its first call as function-local statics and returns a reference to the one for the
 * kind, so all callers share the same two objects for the life of the program. The column lists
 * pair a DeskColumn with a caption and a width; place finds a column's position in such a list and
 * captions gives its header texts in order. Any kind other than Magazine gets the book terms.
 */
#include "circulation/itemterms.h"

namespace qandor {

namespace {

// Every literal below goes through fromUtf8, so the bytes of each narrow string literal are read
// as UTF-8.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

ItemTerms bookTerms()
{
    using C = DeskColumn;
    // Only the kind is set at construction; each other member is assigned below, and one left
    // unassigned keeps its default.
    ItemTerms t{ItemKind::Book};
    t.itemTable = s("图书资料");
    t.numberColumn = s("图书编号");
    t.titleColumn = s("图书名称");
    t.plainIsbnColumn = s("ISBN");
    // Books carry no issue, which is why no book column list has an Issue entry; magazines set
    // this true and list 刊次.
    t.hasIssue = false;
    t.loanTable = s("图书借阅信息");
    t.renewalTable = s("图书续借记录");
    t.limitColumn = s("图书可借数量");
    t.daysColumn = s("图书可借天数");
    t.rentColumn = s("图书每日租金");
    t.fineColumn = s("图书超期罚金");
    t.reservationKind = s("图书");
    t.noun = s("图书");

    // Lending screen: window object name and caption, the three search-box captions with their F3
    // to F5 keys, and the lend list's columns.
    t.lendWindow = s("frmRentBook");
    t.lendCaption = s("借阅图书");
    t.historyButton = s("查看当前读者未还的图书信息(&F)");
    t.searchGroup = s("输入图书编号、标准ISBN或者图书名称调出图书信息");
    t.searchBoxes = {s("图书编号【F3】"), s("标准ISBN【F4】"), s("图书名称【F5】")};
    t.listGroup = s("图书借阅列表");
    // Each entry is a column, its caption and its width; the list order is the column order, and
    // ItemTerms::place looks columns up in it.
    t.lendColumns = {{C::Number, s("图书编号"), 110}, {C::Title, s("图书名称"), 260}, {C::Isbn, s("标准ISBN"), 130},
                     {C::ClassName, s("分类名"), 100},  {C::Lent, s("借阅日期"), 95},   {C::Due, s("应还日期"), 95}};
    t.removeButton = s("删除列表中选中图书(&D)");
    t.clearButton = s("清空列表中所有图书(&C)");
    t.lendButton = s("借出列表中的图书(&S)");
    t.quitLendButton = s("退出借阅图书操作(&Q)");
    t.unknownReader = s("未检索到拥有此编号的读者信息，请检查读者编号输入是否正确！");
    t.allowanceBefore = s("当前读者目前只能借阅");
    t.allowanceAfter = s("本图书！");
    t.quotaAfter = s("本！无法继续添加其他图书！");
    // emptySearch and notFound each hold three texts in the order of searchBoxes: number, ISBN,
    // title.
    t.emptySearch = {s("请输入图书编号！"), s("请输入图书标准ISBN！"), s("请输入图书名称！")};
    t.notFound = {s("未检索到拥有此编号的图书信息，请检查图书编号输入是否正确！"),
                  s("未检索到拥有此标准ISBN的图书信息，请检查标准ISBN输入是否正确！"),
                  s("未检索到拥有此图书名称的图书信息,请检查图书名称输入是否正确！")};
    t.alreadyLent = s("本书已借出！");
    t.emptyLendList = s("请输入图书检索条件，添加所要借出的图书信息！");
    t.askLend = s("是否确定将图书借阅列表中列举的图书借出？");
    t.lent = s("图书借出操作成功！");
    t.removeEmpty = s("当前图书借阅列表为空，没有可以删除的对象！");
    t.removeNoSelection = s("请在图书借阅列表中选中要删除的对象！");
    t.clearEmpty = s("当前图书借阅列表已经为空！");
    t.noUnreturned = s("当前读者没有未还的图书信息！");

    // ItemChooserDialog uses these three: the window as its object name, the caption as its title,
    // and the columns for its grid, where Status gets the "汇总:" footer and Number the row count.
    t.chooserWindow = s("frmBookChoseList");
    t.chooserCaption = s("当前检索条件下存在多本图书符合检索条件");
    t.chooserColumns = {{C::Status, s("状态"), 60}, {C::Number, s("图书编号"), 110}, {C::Title, s("图书名称"), 240},
                        {C::Isbn, s("标准ISBN"), 130}, {C::ClassName, s("分类名"), 110}};
    // Unreturned-items list: no Isbn column here, unlike the lend and renew lists.
    t.unreturnedWindow = s("frmUnbackBooksList");
    t.unreturnedCaption = s("未还图书列表");
    t.unreturnedColumns = {{C::Number, s("图书编号"), 110}, {C::Title, s("图书名称"), 220}, {C::ClassName, s("分类名"), 100},
                           {C::Lent, s("借出日期"), 90}, {C::Due, s("应还日期"), 90}};

    // Return and renewal screens share the single item-number box and its empty and not-lent
    // messages.
    t.itemBox = s("图书编号【F3】");
    t.emptyItemNumber = s("请输入图书编号！");
    t.notLent = s("未检索到拥有此编号的图书的借出信息，请检查图书编号输入是否正确！");
    t.emptyLoanList = s("当前图书借阅列表为空，没有可以操作的对象！");
    t.renewWindow = s("frmReletBook");
    t.renewCaption = s("续借图书");
    t.renewGroup = s("输入需要续借图书的读者编号或者输入需要被续借的图书编号调出读者信息及其借阅信息");
    t.renewButton = s("续借列表中打钩的图书(&S)");
    t.quitRenewButton = s("退出当前续借图书操作(&Q)");
    // The renew list ends with an Id column of width 0, as does the return list.
    t.renewColumns = {{C::Number, s("图书编号"), 120}, {C::Title, s("图书名称"), 240}, {C::Isbn, s("标准ISBN"), 130},
                      {C::ClassName, s("分类名"), 100}, {C::Lent, s("借阅日期"), 95},   {C::Due, s("应还日期"), 95},
                      {C::Id, s("id"), 0}};
    t.renewNoReader = s("请先输入需要续借图书的读者编号或者输入需要被续借的图书编号调出读者信息及其借阅信息，然后再进行续借操作！");
    t.renewNoTick = s("请先在图书借阅列表中给需要进行续借操作的图书打钩！");
    t.askRenewBefore = s("是否确定续借图书借阅列表中已经打钩选中的");
    t.renewed = s("图书续借操作成功！");
    // The two once-a-day texts differ between the kinds only in the noun after the closing
    // bracket.
    t.onceADayBefore = s("编号为[");
    t.onceADayAfter = s("]的图书今日已经被进行过一次续借操作！");
    t.returnWindow = s("frmBackBook");
    t.returnCaption = s("归还图书");
    t.returnGroup = s("输入需要归还图书的读者编号或者输入需要被归还的图书编号调出读者信息及其借阅信息");
    t.returnButton = s("归还列表中打钩的图书(&S)");
    t.quitReturnButton = s("退出当前归还图书操作(&Q)");
    // Returns add the charge columns: days, rent, overdue, fine and the charge explanation, before
    // the Id.
    t.returnColumns = {{C::Number, s("图书编号"), 120}, {C::Title, s("图书名称"), 200}, {C::Lent, s("借阅日期"), 90},
                       {C::Due, s("应还日期"), 90},     {C::Days, s("天数"), 50},      {C::Rent, s("租金"), 70},
                       {C::Overdue, s("超期"), 50},      {C::Fine, s("罚金"), 70},      {C::Explain, s("计费说明"), 260},
                       {C::Id, s("id"), 0}};
    t.returnNoReader = s("请先输入需要归还图书的读者编号或者输入需要被归还的图书编号调出读者信息及其借阅信息，然后再进行归还操作！");
    t.returnNoTick = s("请先在图书借阅列表中给需要进行归还操作的图书打钩！");
    t.askReturnBefore = s("是否确定归还图书借阅列表中已经打钩选中的");
    t.returned = s("图书归还操作成功！");
    t.askAfter = s("本图书？");

    // Overdue screen: its window, caption, banner, and the text shown when nothing is overdue.
    t.overdueWindow = s("frmBookRentOutTime");
    t.overdueCaption = s("图书到期未还信息");
    t.overdueBanner = s("图书到期未还数据列表");
    t.overdueNone = s("暂无到期未还的图书信息!");
    return t;
}

ItemTerms magazineTerms()
{
    using C = DeskColumn;
    // Same members as the book terms; magazines keep an Issue entry in every column list and use
    // ISSN in place of ISBN.
    ItemTerms t{ItemKind::Magazine};
    t.itemTable = s("期刊资料");
    t.numberColumn = s("期刊编号");
    t.titleColumn = s("期刊名称");
    t.plainIsbnColumn = s("ISSN");
    t.hasIssue = true;
    t.loanTable = s("期刊借阅信息");
    t.renewalTable = s("期刊续借记录");
    t.limitColumn = s("期刊可借数量");
    t.daysColumn = s("期刊可借天数");
    t.rentColumn = s("期刊每日租金");
    t.fineColumn = s("期刊超期罚金");
    t.reservationKind = s("期刊");
    t.noun = s("期刊");

    t.lendWindow = s("frmRentMagazine");
    t.lendCaption = s("借阅期刊");
    t.historyButton = s("查看当前读者未还的期刊信息(&F)");
    t.searchGroup = s("输入期刊编号、标准ISSN或者期刊名称调出期刊信息");
    t.searchBoxes = {s("期刊编号【F3】"), s("标准ISSN【F4】"), s("期刊名称【F5】")};
    t.listGroup = s("期刊借阅列表");
    // The magazine lend list has seven columns against the book list's six, the extra one being
    // 刊次.
    t.lendColumns = {{C::Number, s("期刊编号"), 100}, {C::Title, s("期刊名称"), 200}, {C::Isbn, s("标准ISSN"), 120},
                     {C::Issue, s("刊次"), 100},       {C::ClassName, s("分类名"), 90},  {C::Lent, s("借阅日期"), 95},
                     {C::Due, s("应还日期"), 95}};
    t.removeButton = s("删除列表中选中期刊(&D)");
    t.clearButton = s("清空列表中所有期刊(&C)");
    t.lendButton = s("借出列表中的期刊(&S)");
    t.quitLendButton = s("退出借阅期刊操作(&Q)");
    t.unknownReader = s("未检索到拥有此编号的读者信息，请检查读者编号输入是否正确！");
    t.allowanceBefore = s("当前读者目前只能借阅");
    t.allowanceAfter = s("本期刊！");
    t.quotaAfter = s("本！无法继续添加其他期刊！");
    t.emptySearch = {s("请输入期刊编号！"), s("请输入期刊标准ISSN！"), s("请输入期刊名称！")};
    t.notFound = {s("未检索到拥有此编号的期刊信息，请检查期刊编号输入是否正确！"),
                  s("未检索到拥有此标准ISSN的期刊信息，请检查标准ISSN输入是否正确！"),
                  s("未检索到拥有此期刊名称的期刊信息,请检查期刊名称输入是否正确！")};
    t.alreadyLent = s("本期刊已借出！");
    t.emptyLendList = s("请输入期刊检索条件，添加所要借出的期刊信息！");
    t.askLend = s("是否确定将期刊借阅列表中列举的期刊借出？");
    t.lent = s("期刊借出操作成功！");
    t.removeEmpty = s("当前期刊借阅列表为空，没有可以删除的对象！");
    t.removeNoSelection = s("请在期刊借阅列表中选中要删除的对象！");
    t.clearEmpty = s("当前期刊借阅列表已经为空！");
    t.noUnreturned = s("当前读者没有未还的期刊信息！");

    t.chooserWindow = s("frmMagazineChoseList");
    t.chooserCaption = s("当前检索条件下存在多本期刊符合检索条件");
    // The magazine chooser has six columns, so rowOf fills the issue cell that a book chooser
    // never has.
    t.chooserColumns = {{C::Status, s("状态"), 60},      {C::Number, s("期刊编号"), 110}, {C::Title, s("期刊名称"), 220},
                        {C::Isbn, s("标准ISBN"), 120}, {C::Issue, s("刊次"), 100},     {C::ClassName, s("分类名"), 110}};
    t.unreturnedWindow = s("frmUnbackMagazinesList");
    t.unreturnedCaption = s("未还期刊列表");
    t.unreturnedColumns = {{C::Number, s("期刊编号"), 110}, {C::Title, s("期刊名称"), 180}, {C::Issue, s("刊次"), 100},
                           {C::ClassName, s("分类名"), 100}, {C::Lent, s("借出日期"), 90},  {C::Due, s("应还日期"), 90}};

    t.itemBox = s("期刊编号【F3】");
    t.emptyItemNumber = s("请输入期刊编号！");
    t.notLent = s("未检索到拥有此编号的期刊的借出信息，请检查期刊编号输入是否正确！");
    t.emptyLoanList = s("当前期刊借阅列表为空，没有可以操作的对象！");
    t.renewWindow = s("frmReletMagazine");
    t.renewCaption = s("续借期刊");
    t.renewGroup = s("输入需要续借期刊的读者编号或者输入需要被续借的期刊编号调出读者信息及其借阅信息");
    t.renewButton = s("续借列表中打钩的期刊(&S)");
    t.quitRenewButton = s("退出当前续借期刊操作(&Q)");
    t.renewColumns = {{C::Number, s("期刊编号"), 110}, {C::Title, s("期刊名称"), 190}, {C::Isbn, s("标准ISSN"), 120},
                      {C::Issue, s("刊次"), 100},        {C::ClassName, s("分类名"), 100}, {C::Lent, s("借阅日期"), 95},
                      {C::Due, s("应还日期"), 95},      {C::Id, s("id"), 0}};
    t.renewNoReader = s("请先输入需要续借期刊的读者编号或者输入需要被续借的期刊编号调出读者信息及其借阅信息，然后再进行续借操作！");
    t.renewNoTick = s("请先在期刊借阅列表中给需要进行续借操作的期刊打钩！");
    t.askRenewBefore = s("是否确定续借期刊借阅列表中已经打钩选中的");
    t.renewed = s("期刊续借操作成功！");
    t.onceADayBefore = s("编号为[");
    t.onceADayAfter = s("]的期刊今日已经被进行过一次续借操作！");
    t.returnWindow = s("frmBackMagazine");
    t.returnCaption = s("归还期刊");
    t.returnGroup = s("输入需要归还期刊的读者编号或者输入需要被归还的期刊编号调出读者信息及其借阅信息");
    t.returnButton = s("归还列表中打钩的期刊(&S)");
    t.quitReturnButton = s("退出当前归还期刊操作(&Q)");
    t.returnColumns = {{C::Number, s("期刊编号"), 100}, {C::Title, s("期刊名称"), 160}, {C::Issue, s("刊次"), 100},
                       {C::Lent, s("借阅日期"), 90},    {C::Due, s("应还日期"), 90},     {C::Days, s("天数"), 50},
                       {C::Rent, s("租金"), 70},        {C::Overdue, s("超期"), 50},     {C::Fine, s("罚金"), 70},
                       {C::Explain, s("计费说明"), 240}, {C::Id, s("id"), 0}};
    t.returnNoReader = s("请先输入需要归还期刊的读者编号或者输入需要被归还的期刊编号调出读者信息及其借阅信息，然后再进行归还操作！");
    t.returnNoTick = s("请先在期刊借阅列表中给需要进行归还操作的期刊打钩！");
    t.askReturnBefore = s("是否确定归还期刊借阅列表中已经打钩选中的");
    t.returned = s("期刊归还操作成功！");
    t.askAfter = s("本期刊？");

    t.overdueWindow = s("frmMagazineRentOutTime");
    t.overdueCaption = s("期刊到期未还信息");
    t.overdueBanner = s("期刊到期未还数据列表");
    t.overdueNone = s("暂无到期未还的期刊信息!");
    return t;
}

} // namespace

// A linear scan returns the first match or -1: in the book chooser columns Number gives 1 and
// Issue gives -1.
int ItemTerms::place(const QList<DeskColumnDef> &columns, DeskColumn c)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).column == c)
            return int(i);
    return -1;
}

// Captions come out in list order; an empty list gives an empty result.
QStringList ItemTerms::captions(const QList<DeskColumnDef> &columns)
{
    QStringList out;
    for (const DeskColumnDef &d : columns)
        out << d.caption;
    return out;
}

// Both statics are built on the first call whatever the kind asked for, and the language makes
// that first initialisation happen once even with concurrent callers.
const ItemTerms &itemTerms(ItemKind kind)
{
    static const ItemTerms book = bookTerms();
    static const ItemTerms magazine = magazineTerms();
    // ItemKind::Book and any other value fall through to the book terms.
    return kind == ItemKind::Magazine ? magazine : book;
}

} // namespace qandor
