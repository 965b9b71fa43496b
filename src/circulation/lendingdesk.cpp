/*
 * Holds one reader and a pending list of copies for the book or magazine desk, and turns that list
 * into loans. loadReader fills m_reader after checking the card and prepaid quota, then adds the
 * reader's waiting reservations through addBookBySearch. addBookBySearch and addBookToList check
 * allowance, quota, copy status, duplicates and other readers' reservations, then append
 * PendingItem rows with lend and due dates. lendBooks confirms with the operator and runs one
 * retried write, either a server function given a JSON list or the claims, inserts and quota
 * updates of lendAll. Refusals come back as text and are shown after the write; a successful lend
 * resets the desk.
 */
#include "circulation/lendingdesk.h"
#include "data/statuswords.h"
#include "data/titleindex.h"
#include "circulation/loancharges.h"
#include "data/deskfunctions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSqlQuery>
#include <algorithm>

namespace qandor {

namespace {

// Shared by loadReader and both lend paths, so a card status seen late reads the same as one seen
// on load; the status is trimmed before it is quoted.
QString cardRefusal(const QString &number, const QString &status)
{
    return QStringLiteral("当前编号为[") + number + QStringLiteral("]的读者的借书证处于[") + status.trimmed()
        + QStringLiteral("]状态，不能借书！");
}

// A reader of a prepaid type with nothing left (never topped up, quota used
// up, or the type became prepaid after the card was issued) is sent to the
// top-up rather than told the quota is 0.
QString topUpFirst()
{
    return QStringLiteral("当前读者为包租模式，尚未充值或包租量已用完，请先在“包租充值”中充值后再借书！");
}

// A remaining quota of zero or less gets the top-up message instead of a sentence that offers 0
// copies.
QString quotaRefusal(const ItemTerms &k, int left)
{
    if (left <= 0)
        return topUpFirst();
    return QStringLiteral("当前读者为包租模式，当前可借余量为：") + QString::number(left) + k.quotaAfter;
}

// The number sits between two per-kind captions; an allowance of 3 reads allowanceBefore + "3" +
// allowanceAfter.
QString allowanceRefusal(const ItemTerms &k, int allowance)
{
    return k.allowanceBefore + QString::number(allowance) + k.allowanceAfter;
}

// The first `n` characters (not UTF-16 units, so a pair is never split).
QString firstCharacters(const QString &text, int n)
{
    qsizetype i = 0;
    for (int taken = 0; i < text.size() && taken < n; ++taken)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    return text.left(i);
}
} // namespace

// Reader and pending list are cleared together, so no pending copy outlives the reader it was
// checked against; every refusal after a reader was looked up goes through here.
void LendingDesk::reset()
{
    m_reader.reset();
    m_pending.clear();
}

DeskOutcome LendingDesk::loadReader(const QString &text)
{
    const QString number = text.trimmed();
    // An empty box with a reader already loaded is not an error: the reader stays and the box is
    // refilled.
    if (number.isEmpty()) {
        if (m_reader) // the box gets the shown number back
            return DeskOutcome::quiet(DeskFocus::ReaderNum);
        return say(QStringLiteral("请输入读者编号！"), MessageKind::Warning, DeskFocus::ReaderNum);
    }
    try {
        // The select's column positions are read by index below: 0 status, 2 to 6 reader and type
        // terms, 7 photo, 8 the reader's own prepaid flag, 9 and 10 quota bought and left, 11 the
        // type's prepaid flag.
        const QList<QVariantList> found = lookUp(QStringLiteral("select 状态,编号,姓名,性别,类型,") + m_terms.limitColumn + QLatin1Char(',')
                                    + m_terms.daysColumn
                                    + QStringLiteral(",照片,读者资料.包租 as 包租,当前包租量,当前可用量,读者类型.包租 as 类型包租 "
                                                     "from 读者资料,读者类型 where 读者资料.类型=读者类型.类型名称 and 编号=?"),
                                {number}, "LendingDesk::loadReader");
        if (found.isEmpty()) {
            // Cleared before the name search, so a failed lookup never leaves the previous reader
            // in place.
            reset();
            // A mistyped number, or a name typed into the number box: the
            // reader is looked for by name before anything else is offered.
            QList<std::pair<QString, QString>> byName;
            // Eleven rows are fetched while at most ten are listed, so the message knows when to
            // add "等".
            QSqlQuery n = db().exec(QStringLiteral("select 编号,姓名 from 读者资料 where 姓名") + dialect().likeBound()
                                        + QStringLiteral(" order by 编号") + dialect().limit(11),
                                    {dialect().likePattern(number)}, "LendingDesk::readerByName");
            while (n.next())
                byName.append({n.value(0).toString().trimmed(), n.value(1).toString().trimmed()});
            n.finish();
            // Exactly one name match reloads by that reader's number, so the card and quota checks
            // below still apply to it.
            if (byName.size() == 1)
                return loadReader(byName.first().first);
            QString text = QStringLiteral("未检索到编号为[") + number + QStringLiteral("]的读者，请检查读者编号输入是否正确");
            if (byName.isEmpty()) {
                text += QStringLiteral("；也可以在读者编号框中输入读者姓名查找读者。");
            } else {
                QStringList names;
                // Eleven matches list the first ten by number, followed by "等".
                for (const auto &[num, name] : std::as_const(byName).first(std::min<qsizetype>(byName.size(), 10)))
                    names << name + QStringLiteral("（") + num + QStringLiteral("）");
                text += QStringLiteral("。姓名含“") + number + QStringLiteral("”的读者有：") + names.join(QStringLiteral("、"))
                    + (byName.size() > 10 ? QStringLiteral("等") : QString()) + QStringLiteral("，请输入其中一位的读者编号。");
            }
            return say(text, MessageKind::Warning, DeskFocus::ReaderNum, true);
        }
        const QVariantList &q = found.first();
        const QString status = q.at(0).toString().trimmed();
        // Any card status other than Normal refuses, and the desk is emptied.
        if (status != Status::Card::Normal) {
            reset();
            return say(cardRefusal(number, status), MessageKind::Warning, DeskFocus::ReaderNum, true);
        }
        LendReader r;
        r.number = number;
        r.name = q.at(2).toString().trimmed();
        r.sex = q.at(3).toString().trimmed();
        r.type = q.at(4).toString().trimmed();
        r.itemLimit = q.at(5).toInt();
        r.loanDays = q.at(6).toInt();
        r.photo = q.at(7).toByteArray();
        r.prepaidReader = toBool(q.at(8));
        r.quotaBought = q.at(9).toInt();
        r.quotaLeft = q.at(10).toInt();
        r.rentalType = toBool(q.at(11));
        // The type's prepaid flag decides the refusal, not the reader's own flag; a prepaid type
        // with 0 left sends the operator to the top-up.
        if (r.rentalType && r.quotaLeft <= 0) {
            reset();
            return say(topUpFirst(), MessageKind::Warning, DeskFocus::ReaderNum, true);
        }
        // Open loans of this kind are counted once here and stored with the reader.
        r.openLoans = DeskSql::loanCount(db(), m_kind, number);
        m_reader = r;
        // Pending rows still listed from before get today's date and a due date from this reader's
        // loan days.
        refreshDates();

        // All reservation numbers are read first and then added one by one through the normal
        // search checks; the outcome of each add is dropped, so a reservation that cannot be
        // listed still lets the reader load.
        QStringList reserved;
        for (const QVariantList &res : lookUp(QStringLiteral("select 书籍编号 from 预定记录 where 读者编号=? and 状态=? and 类型=? order by id"),
                                              {number, Status::Reservation::Valid, m_terms.reservationKind}, "LendingDesk::reservations"))
            reserved << res.at(0).toString();
        for (const QString &item : reserved)
            addBookBySearch(item, ItemSearch::Number);
    } catch (const DbError &e) {
        return dbFailed(e);
    }
    // A loaded reader moves the cursor to the item number box.
    return DeskOutcome::success(DeskFocus::BookNum);
}

ItemSearchOutcome LendingDesk::addBookBySearch(const QString &text, ItemSearch kind)
{
    ItemSearchOutcome out;
    // Copies only the DeskOutcome part into out, so searched and candidates set earlier are kept
    // in what is returned.
    auto stop = [&out](const DeskOutcome &o) {
        static_cast<DeskOutcome &>(out) = o;
        return out;
    };
    const DeskFocus box = kind == ItemSearch::Number ? DeskFocus::BookNum
        : kind == ItemSearch::Isbn                   ? DeskFocus::BookIsbn
                                                     : DeskFocus::BookName;
    if (!m_reader)
        return stop(say(QStringLiteral("请输入读者信息！"), MessageKind::Warning, DeskFocus::ReaderNum));
    // Refuses before any search once the pending list has reached the allowance.
    if (m_reader->allowance() <= m_pending.size())
        return stop(say(allowanceRefusal(m_terms, m_reader->allowance()), MessageKind::Warning));
    // Only readers of a prepaid type are bound by the quota: with 2 left and 2 pending, a third
    // search is refused.
    if (m_reader->rentalType && m_reader->quotaLeft <= m_pending.size())
        return stop(say(quotaRefusal(m_terms, m_reader->quotaLeft), MessageKind::Warning));
    const QString value = text.trimmed();
    if (value.isEmpty())
        return stop(say(m_terms.emptySearch.at(int(kind) - 1), MessageKind::Warning, box));

    // Set before the query, so the caller can tell that a search ran even when it fails or finds
    // nothing.
    out.searched = true;
    try {
        if (kind == ItemSearch::Title) {
            // First page of a title search, starting after id 0; a full page may have more rows,
            // so the text is kept in moreByTitle for the next page.
            out.candidates = titleMatches(value, 0, TitlePage);
            if (out.candidates.size() == TitlePage)
                out.moreByTitle = value;
        } else {
            QString sql = candidateColumns() + QStringLiteral(" from ") + m_terms.itemTable + QStringLiteral(" where ");
            QVariantList binds;
            if (kind == ItemSearch::Number) {
                sql += m_terms.numberColumn + QStringLiteral("=?");
                binds << value;
            } else if (m_terms.kind == ItemKind::Magazine) {
                // The standard ISSN as typed, or the plain ISSN beginning with
                // its first ten characters, each taken literally.
                sql += QStringLiteral("(标准ISBN=? or ") + m_terms.plainIsbnColumn + QStringLiteral(" like ? escape '\\')");
                // Magazines match the standard ISSN exactly or the plain column by a literal
                // prefix of the first ten characters typed.
                binds << value << dialect().likePattern(firstCharacters(value, 10), Dialect::LikeMode::StartsWith);
            } else {
                sql += QStringLiteral("(标准ISBN=? or ") + m_terms.plainIsbnColumn + QStringLiteral("=?)");
                binds << value << value;
            }
            out.candidates = readCandidates(lookUp(sql + QStringLiteral(" order by id"), binds, "LendingDesk::addBookBySearch"));
        }
    } catch (const DbError &e) {
        return stop(dbFailed(e));
    }
    if (out.candidates.isEmpty())
        return stop(say(m_terms.notFound.at(int(kind) - 1), MessageKind::Warning, box, true));
    // A single match is added at once, and candidates are cleared so the caller shows no chooser.
    if (out.candidates.size() == 1) {
        const ItemCandidate only = out.candidates.first();
        out.candidates.clear();
        return stop(addBookToList(only));
    }
    // Several matches are returned with needsChoice, and nothing is added yet.
    out.ok = true;
    out.needsChoice = true;
    return out;
}

QString LendingDesk::candidateColumns() const
{
    // Seven columns in the fixed order readCandidates reads; kinds without issues select an empty
    // literal so later positions do not shift.
    return QStringLiteral("select id,状态,") + m_terms.numberColumn + QLatin1Char(',') + m_terms.titleColumn + QStringLiteral(",标准ISBN,")
        + (m_terms.hasIssue ? QStringLiteral("刊次") : QStringLiteral("''")) + QStringLiteral(",分类名");
}

// Reads the seven columns of candidateColumns by position and trims each text.
QList<ItemCandidate> LendingDesk::readCandidates(const QList<QVariantList> &rows)
{
    QList<ItemCandidate> out;
    for (const QVariantList &q : rows) {
        ItemCandidate c;
        c.id = q.at(0).toLongLong();
        c.status = q.at(1).toString().trimmed();
        c.number = q.at(2).toString().trimmed();
        c.title = q.at(3).toString().trimmed();
        c.isbn = q.at(4).toString().trimmed();
        c.issue = q.at(5).toString().trimmed();
        c.className = q.at(6).toString().trimmed();
        out.append(c);
    }
    return out;
}

// Keyset paging over the title index: with afterId 480, only rows whose order column is above 480
// are read, limited to count rows.
QList<ItemCandidate> LendingDesk::titleMatches(const QString &text, qint64 afterId, int count)
{
    QVariantList binds;
    const TitleIndex::Source src = TitleIndex::matching(dialect(), m_terms.itemTable, m_terms.titleColumn, text, binds);
    // The index hands over the matches in id order: a page stops reading
    // after its rows, however common the text.
    QString sql = candidateColumns() + QStringLiteral(" from ") + src.from + QStringLiteral(" where ") + src.where;
    if (afterId > 0) {
        sql += QStringLiteral(" and ") + src.order + QStringLiteral(">?");
        binds << afterId;
    }
    sql += QStringLiteral(" order by ") + src.order + dialect().limit(count);
    // A title search's text differs every time: kept statements would only fill the cache.
    return readCandidates(lookUp(sql, binds, "LendingDesk::titleMatches", false));
}

// Waiting reservations of this copy held by other readers, oldest first; with no reader loaded an
// empty number is bound. Database errors reach the caller.
QList<ReservationBrief> LendingDesk::othersReservations(const QString &itemNumber)
{
    QList<ReservationBrief> out;
    QSqlQuery q = db().exec(QStringLiteral("select id,读者编号,读者姓名,预定日期 from 预定记录 where 书籍编号=? and 类型=? and 状态=? "
                                           "and 读者编号<>? order by id"),
                            {itemNumber, m_terms.reservationKind, Status::Reservation::Valid, m_reader ? m_reader->number : QString()},
                            "LendingDesk::othersReservations");
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), toDate(q.value(3))});
    return out;
}

