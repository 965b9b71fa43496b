/*
 * Builds and upgrades the program's database schema. Each table is a column spec,
 * "name*type|name*type|…", which parseColumnSpec splits and createTableIfMissing turns into a
 * CREATE TABLE through the dialect, with the first column as the primary key. createDelivered lays
 * a new database in one transaction: every table, the indexes, the row-count triggers, the
 * built-in operator, the default parameters and the classification tree. At start-up,
 * createMissingIndexes and addLaterRights bring an existing database up to date, adding the
 * stocktake tables, the new rights, and each index whose table and columns are there. The Indexes
 * array feeds createIndexes, createMissingIndexes and dropIndexes alike, so an entry added there
 * reaches all three.
 */
#include "data/schema.h"

#include <algorithm>
#include "data/rights.h"
#include "data/rowcounts.h"
#include "data/titleindex.h"
#include "data/deskfunctions.h"

namespace qandor::Schema {

namespace {

// Columns shared by the two loan tables and the two renewal tables are
// spelled out per table so each reads like the table it creates.
const char *const BookColumns =
    "ID*int identity(1,1)|状态*nvarchar(10) NULL|图书编号*nvarchar(50) NULL|图书名称*nvarchar(255) NULL|"
    "标准ISBN*nvarchar(50) NULL|ISBN*nvarchar(50) NULL|分类号*nvarchar(50) NULL|分类名*nvarchar(255) NULL|"
    "种次号*int default 0|索书号*nvarchar(100) NULL|作者信息*nvarchar(255) NULL|定价*money default 0|"
    "出版社*nvarchar(100) NULL|出版地*nvarchar(50) NULL|出版年*nvarchar(50) NULL|页码*nvarchar(50) NULL|"
    "存放位置*nvarchar(100) NULL|开本*nvarchar(50) NULL|语种*nvarchar(50) NULL|配送物品*nvarchar(100) NULL|"
    "版次*nvarchar(50) NULL|所属丛书*nvarchar(255) NULL|印刷版面*nvarchar(50) NULL|内容简介*text NULL|"
    "批次*nvarchar(50) NULL|入库时间*datetime NULL|备注信息*text NULL|借出次数*int default 0|"
    "密级*nvarchar(50) NULL|拼音简码*nvarchar(255) NULL|图片*Image NULL";

// Each item's type text goes unchanged to the dialect's columnType; the first item, always the ID
// here, becomes the primary key, because createTableIfMissing hands it to primaryKeyColumn
// instead.
const char *const MagazineColumns =
    "ID*int identity(1,1)|状态*nvarchar(10) NULL|期刊编号*nvarchar(50) NULL|期刊名称*nvarchar(255) NULL|"
    "标准ISBN*nvarchar(50) NULL|ISSN*nvarchar(50) NULL|刊期类别*nvarchar(50) NULL|刊次*nvarchar(50) NULL|"
    "总刊次*nvarchar(50) NULL|分类号*nvarchar(50) NULL|分类名*nvarchar(255) NULL|主编信息*nvarchar(255) NULL|"
    "定价*money default 0|出版社*nvarchar(100) NULL|出版地*nvarchar(50) NULL|出版日期*datetime NULL|"
    "存放位置*nvarchar(100) NULL|页码*nvarchar(50) NULL|开本*nvarchar(50) NULL|语种*nvarchar(50) NULL|"
    "配送物品*nvarchar(100) NULL|印刷版面*nvarchar(50) NULL|密级*nvarchar(50) NULL|入库时间*datetime NULL|"
    "备注信息*text NULL|借出次数*int default 0|图片*Image NULL";

// 图书借阅信息 is one of RowCounts' counted tables, so every insert into or delete from it also moves
// its number in 表行数.
const char *const BookLoanColumns =
    "ID*int identity(1,1)|状态*nvarchar(10) NULL|读者类型*nvarchar(50) NULL|读者编号*nvarchar(50) NULL|"
    "姓名*nvarchar(50) NULL|性别*nvarchar(10) NULL|图书编号*nvarchar(50) NULL|图书名称*nvarchar(255) NULL|"
    "标准ISBN*nvarchar(50) NULL|分类名*nvarchar(255) NULL|借出日期*datetime NULL|应还日期*datetime NULL|"
    "实还日期*datetime NULL|借阅天数*int default 0|借阅租金*money default 0|超期天数*int default 0|"
    "超期罚金*money default 0|操作员*nvarchar(50) NULL";

// Same columns as the book loans plus 刊次, the issue lent, with the item columns named for
// magazines.
const char *const MagazineLoanColumns =
    "ID*int identity(1,1)|状态*nvarchar(10) NULL|读者类型*nvarchar(50) NULL|读者编号*nvarchar(50) NULL|"
    "姓名*nvarchar(50) NULL|性别*nvarchar(10) NULL|期刊编号*nvarchar(50) NULL|期刊名称*nvarchar(255) NULL|"
    "刊次*nvarchar(50) NULL|标准ISBN*nvarchar(50) NULL|分类名*nvarchar(255) NULL|借出日期*datetime NULL|"
    "应还日期*datetime NULL|实还日期*datetime NULL|借阅天数*int default 0|借阅租金*money default 0|"
    "超期天数*int default 0|超期罚金*money default 0|操作员*nvarchar(50) NULL";

// Stocktakes: the scope (lists separated by "," — class-number prefixes,
// shelf locations, batches — and a range of entry dates), who opened and
// closed it. One row per copy number and kind scanned (种类 图书 / 期刊, or
// empty for a number found nowhere), with what was seen at the scan.
const char *const StocktakeColumns =
    "ID*int identity(1,1)|名称*nvarchar(100) NULL|状态*nvarchar(10) NULL|图书*bit default True|期刊*bit default False|"
    "分类号*nvarchar(255) NULL|存放位置*nvarchar(255) NULL|批次*nvarchar(255) NULL|入库起*datetime NULL|"
    "入库止*datetime NULL|开始操作员*nvarchar(50) NULL|开始时间*datetime NULL|结束操作员*nvarchar(50) NULL|"
    "结束时间*datetime NULL|遗失数量*int default 0";
// The Z39.50/SRU targets the catalogue copies records from.
const char *const Z3950TargetColumns =
    "id*int identity(1,1)|名称*nvarchar(50) NULL|主机*nvarchar(200) NULL|端口*int default 210|"
    "数据库*nvarchar(100) NULL|协议*nvarchar(20) NULL|记录格式*nvarchar(20) NULL|字符集*nvarchar(20) NULL|"
    "用户名*nvarchar(50) NULL|密码*nvarchar(50) NULL|超时*int default 15|顺序*int default 0|启用*bit default True";

// 盘点ID holds the ID of the 图书盘点 row being scanned; the unique index on 盘点ID,种类,编号 makes a second
// scan of the same copy in one stocktake fail.
const char *const StocktakeScanColumns =
    "ID*int identity(1,1)|盘点ID*int default 0|种类*nvarchar(10) NULL|编号*nvarchar(50) NULL|结果*nvarchar(20) NULL|"
    "扫描时状态*nvarchar(10) NULL|存放位置*nvarchar(100) NULL|分类号*nvarchar(50) NULL|扫描时间*datetime NULL|"
    "操作员*nvarchar(50) NULL|备注*nvarchar(255) NULL";
// Closings, copies found again, returns of copies found on the shelf.
const char *const StocktakeLogColumns =
    "ID*int identity(1,1)|盘点ID*int default 0|动作*nvarchar(20) NULL|种类*nvarchar(10) NULL|编号*nvarchar(50) NULL|"
    "数量*int default 0|备注*nvarchar(255) NULL|操作员*nvarchar(50) NULL|时间*datetime NULL";

// Builds the 用户管理 spec from the rights list: ID, 用户名 and 密码, then one bit column per right in
// allRights order. A right with grantedToNew false gets "*bit default False", so an operator
// inserted without naming it starts without it.
QString userTableSpec()
{
    QString spec = QStringLiteral("ID*int identity(1,1)|用户名*nvarchar(50) NULL|密码*nvarchar(255) NULL");
    for (const RightInfo &r : allRights())
        spec += QLatin1Char('|') + QString::fromUtf8(r.column)
            + (r.grantedToNew ? QStringLiteral("*bit default True") : QStringLiteral("*bit default False"));
    return spec;
}

// The creation order of createDelivered. 用户管理 carries no spec here; every caller that creates it
// must build one with userTableSpec, as createDelivered does.
QList<TableDef> buildTables()
{
    return {
        {"图书资料", BookColumns},
        {"期刊资料", MagazineColumns},
        {"书籍类别", "ID*int identity(1,1)|父类*int default 0|分类号*nvarchar(50) NULL|分类名*nvarchar(255) NULL"},
        {"出版社", "ID*int identity(1,1)|ISBN*nvarchar(50) NULL|出版社名称*nvarchar(100) NULL|所在地*nvarchar(100) NULL"},
        {"读者类型",
         "ID*int identity(1,1)|类型名称*nvarchar(50) NULL|办证押金*money default 0|图书可借数量*int default 1|"
         "图书可借天数*int default 30|图书每日租金*money default 0|图书超期罚金*money default 0|"
         "期刊可借数量*int default 1|期刊可借天数*int default 30|期刊每日租金*money default 0|"
         "期刊超期罚金*money default 0|期限限制*nvarchar(10) NULL|有效期限*int default 12|"
         "包租*bit default False|包租金*money default 0|包租量*int default 0"},
        {"读者资料",
         "ID*int identity(1,1)|状态*nvarchar(10) NULL|编号*nvarchar(50) NULL|姓名*nvarchar(50) NULL|"
         "性别*nvarchar(10) NULL|类型*nvarchar(50) NULL|押金*money default 0|有效期限制*nvarchar(10) NULL|"
         "截止日期*datetime NULL|单位部门*nvarchar(100) NULL|出生日期*datetime NULL|办证日期*datetime NULL|"
         "联系电话*nvarchar(50) NULL|电子邮箱*nvarchar(100) NULL|联系地址*nvarchar(255) NULL|借阅次数*int default 0|"
         "包租*bit default False|当前包租量*int default 0|当前可用量*int default 0|当前已用量*int default 0|"
         "备注信息*text NULL|照片*Image NULL|密码*nvarchar(255) NULL"},
        {"图书借阅信息", BookLoanColumns},
        {"期刊借阅信息", MagazineLoanColumns},
        {"图书续借记录",
         "ID*int identity(1,1)|续借日期*datetime NULL|读者编号*nvarchar(50) NULL|读者类型*nvarchar(50) NULL|"
         "读者姓名*nvarchar(50) NULL|读者性别*nvarchar(10) NULL|图书编号*nvarchar(50) NULL|图书名称*nvarchar(255) NULL|"
         "标准ISBN*nvarchar(50) NULL|分类名*nvarchar(255) NULL|借阅日期*datetime NULL|续借前应还日期*datetime NULL|"
         "续借后应还日期*datetime NULL|操作员*nvarchar(50) NULL"},
        {"期刊续借记录",
         "ID*int identity(1,1)|续借日期*datetime NULL|读者编号*nvarchar(50) NULL|读者类型*nvarchar(50) NULL|"
         "读者姓名*nvarchar(50) NULL|读者性别*nvarchar(10) NULL|期刊编号*nvarchar(50) NULL|期刊名称*nvarchar(255) NULL|"
         "刊次*nvarchar(50) NULL|标准ISBN*nvarchar(50) NULL|分类名*nvarchar(255) NULL|借阅日期*datetime NULL|"
         "续借前应还日期*datetime NULL|续借后应还日期*datetime NULL|操作员*nvarchar(50) NULL"},
        {"读者挂失记录",
         "ID*int identity(1,1)|操作日期*datetime NULL|操作方式*nvarchar(20) NULL|读者编号*nvarchar(50) NULL|"
         "读者姓名*nvarchar(50) NULL|读者性别*nvarchar(10) NULL|读者类型*nvarchar(50) NULL|操作员*nvarchar(50) NULL"},
        {"读者注销记录",
         "ID*int identity(1,1)|注销日期*datetime NULL|读者编号*nvarchar(50) NULL|读者姓名*nvarchar(50) NULL|"
         "读者性别*nvarchar(10) NULL|读者类型*nvarchar(50) NULL|退还押金*money default 0|备注*nvarchar(255) NULL|"
         "操作员*nvarchar(50) NULL"},
        {"单位部门", "ID*int identity(1,1)|名称*nvarchar(100) NULL"},
        {"刊期类别", "ID*int identity(1,1)|刊期类别*nvarchar(50) NULL"},
        {"密级", "ID*int identity(1,1)|密级名称*nvarchar(50) NULL"},
        {"存放位置", "ID*int identity(1,1)|位置*nvarchar(100) NULL"},
        {"条码", "ID*int identity(1,1)|填充*bit default False|条码*nvarchar(50) NULL|名称*nvarchar(255) NULL"},
        {"用户管理", nullptr}, // built from the rights list
        {"SysParameter",
         "ID*int identity(1,1)|AutoCreateBookNum*bit default True|AutoCreateMagazineNum*bit default True|"
         "AutoCreateReaderNum*bit default False|B_FrontMark*nvarchar(20) NULL|B_BehindMark*nvarchar(20) NULL|"
         "M_FrontMark*nvarchar(20) NULL|M_BehindMark*nvarchar(20) NULL|R_FrontMark*nvarchar(20) NULL|"
         "R_BehindMark*nvarchar(20) NULL|B_Length*int default 5|M_Length*int default 5|R_Length*int default 4|"
         "PageSize*int default 100|CardTitle*nvarchar(100) NULL|CardBackInfor*text NULL|"
         "AutoBookOutTimeWarn*bit default True|AutoMagazineOutTimeWarn*bit default True|LibraryName*nvarchar(100) NULL|"
         "WebReserveLimit*int default 3|WebRenewLimit*int default 2"},
        // Tables the start-up upgrade would add to an older database; a new
        // one has them from the start.
        {"ZTR_FLAG", "id*int identity(1,1)|mark*nvarchar(50) NULL|name*nvarchar(225) NULL"},
        {"Magazine",
         "id*int identity(1,1)|期刊名称*nvarchar(225) NULL|ISSN*nvarchar(50) NULL|标准ISSN*nvarchar(50) NULL|"
         "刊期类别*nvarchar(50) NULL|分类号*nvarchar(50) NULL|分类名*nvarchar(225) NULL|主编信息*nvarchar(100) NULL|"
         "定价*money default 0|出版社*nvarchar(50) NULL|出版地*nvarchar(50) NULL|开本*nvarchar(50) NULL|"
         "语种*nvarchar(50) NULL|同步*bit default False|封面*Image"},
        {"Book",
         "id*int identity(1,1)|图书名称*nvarchar(225) NULL|ISBN*nvarchar(50) NULL|标准ISBN*nvarchar(50) NULL|"
         "分类号*nvarchar(50) NULL|分类名*nvarchar(225) NULL|作者信息*nvarchar(255) NULL|定价*money default 0|"
         "出版社*nvarchar(50) NULL|出版地*nvarchar(50) NULL|出版年*nvarchar(50) NULL|页码*nvarchar(50) NULL|"
         "开本*nvarchar(50) NULL|语种*nvarchar(50) NULL|配送物品*nvarchar(50) NULL|所属丛书*nvarchar(255) NULL|"
         "内容简介*text NULL|同步*bit default False|封面*Image"},
        {"placard", "id*int identity(1,1)|公告内容*text NULL|公告时间*datetime NULL"},
        {"预定记录",
         "id*int identity(1,1)|读者编号*nvarchar(50) NULL|读者姓名*nvarchar(50) NULL|书籍编号*nvarchar(50) NULL|"
         "书籍名称*nvarchar(255) NULL|类型*nvarchar(50) NULL|预定日期*datetime NULL|状态*nvarchar(50) NULL"},
        {"包租充值",
         "id*int identity(1,1)|状态*nvarchar(20) NULL|读者编号*nvarchar(50) NULL|姓名*nvarchar(50) NULL|"
         "性别*nvarchar(10) NULL|读者类型*nvarchar(50) NULL|充值日期*datetime NULL|充值金额*money default 0|"
         "包租量*int default 0|可用量*int default 0|已用量*int default 0|生效日期*datetime NULL|"
         "失效日期*datetime NULL|备注*nvarchar(255) NULL|操作员*nvarchar(50) NULL"},
        {"图书盘点", StocktakeColumns},
        {"盘点扫描", StocktakeScanColumns},
        {"盘点日志", StocktakeLogColumns},
        {"Z3950Target", Z3950TargetColumns},
    };
}

// One index of the Indexes list. columns is comma-separated with no spaces: createMissingIndexes
// splits it on ',' and matches each part against the table's column names, so a stray space would
// keep the index from ever being made.
struct IndexDef {
    const char *name;
    const char *table;
    const char *columns;
    bool unique;
    bool prefix = false; // the first column serves Dialect::startsWith
    // Appended verbatim after " where " by createIndexSql.
    const char *where = nullptr; // a partial index: only rows meeting this
};

// The entries are walked in this order. The unique ones may instead get a plain "_repeats" stopgap
// in an older database, made by createMissingIndexes.
const IndexDef Indexes[] = {
    // Numbers the operator sees: two desks can never both save one.
    {"ux_图书资料_图书编号", "图书资料", "图书编号", true},
    {"ux_期刊资料_期刊编号", "期刊资料", "期刊编号", true},
    {"ux_读者资料_编号", "读者资料", "编号", true},
    {"ux_读者类型_类型名称", "读者类型", "类型名称", true},
    {"ux_用户管理_用户名", "用户管理", "用户名", true},
    // Circulation: open loans by reader and by item.
    {"ix_图书借阅信息_读者", "图书借阅信息", "读者编号,状态", false},
    {"ix_图书借阅信息_图书", "图书借阅信息", "图书编号,状态", false},
    {"ix_图书借阅信息_日期", "图书借阅信息", "借出日期", false},
    {"ix_图书借阅信息_状态应还", "图书借阅信息", "状态,应还日期", false},
    {"ix_期刊借阅信息_读者", "期刊借阅信息", "读者编号,状态", false},
    {"ix_期刊借阅信息_期刊", "期刊借阅信息", "期刊编号,状态", false},
    {"ix_期刊借阅信息_日期", "期刊借阅信息", "借出日期", false},
    {"ix_期刊借阅信息_状态应还", "期刊借阅信息", "状态,应还日期", false},
    // The overdue lists read open loans in ID order, a batch at a time:
    // open loans are the newest rows, which a walk of the key would reach last.
    {"ix_图书借阅信息_状态序号", "图书借阅信息", "状态,ID", false},
    {"ix_期刊借阅信息_状态序号", "期刊借阅信息", "状态,ID", false},
    {"ix_图书续借记录_图书", "图书续借记录", "图书编号,续借日期", false},
    {"ix_期刊续借记录_期刊", "期刊续借记录", "期刊编号,续借日期", false},
    // Catalogue look-ups at the desk and in the editors.
    {"ix_图书资料_标准ISBN", "图书资料", "标准ISBN", false},
    {"ix_图书资料_ISBN", "图书资料", "ISBN", false},
    {"ix_图书资料_图书名称", "图书资料", "图书名称", false},
    {"ix_图书资料_分类种次", "图书资料", "分类号,种次号", false},
    {"ix_期刊资料_标准ISBN", "期刊资料", "标准ISBN", false},
    {"ix_期刊资料_期刊名称", "期刊资料", "期刊名称", false},
    // The magazine desk's ISSN prefix search, and the start-up mend of
    // empty plain ISSNs without reading every issue.
    {"ix_期刊资料_ISSN", "期刊资料", "ISSN", false, true},
    {"ix_读者资料_类型", "读者资料", "类型", false},
    {"ix_读者资料_姓名", "读者资料", "姓名", false},
    // Expired prepaid readers, for the top-up sweep that follows every lend:
    // the reader numbers come from the index alone.
    {"ix_读者资料_状态", "读者资料", "状态,包租,编号", false},
    {"ix_书籍类别_父类", "书籍类别", "父类", false},
    {"ix_预定记录_书籍", "预定记录", "书籍编号,状态", false},
    {"ix_预定记录_日期", "预定记录", "预定日期", false},
    {"ix_预定记录_读者", "预定记录", "读者编号,状态", false},
    {"ix_包租充值_读者", "包租充值", "读者编号,状态", false},
    // The start-up sweeps read only what can still lapse: cards in use whose
    // date or prepaid quota ran out, top-ups still valid, reservations still
    // waiting. Lapsed rows pile up over the years and are not in the way.
    {"ix_读者资料_在用截止", "读者资料", "截止日期", false, false, CardsInUse},
    {"ix_读者资料_在用包租", "读者资料", "包租,当前可用量", false, false, CardsInUse},
    {"ix_包租充值_状态", "包租充值", "状态,读者编号", false},
    {"ix_预定记录_待取日期", "预定记录", "预定日期", false, false, ReservationsWaiting},
    // The managers' class tree lists a class with its sub-classes (a class
    // number prefix) and counts them from the index alone.
    {"ix_图书资料_分类前缀", "图书资料", "分类号,ID", false, true},
    {"ix_期刊资料_分类前缀", "期刊资料", "分类号,ID", false, true},
    // Today's figures and the money statistics count by these days; the
    // amounts ride along so a period of many years is read from the index.
    {"ix_图书资料_入库时间", "图书资料", "入库时间", false},
    {"ix_期刊资料_入库时间", "期刊资料", "入库时间", false},
    {"ix_读者资料_办证日期", "读者资料", "办证日期,押金", false},
    {"ix_图书借阅信息_实还日期", "图书借阅信息", "实还日期,借阅租金,超期罚金", false},
    // A copy is scanned once per stocktake, whichever desk scans it.
    {"ux_盘点扫描_编号", "盘点扫描", "盘点ID,种类,编号", true},
    {"ux_图书盘点_名称", "图书盘点", "名称", true},
    // A stocktake's scope is read by location.
    {"ix_图书资料_存放位置", "图书资料", "存放位置", false},
    {"ix_期刊资料_存放位置", "期刊资料", "存放位置", false},
    {"ix_期刊借阅信息_实还日期", "期刊借阅信息", "实还日期,借阅租金,超期罚金", false},
    {"ix_包租充值_充值日期", "包租充值", "充值日期,充值金额", false},
};

// The digest of the default password "52617", made once with a fixed salt
// so that laying a new database costs no key derivation.
const QString DefaultPasswordDigest =
    QStringLiteral("pbkdf2-sha256$60000$UWFhbmRvci1kZWZhdWx0IQ==$3KP9QHwWdhlRqU5RNGaiDrDsc2307b5opCmavuFoMwg=");



// The Chinese Library Classification: the 22 top classes, each with its
// second level, so a new installation can classify at once.
struct ClcClass {
    const char *code;
    const char *name;
    // Each item is split at its first space into code and name: "D33/37 各国共产党" gives 分类号 "D33/37"
    // and 分类名 "各国共产党".
    const char *children; // "code name|code name|..."
};

const ClcClass ClcClasses[] = {
    {"A", "马克思主义、列宁主义、毛泽东思想、邓小平理论",
     "A1 马克思、恩格斯著作|A2 列宁著作|A3 斯大林著作|A4 毛泽东著作|A49 邓小平著作|"
     "A5 马克思、恩格斯、列宁、斯大林、毛泽东、邓小平著作汇编|A7 马克思、恩格斯、列宁、斯大林、毛泽东、邓小平生平和传记|"
     "A8 马克思主义、列宁主义、毛泽东思想、邓小平理论的学习和研究"},
    {"B", "哲学、宗教",
     "B0 哲学理论|B1 世界哲学|B2 中国哲学|B3 亚洲哲学|B4 非洲哲学|B5 欧洲哲学|B6 大洋洲哲学|B7 美洲哲学|"
     "B80 思维科学|B81 逻辑学|B82 伦理学|B83 美学|B84 心理学|B9 宗教"},
    {"C", "社会科学总论",
     "C0 社会科学理论与方法论|C1 社会科学现状及发展|C2 社会科学机构、团体、会议|C3 社会科学研究方法|"
     "C4 社会科学教育与普及|C5 社会科学丛书、文集、连续性出版物|C6 社会科学参考工具书|C7 社会科学文献检索工具书|"
     "C8 统计学|C91 社会学|C92 人口学|C93 管理学|C95 民族学、文化人类学|C96 人才学|C97 劳动科学"},
    {"D", "政治、法律",
     "D0 政治学、政治理论|D1 国际共产主义运动|D2 中国共产党|D33/37 各国共产党|D4 工人、农民、青年、妇女运动与组织|"
     "D5 世界政治|D6 中国政治|D73/77 各国政治|D8 外交、国际关系|D9 法律"},
    {"E", "军事",
     "E0 军事理论|E1 世界军事|E2 中国军事|E3/7 各国军事|E8 战略学、战役学、战术学|E9 军事技术|E99 军事地形学、军事地理学"},
    {"F", "经济",
     "F0 经济学|F1 世界各国经济概况、经济史、经济地理|F2 经济管理|F3 农业经济|F4 工业经济|F49 信息产业经济|"
     "F5 交通运输经济|F59 旅游经济|F6 邮电通信经济|F7 贸易经济|F8 财政、金融"},
    {"G", "文化、科学、教育、体育",
     "G0 文化理论|G1 世界各国文化与文化事业|G2 信息与知识传播|G3 科学、科学研究|G4 教育|G8 体育"},
    {"H", "语言、文字",
     "H0 语言学|H1 汉语|H2 中国少数民族语言|H3 常用外国语|H4 汉藏语系|H5 阿尔泰语系|H61 南亚语系|H62 南印语系|"
     "H63 南岛语系|H64 东北亚诸语言|H65 高加索语系|H66 乌拉尔语系|H67 闪-含语系|H7 印欧语系|H81 非洲诸语言|"
     "H83 美洲诸语言|H84 大洋洲诸语言|H9 国际辅助语"},
    {"I", "文学", "I0 文学理论|I1 世界文学|I2 中国文学|I3/7 各国文学"},
    {"J", "艺术",
     "J0 艺术理论|J1 世界各国艺术概况|J2 绘画|J29 书法、篆刻|J3 雕塑|J4 摄影艺术|J5 工艺美术|J59 建筑艺术|J6 音乐|"
     "J7 舞蹈|J8 戏剧、曲艺、杂技艺术|J9 电影、电视艺术"},
    {"K", "历史、地理",
     "K0 史学理论|K1 世界史|K2 中国史|K3 亚洲史|K4 非洲史|K5 欧洲史|K6 大洋洲史|K7 美洲史|K81 传记|K85 文物考古|"
     "K89 风俗习惯|K9 地理"},
    {"N", "自然科学总论",
     "N0 自然科学理论与方法论|N1 自然科学现状及发展|N2 自然科学机构、团体、会议|N3 自然科学研究方法|"
     "N4 自然科学教育与普及|N5 自然科学丛书、文集、连续性出版物|N6 自然科学参考工具书|N7 自然科学文献检索工具|"
     "N8 自然科学调查、考察|N91 自然研究、自然历史|N93 非线性科学|N94 系统科学"},
    {"O", "数理科学和化学", "O1 数学|O3 力学|O4 物理学|O6 化学|O7 晶体学"},
    {"P", "天文学、地球科学",
     "P1 天文学|P2 测绘学|P3 地球物理学|P4 大气科学（气象学）|P5 地质学|P7 海洋学|P9 自然地理学"},
    {"Q", "生物科学",
     "Q1 普通生物学|Q2 细胞生物学|Q3 遗传学|Q4 生理学|Q5 生物化学|Q6 生物物理学|Q7 分子生物学|Q81 生物工程学（生物技术）|"
     "Q89 环境生物学|Q91 古生物学|Q93 微生物学|Q94 植物学|Q95 动物学|Q96 昆虫学|Q98 人类学"},
    {"R", "医药、卫生",
     "R1 预防医学、卫生学|R2 中国医学|R3 基础医学|R4 临床医学|R5 内科学|R6 外科学|R71 妇产科学|R72 儿科学|R73 肿瘤学|"
     "R74 神经病学与精神病学|R75 皮肤病学与性病学|R76 耳鼻咽喉科学|R77 眼科学|R78 口腔科学|R79 外国民族医学|R8 特种医学|R9 药学"},
    {"S", "农业科学",
     "S1 农业基础科学|S2 农业工程|S3 农学（农艺学）|S4 植物保护|S5 农作物|S6 园艺|S7 林业|S8 畜牧、动物医学、狩猎、蚕、蜂|"
     "S9 水产、渔业"},
    {"T", "工业技术",
     "TB 一般工业技术|TD 矿业工程|TE 石油、天然气工业|TF 冶金工业|TG 金属学与金属工艺|TH 机械、仪表工业|TJ 武器工业|"
     "TK 能源与动力工程|TL 原子能技术|TM 电工技术|TN 无线电电子学、电信技术|TP 自动化技术、计算机技术|TQ 化学工业|"
     "TS 轻工业、手工业|TU 建筑科学|TV 水利工程"},
    {"U", "交通运输", "U1 综合运输|U2 铁路运输|U4 公路运输|U6 水路运输|U8 航空运输"},
    {"V", "航空、航天", "V1 航空、航天技术的研究与探索|V2 航空|V4 航天（宇宙航行）|V7 航空、航天医学"},
    {"X", "环境科学、安全科学",
     "X1 环境科学基础理论|X2 社会与环境|X3 环境保护管理|X4 灾害及其防治|X5 环境污染及其防治|X7 行业污染、废物处理与综合利用|"
     "X8 环境质量评价与环境监测|X9 安全科学"},
    {"Z", "综合性图书",
     "Z1 丛书|Z2 百科全书、类书|Z3 辞典|Z4 论文集、全集、选集、杂著|Z5 年鉴、年刊|Z6 期刊、连续性出版物|Z8 图书目录、文摘、索引"},
};

// Top classes are inserted with 父类 0, and the ID each one gets becomes the 父类 of its second-level
// rows, making a two-level tree. Each top class is also written to ZTR_FLAG as mark and name.
void insertClassification(Database &db)
{
    const QString insertClass = QStringLiteral("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)");
    for (const ClcClass &c : ClcClasses) {
        const QString code = QString::fromUtf8(c.code);
        const QString name = QString::fromUtf8(c.name);
        const qint64 id = db.insertReturningId(insertClass, {0, code, name}, QStringLiteral("ID"));
        db.exec(QStringLiteral("insert into ZTR_FLAG (mark,name) values (?,?)"), {code, name}, "Schema::createDelivered");
        const QStringList children = QString::fromUtf8(c.children).split(QLatin1Char('|'));
        for (const QString &child : children) {
            // With no space, indexOf gives -1: left(-1) and mid(0) both return the whole item,
            // which is then stored as both code and name.
            const qsizetype blank = child.indexOf(QLatin1Char(' '));
            db.exec(insertClass, {id, child.left(blank), child.mid(blank + 1)}, "Schema::createDelivered");
        }
    }
}
} // namespace

// Built on the first call and then shared; the function-local static is initialised once, even
// when the first calls come from several threads.
const QList<TableDef> &tables()
{
    static const QList<TableDef> all = buildTables();
    return all;
}

// Writes the single parameter row. The numbers repeat the column defaults (book and magazine
// numbers 5 digits, reader numbers 4, pages of 100). LibraryName, WebReserveLimit and
// WebRenewLimit are not named, so they take their column defaults (3 and 2 for the limits).
void insertDefaultParameters(Database &db)
{
    db.exec(QStringLiteral("insert into SysParameter (AutoCreateBookNum,AutoCreateMagazineNum,AutoCreateReaderNum,"
                           "B_FrontMark,B_BehindMark,M_FrontMark,M_BehindMark,R_FrontMark,R_BehindMark,"
                           "B_Length,M_Length,R_Length,PageSize,CardTitle,CardBackInfor,"
                           "AutoBookOutTimeWarn,AutoMagazineOutTimeWarn) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {true, true, false, QString(), QString(), QString(), QString(), QString(), QString(), 5, 5, 4, 100,
             DefaultCardTitle, defaultCardBackInfor(), true, true},
            "Schema::insertDefaultParameters");
}

// The lines are separated by carriage returns, and the leading spaces centre the heading.
QString defaultCardBackInfor()
{
    return QStringLiteral("\r                 使用说明\r\r1．借书证只限本人使用，借阅书籍时请出示本证。\r\r"
                          "2．借书证如若丢失，请及时到图书馆办理挂失。\r\r3．请爱惜图书，按期归还。\r");
}

QString formerCardBackInfor()
{
    return QStringLiteral("\r                 使用说明\r\r1．借书证只限本人使用，借阅书籍时请出示本证。\r\r"
                          "2．借书证如若丢失，请及时挂失。\r\r3．请爱惜图书。\r\r(用户可在：系统管理->借书证打印设置 进行设置)\r");
}

// True only when neither 用户管理 nor 图书资料 exists; a database holding either one counts as already
// laid.
bool isEmpty(Database &db)
{
    return !db.hasTable(QStringLiteral("用户管理")) && !db.hasTable(QStringLiteral("图书资料"));
}

// unique is passed apart from ix.unique so that createMissingIndexes can lay a unique entry as a
// plain stopgap. Example: ix_读者资料_在用截止 gives "create index if not exists ix_读者资料_在用截止 on 读者资料
// (截止日期) where " followed by CardsInUse.
static QString createIndexSql(const Dialect &dialect, const IndexDef &ix, bool unique, bool ifNotExists)
{
    QString columns = QString::fromUtf8(ix.columns);
    // Only the first column is rewritten: "分类号,ID" becomes the dialect's prefix form of 分类号, then
    // ",ID".
    if (ix.prefix) {
        QStringList parts = columns.split(QLatin1Char(','));
        parts[0] = dialect.prefixIndexColumn(parts[0]);
        columns = parts.join(QLatin1Char(','));
    }
    return QStringLiteral("create ") + (unique ? QStringLiteral("unique ") : QString()) + QStringLiteral("index ")
        + (ifNotExists ? QStringLiteral("if not exists ") : QString()) + QString::fromUtf8(ix.name) + QStringLiteral(" on ")
        + QString::fromUtf8(ix.table) + QStringLiteral(" (") + columns + QLatin1Char(')')
        + (ix.where ? QStringLiteral(" where ") + QString::fromUtf8(ix.where) : QString());
}

// No repeat check here. In createDelivered it runs before any of that function's rows are
// inserted, so the unique indexes meet tables it has left empty.
void createIndexes(Database &db)
{
    for (const IndexDef &ix : Indexes)
        db.exec(createIndexSql(db.dialect(), ix, ix.unique, true), {}, "Schema::createIndexes");
    TitleIndex::create(db);
    DeskFunctions::install(db);
}

// The stocktake's tables and its right, for a database made before them.
// Operators who may manage the catalogue get the new right; others not.
static void addStocktake(Database &db)
{
    // The stocktake specs are taken from the table list by name, so each is spelled in one place
    // only.
    for (const TableDef &t : tables()) {
        const QString name = QString::fromUtf8(t.name);
        if (name == QStringLiteral("图书盘点") || name == QStringLiteral("盘点扫描") || name == QStringLiteral("盘点日志"))
            createTableIfMissing(db, name, QString::fromUtf8(t.columns));
    }
    // addMissingColumns is true only when it really added 图书盘点, so the grant below runs once, on
    // the start that adds the column. Later starts leave each operator's setting alone.
    if (db.hasTable(QStringLiteral("用户管理"))
        && addMissingColumns(db, QStringLiteral("用户管理"), QStringLiteral("图书盘点*bit default False"))) {
        // A table older still, without 图书管理: only the built-in operator.
        const bool manages = db.columns(QStringLiteral("用户管理")).contains(QStringLiteral("图书管理"), Qt::CaseInsensitive);
        // With 图书管理 present this runs "update 用户管理 set 图书盘点=? where 图书管理=? or 用户名=?" bound to
        // true, true and BuiltInUser.
        db.exec(QStringLiteral("update 用户管理 set 图书盘点=? where ") + (manages ? QStringLiteral("图书管理=? or ") : QString())
                    + QStringLiteral("用户名=?"),
                manages ? QVariantList{true, true, BuiltInUser} : QVariantList{true, BuiltInUser}, "Schema::addStocktake");
    }
}

// The start-up upgrade. It returns how many indexes it made, stopgaps and those counted by
// TitleIndex::create included, and adds one message to repeats for each unique index that found
// repeated values. The stocktake and Z3950Target tables are made first, so that the table list
// read below already holds them and their indexes are made in the same pass.
int createMissingIndexes(Database &db, QStringList *repeats)
{
    addStocktake(db);
    createTableIfMissing(db, QStringLiteral("Z3950Target"), QString::fromUtf8(Z3950TargetColumns));
    int made = 0;
    // Read once, before any index is made here; names are compared in lower case, both in this set
    // and in the table set below.
    const QSet<QString> existing = db.indexNames();
    QSet<QString> tables;
    for (const QString &t : db.tables())
        tables.insert(t.toLower());
    for (const IndexDef &ix : Indexes) {
        const QString name = QString::fromUtf8(ix.name);
        const QString table = QString::fromUtf8(ix.table);
        const QString columns = QString::fromUtf8(ix.columns);
        if (!tables.contains(table.toLower()) || existing.contains(name.toLower()))
            continue;
        // An index over a column the table lacks waits for that column.
        QSet<QString> have;
        for (const QString &c : db.columns(table))
            have.insert(c.toLower());
        const QStringList wanted = columns.split(QLatin1Char(','));
        // Skipped without counting; the index is tried again on every later start until all its
        // columns exist.
        if (!std::all_of(wanted.begin(), wanted.end(), [&](const QString &c) { return have.contains(c.toLower()); }))
            continue;
        // For example "ux_读者资料_编号_repeats".
        const QString stopgap = name + QStringLiteral("_repeats");
        if (ix.unique) {
            // An older database may hold the same number twice already: a
            // plain index speeds the look-ups meanwhile (refusing the start
            // would help nobody) and the operator is told which numbers repeat.
            QString notNull;
            // Rows with a null in any indexed column are not counted as repeats; for 盘点ID,种类,编号
            // this gives "盘点ID is not null and 种类 is not null and 编号 is not null".
            for (const QString &c : wanted)
                notNull += (notNull.isEmpty() ? QString() : QStringLiteral(" and ")) + c + QStringLiteral(" is not null");
            // Six groups are fetched so that a sixth shows there are more than the five listed.
            QSqlQuery q = db.exec(QStringLiteral("select ") + columns + QStringLiteral(" from ") + table + QStringLiteral(" where ")
                                      + notNull + QStringLiteral(" group by ") + columns + QStringLiteral(" having count(*)>1 order by ")
                                      + columns + db.dialect().limit(6),
                                  {}, "Schema::createMissingIndexes");
            QStringList values;
            while (q.next()) {
                QStringList parts;
                for (int i = 0; i < wanted.size(); ++i)
                    parts << q.value(i).toString();
                // The columns of a multi-column key are joined with '/', e.g. "3/图书/B0001".
                values << parts.join(QLatin1Char('/'));
            }
            // Ends the read before the next statement runs on the connection.
            q.finish();
            if (!values.isEmpty()) {
                if (repeats) {
                    // Six values become the first five followed by "……".
                    if (values.size() > 5)
                        values = values.mid(0, 5) << QStringLiteral("……");
                    *repeats << table + QStringLiteral("的") + columns + QStringLiteral("有重复值：") + values.join(QStringLiteral("、"));
                }
                // The stopgap is made once, and the continue skips the unique index, which the
                // repeated values would make fail on every start.
                if (!existing.contains(stopgap.toLower())) {
                    IndexDef plain = ix;
                    // stopgapName owns the bytes plain.name points to; it lives until the end of
                    // this block, and createIndexSql copies the name into a QString before then.
                    const QByteArray stopgapName = stopgap.toUtf8();
                    plain.name = stopgapName.constData();
                    // No "if not exists": the snapshot has already shown this index is missing.
                    db.exec(createIndexSql(db.dialect(), plain, false, false), {}, "Schema::createMissingIndexes");
                    ++made;
                }
                continue;
            }
        }
        // The stopgap is dropped only after the unique index exists, so look-ups keep an index on
        // these columns at every step.
        db.exec(createIndexSql(db.dialect(), ix, ix.unique, false), {}, "Schema::createMissingIndexes");
        if (existing.contains(stopgap.toLower()))
            db.exec(QStringLiteral("drop index ") + stopgap, {}, "Schema::createMissingIndexes");
        ++made;
    }
    // The title search's substring index, filled once from the rows there.
    made += TitleIndex::create(db);
    // The desk's functions on the server, replaced when this release's differ.
    DeskFunctions::install(db);
    return made;
}

// Server only. It reads the column's current length; a missing column or one without a character
// length gives null and returns false. Example: varchar(50) asked for 100 is altered to
// varchar(100) and returns true, while asked for 50 or less it returns false.
bool widenTextColumn(Database &db, const QString &table, const QString &column, int length)
{
    if (!db.dialect().isServer())
        return false;
    const QVariant now = db.scalar(QStringLiteral("select character_maximum_length from information_schema.columns where "
                                                  "table_schema=current_schema() and table_name=? and column_name=?"),
                                   {table, column}, "Schema::widenTextColumn");
    if (now.isNull() || now.toInt() >= length)
        return false;
    db.exec(QStringLiteral("alter table ") + table + QStringLiteral(" alter column ") + column + QStringLiteral(" type varchar(")
                + QString::number(length) + QLatin1Char(')'),
            {}, "Schema::widenTextColumn");
    return true;
}

// Drops each listed index by name with "if exists", so a database lacking some of them is handled,
// then the title index.
void dropIndexes(Database &db)
{
    for (const IndexDef &ix : Indexes)
        db.exec(QStringLiteral("drop index if exists ") + QString::fromUtf8(ix.name), {}, "Schema::dropIndexes");
    TitleIndex::drop(db);
}

// The built-in operator gets every right set to true, whatever grantedToNew says, and the stored
// default password digest. With N rights the insert names N+2 columns and binds N+2 values.
void insertBuiltInUser(Database &db)
{
    const QStringList rights = allRightColumns();
    QString cols = QStringLiteral("用户名,密码");
    QString marks = QStringLiteral("?,?");
    QVariantList values{BuiltInUser, DefaultPasswordDigest};
    for (const QString &r : rights) {
        cols += QLatin1Char(',') + r;
        marks += QStringLiteral(",?");
        values << true;
    }
    db.exec(QStringLiteral("insert into 用户管理 (") + cols + QStringLiteral(") values (") + marks + QLatin1Char(')'), values,
            "Schema::insertBuiltInUser");
}

// Returns false, writing nothing further, when 公告管理 already exists. The built-in operator is
// granted the right only on the start that adds the column; every other operator keeps the column
// default, False.
bool addLaterRights(Database &db)
{
    Transaction tx(db);
    const QString right = QString::fromUtf8(PlacardRight);
    if (!addMissingColumns(db, QStringLiteral("用户管理"), right + QStringLiteral("*bit default False")))
        return false;
    // Operators that existed before keep what they had; the built-in one
    // gets the new screen like every other right.
    db.exec(QStringLiteral("update 用户管理 set ") + right + QStringLiteral("=? where 用户名=?"), {db.toBind(true), BuiltInUser},
            "Schema::addLaterRights");
    tx.commit();
    return true;
}

// Tables come first because the indexes and the row-count triggers need them, and
// RowCounts::install counts rows of the tables that are present. Everything, the operator and the
// seed rows included, is committed together or not at all. Tables that already exist are kept as
// they are.
void createDelivered(Database &db)
{
    Transaction tx(db);
    for (const TableDef &t : tables()) {
        const QString name = QString::fromUtf8(t.name);
        const QString spec = t.columns ? QString::fromUtf8(t.columns) : userTableSpec();
        createTableIfMissing(db, name, spec);
    }
    createIndexes(db);
    RowCounts::install(db);

    insertBuiltInUser(db);

    insertDefaultParameters(db);
    insertClassification(db);
    tx.commit();
}

// Splits on '|', trims each item and skips empty ones, so "a||b" gives two columns. "ID*int
// identity(1,1)|状态*nvarchar(10) NULL" gives ("ID", "int identity(1,1)") and ("状态", "nvarchar(10)
// NULL"); an item with no '*' gets an empty type.
QList<std::pair<QString, QString>> parseColumnSpec(const QString &spec)
{
    QList<std::pair<QString, QString>> out;
    const QStringList items = spec.split(QLatin1Char('|'));
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        // Split at the first star only; the rest, stars included, is the type.
        const int star = item.indexOf(QLatin1Char('*'));
        if (star < 0)
            out.append({item, QString()});
        else
            out.append({item.left(star).trimmed(), item.mid(star + 1).trimmed()});
    }
    return out;
}

