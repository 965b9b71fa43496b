/*
 * Gives the catalogue screens their helpers. It assigns call numbers from the highest class serial
 * and locks class serials during a transaction. It converts and checks ISBNs and reads a class
 * node's "code-name" text. It also stores the class tree as GBK text with one tab of indent per
 * level, written through QSaveFile and read back into a QTreeWidget.
 */
#include "catalogue/catalogueservices.h"
#include "data/gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QTreeWidget>

namespace qandor {

void makeCallNumber(Database &db, const QString &classCode, const QString &title, int &serial, QString &callNumber,
                    const QString &isbn)
{
    // max() rather than "order by desc": a copy without a serial must not hide the highest one.
    const int highest = db.scalar(QStringLiteral("select max(种次号) from 图书资料 where 分类号=?"), {classCode.trimmed()},
                                  "MakeCallNumber")
                            .toInt();
    // A copy with the same title, class and ISBN reuses that copy's serial and call number.
    QSqlQuery q = db.exec(QStringLiteral("select 种次号,索书号 from 图书资料 where 图书名称=? and 分类号=? and 标准ISBN=? "
                                         "order by 分类号 desc")
                              + db.dialect().limit(1),
                          {title.trimmed(), classCode.trimmed(), isbn.trimmed()}, "MakeCallNumber");
    if (q.next()) {
        serial = q.value(0).toInt();
        callNumber = q.value(1).toString();
        return;
    }
    // With no match, the next serial is issued. Class I247 whose highest is 12 gets 13 and
    // "I247/13". A class without copies has a null max, which reads as 0, so it starts at 1.
    serial = highest + 1;
    callNumber = classCode + QLatin1Char('/') + QString::number(serial);
}

void lockClassSerial(Database &db, const QString &classCode)
{
    db.lockKey(QStringLiteral("种次号/") + classCode.trimmed(), "lockClassSerial");
}

void lockClassSerials(Database &db, const QStringList &classCodes)
{
    // Only the Postgres server takes these locks. Advisory transaction locks last until the
    // transaction ends.
    if (db.kind() != DbKind::PostgresServer)
        return;
    constexpr qsizetype Chunk = 500;
    // Keys are sent in batches of 500 bound values, each batch in one statement.
    for (qsizetype from = 0; from < classCodes.size(); from += Chunk) {
        const qsizetype n = std::min(Chunk, classCodes.size() - from);
        QVariantList binds;
        QString rows;
        for (qsizetype i = 0; i < n; ++i) {
            // Each key gets its list position as n, so the sort below keeps the caller's order.
            rows += (i ? QStringLiteral(",(") : QStringLiteral("(")) + QString::number(i) + QStringLiteral(",?)");
            binds << QString(QStringLiteral("种次号/") + classCodes.at(from + i).trimmed());
        }
        // The sorted subquery is not flattened: the locks are taken row by row in its order.
        db.exec(QStringLiteral("select count(pg_advisory_xact_lock(hashtext(k))) from (select k from (values ") + rows
                    + QStringLiteral(") v(n,k) order by n offset 0) s"),
                binds, "lockClassSerials");
    }
}

QString isbnTo13(const QString &text)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char('-'));
    const qsizetype n = s.size();
    // A wrong check digit is kept as typed: recomputing it would turn the
    // number into another book's, and a look-up would find that book.
    if ((n == 10 || n == 13) && !isbnChecks(s)) {
        for (const QChar c : std::as_const(s))
            if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c.toUpper() != QLatin1Char('X'))
                return text;
        return s;
    }
    // The old check digit is dropped. An ISBN-10 gets the 978 prefix, so the 12 digits left take
    // the 13-digit check.
    if (n > 0)
        s.chop(1);
    if (n == 10)
        s.prepend(QStringLiteral("978"));
    int sum = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return text;
        const int d = c.unicode() - '0';
        sum += (i % 2 == 0) ? d : 3 * d;
    }
    // For 0-306-40615-2: 978030640615 with weights 1,3,1,3 sums to 93, so the check is 7, giving
    // 9780306406157.
    const int check = sum % 10 == 0 ? 0 : 10 - sum % 10;
    return s + QString::number(check);
}

// The code is the text before the first hyphen, so "I2-中国文学" gives "I2". Text without a hyphen is
// returned whole.
QString treeCodeOf(const QString &nodeText)
{
    const QString t = nodeText.trimmed();
    const qsizetype dash = t.indexOf(QLatin1Char('-'));
    return dash < 0 ? t : t.left(dash);
}

