/*
 * Implements the history clean-up and the full data initialisation. cleanupItems is a fixed table,
 * and DataCleanup::run addresses it by position: it validates the input, asks once, then deletes
 * each chosen kind in one transaction. The progress callback can stop the work by throwing a
 * private exception, which leaves the transaction uncommitted. DataInitialiser refuses while other
 * sessions exist, drops the title index and kept row counts, empties each program table except the
 * classification, then rebuilds them and restores the built-in user.
 */
#include "app/datamaintenance.h"
#include "data/databasebackup.h"
#include "data/schema.h"
#include "data/statuswords.h"
#include "data/rowcounts.h"
#include "data/titleindex.h"
#include "widgets/progresswindow.h"

namespace qandor {

const QList<CleanupItem> &cleanupItems()
{
    // The list is built once on first use. Screens pass positions into it, so reordering the
    // entries changes what a given index deletes.
    static const QList<CleanupItem> items{
        {"BookRentCheck", "图书借阅信息", "图书借阅信息", "借出日期", true},
        {"BookReletCheck", "图书续借记录", "图书续借记录", "续借日期", false},
        {"MagazineRentCheck", "期刊借阅信息", "期刊借阅信息", "借出日期", true},
        {"MagazineReletCheck", "期刊续借记录", "期刊续借记录", "续借日期", false},
        {"LostInforsCheck", "挂失解挂记录", "读者挂失记录", "操作日期", false},
        {"LogOutInforsCheck", "读者注销记录", "读者注销记录", "注销日期", false},
    };
    return items;
}

namespace {
// Used only to leave the try block from inside step.
struct Cancelled {};
}

DataCleanup::Result DataCleanup::run(const QList<int> &items, const QDate &begin, const QDate &end, const ProgressFn &progress)
{
    if (items.isEmpty()) {
        m_messages.warn(QStringLiteral("请选择要清理的数据项目！"));
        return Result::NothingChosen;
    }
    if (!begin.isValid() || !end.isValid()) {
        m_messages.warn(QStringLiteral("请选输入正确的日期值！"));
        return Result::BadDates;
    }
    if (end < begin) {
        m_messages.warn(QStringLiteral("数据清理的起始日期不能大于结束日期！"));
        return Result::BadDates;
    }
    if (!m_messages.ask(QStringLiteral("是否确定开始清理数据？"), QuestionKind::OkCancel))
        return Result::NotConfirmed;

    // There are two steps per item, so three items report 1 through 6 of 6.
    const int total = 2 * int(items.size());
    int done = 0;
    auto step = [&] {
        ++done;
        // A true return from progress means stop. The throw skips tx.commit().
        if (progress && progress(done, total, ProgressWindow::processingCaption()))
            throw Cancelled{};
    };
    try {
        Transaction tx(m_db);
        for (int i : items) {
            const CleanupItem &item = cleanupItems().at(i);
            step();
            // Up to the start of the day after the range: a row stored with a
            // time of day on the last day is inside it too.
            QString sql = QStringLiteral("delete from %1 where %2>=? and %2<?")
                              .arg(QString::fromUtf8(item.table), QString::fromUtf8(item.dateColumn));
            // When the end is the 31st, the upper bind is the 1st of the next month.
            QVariantList binds{begin, end.addDays(1)};
            if (item.returnedOnly) {
                sql += QStringLiteral(" and 状态=?");
                // For loans this limits the delete to returned rows, so loans still out remain.
                binds << Status::Loan::Returned;
            }
            m_db.exec(sql, binds, "DataCleanup::run");
            step();
        }
        tx.commit();
    } catch (const Cancelled &) {
        return Result::Cancelled;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return Result::Failed;
    }
    m_messages.inform(QStringLiteral("数据清理完毕！"));
    return Result::Done;
}

bool DataInitialiser::run(const ProgressFn &progress)
{
    if (!m_messages.ask(question(), QuestionKind::OkCancel))
        return false;
    DatabaseBackup backup(m_db);
    try {
        // Any other connection stops the run before anything changes.
        if (backup.otherSessions() > 0) {
            m_messages.warn(QStringLiteral("数据正在使用，请先把各个客户端的应用程序先关闭了才能进行数据初始化！"));
            return false;
        }
        const QStringList tables = backup.programTables();
        const int total = int(tables.size());
        int done = 0;
        Transaction tx(m_db);
        // The title index goes and comes back empty: emptied row by row
        // through its triggers, a large catalogue would take minutes.
        TitleIndex::drop(m_db);
        // Likewise the kept row numbers: counted again (as nothing) at the end.
        RowCounts::uninstall(m_db);
        for (const QString &t : tables) {
            // The match ignores case, so the classification table is kept whatever its stored
            // spelling.
            if (t.compare(QStringLiteral("书籍类别"), Qt::CaseInsensitive) != 0)
                m_db.exec(QStringLiteral("delete from ") + m_db.dialect().identifier(t), {}, "DataInitialiser::run");
            // The emptying cannot stop half-way: a Cancel is not offered here.
            if (progress)
                progress(++done, total, ProgressWindow::processingCaption());
        }
        // These are rebuilt inside the same transaction, so they start matching the empty tables.
        TitleIndex::create(m_db);
        RowCounts::install(m_db);
        // The built-in user is inserted before the commit, so a failure never leaves a library
        // without it.
        Schema::insertBuiltInUser(m_db);
        tx.commit();
        // Cached statements are dropped after the drop and recreate.
        m_db.clearStatementCache();
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    m_messages.inform(QStringLiteral("数据初始化完毕,系统将重新启动!"));
    return true;
}

} // namespace qandor
