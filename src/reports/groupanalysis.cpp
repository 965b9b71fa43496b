#include "reports/groupanalysis.h"

#include "data/database.h"
#include "data/messagesink.h"
#include "data/statuswords.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qandor {

GroupAnalysis::GroupAnalysis(Database &db, MessageSink &messages)
    : m_db(db)
    , m_messages(messages)
{
}

QString GroupAnalysis::lostSql(const QString &column)
{
    return QStringLiteral("coalesce(trim(") + column + QStringLiteral("),'')=") + Status::literal(Status::Copy::Lost);
}

void GroupAnalysis::clearNulls(const QString &table, const QString &column)
{
    m_db.exec(QStringLiteral("update ") + table + QStringLiteral(" set ") + column + QStringLiteral("=? where ") + column
                  + QStringLiteral(" is null"),
              {QStringLiteral("")}, "GroupAnalysis::clearNulls");
}

bool GroupAnalysis::run(const QString &sql, const QVariantList &binds, const char *where, const QString &totalColumn)
{
    PageRows rows;
    QSqlQuery q = m_db.exec(sql, binds, where);
    const QSqlRecord rec = q.record();
    // The whole the shares are taken of comes in a last column of its own
    // (the same on every row): read once, not shown.
    const int totalAt = totalColumn.isEmpty() ? -1 : rec.indexOf(totalColumn);
    const int shown = totalAt >= 0 ? totalAt : rec.count();
    for (int i = 0; i < shown; ++i)
        rows.columns << rec.fieldName(i);
    qint64 total = 0;
    bool first = true;
    while (q.next()) {
        QVariantList values;
        values.reserve(shown);
        for (int i = 0; i < shown; ++i)
            values << q.value(i);
        if (first && totalAt >= 0)
            total = q.value(totalAt).toLongLong();
        first = false;
        rows.rows << values;
    }
    m_rows = rows;
    if (totalAt >= 0)
        m_total = total;
    return true;
}

qint64 GroupAnalysis::columnSum(const QString &column) const
{
    const int at = int(m_rows.columns.indexOf(column));
    qint64 sum = 0;
    if (at >= 0)
        for (const QVariantList &row : m_rows.rows)
            sum += row.at(at).toLongLong();
    return sum;
}

// ---------------------------------------------------------------------------

CollectionAnalysis::CollectionAnalysis(Database &db, MessageSink &messages, Kind kind)
    : GroupAnalysis(db, messages)
    , m_kind(kind)
{
}

QString CollectionAnalysis::windowCaption() const
{
    return m_kind == Books ? QStringLiteral("图书数据分析统计") : QStringLiteral("期刊数据分析统计");
}

const QList<GroupingChoice> &CollectionAnalysis::choices() const
{
    static const QList<GroupingChoice> books = {
        {QStringLiteral("图书名称"), QStringLiteral("按图书名称统计分析")},
        {QStringLiteral("分类名"), QStringLiteral("按图书类型统计分析")},
        {QStringLiteral("作者信息"), QStringLiteral("按作者信息统计分析")},
        {QStringLiteral("出版社"), QStringLiteral("按出版社名统计分析")},
        {QStringLiteral("语种"), QStringLiteral("按图书语种统计分析")},
        {QStringLiteral("开本"), QStringLiteral("按图书开本统计分析")},
        {QStringLiteral("印刷版面"), QStringLiteral("按印刷版面统计分析")},
        {QStringLiteral("存放位置"), QStringLiteral("按存放位置统计分析")},
    };
    static const QList<GroupingChoice> magazines = {
        {QStringLiteral("期刊名称"), QStringLiteral("按期刊名称统计分析")},
        {QStringLiteral("分类名"), QStringLiteral("按期刊类型统计分析")},
        {QStringLiteral("主编信息"), QStringLiteral("按主编信息统计分析")},
        {QStringLiteral("出版社"), QStringLiteral("按出版社名统计分析")},
        {QStringLiteral("语种"), QStringLiteral("按期刊语种统计分析")},
        {QStringLiteral("开本"), QStringLiteral("按期刊开本统计分析")},
        {QStringLiteral("印刷版面"), QStringLiteral("按印刷版面统计分析")},
        {QStringLiteral("存放位置"), QStringLiteral("按存放位置统计分析")},
    };
    return m_kind == Books ? books : magazines;
}

