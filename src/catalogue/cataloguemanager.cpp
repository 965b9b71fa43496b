/*
 * Carries out the book and magazine manager rules over whichever table a Kind names; the two
 * presets pair each table with its number, title and loan columns and its noun. classFilter builds
 * a where clause on the class number. remove confirms with the operator, then deletes inside a
 * transaction, with the refusal conditions inside the delete statement itself. When nothing is
 * deleted, whyKept reads the reason in the same transaction, and a thrown Kept carries it out, so
 * the message is shown only after the try block has been left.
 */
#include "catalogue/cataloguemanager.h"

#include "data/statuswords.h"

namespace qandor {

// The manager keeps only a reference to its Kind, so the presets are function-local statics that
// outlive any manager.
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

// For class "I2" the result is " where " followed by the dialect's starts-with test on 分类号. The
// leading space lets it be appended straight to a select.
QString CatalogueManager::classFilter(const QString &classCode) const
{
    if (classCode.isEmpty())
        return {};
    return QStringLiteral(" where ") + m_db.dialect().startsWith(QStringLiteral("分类号"), classCode);
}

namespace {

// Why a copy stays, carried out of the delete's transaction.
struct Kept : Refusal {
    // The Removal remove returns when the refusal has text.
    CatalogueManager::Removal result;
};

} // namespace

CatalogueManager::Removal CatalogueManager::remove(qint64 id)
{
    const QString &t = m_kind.table;
    // An ID of 0 means the list is empty: warn and report nothing removed.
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
        // Reading the title first tells a copy already deleted elsewhere (Gone) apart from one the
        // operator declines (Kept).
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
        // The copy's own status is tested as well as its loans and waiting
        // reservations: a lend committed meanwhile has changed the row this
        // statement waits for, and a reservation left pointing at no copy
        // could never be fulfilled.
        const QString num = t + QLatin1Char('.') + m_kind.numCol;
        // The copy is deleted only when its status is neither lent nor reserved, no open loan
        // names its number, and no reservation of this noun names it with a null or valid status.
        const int n = m_db.execAffected(
            QStringLiteral("delete from ") + t + QStringLiteral(" where ID=? and coalesce(状态,'') not in (?,?)")
                + QStringLiteral(" and not exists (select 1 from ") + m_kind.loanTable + QStringLiteral(" l where l.")
                + m_kind.numCol + QLatin1Char('=') + num + QStringLiteral(" and l.状态=?)")
                + QStringLiteral(" and not exists (select 1 from 预定记录 r where r.书籍编号=") + num
                + QStringLiteral(" and r.类型=? and (r.状态 is null or r.状态=?))"),
            {id, Status::Copy::Lent, Status::Copy::Reserved, Status::Loan::Open, m_kind.noun, Status::Reservation::Valid},
            "CatalogueManager::remove");
        // Exactly one row means the copy was deleted; anything else means a condition held it.
        if (n == 1) {
            tx.commit();
            return Removal::Removed;
        }
        // Why it stays is read in the same transaction; the operator is told
        // once it has rolled back.
        throw Kept{{whyKept(id, title)}, Removal::Refused};
    } catch (const Kept &k) {
        // Empty text means whyKept found no row, so another desk deleted the copy meanwhile.
        if (k.text.isEmpty()) {
            m_messages.show(gone, MessageKind::Warning);
            return Removal::Gone;
        }
        m_messages.show(k.text, k.kind);
        return k.result;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return Removal::Kept;
    }
}

// The lent cases are checked first: an open loan, or a status of lent without one. Only then are
// reservations looked at.
QString CatalogueManager::whyKept(qint64 id, const QString &title)
{
    const QString &t = m_kind.table;
    QSqlQuery copy = m_db.exec(QStringLiteral("select ") + m_kind.numCol + QStringLiteral(",状态 from ") + t
                                   + QStringLiteral(" where ID=?"),
                               {id}, "CatalogueManager::whyKept");
    if (!copy.next())
        return {};
    const QString number = copy.value(0).toString();
    const QString status = copy.value(1).toString().trimmed();
    const bool openLoan = m_db.scalar(QStringLiteral("select count(*) from ") + m_kind.loanTable + QStringLiteral(" where ")
                                          + m_kind.numCol + QStringLiteral("=? and 状态=?"),
                                      {number, Status::Loan::Open}, "CatalogueManager::whyKept")
                              .toInt()
        > 0;
    if (openLoan || status == Status::Copy::Lent)
        return QStringLiteral("《") + title + QStringLiteral("》已借出，尚未归还，不能删除！请归还之后再删除。");
    // The earliest reservation by day, then by id, names the reader; a null status counts as still
    // waiting.
    QSqlQuery r = m_db.exec(QStringLiteral("select 读者编号,读者姓名,预定日期 from 预定记录 where 书籍编号=? and 类型=? and "
                                           "(状态 is null or 状态=?) order by 预定日期,id")
                                + m_db.dialect().limit(1),
                            {number, m_kind.noun, Status::Reservation::Valid}, "CatalogueManager::whyKept");
    if (r.next()) {
        const QString reader = r.value(1).toString().trimmed();
        const QString readerNum = r.value(0).toString().trimmed();
        const QDate day = toDate(r.value(2));
        // The name with the reader number in brackets, or the number alone when the name is empty;
        // the day is added only when it reads as a valid date.
        QString who = reader.isEmpty() ? readerNum : QString(reader + QStringLiteral("（") + readerNum + QStringLiteral("）"));
        if (day.isValid())
            who += QStringLiteral("于") + day.toString(QStringLiteral("yyyy-MM-dd"));
        return QStringLiteral("《") + title + QStringLiteral("》已被读者") + who
            + QStringLiteral("预定，不能删除！请待读者借出或预定失效之后再删除。");
    }
    // The copy is reserved by its status but has no waiting reservation row, so no reader can be
    // named.
    return QStringLiteral("《") + title + QStringLiteral("》处于预定状态，不能删除！请待读者借出或预定失效之后再删除。");
}

} // namespace qandor