// Both outputs are cleared and false is returned when the text has no hyphen.
bool splitTreeText(const QString &nodeText, QString &code, QString &name)
{
    const QString t = nodeText.trimmed();
    const qsizetype dash = t.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        code.clear();
        name.clear();
        return false;
    }
    code = t.left(dash);
    name = t.mid(dash + 1);
    return true;
}

namespace {
// The first selected item wins. Otherwise the current item is used, which may be null.
const QTreeWidgetItem *selectedNode(const QTreeWidget *tree)
{
    if (!tree)
        return nullptr;
    const auto selected = tree->selectedItems();
    if (!selected.isEmpty())
        return selected.first();
    return tree->currentItem();
}

void writeNode(const QTreeWidgetItem *item, int depth, QString &out)
{
    // Each node is a line indented by one tab per level and ended with CRLF, followed by its
    // children in order.
    out += QString(depth, QLatin1Char('\t')) + item->text(0) + QStringLiteral("\r\n");
    for (int i = 0; i < item->childCount(); ++i)
        writeNode(item->child(i), depth + 1, out);
}
} // namespace

QString getTreeCode(const QTreeWidget *tree)
{
    const QTreeWidgetItem *node = selectedNode(tree);
    return node ? treeCodeOf(node->text(0)) : QString();
}

void getTreeCodeAndName(const QTreeWidget *tree, QString &code, QString &name)
{
    code.clear();
    name.clear();
    if (const QTreeWidgetItem *node = selectedNode(tree))
        splitTreeText(node->text(0), code, name);
}

QByteArray classTreeBytes(const QTreeWidget *tree)
{
    QString out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        writeNode(tree->topLevelItem(i), 0, out);
    // The tree is stored as GBK bytes.
    return toGbk(out);
}

void classTreeFromBytes(QTreeWidget *tree, const QByteArray &bytes)
{
    tree->clear();
    // path holds the last node at each depth, so a line's parent is the node one level up.
    QList<QTreeWidgetItem *> path; // the last node seen at each depth
    const QStringList lines = fromGbk(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        qsizetype depth = 0;
        while (depth < line.size() && line.at(depth) == QLatin1Char('\t'))
            ++depth;
        const QString text = line.mid(depth);
        if (text.trimmed().isEmpty())
            continue;
        // A line indented deeper than its predecessor allows hangs under the deepest node.
        depth = std::min<qsizetype>(depth, path.size());
        QTreeWidgetItem *item = depth == 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(path.at(depth - 1));
        item->setText(0, text);
        // Deeper entries are dropped, so the following lines hang under this node or under its
        // ancestors.
        path.resize(depth);
        path.append(item);
    }
}

bool saveClassTree(const QTreeWidget *tree, const QString &treeFile)
{
    // Written aside and renamed, so a failed write leaves the old cache intact.
    QSaveFile f(treeFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(classTreeBytes(tree));
    // Nothing replaces the old file unless commit succeeds.
    return f.commit();
}

bool loadClassTree(QTreeWidget *tree, const QString &treeFile)
{
    QFile f(treeFile);
    // An unreadable file returns false and leaves the tree as it was. A readable one always
    // replaces the tree's contents.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    classTreeFromBytes(tree, f.readAll());
    return true;
}

bool isbnChecks(const QString &text)
{
    // Hyphens and spaces are ignored and X is upper-cased before checking.
    QString s;
    for (const QChar c : text)
        if (c != QLatin1Char('-') && !c.isSpace())
            s += c.toUpper();
    auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1; };
    if (s.size() == 10) {
        int sum = 0;
        for (int i = 0; i < 10; ++i) {
            int d = digit(s.at(i));
            // X counts as 10, and only in the last ISBN-10 place. For 0306406152 the weighted sum
            // with weights 10 down to 1 is 132, which divides by 11.
            if (d < 0 && i == 9 && s.at(i) == QLatin1Char('X'))
                d = 10;
            if (d < 0)
                return false;
            sum += d * (10 - i);
        }
        return sum % 11 == 0;
    }
    if (s.size() == 13) {
        int sum = 0;
        for (int i = 0; i < 13; ++i) {
            const int d = digit(s.at(i));
            if (d < 0)
                return false;
            sum += (i % 2 == 0) ? d : 3 * d;
        }
        return sum % 10 == 0;
    }
    // Any other length fails.
    return false;
}

} // namespace qandor