// Returns false when the table exists or the spec has no columns. An existing table's columns are
// not compared with the spec; addMissingColumns adds those.
bool createTableIfMissing(Database &db, const QString &table, const QString &columnSpec)
{
    const QString t = table.trimmed();
    if (db.hasTable(t))
        return false;
    const auto cols = parseColumnSpec(columnSpec);
    if (cols.isEmpty())
        return false;
    QStringList defs;
    // The first column is the primary key; both kinds declare it in the
    // CREATE statement (the file cannot add a key to an existing table).
    defs << db.dialect().primaryKeyColumn(cols.first().first, cols.first().second);
    for (int i = 1; i < cols.size(); ++i)
        defs << cols.at(i).first + QLatin1Char(' ') + db.dialect().columnType(cols.at(i).second);
    db.exec(QStringLiteral("CREATE TABLE ") + t + QStringLiteral(" (") + defs.join(QLatin1Char(',')) + QLatin1Char(')'),
               {}, "Schema::createTableIfMissing");
    return true;
}

// The table's columns are read once before any are added, and matched case-insensitively, so "id"
// in the table satisfies "ID" in the spec. Returns true when at least one column was added, which
// callers use to run a one-off update.
bool addMissingColumns(Database &db, const QString &table, const QString &columnSpec)
{
    const QString t = table.trimmed();
    const QStringList existing = db.columns(t);
    bool added = false;
    for (const auto &[name, type] : parseColumnSpec(columnSpec)) {
        bool found = false;
        for (const QString &c : existing)
            if (c.compare(name, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        if (found)
            continue;
        db.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" ADD ") + name + QLatin1Char(' ')
                       + db.dialect().columnType(type),
                   {}, "Schema::addMissingColumns");
        added = true;
    }
    return added;
}

} // namespace qandor::Schema
