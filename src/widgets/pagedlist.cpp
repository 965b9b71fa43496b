/*
 * Turns one table's paging into slots that list screens connect to buttons. Every command goes
 * through open. It calls openPage with the shared m_state and m_pageSize, then puts the rows into
 * the grid, sets the label text and emits pageShown. showAll and applySearchSql first change the
 * filter held in m_state, then recount from the first page. A DbError goes to the message sink,
 * and the grid and label are left untouched.
 */
#include "widgets/pagedlist.h"

#include "data/lookups.h"
#include "widgets/datagrid.h"

#include <QAbstractButton>
#include <QLabel>

namespace qandor {

PagedList::PagedList(Database &db, MessageSink &messages, const PageSource &source, DataGrid *grid, QLabel *label, QObject *parent)
    : QObject(parent), m_db(db), m_messages(messages), m_source(source), m_grid(grid), m_label(label)
{
    // The key field is handed over once, at construction, and only when a grid was given. Without
    // a grid, open updates only the label.
    if (m_grid)
        m_grid->setKeyField(source.keyField);
}

void PagedList::bindButtons(QAbstractButton *first, QAbstractButton *prior, QAbstractButton *next,
                            QAbstractButton *last, QAbstractButton *showAll)
{
    if (first)
        connect(first, &QAbstractButton::clicked, this, &PagedList::first);
    if (prior)
        connect(prior, &QAbstractButton::clicked, this, &PagedList::prior);
    if (next)
        connect(next, &QAbstractButton::clicked, this, &PagedList::next);
    if (last)
        connect(last, &QAbstractButton::clicked, this, &PagedList::last);
    if (showAll)
        connect(showAll, &QAbstractButton::clicked, this, &PagedList::showAll);
}

bool PagedList::showAll()
{
    m_state.clearFilter();
    return open(true, PageAction::First);
}

bool PagedList::applySearchSql(const QString &sql, const QString &previousSql)
{
    // A blank text, or the same text as the previous search, returns false before the filter or
    // the database is touched.
    if (sql.trimmed().isEmpty() || sql == previousSql)
        return false;
    QString condition, group;
    // When splitSql rejects the text, m_state keeps its old condition and group clause.
    if (!splitSql(sql, condition, group))
        return false;
    m_state.condition = condition;
    m_state.groupClause = group;
    return open(true, PageAction::First);
}

bool PagedList::open(bool recount, PageAction action)
{
    PageRows rows;
    try {
        const PageOutcome o = openPage(m_db, m_messages, recount, action, m_source, m_state, m_pageSize, rows);
        // When openPage reports the page was not shown, nothing is updated and pageShown is not
        // emitted.
        if (!o.shown)
            return false;
        if (m_grid) {
            // Reread swaps the rows of the current page through replacePage. Every other action
            // loads a new page through setPage.
            if (action == PageAction::Reread)
                m_grid->replacePage(rows);
            else
                m_grid->setPage(rows);
        }
        if (m_label)
            m_label->setText(o.label);
        emit pageShown();
        return true;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
}

} // namespace qandor