bool CollectionAnalysis::load(int index)
{
    const QList<GroupingChoice> &all = choices();
    if (index < 0 || index >= all.size())
        return false;
    const Dialect &d = m_db.dialect();
    const QString c = all.at(index).column;
    const QString copies = m_kind == Books ? QStringLiteral("图书资料") : QStringLiteral("期刊资料");
    const QString loans = m_kind == Books ? QStringLiteral("图书借阅信息") : QStringLiteral("期刊借阅信息");
    const QString key = m_kind == Books ? QStringLiteral("图书编号") : QStringLiteral("期刊编号");
    try {
        clearNulls(copies, c);
        // One pass over the copies: the groups' figures with the whole of
        // the held copies taken over all groups (a window over the grouped
        // rows, not a second count). The loans still out are few: they are
        // grouped on their own (each open loan finds its copy by the item
        // number index) and joined per group, not per copy. Lost copies are
        // no holdings: neither counted nor valued, but shown apart.
        const QString lost = lostSql(QStringLiteral("C.状态"));
        const QString held = QStringLiteral("case when ") + lost + QStringLiteral(" then null else C.id end");
        const QString groups = QStringLiteral("select C.") + c + QStringLiteral(" as 分组值,")
            + d.moneySumOrZero(QStringLiteral("case when ") + lost + QStringLiteral(" then 0 else C.定价 end")) + QStringLiteral(" as 总价格,")
            + d.countOrZero(held) + QStringLiteral(" as 馆藏数量,") + d.sumOrZero(QStringLiteral("C.借出次数"))
            + QStringLiteral(" as 合计借阅次数,") + d.countOrZero(QStringLiteral("case when ") + lost + QStringLiteral(" then C.id end"))
            + QStringLiteral(" as 遗失数量 from ") + copies + QStringLiteral(" C group by C.") + c;
        // "cross join" keeps the loans as the outer table on the file: its
        // statistics see two status words in equal parts and would rather
        // walk every copy in group order, probing the loans once per copy.
        // The server plans it as any inner join.
        const QString out = QStringLiteral("select C.") + c + QStringLiteral(" as 分组值,count(*) as 借出数量 from ") + loans
            + QStringLiteral(" L cross join ") + copies + QStringLiteral(" C where C.") + key + QStringLiteral("=L.") + key
            + QStringLiteral(" and L.状态=? group by C.") + c;
        // A plain equality join (hashed or indexed); a NULL group, possible
        // only when another desk wrote one since the clean-up above, counts
        // its loans on its own.
        const QString nullOut = QStringLiteral("(select count(*) from ") + loans + QStringLiteral(" L cross join ") + copies
            + QStringLiteral(" C where C.") + key + QStringLiteral("=L.") + key + QStringLiteral(" and L.状态=? and C.") + c
            + QStringLiteral(" is null)");
        const QString sql = QStringLiteral("select G.分组值 as ") + c + QStringLiteral(",G.总价格,G.馆藏数量,")
            + d.percentOf(QStringLiteral("G.馆藏数量"), QStringLiteral("sum(G.馆藏数量) over ()")) + QStringLiteral(" as 所占比率,")
            + QStringLiteral("case when G.分组值 is null then ") + nullOut
            + QStringLiteral(" else coalesce(T.借出数量,0) end as 当前借出数量,G.合计借阅次数,G.遗失数量 from (") + groups
            + QStringLiteral(") G left join (") + out + QStringLiteral(") T on T.分组值=G.分组值 order by ")
            + d.textOrder(QStringLiteral("G.分组值")) + QStringLiteral(" desc,2 desc,3 desc,4 desc,5 desc");
        run(sql, {Status::Loan::Open, Status::Loan::Open}, "CollectionAnalysis::load");
        m_total = columnSum(QStringLiteral("馆藏数量"));
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    m_column = c;
    return true;
}

// ---------------------------------------------------------------------------

const QList<GroupingChoice> &ReaderAnalysis::choices()
{
    static const QList<GroupingChoice> list = {
        {QStringLiteral("状态"), QStringLiteral("按读者状态统计分析")},
        {QStringLiteral("性别"), QStringLiteral("按读者性别统计分析")},
        {QStringLiteral("类型"), QStringLiteral("按读者类型统计分析")},
        {QStringLiteral("单位部门"), QStringLiteral("按单位部门统计分析")},
    };
    return list;
}

bool ReaderAnalysis::load(int index)
{
    if (index < 0 || index >= choices().size())
        return false;
    const Dialect &d = m_db.dialect();
    const QString c = choices().at(index).column;
    try {
        clearNulls(QStringLiteral("读者资料"), c);
        const QString sql = QStringLiteral("select ") + c + QLatin1Char(',') + d.countOrZero(QStringLiteral("id"))
            + QStringLiteral(" as 合计人数,") + d.moneySumOrZero(QStringLiteral("押金")) + QStringLiteral(" as 合计交纳押金,")
            + d.sumOrZero(QStringLiteral("借阅次数")) + QStringLiteral(" as 合计借阅次数 from 读者资料 group by ") + c
            + QStringLiteral(" order by ") + d.textOrder(c) + QStringLiteral(" desc,2 desc,3 desc,4 desc");
        run(sql, {}, "ReaderAnalysis::load");
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    m_column = c;
    return true;
}

// ---------------------------------------------------------------------------

bool ClassAnalysis::load()
{
    const Dialect &d = m_db.dialect();
    try {
        // Titles per root letter first (one pass over the copies), then the
        // few root letters matched against the class table. The shares are
        // of the whole catalogue, copies of unknown root classes included:
        // that whole is summed over the titles before they are matched.
        const QString root = d.lower(d.subStrExpr(QStringLiteral("分类号"), 1, 1));
        const QString name = d.concat(d.concat(QStringLiteral("coalesce(Z.mark,'')"), QStringLiteral("'-'")),
                                      QStringLiteral("coalesce(Z.name,'')"));
        const QString titles = QStringLiteral("select ") + root + QStringLiteral(" as 根,图书名称,count(id) as 本数,")
            + d.moneySumOrZero(QStringLiteral("定价")) + QStringLiteral(" as 总价格 from 图书资料 where not ") + lostSql(QStringLiteral("状态"))
            + QStringLiteral(" group by ") + root + QStringLiteral(",图书名称");
        const QString sql = QStringLiteral("select ") + name + QStringLiteral(" as 中图分类法根类型名称,count(*) as 种数,")
            + d.sumOrZero(QStringLiteral("D.本数")) + QStringLiteral(" as 册数,") + d.moneySumOrZero(QStringLiteral("D.总价格"))
            + QStringLiteral(" as 总金额,") + d.percentOf(QStringLiteral("sum(D.本数)"), QStringLiteral("max(D.全部)"))
            + QStringLiteral(" as 所占比率,max(D.全部) as 全部 from (select E.*,sum(E.本数) over () as 全部 from (") + titles
            + QStringLiteral(") E) D join ZTR_FLAG Z on ") + d.lower(QStringLiteral("Z.mark"))
            // A root mark held twice (or as "A" and "a") counts its titles
            // once, under its first row: the shares never pass 100 %.
            + QStringLiteral("=D.根 where Z.id=(select min(Y.id) from ZTR_FLAG Y where ") + d.lower(QStringLiteral("Y.mark"))
            + QLatin1Char('=') + d.lower(QStringLiteral("Z.mark"))
            + QStringLiteral(") group by Z.id,Z.mark,Z.name order by ") + d.textOrder(QStringLiteral("coalesce(Z.mark,'')"))
            + QStringLiteral(",Z.id");
        m_total = 0;
        run(sql, {}, "ClassAnalysis::load", QStringLiteral("全部"));
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

bool BatchAnalysis::load()
{
    const Dialect &d = m_db.dialect();
    try {
        // Every held copy is in one batch group: the whole is the sum over
        // the groups, taken in the same pass.
        const QString range = d.concat(d.concat(QStringLiteral("min(D.起始编号)"), QStringLiteral("' - '")),
                                       QStringLiteral("max(D.结束编号)"));
        const QString sql = QStringLiteral("select D.批次,") + range + QStringLiteral(" as 范围,count(*) as 种数,")
            + d.sumOrZero(QStringLiteral("D.本数")) + QStringLiteral(" as 册数,") + d.moneySumOrZero(QStringLiteral("D.总价格"))
            + QStringLiteral(" as 总金额,") + d.percentOf(QStringLiteral("sum(D.本数)"), QStringLiteral("sum(sum(D.本数)) over ()"))
            + QStringLiteral(" as 所占比率 from (select 批次,图书名称,min(") + d.textOrder(QStringLiteral("图书编号"))
            + QStringLiteral(") as 起始编号,max(") + d.textOrder(QStringLiteral("图书编号")) + QStringLiteral(") as 结束编号,")
            + d.countOrZero(QStringLiteral("id")) + QStringLiteral(" as 本数,") + d.moneySumOrZero(QStringLiteral("定价"))
            + QStringLiteral(" as 总价格 from 图书资料 where not ") + lostSql(QStringLiteral("状态"))
            + QStringLiteral(" group by 批次,图书名称) D group by D.批次 order by ")
            + d.textOrder(QStringLiteral("coalesce(D.批次,'')"));
        run(sql, {}, "BatchAnalysis::load");
        m_total = columnSum(QStringLiteral("册数"));
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

} // namespace qandor
