#include "data/treetable.h"

#include <QSet>
#include <algorithm>

namespace qandor {

QString treeNodeText(const QString &code, const QString &name)
{
    if (!code.trimmed().isEmpty() && !name.trimmed().isEmpty())
        return code + QLatin1Char('-') + name;
    return code + name;
}

QString TreeNodeInfo::text() const
{
    return treeNodeText(code, name);
}

TreeTableSpec TreeTableSpec::bookClasses()
{
    return {QStringLiteral("书籍类别"), QStringLiteral("ID"), QStringLiteral("父类"), QStringLiteral("分类号"),
            QStringLiteral("分类名")};
}

TreeTable::TreeTable(Database &db, MessageSink &messages, TreeTableSpec spec) : m_db(db), m_messages(messages), m_spec(std::move(spec)) {}

QString TreeTable::idOf(const QVariant &v) const
{
    return v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
}

std::optional<ClassTree> TreeTable::load()
{
    Database &db = m_db;
    struct Row {
        qint64 id;
        qint64 parent;
        QString code;
        QString name;
    };
    QList<Row> rows;
    try {
        // One query for the whole table: a class scheme can hold tens of
        // thousands of rows, and a query per node made the load crawl.
        QSqlQuery q = db.exec(QStringLiteral("select ") + m_spec.idColumn + QLatin1Char(',') + m_spec.parentColumn
                                   + QLatin1Char(',') + m_spec.codeColumn + QLatin1Char(',') + m_spec.nameColumn
                                   + QStringLiteral(" from ") + m_spec.table,
                               {}, "TreeTable::load");
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()});
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }

    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    QHash<qint64, QList<int>> childRows; // parent id -> row indexes, in id order
    childRows.reserve(rows.size());
    QList<int> rootRows;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].parent == 0)
            rootRows.append(i);
        else if (rows[i].parent != rows[i].id)
            childRows[rows[i].parent].append(i);
    }
    std::stable_sort(rootRows.begin(), rootRows.end(), [&rows](int a, int b) { return rows[a].code < rows[b].code; });

    ClassTree tree;
    tree.rowCount = int(rows.size());
    tree.nodes.reserve(rows.size());
    auto makeNode = [&](int row) {
        const Row &r = rows[row];
        ClassTree::Node n;
        n.info = TreeNodeInfo{QString::number(r.id), QString::number(r.parent), r.code, r.name};
        tree.nodes.append(std::move(n));
        return int(tree.nodes.size() - 1);
    };
    // Breadth first from the top rows: each row has one parent, so a row is
    // reached at most once and cycles away from the top rows are never entered.
    QList<std::pair<int, int>> queue; // (node index, row index)
    queue.reserve(rows.size());
    for (int row : std::as_const(rootRows)) {
        const int n = makeNode(row);
        tree.roots.append(n);
        queue.append({n, row});
    }
    for (qsizetype head = 0; head < queue.size(); ++head) {
        const auto [node, row] = queue[head];
        const auto it = childRows.constFind(rows[row].id);
        if (it == childRows.constEnd())
            continue;
        for (int childRow : *it) {
            const int c = makeNode(childRow);
            tree.nodes[node].children.append(c);
            queue.append({c, childRow});
        }
    }
    tree.unreachable = tree.rowCount - int(tree.nodes.size());
    return tree;
}

bool TreeTable::checkCodeAndName(const QString &code, const QString &name) const
{
    if (code.trimmed().isEmpty()) {
        m_messages.show(m_spec.codeColumn + QStringLiteral("不能为空值!"), MessageKind::Warning);
        return false;
    }
    if (name.trimmed().isEmpty()) {
        m_messages.show(m_spec.nameColumn + QStringLiteral("不能为空值!"), MessageKind::Warning);
        return false;
    }
    return true;
}

std::optional<TreeNodeInfo> TreeTable::update(const TreeNodeInfo &node, const QString &name, const QString &code)
{
    if (!checkCodeAndName(code, name))
        return std::nullopt;
    Database &db = m_db;
    TreeNodeInfo out = node;
    out.code = code.trimmed();
    out.name = name.trimmed();
    try {
        const int n = db.execAffected(QStringLiteral("update ") + m_spec.table + QStringLiteral(" set ") + m_spec.codeColumn
                                           + QStringLiteral("=?,") + m_spec.nameColumn + QStringLiteral("=? where ")
                                           + m_spec.idColumn + QStringLiteral("=?"),
                                       {out.code, out.name, node.id()}, "TreeTable::update");
        if (n != 1) {
            m_messages.show(QStringLiteral("所选类别已被删除，请重新打开类别表!"), MessageKind::Warning);
            return std::nullopt;
        }
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }
    return out;
}

std::optional<TreeNodeInfo> TreeTable::add(const TreeNodeInfo *selected, bool asSibling, const QString &name, const QString &code)
{
    if (!checkCodeAndName(code, name))
        return std::nullopt;
    Database &db = m_db;
    TreeNodeInfo out;
    out.code = code.trimmed();
    out.name = name.trimmed();
    try {
        Transaction tx(db);
        const bool tableEmpty = !db.exec(QStringLiteral("select ") + m_spec.idColumn + QStringLiteral(" from ") + m_spec.table
                                              + db.dialect().limit(1),
                                          {}, "TreeTable::add")
                                     .next();
        qint64 parent = 0;
        // Nothing to hang it on (empty table, or a tree showing no rows):
        // a new top row, so the class is visible at the next load.
        if (!tableEmpty && selected)
            parent = asSibling ? selected->parentId() : selected->id();
        // The parent is claimed (an update onto itself): a desk deleting it
        // waits for this add and then deletes the new row with it, or has
        // deleted it already and the add is refused.
        if (parent != 0 && claimNode(parent) != 1) {
            // Another desk deleted the parent: the new row would be an orphan
            // no tree ever shows.
            throw Refusal{QStringLiteral("上级类别已被删除，请重新打开类别表!")};
        }
        const qint64 id = db.insertReturningId(QStringLiteral("insert into ") + m_spec.table + QStringLiteral(" (")
                                                    + m_spec.parentColumn + QLatin1Char(',') + m_spec.codeColumn
                                                    + QLatin1Char(',') + m_spec.nameColumn + QStringLiteral(") values (?,?,?)"),
                                                {parent, out.code, out.name}, m_spec.idColumn);
        tx.commit();
        out.idText = QString::number(id);
        out.parentIdText = QString::number(parent);
    } catch (const Refusal &r) {
        m_messages.show(r.text, r.kind);
        return std::nullopt;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }
    return out;
}