DeskOutcome LendingDesk::addBookToList(const ItemCandidate &item)
{
    const QString status = item.status.trimmed();
    // A lent copy gets its own message before the general status check.
    if (status == Status::Copy::Lent)
        return say(m_terms.alreadyLent, MessageKind::Warning);
    const QString number = item.number.trimmed();
    // Only the words that mean the copy is here are lent; any other (a
    // stocktake's loss, a repair) is refused rather than guessed at.
    if (!Status::Copy::isOnShelf(status))
        return say(QStringLiteral("编号为[") + number + QStringLiteral("]的") + m_terms.noun + QStringLiteral("《") + item.title.trimmed()
                       + QStringLiteral("》当前状态为[") + status + QStringLiteral("]，不能借出！"),
                   MessageKind::Warning);
    // The same copy number is never listed twice.
    for (const PendingItem &p : std::as_const(m_pending))
        if (p.number == number)
            return say(QStringLiteral("本书已添加到借阅列表中！"), MessageKind::Warning);
    QList<qint64> passed;
    // Only a reserved copy looks up other readers' reservations; their ids are collected so the
    // lend can end exactly those.
    if (status == Status::Copy::Reserved) {
        QList<ReservationBrief> others;
        try {
            others = othersReservations(number);
        } catch (const DbError &e) {
            return dbFailed(e);
        }
        if (!others.isEmpty()) {
            QStringList whose;
            for (const ReservationBrief &r : std::as_const(others)) {
                whose << QStringLiteral("读者[") + r.reader + (r.name.isEmpty() ? QString() : QLatin1Char(' ') + r.name)
                        + QStringLiteral("]于") + (r.day.isValid() ? r.day.toString(Qt::ISODate) : QStringLiteral("（日期不详）"))
                        + QStringLiteral("预定");
                passed << r.id;
            }
            // Asked before any write: the answer travels with the copy and
            // the lend checks it again against the stored reservations.
            const QString question = QStringLiteral("编号为[") + number + QStringLiteral("]的") + m_terms.noun + QStringLiteral("《")
                + item.title.trimmed() + QStringLiteral("》已由") + whose.join(QStringLiteral("、"))
                + QStringLiteral("，正在等待该读者取书。\r是否仍然借给当前读者？借出后该预定将作废。");
            // The question defaults to No; declining adds nothing and returns quietly to the item
            // number box.
            if (!m_messages.ask(question, QuestionKind::YesNoDefaultNo))
                return DeskOutcome::quiet(DeskFocus::BookNum);
        }
    }
    PendingItem p;
    p.passedReservations = passed;
    p.number = number;
    p.title = item.title.trimmed();
    p.isbn = item.isbn.trimmed();
    p.issue = item.issue.trimmed();
    p.className = item.className.trimmed();
    p.lendDate = today();
    // Without a reader the due date is computed from 0 loan days.
    p.dueDate = loanDueDate(p.lendDate, m_reader ? m_reader->loanDays : 0);
    m_pending.append(p);
    return DeskOutcome::success(DeskFocus::BookNum);
}

