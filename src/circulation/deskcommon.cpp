/*
 * Implements the shared desk plumbing. It has look-ups of open loans by item kind, and outcome
 * helpers that show a text through the message sink and return it for the screen. It holds one
 * process-wide choice between desk functions and plain statements, reads a server refusal, and
 * wraps a write in a transaction that runs again once when another desk held the rows. The
 * open-loan desk part calls a reader's loans up, checks before a write and empties the desk after
 * a successful one.
 */
#include "circulation/deskcommon.h"
#include "circulation/itemterms.h"
#include "data/statuswords.h"
#include "data/deskfunctions.h"

#include <QJsonDocument>
#include <QSqlRecord>

#include <QSqlQuery>

namespace qandor {

namespace DeskSql {

int loanCount(Database &db, ItemKind kind, const QString &readerNum)
{
    // Counts only loans in the open status; the reader number is trimmed before it is bound.
    return db.scalar(QStringLiteral("select count(id) from ") + itemTerms(kind).loanTable + QStringLiteral(" where 状态=? and 读者编号=?"),
                     {Status::Loan::Open, readerNum.trimmed()}, "DeskSql::loanCount")
        .toInt();
}

QString holder(Database &db, ItemKind kind, const QString &itemNum)
{
    const QString num = itemNum.trimmed();
    if (num.isEmpty())
        return {};
    const ItemTerms &k = itemTerms(kind);
    // The dialect's limit clause keeps this to the first matching row. A blank copy number returns
    // an empty text without a query.
    return db.scalar(QStringLiteral("select 读者编号 from ") + k.loanTable + QStringLiteral(" where 状态=? and ") + k.numberColumn
                         + QStringLiteral("=?") + db.dialect().limit(1),
                     {Status::Loan::Open, num}, "DeskSql::holder")
        .toString()
        .trimmed();
}

QList<OpenLoanBrief> openLoans(Database &db, ItemKind kind, const QString &readerNum)
{
    const ItemTerms &k = itemTerms(kind);
    QList<OpenLoanBrief> out;
    // Kinds without an issue select an empty literal in its place, so the column indexes 0 to 6
    // read below stay the same for books and magazines.
    QSqlQuery q = db.exec(QStringLiteral("select id,") + k.numberColumn + QLatin1Char(',') + k.titleColumn + QLatin1Char(',')
                              + (k.hasIssue ? QStringLiteral("刊次") : QStringLiteral("''"))
                              + QStringLiteral(",分类名,借出日期,应还日期 from ") + k.loanTable
                              + QStringLiteral(" where 状态=? and 读者编号=? order by id"),
                          {Status::Loan::Open, readerNum.trimmed()}, "DeskSql::openLoans");
    while (q.next()) {
        OpenLoanBrief b;
        b.id = q.value(0).toLongLong();
        b.itemNum = q.value(1).toString().trimmed();
        b.title = q.value(2).toString().trimmed();
        b.issue = q.value(3).toString().trimmed();
        b.className = q.value(4).toString().trimmed();
        b.lent = toDate(q.value(5));
        b.due = toDate(q.value(6));
        out.append(b);
    }
    return out;
}

} // namespace DeskSql

// The text is shown at once through the sink; the returned outcome carries it with ok false.
DeskOutcome DeskBase::say(const QString &text, MessageKind kind, DeskFocus focus, bool select) const
{
    m_messages.show(text, kind);
    DeskOutcome o;
    o.message = text;
    o.focus = focus;
    o.selectInput = select;
    return o;
}

DeskOutcome DeskBase::done(const QString &text) const
{
    DeskOutcome o = say(text, MessageKind::Information);
    o.ok = true;
    return o;
}

// The sink shows the database error itself; the outcome keeps only the user message, with no focus
// and ok false.
DeskOutcome DeskBase::dbFailed(const DbError &e) const
{
    m_messages.showDbError(e);
    DeskOutcome o;
    o.message = e.userMessage();
    return o;
}

namespace {
// The variable is compared without case, so "Statements" also picks the statement path; an unset
// or any other value gives the function path.
DeskPath initialPath()
{
    return qEnvironmentVariable("QANDOR_DESK_PATH").compare(QLatin1String("statements"), Qt::CaseInsensitive) == 0
        ? DeskPath::Statements
        : DeskPath::Functions;
}
// Read once when the program starts; setDeskPath later changes the path for every desk at once.
DeskPath g_deskPath = initialPath();
} // namespace

DeskPath deskPath()
{
    return g_deskPath;
}

void setDeskPath(DeskPath path)
{
    g_deskPath = path;
}

// Accepts the error only when the marker is in the driver text and the SQL state is empty or
// equals the refusal state. The payload runs from just after the marker to the end of that line.
// It is then cut after its last ']'. Without a ']', close is -1 and left(0) is empty, so the JSON
// parse fails and array() gives an empty array.
QJsonArray serverRefusal(const DbError &e)
{
    const QString marker = QString::fromLatin1(DeskFunctions::RefusalMarker);
    const QString &text = e.driverText();
    const qsizetype at = text.indexOf(marker);
    if (at < 0 || (!e.sqlState().isEmpty() && e.sqlState() != QLatin1String(DeskFunctions::RefusalState)))
        return {};
    qsizetype end = text.indexOf(QLatin1Char('\n'), at);
    if (end < 0)
        end = text.size();
    const QString payload = text.mid(at + marker.size(), end - at - marker.size()).trimmed();
    // The driver may add its own words after the server's text on the same line.
    const qsizetype close = payload.lastIndexOf(QLatin1Char(']'));
    return QJsonDocument::fromJson(payload.left(close + 1).toUtf8()).array();
}

QList<QVariantList> DeskBase::lookUp(const QString &sql, const QVariantList &binds, const char *where, bool keep) const
{
    // On the function path, kept look-ups go through the database's rows call. Everything else is
    // run and copied row by row, with the column count taken once from the result's record.
    if (keep && viaFunctions())
        return m_db.rows(sql, binds, where);
    QList<QVariantList> out;
    QSqlQuery q = m_db.exec(sql, binds, where);
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        out.append(row);
    }
    return out;
}

