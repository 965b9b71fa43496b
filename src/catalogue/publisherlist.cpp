/*
 * Runs the SQL behind the publisher list and its record dialog. searchCondition turns keywords
 * into a where clause with bound values; load runs the select with that clause and an allowed
 * order column; search refuses blank text before calling load; save and remove write single rows.
 * Database errors are caught and shown through the MessageSink, so callers only ever see nullopt
 * or false.
 */
#include "catalogue/publisherlist.h"

namespace qandor {

QString PublisherList::searchCondition(const QString &text, const Dialect &dialect, QVariantList &binds)
{
    // Keywords are parted by any white space: blanks, tabs, the full-width blank.
    QStringList keys;
    // Splitting by hand means runs of blanks never produce empty keywords; for example, "北京  人民"
    // gives two keys, not three.
    QString key;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!key.isEmpty())
                keys << key;
            key.clear();
        } else {
            key += c;
        }
    }
    // The last keyword has no trailing blank to flush it, so it is added here.
    if (!key.isEmpty())
        keys << key;
    QString cond;
    for (const QString &k : keys) {
        // Keywords are joined by "or", so a row matching any one of them is selected. Blank text
        // yields no keys, an empty condition and every row.
        cond += cond.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" or ");
        cond += QStringLiteral("所在地") + dialect.likeBound() + QStringLiteral(" or 出版社名称") + dialect.likeBound()
            + QStringLiteral(" or ISBN") + dialect.likeBound();
        // Three values per keyword, in placeholder order: contains for city and name, ends-with
        // for ISBN. Two keywords therefore give six binds.
        binds << dialect.likePattern(k, Dialect::LikeMode::Contains) << dialect.likePattern(k, Dialect::LikeMode::Contains)
              << dialect.likePattern(k, Dialect::LikeMode::EndsWith);
    }
    return cond;
}

std::optional<QList<Publisher>> PublisherList::load(const QString &searchText, const QString &orderColumn)
{
    static const QStringList orderable{QStringLiteral("ISBN"), QStringLiteral("出版社名称"), QStringLiteral("所在地")};
    // The column name is pasted into the SQL text, not bound, so only the three listed names get
    // through and anything else sorts by ISBN. ID as the second key fixes the order of rows with
    // equal values.
    const QString order = orderable.contains(orderColumn) ? orderColumn : QStringLiteral("ISBN");
    Database &db = m_db;
    QVariantList binds;
    const QString cond = searchCondition(searchText, db.dialect(), binds);
    try {
        QSqlQuery q = db.exec(QStringLiteral("select ID,ISBN,出版社名称,所在地 from 出版社") + cond + QStringLiteral(" order by ")
                                  + order + QStringLiteral(",ID"),
                              binds, "PublisherList::load");
        QList<Publisher> rows;
        while (q.next())
            rows << Publisher{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        return rows;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }
}

std::optional<QList<Publisher>> PublisherList::search(const QString &text, const QString &orderColumn)
{
    if (text.trimmed().isEmpty()) {
        m_messages.show(QStringLiteral("请输入检索关键词!"), MessageKind::Warning);
        return std::nullopt;
    }
    // The trim only matters for the blank check, since searchCondition skips surrounding blanks
    // anyway.
    return load(text.trimmed(), orderColumn);
}

std::optional<Publisher> PublisherList::save(const Publisher &p)
{
    // The name is checked before any database work, so a blank name never reaches the table.
    if (p.name.trimmed().isEmpty()) {
        m_messages.show(QStringLiteral("出版社名称不能为空值!"), MessageKind::Warning);
        return std::nullopt;
    }
    Database &db = m_db;
    Publisher saved = p;
    try {
        // An id of 0 inserts and takes the new ID from the database. Otherwise exactly one row
        // must change: zero means the row is gone, and nothing is saved.
        if (p.id == 0) {
            saved.id = db.insertReturningId(QStringLiteral("insert into 出版社 (ISBN,出版社名称,所在地) values (?,?,?)"),
                                            {p.isbn, p.name, p.city}, QStringLiteral("ID"));
        } else if (db.execAffected(QStringLiteral("update 出版社 set ISBN=?,出版社名称=?,所在地=? where ID=?"),
                                   {p.isbn, p.name, p.city, p.id}, "PublisherList::save")
                   != 1) {
            m_messages.show(QStringLiteral("当前出版社已不存在，可能已被其他操作员删除，修改未能保存！"), MessageKind::Warning);
            return std::nullopt;
        }
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }
    return saved;
}

bool PublisherList::remove(const Publisher &p)
{
    // If the operator declines, nothing is deleted and the result is false.
    if (!m_messages.ask(QStringLiteral("是否确定要删除当前选中的出版社名为:[") + p.name + QStringLiteral("]的数据?"),QuestionKind::YesNo))
        return false;
    try {
        m_db.exec(QStringLiteral("delete from 出版社 where ID=?"), {p.id}, "PublisherList::remove");
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

} // namespace qandor