// An empty list and a row outside 0 to size-1 get different messages; nothing is removed in either
// case.
DeskOutcome LendingDesk::removePending(int row)
{
    if (m_pending.isEmpty())
        return say(m_terms.removeEmpty, MessageKind::Warning);
    if (row < 0 || row >= m_pending.size())
        return say(m_terms.removeNoSelection, MessageKind::Warning);
    m_pending.removeAt(row);
    return DeskOutcome::success();
}

DeskOutcome LendingDesk::clearPending()
{
    if (m_pending.isEmpty())
        return say(m_terms.clearEmpty, MessageKind::Warning);
    m_pending.clear();
    return DeskOutcome::success();
}

// Without a reader no query runs and the outcome stays default-constructed; ok is true only when
// the reader has open loans.
QList<DeskSql::OpenLoanBrief> LendingDesk::unreturnedItems(DeskOutcome *outcome)
{
    QList<DeskSql::OpenLoanBrief> loans;
    DeskOutcome o;
    if (m_reader) {
        try {
            loans = DeskSql::openLoans(db(), m_kind, m_reader->number);
            o.ok = !loans.isEmpty();
            if (loans.isEmpty())
                o = say(m_terms.noUnreturned, MessageKind::Information);
        } catch (const DbError &e) {
            o = dbFailed(e);
        }
    }
    if (outcome)
        *outcome = o;
    return loans;
}

