/*
 * Counts a value's open book and magazine loans, and deletes one row by claiming it, asking the
 * caller's refusal check and then deleting, all inside one transaction whose failures all end as a
 * shown message and false.
 */
#include "readers/readerrows.h"
#include "data/statuswords.h"

namespace qandor::ReaderRows {

int openLoans(Database &db, const QString &column, const QVariant &value, const char *where)
{
    // Both tables are filtered on the same column and value, so a type with 2 open book loans and
    // 1 open magazine loan counts 3.
    return db.scalar(QStringLiteral("select count(*) from 图书借阅信息 where ") + column + QStringLiteral("=? and 状态=") + Status::literal(Status::Loan::Open),
                     {value}, where)
               .toInt()
        + db.scalar(QStringLiteral("select count(*) from 期刊借阅信息 where ") + column + QStringLiteral("=? and 状态=") + Status::literal(Status::Loan::Open),
                    {value}, where)
              .toInt();
}

bool removeOne(Database &db, MessageSink &messages, const QString &claimSql, const QString &deleteSql, const QVariantList &values,
               const char *where, const QString &goneMessage, const std::function<QString(Database &)> &refusal)
{
    try {
        Transaction tx(db);
        // Any count but 1 means the row changed or vanished meanwhile; the throw rolls the claim
        // back.
        if (db.execAffected(claimSql, values, where) != 1)
            throw Refusal{goneMessage};
        if (const QString why = refusal(db); !why.isEmpty())
            throw Refusal{why};
        if (db.execAffected(deleteSql, values, where) != 1)
            throw Refusal{goneMessage};
        tx.commit();
        return true;
    } catch (const Refusal &r) {
        messages.show(r.text, r.kind);
        return false;
    } catch (const DbError &e) {
        messages.showDbError(e);
        return false;
    }
}

} // namespace qandor::ReaderRows
