#include "catalogue/cataloguemanager.h"

#include "data/statuswords.h"

namespace qandor {

const CatalogueManager::Kind &CatalogueManager::Kind::books()
{
    static const Kind k{QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("图书名称"),
                        QStringLiteral("图书借阅信息"), QStringLiteral("图书")};
    return k;
}

const CatalogueManager::Kind &CatalogueManager::Kind::magazines()
{
    static const Kind k{QStringLiteral("期刊资料"), QStringLiteral("期刊编号"), QStringLiteral("期刊名称"),
                        QStringLiteral("期刊借阅信息"), QStringLiteral("期刊")};
    return k;
}

CatalogueManager::CatalogueManager(Database &db, MessageSink &messages, const Kind &kind)
    : m_db(db), m_messages(messages), m_kind(kind)
{
}

QString CatalogueManager::classFilter(const QString &classCode) const
{
    if (classCode.isEmpty())
        return {};
    return QStringLiteral(" where ") + m_db.dialect().startsWith(QStringLiteral("分类号"), classCode);
}

CatalogueManager::Removal CatalogueManager::remove(qint64 id)
{
    const QString &t = m_kind.table;
    if (id == 0) {
        m_messages.show(QStringLiteral("当前") + m_kind.noun + QStringLiteral("资料息数据为空,没有可以删除的对象!"),
                        MessageKind::Warning);
        return Removal::Kept;
    }
    const QString gone = QStringLiteral("当前选中的") + m_kind.noun + QStringLiteral("已不存在，可能已被其他操作员删除！");
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + m_kind.titleCol + QStringLiteral(" from ") + t
                                    + QStringLiteral(" where ID=?"),
                                {id}, "CatalogueManager::remove");
        if (!q.next()) {
            m_messages.show(gone, MessageKind::Warning);
            return Removal::Gone;
        }
        const QString title = q.value(0).toString();
        if (!m_messages.ask(QStringLiteral("是否确定要删除当前选中的书名为:《") + title + QStringLiteral("》的") + m_kind.noun
                                + QStringLiteral("信息?"),
                            QuestionKind::YesNo))
            return Removal::Kept;

        Transaction tx(m_db);
        // The copy's own status is tested as well as its loans: a lend
        // committed meanwhile has changed the row this statement waits for.
        const int n = m_db.execAffected(QStringLiteral("delete from ") + t + QStringLiteral(" where ID=? and coalesce(状态,'')<>?")
                                            + QStringLiteral(" and not exists (select 1 from ") + m_kind.loanTable
                                            + QStringLiteral(" l where l.") + m_kind.numCol + QLatin1Char('=') + t
                                            + QLatin1Char('.') + m_kind.numCol + QStringLiteral(" and l.状态=?)"),
                                        {id, Status::Copy::Lent, Status::Loan::Open}, "CatalogueManager::remove");
        if (n == 1) {
            tx.commit();
            return Removal::Removed;
        }
        const bool exists = m_db.scalar(QStringLiteral("select count(*) from ") + t + QStringLiteral(" where ID=?"), {id},
                                        "CatalogueManager::remove")
                                .toInt()
            > 0;
        if (!exists) {
            m_messages.show(gone, MessageKind::Warning);
            return Removal::Gone;
        }
        m_messages.show(QStringLiteral("《") + title + QStringLiteral("》已借出，尚未归还，不能删除！请归还之后再删除。"),
                        MessageKind::Warning);
        return Removal::Refused;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return Removal::Kept;
    }
}

} // namespace qandor
