#pragma once

#include "data/database.h"
#include "data/statuswords.h"
#include "data/money.h"
#include "data/lookups.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QString>
#include <functional>
#include <optional>

class QSqlQuery;

namespace qandor {

// Where a desk screen should put the cursor after an action.
enum class DeskFocus { None, ReaderNum, ReaderName, BookNum, BookIsbn, BookName, Amount, Memo };

// The longest note the top-up and cancellation logs keep (their 备注 column).
inline constexpr int MaxNoteLength = 255;

// How the operator calls loans up at the return and renewal desks.
enum class LoanLookup { Reader = 1, Book = 2 };

// The reader whose open loans are shown.
struct LoanReader {
    QString number, name, sex, type;
    Money rentRate, fineRate; // R_Rent, R_Mulct (the first loan's type)
    int itemLimit = 0;        // renewal desk: 图书可借数量 / 期刊可借数量
    int loanDays = 0;         // renewal desk: 图书可借天数 / 期刊可借天数 (DateLimit)
    int allowance = 0;        // renewal desk: CountLimit
    QByteArray photo;
};

// What a desk action did. The message (if any) has already been shown
// through the message sink; the screen only refreshes itself and moves the focus.
struct DeskOutcome {
    bool ok = false;
    QString message;          // the last text shown, empty when nothing was said
    DeskFocus focus = DeskFocus::None;
    bool selectInput = false; // focus and select the box's text

    static DeskOutcome success(DeskFocus f = DeskFocus::None) { DeskOutcome o; o.ok = true; o.focus = f; return o; }
    // Nothing said, nothing done; only the focus moves.
    static DeskOutcome quiet(DeskFocus f = DeskFocus::None) { DeskOutcome o; o.focus = f; return o; }
};

// The small look-ups the desks share. Values are bound; the loan and copy
// tables have indexes on (reader, status) and (item, status).
namespace DeskSql {

// Books and magazines circulate alike; their loans live in tables of their own.
enum class ItemKind { Book, Magazine };

// Open loans of a reader.
int loanCount(Database &db, ItemKind kind, const QString &readerNum);
inline int bookLoanCount(Database &db, const QString &readerNum) { return loanCount(db, ItemKind::Book, readerNum); }
// The reader holding a copy, or an empty text.
QString holder(Database &db, ItemKind kind, const QString &itemNum);
inline QString bookHolder(Database &db, const QString &bookNum) { return holder(db, ItemKind::Book, bookNum); }

// One open loan as the "未还图书列表" / "未还期刊列表" shows it.
struct OpenLoanBrief {
    qint64 id = 0;
    QString itemNum, title, issue, className;
    QDate lent, due;
};
QList<OpenLoanBrief> openLoans(Database &db, ItemKind kind, const QString &readerNum);
inline QList<OpenLoanBrief> openBookLoans(Database &db, const QString &readerNum) { return openLoans(db, ItemKind::Book, readerNum); }

} // namespace DeskSql

using ItemKind = DeskSql::ItemKind;

// How the desk writes on the server: through the server's desk functions
// (one round trip an action) or statement by statement, as on the file.
// QANDOR_DESK_PATH=statements in the environment starts with the latter.
enum class DeskPath { Functions, Statements };
DeskPath deskPath();
void setDeskPath(DeskPath path);

// The refusal a desk function raised, as [code, values...]; empty when `e`
// is any other error.
QJsonArray serverRefusal(const DbError &e);

// A desk's shared plumbing: the data access component, the operator and the
// day the desk works on (the computer's date; tests set it).
class DeskBase {
public:
    DeskBase(Database &db, MessageSink &messages, QString operatorName) : m_db(db), m_messages(messages), m_operator(std::move(operatorName)) {}
    virtual ~DeskBase() = default;

    void setToday(const QDate &day) { m_today = day; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }
    const QString &operatorName() const { return m_operator; }
    MessageSink &messages() const { return m_messages; }
    // Writes run again after another desk held the rows (lock time-out,
    // deadlock, serialisation failure): how often that happened.
    int busyRetries() const { return m_busyRetries; }

protected:
    Database &db() const { return (m_db); }
    const Dialect &dialect() const { return m_db.dialect(); }
    DeskOutcome say(const QString &text, MessageKind kind, DeskFocus focus = DeskFocus::None, bool select = false) const;
    DeskOutcome done(const QString &text) const;
    DeskOutcome dbFailed(const DbError &e) const;

    // Runs `attempt` in one transaction and commits when it returns an empty
    // refusal (a refusal rolls everything back). When another desk held the
    // rows, the whole attempt runs once more: nothing was written and no
    // message was shown in between. Not inside a caller's transaction,
    // which the failure has already doomed. A second failure is thrown.
    // `oneStatement`: the attempt is a single call of a desk function, a
    // transaction of its own on the server, so no begin and commit travel.
    QString writeRetrying(const std::function<QString()> &attempt, bool oneStatement = false);

    // True when this desk writes through the server's desk functions.
    bool viaFunctions() const { return m_db.isServer() && deskPath() == DeskPath::Functions; }
    // The rows of a look-up: on the function path as kept statements (one
    // round trip each), otherwise as the desk always ran them. `keep` false:
    // a text that differs every time (a title search) is not kept.
    QList<QVariantList> lookUp(const QString &sql, const QVariantList &binds, const char *where, bool keep = true) const;

    Database &m_db;
    MessageSink &m_messages;

private:
    QString m_operator;
    QDate m_today;
    int m_busyRetries = 0;
};

// A desk working on one reader's open loans, ticked in a list: the return
// and renewal desks.
class OpenLoanDesk : public DeskBase {
public:
    OpenLoanDesk(Database &db, MessageSink &messages, QString operatorName, ItemKind kind = ItemKind::Book)
        : DeskBase(db, messages, std::move(operatorName)), m_kind(kind)
    {
    }
    ItemKind kind() const { return m_kind; }

    virtual DeskOutcome loadOpenLoans(const QString &text, LoanLookup kind) = 0;
    const std::optional<LoanReader> &reader() const { return m_reader; }
    virtual DeskOutcome tickAll() = 0;
    virtual DeskOutcome untickAll() = 0;

    void reset();

protected:
    virtual void clearRows() = 0;

    // Calls a reader's loans up: checks the typed text, finds the holder of a
    // typed copy, runs `sql` (binds: the open status, the reader number; its
    // first four columns are the reader's number, name, sex and type) and
    // hands every row to `readRow`. `finish` runs once rows were found, before
    // the photo is read. On success the reader is shown; on a refusal the
    // desk is emptied.
    DeskOutcome callUpLoans(const QString &text, LoanLookup kind, const QString &sql, const char *where,
                            const std::function<void(const QVariantList &, LoanReader &, bool first)> &readRow,
                            const std::function<void(LoanReader &)> &finish = {});

    // The checks before the ticked loans are written: a reader shown, a
    // tick, the operator's yes. False (having said why) when the desk stops;
    // `stop` then holds the outcome.
    bool readyToWrite(int ticked, const QString &noReader, const QString &noTick, const QString &ask, DeskOutcome &stop) const;
    // After the transaction: the refusal (nothing was written) or the success
    // text, after which the desk is emptied.
    DeskOutcome finishWrite(const QString &refusal, const QString &doneText);
    DeskOutcome emptyList() const;
    // Claims the reader row of a write, the first lock of every desk action
    // (reader first, then copies by number): two desks never wait on each
    // other in opposite orders.
    void claimReaderRow(const QString &readerNum);

    ItemKind m_kind;
    std::optional<LoanReader> m_reader;
};

} // namespace qandor