// Wraps a warning in a LendOutcome that has no lent count and no refused copy.
LendOutcome LendingDesk::refuse(const QString &text, DeskFocus focus)
{
    LendOutcome out;
    static_cast<DeskOutcome &>(out) = say(text, MessageKind::Warning, focus);
    return out;
}

// Every pending row gets the same lend day and due day, recomputed from today and the reader's
// loan days.
void LendingDesk::refreshDates()
{
    const QDate day = today();
    const QDate due = loanDueDate(day, m_reader ? m_reader->loanDays : 0);
    for (PendingItem &b : m_pending) {
        b.lendDate = day;
        b.dueDate = due;
    }
}

LendOutcome LendingDesk::lendBooks()
{
    if (!m_reader)
        return refuse(QStringLiteral("请输入读者编号，调出读者信息！"), DeskFocus::ReaderNum);
    if (m_pending.isEmpty())
        return refuse(m_terms.emptyLendList, DeskFocus::BookNum);
    // Dates are refreshed before the question, so a list built the day before lends with today's
    // dates.
    refreshDates();
    // Cancelling returns an empty outcome and keeps the reader and the list.
    if (!m_messages.ask(m_terms.askLend, QuestionKind::OkCancel))
        return {};

    // A copy of the reader as shown; both write paths read the number from it.
    const LendReader shown = *m_reader;
    const int n = int(m_pending.size());
    const ItemTerms &k = m_terms;
    // Copies are claimed in number order at every desk.
    QList<PendingItem> byNumber = m_pending;
    std::sort(byNumber.begin(), byNumber.end(), [](const PendingItem &a, const PendingItem &b) { return a.number < b.number; });

    // A refusal found inside the transaction is shown only after the
    // rollback, so no message box ever waits while rows are locked.
    DeskFocus refusalFocus = DeskFocus::None;
    // The number of the copy that stopped the lend, returned to the caller in the outcome.
    QString refusedItem;
    QStringList voided; // other readers' reservations this lend ended
    auto head = [&k](const PendingItem &b) -> QString {
        return QStringLiteral("编号为[") + b.number + QStringLiteral("]的") + k.noun + QStringLiteral("《") + b.title
            + QStringLiteral("》：读者[");
    };
    // Why a copy could not be claimed, from its status now (invalid: gone).
    auto itemRefused = [&k](const PendingItem &b, const QVariant &status) -> QString {
        const QString item = QStringLiteral("编号为[") + b.number + QStringLiteral("]的") + k.noun;
        // An invalid status means the copy row no longer exists.
        if (!status.isValid())
            return item + QStringLiteral("已不存在，本次借阅操作没有执行，请将其从借阅列表中删除后再借出！");
        const QString now = status.toString().trimmed();
        if (now == Status::Copy::Reserved)
            return item + QStringLiteral("《") + b.title
                + QStringLiteral("》已被其他读者预定，本次借阅操作没有执行，请将其从借阅列表中删除，再重新添加以确认是否借出！");
        // Statuses other than empty, Lent or OnShelf are quoted; empty and OnShelf fall through to
        // the "already lent" text, as when an open loan still holds the copy.
        if (!now.isEmpty() && now != Status::Copy::Lent && now != Status::Copy::OnShelf)
            return item + QStringLiteral("《") + b.title + QStringLiteral("》当前状态为[") + now
                + QStringLiteral("]，本次借阅操作没有执行，请将其从借阅列表中删除后再借出！");
        return item + QStringLiteral("《") + b.title + QStringLiteral("》已被借出，本次借阅操作没有执行，请将其从借阅列表中删除后再借出！");
    };
    // Who a voided reservation was, for the note after the commit.
    auto voidedText = [&head](const PendingItem &b, const QString &who, const QString &name, const QDate &since) -> QString {
        return head(b) + who + (name.isEmpty() ? QString() : QLatin1Char(' ') + name) + QStringLiteral("]于")
            + (since.isValid() ? since.toString(Qt::ISODate) : QStringLiteral("（日期不详）")) + QStringLiteral("的预定已作废");
    };
    // The same steps as lendAll below, as one call of the server's function.
    auto lendOnServer = [&]() -> QString {
        // Captured results are cleared on each run, so a repeated run never reports a refusal or
        // voided reservation from an earlier one.
        refusalFocus = DeskFocus::None;
        refusedItem.clear();
        voided.clear();
        const QString &R = shown.number;
        QJsonArray items;
        // Each item keeps its list order in the array; "o" gives its place in number order, and
        // "p" carries the passed reservation ids as strings.
        for (const PendingItem &b : std::as_const(m_pending)) {
            QJsonArray passed;
            for (const qint64 id : b.passedReservations)
                passed.append(QString::number(id));
            const auto order = std::find_if(byNumber.cbegin(), byNumber.cend(), [&b](const PendingItem &o) { return o.number == b.number; });
            items.append(QJsonObject{{QStringLiteral("n"), b.number},   {QStringLiteral("t"), b.title},
                                     {QStringLiteral("i"), b.isbn},     {QStringLiteral("s"), b.issue},
                                     {QStringLiteral("c"), b.className}, {QStringLiteral("o"), int(order - byNumber.cbegin())},
                                     {QStringLiteral("p"), passed}});
        }
        // A number the server names that is not in the list still gets a PendingItem holding just
        // that number, so the message can be built.
        auto pendingItem = [this](const QString &number) {
            for (const PendingItem &b : std::as_const(m_pending))
                if (b.number == number)
                    return b;
            PendingItem none;
            none.number = number;
            return none;
        };
        QString result;
        try {
            // The function name depends on the kind; reader number, the JSON list, today and the
            // operator are bound in that order.
            result = db().scalar(QStringLiteral("select ") + DeskFunctions::name("lend", m_kind == ItemKind::Magazine) + QStringLiteral("(?,?,?,?)"),
                                 {R, QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)), today(), operatorName()},
                                 "LendingDesk::lendOnServer")
                         .toString();
        } catch (const DbError &e) {
            // A refusal arrives as an array whose first element is a code and whose remaining
            // elements are its arguments; an empty array means another error, which is rethrown.
            const QJsonArray r = serverRefusal(e);
            if (r.isEmpty())
                throw;
            const QString code = r.at(0).toString();
            if (code == QLatin1String("unknown-reader") || code == QLatin1String("card")) {
                refusalFocus = DeskFocus::ReaderNum;
                return code == QLatin1String("card") ? cardRefusal(R, r.at(1).toString()) : k.unknownReader;
            }
            if (code == QLatin1String("allowance"))
                return allowanceRefusal(k, r.at(1).toInt());
            if (code == QLatin1String("quota"))
                return quotaRefusal(k, r.at(1).toInt());
            // Any other code names a copy in element 1; only "item" carries its current status,
            // every other code is reported as a copy that no longer exists.
            refusedItem = r.at(1).toString();
            return itemRefused(pendingItem(refusedItem), code == QLatin1String("item") ? QVariant(r.at(2).toString()) : QVariant());
        }
        // The result lists the reservations the lend voided, with copy number "n", reader "w",
        // name "m" and date "d".
        const QJsonArray ended = QJsonDocument::fromJson(result.toUtf8()).array();
        for (const QJsonValue &v : ended) {
            const QJsonObject o = v.toObject();
            voided << voidedText(pendingItem(o.value(QStringLiteral("n")).toString()), o.value(QStringLiteral("w")).toString(),
                                 o.value(QStringLiteral("m")).toString(), QDate::fromString(o.value(QStringLiteral("d")).toString(), Qt::ISODate));
        }
        return {};
    };
    auto lendAll = [&]() -> QString {
        refusalFocus = DeskFocus::None;
        refusedItem.clear();
        // Claim the reader row first: it is the lock that keeps two desks
        // from both spending the same allowance or quota, and it checks the
        // card again.
        const QString &R = shown.number;
        // Claiming the reader row adds n to the lend count only while the card is Normal; an
        // affected count other than 1 is then explained from the row's current status.
        const int claimed = db().execAffected(QStringLiteral("update 读者资料 set 借阅次数=coalesce(借阅次数,0)+? where 编号=? and 状态=?"),
                                              {n, R, Status::Card::Normal}, "LendingDesk::claimReader");
        if (claimed != 1) {
            refusalFocus = DeskFocus::ReaderNum;
            const QVariant status = db().scalar(QStringLiteral("select 状态 from 读者资料 where 编号=?"), {R});
            if (!status.isValid())
                return k.unknownReader;
            return cardRefusal(R, status.toString());
        }

        // The reader and the terms as they are now, on the locked row: the
        // type may have been renamed or changed since the reader was shown.
        QSqlQuery t = db().exec(QStringLiteral("select 当前可用量,") + k.limitColumn
                                    + QStringLiteral(",读者类型.包租,读者类型.类型名称,读者资料.姓名,读者资料.性别,") + k.daysColumn
                                    + QStringLiteral(" from 读者资料,读者类型 where 读者资料.类型=读者类型.类型名称 and 编号=?"),
                                {R}, "LendingDesk::terms");
        if (!t.next()) {
            refusalFocus = DeskFocus::ReaderNum;
            return k.unknownReader;
        }
        const int quotaLeft = t.value(0).toInt();
        const int limit = t.value(1).toInt();
        // The quota binds readers of a prepaid type, as the list's check
        // does; the reader's own flag may be left over from an earlier type.
        const bool rentalType = toBool(t.value(2));
        const QString typeNow = t.value(3).toString();
        const QString nameNow = t.value(4).toString();
        const QString sexNow = t.value(5).toString();
        const QDate lendDay = today();
        const QDate dueDay = loanDueDate(lendDay, t.value(6).toInt());
        t.finish();
        // The allowance is recomputed under the lock: limit 5 with 3 open loans and 3 pending
        // gives 2, which refuses the lend.
        const int allowance = limit - DeskSql::loanCount(db(), m_kind, R);
        if (allowance < n)
            return allowanceRefusal(k, allowance);
        if (rentalType && quotaLeft < n)
            return quotaRefusal(k, quotaLeft);

        voided.clear();
        for (const PendingItem &b : std::as_const(byNumber)) {
            // The copy is claimed only while it is on the shelf or reserved,
            // and while no waiting reservation of another reader holds it
            // beyond those the operator passed over when it was listed.
            QString claimSql = QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态=?,借出次数=coalesce(借出次数,0)+1 where ")
                + k.numberColumn + QStringLiteral("=? and (状态 is null or trim(状态)='' or 状态=? or (状态=? and not exists "
                                                  "(select 1 from 预定记录 where 书籍编号=? and 类型=? and 状态=? and 读者编号<>?");
            QVariantList binds{Status::Copy::Lent, b.number, Status::Copy::OnShelf, Status::Copy::Reserved,
                               b.number, k.reservationKind, Status::Reservation::Valid, R};
            if (!b.passedReservations.isEmpty()) {
                // One placeholder per passed id; two ids add " and id not in (?,?)".
                claimSql += QStringLiteral(" and id not in (") + QStringLiteral("?,").repeated(b.passedReservations.size()).chopped(1)
                    + QLatin1Char(')');
                for (const qint64 id : b.passedReservations)
                    binds << id;
            }
            claimSql += QStringLiteral(")))");
            const int got = db().execAffected(claimSql, binds, "LendingDesk::claimItem");
            // A copy that an open loan still holds is refused even when its status allowed the
            // claim.
            if (got != 1 || !DeskSql::holder(db(), m_kind, b.number).isEmpty()) {
                refusedItem = b.number;
                return itemRefused(b, db().scalar(QStringLiteral("select coalesce(状态,'') from ") + k.itemTable + QStringLiteral(" where ")
                                                      + k.numberColumn + QStringLiteral("=?"),
                                                  {b.number}));
            }
            // The reservations passed over end with this lend, so that a
            // later cancellation cannot put a lent copy back on the shelf.
            for (const qint64 id : b.passedReservations) {
                QSqlQuery r = db().exec(QStringLiteral("select 读者编号,读者姓名,预定日期 from 预定记录 where id=? and 状态=?"),
                                        {id, Status::Reservation::Valid}, "LendingDesk::passedReservation");
                // A passed reservation that is no longer waiting is skipped.
                if (!r.next())
                    continue;
                const QString who = r.value(0).toString().trimmed();
                const QString name = r.value(1).toString().trimmed();
                const QDate since = toDate(r.value(2));
                r.finish();
                // Only a reservation this update actually voided is reported, so a concurrent
                // change is not announced twice.
                if (db().execAffected(QStringLiteral("update 预定记录 set 状态=? where id=? and 状态=?"),
                                      {Status::Reservation::Void, id, Status::Reservation::Valid}, "LendingDesk::voidReservation")
                    == 1)
                    voided << voidedText(b, who, name, since);
            }
        }
        // Twelve values, or thirteen when the kind records the issue.
        const QString insertSql = QStringLiteral("insert into ") + k.loanTable + QStringLiteral(" (状态,读者类型,读者编号,姓名,性别,")
            + k.numberColumn + QLatin1Char(',') + k.titleColumn + QStringLiteral(",标准ISBN,")
            + (k.hasIssue ? QStringLiteral("刊次,") : QString())
            + QStringLiteral("分类名,借出日期,应还日期,操作员) values (?,?,?,?,?,?,?,?,?,?,?,?") + (k.hasIssue ? QStringLiteral(",?)") : QStringLiteral(")"));
        const QString fulfilSql = QStringLiteral("update 预定记录 set 状态=? where 读者编号=? and 状态=? and 类型=? and 书籍编号=?");
        // Loans are inserted in list order, after every copy has been claimed in number order.
        for (const PendingItem &b : std::as_const(m_pending)) {
            QVariantList v{Status::Loan::Open, typeNow, R, nameNow, sexNow, b.number, b.title, b.isbn};
            if (k.hasIssue)
                v << b.issue;
            v << b.className << lendDay << dueDay << operatorName();
            db().execAffected(insertSql, v, "LendingDesk::insertLoan");
            // Only the reservations of what is lent now are fulfilled.
            db().execAffected(fulfilSql, {Status::Reservation::Fulfilled, R, Status::Reservation::Valid, k.reservationKind, b.number},
                      "LendingDesk::fulfilReservations");
        }

        // The type's flag read on the locked row decides whether quota is spent.
        if (rentalType) {
            // One quota for books and magazines; the reader's current top-up
            // record goes in step with it (older ones were replaced by it).
            db().execAffected(QStringLiteral("update 读者资料 set 当前可用量=当前可用量-?,当前已用量=coalesce(当前已用量,0)+? where 编号=?"),
                      {n, n, R}, "LendingDesk::useQuota");
            // The valid records are used oldest first: a balance carried
            // from a card that lapsed by date goes before the newest quota.
            QList<std::pair<qint64, int>> records;
            QSqlQuery v = db().exec(QStringLiteral("select id,可用量 from 包租充值 where 读者编号=? and 状态=? and 可用量>0 order by id"),
                                    {R, Status::TopUp::Valid}, "LendingDesk::topUps");
            while (v.next())
                records.append({v.value(0).toLongLong(), v.value(1).toInt()});
            v.finish();
            // Oldest valid records are drawn first: lending 3 against records holding 2 and 5
            // takes 2 from the first and 1 from the second.
            int owed = n;
            for (const auto &[id, left] : std::as_const(records)) {
                if (owed <= 0)
                    break;
                const int take = std::min(owed, left);
                db().execAffected(QStringLiteral("update 包租充值 set 可用量=可用量-?,已用量=coalesce(已用量,0)+? where id=?"), {take, take, id},
                                  "LendingDesk::useTopUp");
                owed -= take;
            }
            // A used-up quota ends the card and its top-ups (the start-up
            // sweep's rule, for the one reader this lend changed).
            if (quotaLeft - n <= 0) {
                db().execAffected(QStringLiteral("update 读者资料 set 状态=? where 编号=?"), {Status::Card::Expired, R}, "LendingDesk::quotaUsedUp");
                db().execAffected(QStringLiteral("update 包租充值 set 状态=? where 状态=? and 读者编号=?"),
                          {Status::TopUp::Void, Status::TopUp::Valid, R}, "LendingDesk::voidTopUps");
            }
        }
        return {};
    };

    QString refusal;
    try {
        // Either path returns refusal text instead of throwing, so the message is shown only after
        // the write has ended.
        refusal = viaFunctions() ? writeRetrying(lendOnServer, true) : writeRetrying(lendAll);
    } catch (const DbError &e) {
        LendOutcome out;
        static_cast<DeskOutcome &>(out) = dbFailed(e);
        return out;
    }
    if (!refusal.isEmpty()) {
        LendOutcome out = refuse(refusal, refusalFocus);
        out.refusedItem = refusedItem;
        return out;
    }
    // Voided reservations are announced only after a successful lend, joined into one message.
    if (!voided.isEmpty())
        m_messages.show(voided.join(QStringLiteral("；\r")) + QStringLiteral("。\r请告知该读者。"), MessageKind::Information);
    LendOutcome out;
    static_cast<DeskOutcome &>(out) = done(k.lent);
    out.lent = n;
    out.focus = DeskFocus::ReaderNum;
    // The desk is emptied after a lend; out.lent reports how many copies were lent.
    reset();
    return out;
}

} // namespace qandor
