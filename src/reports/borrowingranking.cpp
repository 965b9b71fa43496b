/*
 * Builds one SQL query per ranking kind and reads its name and count pairs into m_entries. Readers
 * are ranked record by record from the reader table. Book and magazine titles are grouped by name,
 * with their borrow counts summed. The dialect supplies the text ordering, the sum expression and
 * the row limit.
 */
#include "reports/borrowingranking.h"

#include "data/database.h"
#include "data/messagesink.h"

#include <QSqlQuery>

namespace qandor {

BorrowingRanking::BorrowingRanking(Database &db, MessageSink &messages, Kind kind)
    : m_db(db)
    , m_messages(messages)
    , m_kind(kind)
{
}

QString BorrowingRanking::windowCaption() const
{
    switch (m_kind) {
    case Books: return QStringLiteral("图书借阅排名");
    case Magazines: return QStringLiteral("期刊借阅排名");
    case Readers: break;
    }
    return QStringLiteral("读者借阅排名");
}

QString BorrowingRanking::title() const
{
    return windowCaption() + QStringLiteral("前二十名");
}

bool BorrowingRanking::load()
{
    const Dialect &d = m_db.dialect();
    QString sql;
    if (m_kind == Readers) {
        // Readers one by one: two readers of one name are two bars.
        sql = QStringLiteral("select coalesce(姓名,'') as 名称,coalesce(借阅次数,0) as 次数 from 读者资料 order by 2 desc,")
            + d.textOrder(QStringLiteral("coalesce(姓名,'')")) + QStringLiteral(",ID");
    } else {
        const QString table = m_kind == Books ? QStringLiteral("图书资料") : QStringLiteral("期刊资料");
        const QString name = m_kind == Books ? QStringLiteral("图书名称") : QStringLiteral("期刊名称");
        // Null names become empty text, so untitled records form one group together.
        const QString key = QStringLiteral("coalesce(") + name + QStringLiteral(",'')");
        sql = QStringLiteral("select ") + key + QStringLiteral(" as 名称,") + d.sumOrZero(QStringLiteral("借出次数"))
            + QStringLiteral(" as 次数 from ") + table + QStringLiteral(" group by ") + key + QStringLiteral(" order by 2 desc,")
            + d.textOrder(key);
    }
    // The dialect's limit caps the result at Size, which is 20 rows.
    sql += d.limit(Size);
    QList<RankingEntry> rows;
    try {
        QSqlQuery q = m_db.exec(sql, {}, "BorrowingRanking::load");
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toLongLong()});
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    // m_entries is replaced only after every row has been read, so a failure leaves the previous
    // ranking in place.
    m_entries = rows;
    return true;
}

} // namespace qandor