int TreeTable::claimNode(qint64 id)
{
    return m_db.execAffected(QStringLiteral("update ") + m_spec.table + QStringLiteral(" set ") + m_spec.parentColumn
                                 + QLatin1Char('=') + m_spec.parentColumn + QStringLiteral(" where ") + m_spec.idColumn
                                 + QStringLiteral("=?"),
                             {id}, "TreeTable::claimNode");
}

QHash<qint64, QList<qint64>> TreeTable::childrenMap()
{
    QHash<qint64, QList<qint64>> map;
    QSqlQuery q = m_db.exec(QStringLiteral("select ") + m_spec.idColumn + QLatin1Char(',') + m_spec.parentColumn
                                              + QStringLiteral(" from ") + m_spec.table + QStringLiteral(" order by ")
                                              + m_spec.idColumn,
                                          {}, "TreeTable::childrenMap");
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const qint64 parent = q.value(1).toLongLong();
        if (parent != id)
            map[parent].append(id);
    }
    return map;
}

QList<qint64> TreeTable::subtreeIds(qint64 id)
{
    const QHash<qint64, QList<qint64>> map = childrenMap();
    QList<qint64> out{id};
    QSet<qint64> seen{id};
    // Depth first, each node before its descendants; `seen` guards against
    // a damaged table whose parent links form a loop.
    QList<qint64> stack{id};
    while (!stack.isEmpty()) {
        const qint64 cur = stack.takeLast();
        if (cur != id)
            out.append(cur);
        const auto it = map.constFind(cur);
        if (it == map.constEnd())
            continue;
        for (auto c = it->crbegin(); c != it->crend(); ++c) {
            if (!seen.contains(*c)) {
                seen.insert(*c);
                stack.append(*c);
            }
        }
    }
    return out;
}

QList<qint64> TreeTable::removeSubtree(const TreeNodeInfo &node)
{
    if (!m_messages.ask(QStringLiteral("删除[") + node.text() + QStringLiteral("]这个类别将会连同删除其子类,是否确定要进行删除操作?"),QuestionKind::YesNo))
        return {};
    Database &db = m_db;
    QList<qint64> deleted;
    try {
        Transaction tx(db);
        // Descendants as the database holds them now, so classes another
        // desk added below this one go too and leave no orphans behind. Each
        // one is claimed, and the subtree read again until no desk has added
        // below it meanwhile: an add claims its parent first, so it either
        // finished before the claim (and is read) or waits and is refused.
        QList<qint64> ids;
        QSet<qint64> claimed;
        for (;;) {
            ids = subtreeIds(node.id());
            bool grew = false;
            for (qint64 id : std::as_const(ids))
                if (!claimed.contains(id)) {
                    claimNode(id);
                    claimed.insert(id);
                    grew = true;
                }
            if (!grew)
                break;
        }
        std::reverse(ids.begin(), ids.end()); // deepest first, the node last
        QSqlQuery del = db.prepare(QStringLiteral("delete from ") + m_spec.table + QStringLiteral(" where ")
                                        + m_spec.idColumn + QStringLiteral("=?"),
                                    "TreeTable::removeSubtree");
        for (qint64 id : std::as_const(ids)) {
            db.execPrepared(del, {id}, "TreeTable::removeSubtree");
            if (del.numRowsAffected() > 0)
                deleted.append(id);
        }
        tx.commit();
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return {};
    }
    return deleted;
}

std::optional<TreeNodeInfo> TreeTable::move(const TreeNodeInfo &node, qint64 newParentId)
{
    Database &db = m_db;
    TreeNodeInfo out = node;
    try {
        Transaction tx(db);
        if (newParentId != 0) {
            if (subtreeIds(node.id()).contains(newParentId)) {
                throw Refusal{QStringLiteral("不能把类别移到它自身或它的下级类别之下!")};
            }
            if (!db.exec(QStringLiteral("select ") + m_spec.idColumn + QStringLiteral(" from ") + m_spec.table
                              + QStringLiteral(" where ") + m_spec.idColumn + QStringLiteral("=?"),
                          {newParentId}, "TreeTable::move")
                     .next()) {
                throw Refusal{QStringLiteral("上级类别已被删除，请重新打开类别表!")};
            }
        }
        const int n = db.execAffected(QStringLiteral("update ") + m_spec.table + QStringLiteral(" set ") + m_spec.parentColumn
                                           + QStringLiteral("=? where ") + m_spec.idColumn + QStringLiteral("=?"),
                                       {newParentId, node.id()}, "TreeTable::move");
        if (n != 1) {
            throw Refusal{QStringLiteral("所选类别已被删除，请重新打开类别表!")};
        }
        tx.commit();
    } catch (const Refusal &r) {
        m_messages.show(r.text, r.kind);
        return std::nullopt;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }
    out.parentIdText = QString::number(newParentId);
    return out;
}

} // namespace qandor
