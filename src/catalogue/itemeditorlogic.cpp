/*
 * Implements the widget-free editor rules on `record`: beginAdd or beginEdit fills it, numberLeft
 * and beginAdd put in automatic numbers, offerRecall and copyPrior bring back earlier values, and
 * save writes it. save checks the number and title, then calls the virtual hooks completeRecord,
 * rowsToSave and confirmBeforeWrite before writeRows. writeRows rejects duplicate numbers first,
 * then writes every row in one transaction, with settleWithinWrite running inside it. After a
 * write succeeds, afterWrite runs and the columns named in m_table.previous are kept for
 * copyPrior.
 */
#include "catalogue/itemeditorlogic.h"
#include "data/statuswords.h"

namespace qandor {

ItemEditorLogic::ItemEditorLogic(Database &db, MessageSink &messages, NumberRule rule, const ItemEditorTable &table)
    : m_db(db), m_messages(messages), m_rule(rule), m_table(table)
{
}

std::optional<QString> ItemEditorLogic::nextNumber() { return proposeItemNumber(m_db, m_messages, m_table.kind, m_rule); }

bool ItemEditorLogic::beginAdd()
{
    m_addMode = true;
    m_editId = 0;
    record.clear();
    // Every column is seeded with its own empty value, so a previous record leaves nothing behind.
    for (const QString &c : m_table.columns)
        record.insert(c, EditorRecords::emptyValue(c));
    bool numbered = false;
    if (m_rule.autoOn) {
        // The number goes in only when the rule is on and nextNumber gives a non-empty text;
        // otherwise the column keeps its empty value and the method returns false.
        if (const auto n = nextNumber(); n && !n->isEmpty()) {
            record.insert(m_table.numCol, *n);
            numbered = true;
        }
    }
    // Set after numbering and to m_today, so a date given through setToday wins over the current
    // date.
    record.insert(QStringLiteral("入库时间"), m_today);
    return numbered;
}

bool ItemEditorLogic::beginEdit(qint64 id)
{
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + m_table.selectList + QStringLiteral(" from ")
                                                  + m_table.table + QStringLiteral(" where ID=?"),
                                              {id}, m_table.where);
        // Mode, ID and record change only once a row was read, so a missing row or a database
        // error leaves the editor as it was.
        if (!q.next()) {
            m_messages.show(QStringLiteral("当前选中的") + m_table.noun + QStringLiteral("已不存在，可能已被其他操作员删除！"),MessageKind::Warning);
            return false;
        }
        record = EditorRecords::readRow(q, m_table.columns);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    m_addMode = false;
    m_editId = id;
    return true;
}

void ItemEditorLogic::numberLeft()
{
    // A box holding only spaces counts as empty and gets a fresh number; edit mode and a
    // switched-off rule never touch it.
    if (!m_addMode || !m_rule.autoOn || !EditorRecords::text(record, m_table.numCol).trimmed().isEmpty())
        return;
    if (const auto n = nextNumber(); n && !n->isEmpty())
        record.insert(m_table.numCol, *n);
}

void ItemEditorLogic::copyFromRow(const EditorRecord &row, const QStringList &cols)
{
    // Columns the row lacks get their empty value, so stale values are overwritten rather than
    // kept.
    for (const QString &c : cols)
        record.insert(c, row.value(c, EditorRecords::emptyValue(c)));
}

std::optional<EditorRecord> ItemEditorLogic::offerRecall(const QString &condition, const QVariantList &values,
                                                         const char *where, const QString &question)
{
    EditorRecord row;
    try {
        // Descending ID order and a single next() take the newest matching row; the operator is
        // asked only when one exists.
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + m_table.selectList + QStringLiteral(" from ")
                                                  + m_table.table + QStringLiteral(" where ") + condition
                                                  + QStringLiteral(" order by ID desc"),
                                              values, where);
        if (!q.next())
            return std::nullopt;
        row = EditorRecords::readRow(q, m_table.columns);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }
    if (!m_messages.ask(question, QuestionKind::YesNo))
        return std::nullopt;
    return row;
}

bool ItemEditorLogic::copyPrior()
{
    // Nothing saved yet in this editor: restoring would only wipe the fields.
    if (!m_addMode || !m_previous)
        return false;
    copyFromRow(*m_previous, m_table.previous);
    return true;
}

bool ItemEditorLogic::clearPicture()
{
    if (!hasPicture()) {
        m_messages.show(QStringLiteral("当前图片已经为已经为空！"), MessageKind::Warning);
        return false;
    }
    setPicture(QByteArray());
    return true;
}

bool ItemEditorLogic::save()
{
    m_savedIds.clear();
    // Trimmed and written back before the checks, so " A12 " is both stored and compared for
    // duplicates as "A12".
    record.insert(m_table.numCol, EditorRecords::text(record, m_table.numCol).trimmed());
    if (EditorRecords::text(record, m_table.numCol).isEmpty()) {
        m_messages.show(m_table.noun + QStringLiteral("编号不能为空值!"), MessageKind::Warning);
        return false;
    }
    if (EditorRecords::text(record, m_table.titleCol).trimmed().isEmpty()) {
        m_messages.show(m_table.noun + QStringLiteral("名称不能为空值!"), MessageKind::Warning);
        return false;
    }
    completeRecord();
    const QList<EditorRecord> rows = rowsToSave();
    // Short-circuit order: confirmBeforeWrite is not asked when no rows could be made, and nothing
    // is written when it refuses.
    if (rows.isEmpty() || !confirmBeforeWrite() || !writeRows(rows))
        return false;
    afterWrite();
    // Taken from `record` after completeRecord, not from the generated rows, so copyPrior restores
    // the completed values.
    EditorRecord prev;
    for (const QString &c : m_table.previous)
        prev.insert(c, record.value(c));
    m_previous = prev;
    return true;
}