QString DeskBase::writeRetrying(const std::function<QString()> &attempt, bool oneStatement)
{
    // Decided once, before the first round: a retry is only possible when no caller's transaction
    // was open.
    const bool outermost = !m_db.inTransaction();
    // Round 0 is the first try. A busy error on it adds one to the retry count and loops once
    // more.
    for (int round = 0;; ++round) {
        try {
            if (oneStatement && outermost)
                return attempt(); // a refusal raised on the server left nothing behind
            // A returned refusal leaves the transaction uncommitted, so the attempt's writes are
            // not kept.
            Transaction tx(m_db);
            const QString refusal = attempt();
            if (refusal.isEmpty())
                tx.commit();
            return refusal;
        } catch (const DbError &e) {
            // Rethrows any non-busy error, any error inside a caller's transaction and any error
            // in the second round.
            if (!e.isBusy() || !outermost || round > 0)
                throw;
            ++m_busyRetries;
        }
    }
}

// Setting 借阅次数 to itself changes no data, but it makes the database hold the write lock on the
// reader's row until the transaction ends. The affected count is not checked.
void OpenLoanDesk::claimReaderRow(const QString &readerNum)
{
    // A row that is gone (a reader deleted with loans left) guards nothing;
    // the loans are still returned.
    db().execAffected(QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {readerNum}, "OpenLoanDesk::claimReader");
}

// Clears both the shown reader and the subclass's rows, so the list never outlives its reader.
void OpenLoanDesk::reset()
{
    m_reader.reset();
    clearRows();
}

DeskOutcome OpenLoanDesk::callUpLoans(const QString &text, LoanLookup kind, const QString &sql, const char *where,
                                      const std::function<void(const QVariantList &, LoanReader &, bool)> &readRow,
                                      const std::function<void(LoanReader &)> &finish)
{
    // A blank copy number always warns. A blank reader number only moves the focus while a reader
    // is shown, and warns otherwise.
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        if (kind == LoanLookup::Book)
            return say(itemTerms(m_kind).emptyItemNumber, MessageKind::Warning, DeskFocus::BookNum);
        if (m_reader)
            return DeskOutcome::quiet(DeskFocus::ReaderNum);
        return say(QStringLiteral("请输入读者编号！"), MessageKind::Warning, DeskFocus::ReaderNum);
    }
    try {
        QString readerNum = typed;
        if (kind == LoanLookup::Book) {
            // A copy look-up turns into a reader look-up through the copy's current holder; a copy
            // with no open loan empties the desk.
            readerNum = DeskSql::holder(db(), m_kind, typed);
            if (readerNum.isEmpty()) {
                reset();
                return say(itemTerms(m_kind).notLent, MessageKind::Warning, DeskFocus::BookNum, true);
            }
        }
        LoanReader r;
        int found = 0;
        // Binds the open status and the reader number. Only the first row fills the reader's
        // identity, but every row reaches readRow together with that flag.
        for (const QVariantList &q : lookUp(sql, {Status::Loan::Open, readerNum}, where)) {
            const bool first = found++ == 0;
            if (first) {
                r.number = q.at(0).toString().trimmed();
                r.name = q.at(1).toString().trimmed();
                r.sex = q.at(2).toString().trimmed();
                r.type = q.at(3).toString().trimmed();
            }
            readRow(q, r, first);
        }
        if (found == 0) {
            reset();
            return say(QStringLiteral("未检索到拥有此编号的读者的借阅信息，请检查读者编号输入是否正确！"), MessageKind::Warning,
                       DeskFocus::ReaderNum, true);
        }
        if (finish)
            finish(r);
        // The photo is a second query, run after finish and keyed by the number read from the
        // first row.
        r.photo = db().scalar(QStringLiteral("select 照片 from 读者资料 where 编号=?"), {r.number}).toByteArray();
        // The reader is replaced only after every read succeeded; a database error leaves the
        // previous reader and rows as they were.
        m_reader = r;
    } catch (const DbError &e) {
        return dbFailed(e);
    }
    return DeskOutcome::success();
}

bool OpenLoanDesk::readyToWrite(int ticked, const QString &noReader, const QString &noTick, const QString &ask,
                                DeskOutcome &stop) const
{
    // Checks run in this order: a reader, at least one tick, then the operator's answer. A
    // cancelled question stops with an empty outcome, nothing said and no focus.
    if (!m_reader) {
        stop = say(noReader, MessageKind::Warning, DeskFocus::ReaderNum);
        return false;
    }
    if (ticked == 0) {
        stop = say(noTick, MessageKind::Warning);
        return false;
    }
    if (!m_messages.ask(ask, QuestionKind::OkCancel)) {
        stop = DeskOutcome{};
        return false;
    }
    return true;
}

DeskOutcome OpenLoanDesk::finishWrite(const QString &refusal, const QString &doneText)
{
    // A refusal keeps the reader and the ticks on screen so the operator can act again; only
    // success empties the desk.
    if (!refusal.isEmpty())
        return say(refusal, MessageKind::Warning, DeskFocus::ReaderNum);
    DeskOutcome o = done(doneText);
    o.focus = DeskFocus::ReaderNum;
    reset();
    return o;
}

DeskOutcome OpenLoanDesk::emptyList() const
{
    return say(itemTerms(m_kind).emptyLoanList, MessageKind::Warning);
}

} // namespace qandor