bool ItemEditorLogic::writeRows(QList<EditorRecord> rows)
{
    Database &db = m_db;
    const QStringList &cols = m_table.columns;
    const QString dbCols = m_table.dbColumns.join(QLatin1Char(','));
    QString taken;
    try {
        for (const EditorRecord &r : rows) {
            const QString num = EditorRecords::text(r, m_table.numCol);
            // In add mode ID<>-1 excludes no row; in edit mode it excludes the edited row itself,
            // so re-saving ID 7 with its own number A1 does not count as a duplicate.
            const int same = db.scalar(QStringLiteral("select count(*) from ") + m_table.table + QStringLiteral(" where ")
                                           + m_table.numCol + QStringLiteral("=? and ID<>?"),
                                       {num, m_addMode ? qint64(-1) : m_editId}, m_table.saveWhere)
                                 .toInt();
            if (same > 0) {
                m_messages.show(m_table.noun + QStringLiteral("编号为[") + num + QStringLiteral("]的") + m_table.noun
                                   + QStringLiteral("已经存在，请重新输入！"),MessageKind::Warning);
                return false;
            }
        }
        Transaction tx(db);
        settleWithinWrite(db, rows);
        for (const EditorRecord &r : std::as_const(rows)) {
            QVariantList values;
            for (const QString &c : cols)
                values << EditorRecords::toDb(c, r.value(c));
            // Kept outside the loop so a database error can name the number of the row being
            // written.
            taken = EditorRecords::text(r, m_table.numCol);
            if (m_addMode) {
                // New rows start on the shelf with no loans. The text has cols.size()+1 "?," and a
                // final "?": with 3 columns that is 5 placeholders for 3 values plus the two
                // appended here.
                values << Status::Copy::OnShelf << 0;
                m_savedIds << db.insertReturningId(QStringLiteral("insert into ") + m_table.table + QStringLiteral(" (")
                                                       + dbCols + QStringLiteral(",状态,借出次数) values (")
                                                       + QStringLiteral("?,").repeated(cols.size() + 1) + QStringLiteral("?)"),
                                                   values, QStringLiteral("ID"));
            } else {
                // Loans name the copy by its number: while one is open the
                // number stays, or the loan could never be returned. The
                // copy's own status is tested too, so a lend committed at
                // another desk meanwhile is seen through the row lock.
                values << m_editId << taken << Status::Copy::Lent << Status::Loan::Open;
                const QString t = m_table.table, num = m_table.numCol;
                const int n = db.execAffected(QStringLiteral("update ") + t + QStringLiteral(" set ")
                                                  + m_table.dbColumns.join(QStringLiteral("=?,"))
                                                  + QStringLiteral("=? where ID=? and (") + num + QStringLiteral("=? or (coalesce(状态,'')<>? and not exists (select 1 from ")
                                                  + m_table.loanTable + QStringLiteral(" l where l.") + num + QStringLiteral("=") + t
                                                  + QLatin1Char('.') + num + QStringLiteral(" and l.状态=?)))"),
                                              values, m_table.saveWhere);
                // Zero rows changed means either the guard held or the row is gone; recounting the
                // ID tells which message to give, and throwing leaves the transaction uncommitted.
                if (n != 1) {
                    const bool exists = db.scalar(QStringLiteral("select count(*) from ") + t + QStringLiteral(" where ID=?"),
                                                  {m_editId}, m_table.saveWhere).toInt() > 0;
                    throw Refusal{exists ? QString(QStringLiteral("当前") + m_table.noun
                                                   + QStringLiteral("已借出，归还之前不能修改") + num + QStringLiteral("，修改未能保存！"))
                                         : QString(QStringLiteral("当前") + m_table.noun
                                                   + QStringLiteral("已不存在，可能已被其他操作员删除，修改未能保存！"))};
                }
                m_savedIds << m_editId;
            }
        }
        tx.commit();
    } catch (const Refusal &r) {
        // Cleared so lastSavedIds never reports IDs from a batch that was not committed.
        m_savedIds.clear();
        m_messages.show(r.text, r.kind);
        return false;
    } catch (const DbError &e) {
        m_savedIds.clear();
        if (m_addMode) {
            // Only in add mode. When the error is a taken number, the next free one is put in the
            // record for the operator to save again instead of showing the database error.
            if (const auto offered = offerForTakenNumber(m_db, m_messages, e, m_table.kind, taken, m_rule.length)) {
                // Another desk took the number meanwhile; offer the next free one.
                record.insert(m_table.numCol, *offered);
                m_messages.show(collisionMessage(taken, *offered), MessageKind::Warning);
                return false;
            }
        }
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

} // namespace qandor
