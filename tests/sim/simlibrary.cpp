/*
 * Runs a seeded simulation of a library's lending system against a test database and checks it for
 * broken rules. `generate` turns a seed into a fixed list of operations. `run` replays them on a
 * `Library` whose desks each hold their own connection to one database. After chosen steps it
 * calls `check`, which runs a series of invariant queries and returns the first violation.
 * `Library::play` sends each `Op` through the same desk objects the windows use, and pushes the
 * simulated clock `m_today` into the desk before every step. `check` relies on the snapshot that
 * `remember` took after the previous step, and `shrink` replays shorter subsets to find a smaller
 * list that breaks the same invariant.
 */
#include "sim/simlibrary.h"

#include "app/housekeeping.h"
#include "catalogue/cataloguemanager.h"
#include "data/databasebackup.h"
#include "data/gbk.h"
#include "import/marcbatch.h"
#include "import/marcprofile.h"
#include "import/marcwriter.h"
#include "import/sheetimport.h"
#include "import/spreadsheet.h"
#include "circulation/overduelist.h"
#include "widgets/datagrid.h"
#include "data/statuswords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>

namespace qandor::sim {

namespace {

// Indexed directly by `Op::Kind` in `describe`, so the order must follow the enum; the assertion
// below checks only the count, not the order.
const char *const KindNames[] = {"时钟前进", "借出", "调出归还", "确认归还", "调出续借", "确认续借", "包租充值", "挂失",
                                 "解除挂失", "注销", "修改读者电话", "修改读者类型", "新增读者", "切换类型包租", "启动清理",
                                 "打开到期未还列表", "导入Marc", "导入Excel", "删除图书", "备份后还原", "网上预定"};
// Adding a kind to `Op::Kind` without a name here fails to compile instead of reading past the
// array.
static_assert(sizeof(KindNames) / sizeof(KindNames[0]) == Op::KindCount);

// Whole days between two stored dates; the charges never depend on a time of day.
qint64 daysBetween(const QDate &from, const QDate &to) { return from.daysTo(to); }

// A daily rate times whole days, to the fen, halves away from zero. Written
// apart from the desk's own arithmetic on purpose.
Money chargeOf(const Money &rate, qint64 days)
{
    // Zero or negative days charge nothing, so a copy returned on the day it was lent carries no
    // rent whatever the rate.
    if (days <= 0)
        return Money();
    // The variable's name and the `fen * 100` below treat one fen as 100 units. For example, a
    // rate of 0.05 is 500 units, and over 3 days that gives 1500.
    const qint64 tenThousandths = rate.units() * days;
    // C++ integer division truncates toward zero, so adding ±50 first rounds halves away from
    // zero. For example, 350 becomes 400/100 = 4 fen, and -350 becomes -4; 1500 becomes 1550/100 =
    // 15 fen.
    const qint64 fen = (tenThousandths + (tenThousandths >= 0 ? 50 : -50)) / 100;
    // Scaled back to units, so the result is always a whole number of fen.
    return Money::fromUnits(fen * 100);
}

// First day of the date's month; `checkClosedPeriods` uses these dates as the keys of its month
// snapshots.
QDate monthStart(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// The titles a supplier's files come with: a title keeps its ISBN and its
// class wherever it arrives from, so a title arriving twice is the same book.
constexpr int PoolTitles = 12;
// Wraps modulo `PoolTitles`, so indexes 0 and 12 both give 新书1, and a file starting at any index
// cycles through the same twelve titles.
QString poolTitle(int i) { return QStringLiteral("新书%1").arg(i % PoolTitles + 1); }
// Uses the same wrapped index as the title, so each title always comes with one ISBN. Index 13
// gives 1001, just as index 1 does.
QString poolIsbn(int i) { return QStringLiteral("978-7-5001-%1-0").arg(1000 + i % PoolTitles); }
QString poolClass(int i)
{
    static const char *const classes[] = {"I247.5", "TP311", "K20", "O'1"};
    // The class depends on the wrapped title index modulo 4. Index 14 wraps to 2 and gets "K20",
    // so titles 1, 5 and 9 share one class, and so on.
    return QString::fromLatin1(classes[(i % PoolTitles) % 4]);
}

} // namespace

// Renders one op as a readable line, prefixed by its desk counted from 1. Advance, Sweep and
// WebReserve lines carry no desk prefix.
QString Op::describe() const
{
    const QString what = QString::fromUtf8(KindNames[kind]);
    const QString at = QStringLiteral("[台%1] ").arg(desk + 1);
    const QString noun = magazine ? QStringLiteral("期刊") : QStringLiteral("图书");
    switch (kind) {
    case Advance:
        return what + QStringLiteral(" %1天").arg(n);
    case Lend: {
        QStringList items;
        // Lists the same item numbers that `play` tries to lend, `(item + j*5) % count + 1`. With
        // 20 books, item 18 and n 2, that gives 19 and 4.
        for (int j = 0; j < n; ++j)
            items << Library::itemNumber(magazine, (item + j * 5) % (magazine ? Library::Magazines : Library::Books) + 1);
        return at + what + noun + QLatin1Char(' ') + items.join(QLatin1Char(',')) + QStringLiteral(" 给 ") + Library::readerNumber(reader);
    }
    case CallUpReturn:
    case CallUpRenew:
        return at + what + noun + QStringLiteral(" 读者 ") + Library::readerNumber(reader);
    case ConfirmReturn:
    case ConfirmRenew:
        return at + what + noun;
    case ChangeType:
        return at + what + QLatin1Char(' ') + Library::readerNumber(reader) + QStringLiteral(" → ") + Library::typeName(type);
    case NewReader:
        return at + what + QStringLiteral(" 类型 ") + Library::typeName(type);
    case ToggleTypePrepaid:
        return at + what + QLatin1Char(' ') + Library::typeName(type);
    case Sweep:
        return what;
    case OpenOverdueList:
        // The column is shown counted from 1, straight from `type`, while `play` wraps `type`
        // modulo the list's column count. The number shown can therefore exceed the columns. An
        // `n` of 2 means descending, as in `play`.
        return at + what + noun + QStringLiteral(" 按第%1列%2排序").arg(type + 1).arg(n == 2 ? QStringLiteral("降序") : QStringLiteral("升序"));
    case ImportMarc:
        // `importMarc` writes records for j from 0 to n inclusive, so the count shown is n+1. The
        // sheet import below writes exactly n rows.
        return at + what + QStringLiteral(" %1条，从%2起").arg(n + 1).arg(poolTitle(item));
    case ImportSheet:
        return at + what + QStringLiteral(" %1行，从%2起").arg(n).arg(poolTitle(item));
    case DeleteCopy:
        // A delete always names a book, whatever `op.magazine` says, as `play` does.
        return at + what + QLatin1Char(' ') + Library::itemNumber(false, item % Library::Books + 1);
    case BackupRestore:
        return at + what;
    case WebReserve:
        return what + noun + QLatin1Char(' ') + Library::itemNumber(magazine, item % (magazine ? Library::Magazines : Library::Books) + 1)
            + QStringLiteral(" 由 ") + Library::readerNumber(reader);
    // Top-up, loss, recovery, cancellation and reader edits show only the desk, the kind and the
    // reader.
    default:
        return at + what + QLatin1Char(' ') + Library::readerNumber(reader);
    }
}

// One line per step, numbered from 1 and indented by two spaces; used to print a failing sequence.
QString describe(const Ops &ops)
{
    QStringList lines;
    for (size_t i = 0; i < ops.size(); ++i)
        lines << QStringLiteral("  %1. ").arg(i + 1) + ops[i].describe();
    return lines.join(QLatin1Char('\n'));
}

QString Library::typeName(int i)
{
    // The index wraps modulo the list size, so any non-negative index names one of these five. The
    // fifth name holds quotes, a percent sign and dashes, which every query and format that
    // carries a type name must pass through unchanged.
    static const QStringList names{QStringLiteral("普通"), QStringLiteral("学生"), QStringLiteral("包租"), QStringLiteral("临时"),
                                   QStringLiteral("O'Brien\"%--")};
    return names.at(i % names.size());
}

// One workstation: every desk object shares one connection and writes its messages into one
// `RecordingSink`. Members are built in declaration order, so `db` and `sink` exist before the
// desks receive references to them.
struct Library::Desk {
    // The desk's name goes to the lending, return, renewal, top-up, loss and cancellation desks;
    // the reader and type books are built without it.
    Desk(Database &db, const QString &name)
        : db(db)
        , lendBooks(db, sink, name, ItemKind::Book)
        , lendMagazines(db, sink, name, ItemKind::Magazine)
        , returnBooks(db, sink, name, ItemKind::Book)
        , returnMagazines(db, sink, name, ItemKind::Magazine)
        , renewBooks(db, sink, name, ItemKind::Book)
        , renewMagazines(db, sink, name, ItemKind::Magazine)
        , topUp(db, sink, name)
        , loss(db, sink, name)
        , cancel(db, sink, name)
        , readers(db, sink, NumberRule{false, 4})
        , types(db, sink)
    {
    }
    // Each desk object keeps its own date, so `play` calls this before every operation. Otherwise
    // charges and due dates would use the date of an earlier step.
    void setToday(const QDate &d)
    {
        // Only the `DeskBase` objects go through this list; the reader and type books get the date
        // in separate calls below.
        for (DeskBase *b : std::initializer_list<DeskBase *>{&lendBooks, &lendMagazines, &returnBooks, &returnMagazines, &renewBooks,
                                                            &renewMagazines, &topUp, &loss, &cancel})
            b->setToday(d);
        readers.setToday(d);
        types.setToday(d);
    }
    // Choose the magazine or book variant of a desk by the op's flag.
    LendingDesk &lend(bool m) { return m ? lendMagazines : lendBooks; }
    ReturnDesk &ret(bool m) { return m ? returnMagazines : returnBooks; }
    RenewDesk &renew(bool m) { return m ? renewMagazines : renewBooks; }

    Database &db;
    test::RecordingSink sink;
    LendingDesk lendBooks, lendMagazines;
    ReturnDesk returnBooks, returnMagazines;
    RenewDesk renewBooks, renewMagazines;
    TopUpDesk topUp;
    CardLossDesk loss;
    CardCancelDesk cancel;
    ReaderBook readers;
    ReaderTypeBook types;
};

// Builds the database, the desks, the reader types, the collection and the first readers. It then
// checks the first day, so `ok()` is true only if every invariant holds before any step.
Library::Library(test::TestDb &t, const QDate &start) : m_t(t), m_today(start)
{
    // A `DbError` anywhere in setup stores its details in `m_error` and returns before `m_ok` is
    // assigned.
    try {
        t.createDelivered();
        // The first desk uses the test database's main connection; every further desk gets its own
        // connection below.
        m_desks.push_back(std::make_unique<Desk>(t.db(), QStringLiteral("一号台")));
        for (int i = 1; i < Desks; ++i) {
            auto other = t.openSecondConnection();
            // Without a further connection there is no second desk, so setup stops here with an
            // error and `check` never runs.
            if (!other) {
                m_error = QStringLiteral("no second connection");
                return;
            }
            // The `Desk` keeps only a reference to `*other`, so `m_extra` takes ownership to keep
            // that connection alive as long as the desk.
            m_desks.push_back(std::make_unique<Desk>(*other, QStringLiteral("%1号台").arg(i + 1)));
            m_extra.push_back(std::move(other));
        }
        // Types come before readers because `NewReader` looks its type up by name through
        // `applyType`.
        createTypes();
        // The collection: copies are catalogued before the first day.
        for (int i = 1; i <= Books; ++i)
            t.db().exec(QStringLiteral("insert into 图书资料 (图书编号,图书名称,分类名,状态,借出次数) values (?,?,?,?,0)"),
                        {itemNumber(false, i), QStringLiteral("书%1").arg(i), QStringLiteral("文学"), Status::Copy::OnShelf});
        // Every magazine copy gets the same issue and class and starts on the shelf with no loans,
        // as the books do.
        for (int i = 1; i <= Magazines; ++i)
            t.db().exec(QStringLiteral("insert into 期刊资料 (期刊编号,期刊名称,刊次,分类名,状态,借出次数) values (?,?,?,?,?,0)"),
                        {itemNumber(true, i), QStringLiteral("刊%1").arg(i), QStringLiteral("2024-01"), QStringLiteral("期刊类"),
                         Status::Copy::OnShelf});
        // The first readers come through the reader editor like every later one.
        for (int i = 0; i < Types * 2; ++i) {
            // Creates `Types * 2` readers, two of each type in turn, through `play`'s `NewReader`.
            // They take the lowest free reader numbers, 1 upward.
            Op op;
            op.kind = Op::NewReader;
            op.type = i % Types;
            play(op);
        }
        // Drops the first desk's setup messages, so its sink starts empty for the simulated steps.
        m_desks[0]->sink.clear();
    } catch (const DbError &e) {
        m_error = e.details();
        return;
    }
    // A passing `check` also calls `remember`, so the first step's lending check compares against
    // the loans present after setup.
    m_ok = check() == std::nullopt;
    if (!m_ok)
        m_error = QStringLiteral("the first day breaks an invariant");
}

Library::~Library() = default;

// Uses `at`, so a desk index outside the desks throws instead of reading past the vector.
Database &Library::db(int desk) { return m_desks.at(size_t(desk))->db; }

// Messages from every desk's sink, in desk order.
QStringList Library::shown() const
{
    QStringList out;
    for (const auto &d : m_desks)
        out << d->sink.texts();
    return out;
}

// Saves the five reader types through the first desk's type book. Book and magazine limits, loan
// days, rents and fines are set equal for each type.
void Library::createTypes()
{
    Desk &d = *m_desks[0];
    // `Money::parse` is dereferenced without a check; only the fixed literals below reach it. A
    // refused save throws, and the constructor's catch turns that into a setup failure.
    auto add = [&](const QString &name, int depositYuan, int count, int days, const char *rent, const char *fine, bool limited,
                   int months, bool prepaid, int priceYuan, int quota) {
        ReaderType t;
        t.name = name;
        t.deposit = Money::fromYuan(depositYuan);
        t.bookCount = t.magazineCount = count;
        t.bookDays = t.magazineDays = days;
        t.bookRent = t.magazineRent = *Money::parse(QString::fromLatin1(rent));
        t.bookFine = t.magazineFine = *Money::parse(QString::fromLatin1(fine));
        t.limitFlag = limited ? Status::Validity::Limited : Status::Validity::Unlimited;
        t.months = months;
        t.prepaid = prepaid;
        t.prepaidPrice = Money::fromYuan(priceYuan);
        t.prepaidQuota = quota;
        if (!d.types.save(t, true))
            throw DbError(QStringLiteral("type"), {}, d.sink.lastText());
    };
    // Arguments: name, deposit in yuan, item count, loan days, daily rent, daily fine, limited
    // validity, months, prepaid, prepaid price in yuan, prepaid quota.
    add(typeName(0), 20, 3, 30, "0.10", "0.50", false, 0, false, 0, 0);
    add(typeName(1), 10, 2, 14, "0.05", "0.20", true, 6, false, 0, 0);
    // The only prepaid type at start: no daily rent, 50 yuan buys a quota of 4, and the card's
    // validity is limited to 3 months.
    add(typeName(2), 30, 3, 21, "0", "0.30", true, 3, true, 50, 4);
    add(typeName(3), 5, 2, 7, "0.20", "1.00", false, 0, false, 0, 0);
    add(typeName(4), 15, 3, 10, "0.01", "0.05", false, 0, false, 0, 0);
}

// Looks a reader up by number on the given connection. An invalid or NULL result means no such
// reader.
std::optional<qint64> Library::readerId(Database &db, const QString &number)
{
    const QVariant id = db.scalar(QStringLiteral("select ID from 读者资料 where 编号=?"), {number});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

void Library::play(const Op &op)
{
    // Moves only the simulated clock; nothing is written, and the desks take the new date on their
    // next step.
    if (op.kind == Op::Advance) {
        m_today = m_today.addDays(op.n);
        return;
    }
    // Runs the start-of-day routines on the chosen desk's connection for the current clock date.
    // `op.desk` is not wrapped here, and `db()` throws for an index outside the desks.
    if (op.kind == Op::Sweep) {
        // What a desk's start does to the cards and reservations.
        expireReaders(db(op.desk), m_today);
        expireReservations(db(op.desk), m_today);
        return;
    }
    if (op.kind == Op::OpenOverdueList) {
        // As the list window does: the first batch, a click on a column
        // title, then every remaining batch (printing fetches them all).
        OverdueList list(db(op.desk), op.magazine ? ItemKind::Magazine : ItemKind::Book, m_today);
        // The model starts from an empty page that carries only the list's columns, with column 0
        // as the key. Column 0's values are therefore the loan ids read back below.
        GridModel model;
        PageRows empty;
        empty.columns = list.fields();
        empty.keyColumn = 0;
        model.setPage(empty);
        // Keyset paging: each batch asks for rows after the first value of the previous batch's
        // last row, starting from 0. `count()` tells the model how many rows to expect.
        model.setIncremental([&list](const QVariantList *last) { return list.rowsAfter(last ? last->first().toLongLong() : 0, OverdueList::BatchSize); },
                             list.count());
        if (model.canFetchMore({}))
            model.fetchMore({});
        // Sorting comes after the first batch and before the rest are fetched, so the remaining
        // batches load under the new order. `checkList` then requires each overdue loan exactly
        // once. `op.type % columns` makes any drawn `type` a valid column.
        model.sortByColumn(op.type % int(empty.columns.size()), op.n == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        model.fetchAll();
        // Records the loan ids in the order shown; `checkList` consumes them at the check that
        // follows this step.
        QList<qint64> ids;
        for (int r = 0; r < model.rowCount(); ++r)
            ids << model.value(r, 0).toLongLong();
        m_listShown = ids;
        m_listMagazines = op.magazine;
        return;
    }
    // The desk index is wrapped, so any `op.desk` selects a desk.
    Desk &d = *m_desks.at(size_t(op.desk % Desks));
    d.setToday(m_today);
    // The reader number comes from the op's index whether or not that reader exists. Each desk
    // call below reports failure through `.ok`, and the op then does nothing.
    const QString number = readerNumber(op.reader);
    switch (op.kind) {
    case Op::Lend: {
        LendingDesk &desk = d.lend(op.magazine);
        // Clears items left pending from an earlier step, so only this op's items can be lent. The
        // reset after lending leaves nothing pending for the next lend.
        desk.reset();
        if (!desk.loadReader(number).ok)
            break;
        const int count = op.magazine ? Magazines : Books;
        // Each item is offered by number; the desk decides which it accepts. Only accepted items
        // reach `pending()`, and with none the lend call is skipped.
        for (int j = 0; j < op.n; ++j)
            desk.addBookBySearch(itemNumber(op.magazine, (op.item + j * 5) % count + 1), ItemSearch::Number);
        if (!desk.pending().isEmpty())
            desk.lendBooks();
        desk.reset();
        break;
    }
    // Only loads and ticks the reader's open loans. The return happens at a later `ConfirmReturn`
    // on the same desk and kind, so other steps, on this desk or others, can change the data in
    // between.
    case Op::CallUpReturn:
        if (d.ret(op.magazine).loadOpenLoans(number, LoanLookup::Reader).ok)
            d.ret(op.magazine).tickAll();
        break;
    case Op::ConfirmReturn:
        // Confirms only while a reader is still loaded; nothing here resets the return desk
        // afterwards.
        if (d.ret(op.magazine).reader())
            d.ret(op.magazine).returnBooks();
        break;
    case Op::CallUpRenew:
        // Renewal follows the same two-step pattern as return, on the renewal desk for the op's
        // kind.
        if (d.renew(op.magazine).loadOpenLoans(number, LoanLookup::Reader).ok)
            d.renew(op.magazine).tickAll();
        break;
    case Op::ConfirmRenew:
        if (d.renew(op.magazine).reader())
            d.renew(op.magazine).renewBooks();
        break;
    case Op::TopUp:
        // Only a reader the top-up desk loads as prepaid is topped up. The desk is reset either
        // way so no reader carries into the next top-up.
        if (d.topUp.loadPrepaidReader(number).ok)
            d.topUp.topUp();
        d.topUp.reset();
        break;
    case Op::Loss:
    case Op::Recovery:
        // Finding the card, choosing loss or recovery, and applying happen in that order, and each
        // step runs only if the previous one succeeded.
        if (d.loss.findReader(number, CardLookup::Number).ok
            && d.loss.chooseOperation(op.kind == Op::Loss ? CardLossDesk::Operation::Loss : CardLossDesk::Operation::Recovery).ok)
            d.loss.apply();
        d.loss.reset();
        break;
    case Op::Cancel:
        if (d.cancel.findReader(number, CardLookup::Number).ok)
            d.cancel.apply();
        d.cancel.reset();
        break;
    case Op::EditReader:
    case Op::ChangeType: {
        // The id is looked up through this desk's connection, so a reader added by another desk is
        // seen once that write is visible.
        const auto id = readerId(d.db, number);
        if (!id)
            break;
        std::optional<Reader> r = d.readers.load(*id);
        if (!r)
            break;
        if (op.kind == Op::EditReader) {
            // The phone number pads `op.item` to four digits: item 42 gives 13800000042.
            r->tel = QStringLiteral("1380000%1").arg(op.item, 4, 10, QLatin1Char('0'));
        } else {
            // The new type name is set before `applyType`, which receives the reader with that
            // name.
            r->type = typeName(op.type);
            d.readers.applyType(*r);
        }
        // Saved as an edit under the reader's own number, with the type names the reader book
        // lists.
        d.readers.save(*r, false, r->number, d.readers.typeNames());
        break;
    }
    case Op::NewReader: {
        QString free;
        // Takes the lowest reader number with no row. If readers 1, 2 and 4 exist, the new reader
        // gets number 3; when all `MaxReaders` numbers are used, nothing is created.
        for (int i = 1; i <= MaxReaders && free.isEmpty(); ++i)
            if (!readerId(d.db, readerNumber(i)))
                free = readerNumber(i);
        if (free.isEmpty())
            break;
        Reader r = d.readers.newReader();
        r.number = free;
        r.name = QStringLiteral("读者") + free;
        r.sex = QStringLiteral("女");
        r.type = typeName(op.type);
        d.readers.applyType(r);
        d.readers.save(r, true, {}, d.readers.typeNames());
        break;
    }
    case Op::ImportMarc:
        importMarc(d, op);
        break;
    case Op::ImportSheet:
        importSheet(d, op);
        break;
    case Op::DeleteCopy: {
        CatalogueManager manager(d.db, d.sink, CatalogueManager::Kind::books());
        // The copy is looked up by number first; a book already deleted has no row, and the step
        // does nothing.
        const QVariant id = d.db.scalar(QStringLiteral("select ID from 图书资料 where 图书编号=?"), {itemNumber(false, op.item % Books + 1)});
        if (id.isValid() && !id.isNull())
            manager.remove(id.toLongLong());
        break;
    }
    case Op::BackupRestore:
        backupAndRestore(d);
        break;
    case Op::WebReserve: {
        // The web's own write: a copy on the shelf becomes 预定 and the
        // reservation row is written, in one transaction, for a card in use.
        const QString table = op.magazine ? QStringLiteral("期刊资料") : QStringLiteral("图书资料");
        const QString col = op.magazine ? QStringLiteral("期刊编号") : QStringLiteral("图书编号");
        const QString item = itemNumber(op.magazine, op.item % (op.magazine ? Magazines : Books) + 1);
        // The card lookup, the copy update and the reservation insert share one transaction, which
        // is committed only after the insert.
        Transaction tx(d.db);
        // Only a reader whose card is in `Normal` status can reserve; for any other reader the
        // query finds no row, and the step stops.
        const QVariant name = d.db.scalar(QStringLiteral("select 姓名 from 读者资料 where 编号=? and 状态=?"), {number, Status::Card::Normal});
        if (!name.isValid())
            break;
        // The copy moves to `Reserved` only if it is on the shelf, where null and empty status
        // count as on the shelf. Exactly one row must change; otherwise the step stops and no
        // reservation is written.
        if (d.db.execAffected(QStringLiteral("update ") + table + QStringLiteral(" set 状态=? where ") + col
                                  + QStringLiteral("=? and (状态 is null or 状态='' or 状态=?)"),
                              {Status::Copy::Reserved, item, Status::Copy::OnShelf})
            != 1)
            break;
        d.db.exec(QStringLiteral("insert into 预定记录 (读者编号,读者姓名,书籍编号,书籍名称,类型,预定日期,状态) values (?,?,?,?,?,?,?)"),
                  {number, name, item, QStringLiteral("网上预定的书"), op.magazine ? QStringLiteral("期刊") : QStringLiteral("图书"), m_today,
                   Status::Reservation::Valid});
        tx.commit();
        break;
    }
    case Op::ToggleTypePrepaid: {
        std::optional<ReaderType> t;
        try {
            // A `DbError` from the lookup, like a missing type, leaves the step without effect.
            t = d.types.find(typeName(op.type));
        } catch (const DbError &) {
            break;
        }
        if (!t)
            break;
        const QString original = t->name;
        // Turning prepaid on sets a price of 20 and a quota of 3; turning it off leaves the
        // earlier price and quota on the row.
        t->prepaid = !t->prepaid;
        if (t->prepaid) {
            t->prepaidPrice = Money::fromYuan(20);
            t->prepaidQuota = 3;
        }
        // Saved as an edit under the name the type was found by.
        d.types.save(*t, false, original);
        break;
    }
    default:
        break;
    }
}

std::optional<Violation> Library::check()
{
    // Runs in a fixed order, and the first violation is returned. `remember` is then skipped, so
    // the snapshot stays at the last passing state.
    for (auto fn : {&Library::checkCards, &Library::checkCopies, &Library::checkCharges, &Library::checkQuota, &Library::checkDeposits,
                    &Library::checkClosedPeriods, &Library::checkList, &Library::checkCallNumbers})
        if (auto v = (this->*fn)())
            return v;
    remember();
    return std::nullopt;
}

// Snapshot used by `checkCards` at the next check: the readers whose cards are lost or cancelled
// now, and the highest loan id in each loan table.
void Library::remember()
{
    // The state the next step starts from.
    Database &d = db();
    m_blocked.clear();
    QSqlQuery q = d.exec(QStringLiteral("select 编号 from 读者资料 where 状态 in (?,?)"), {Status::Card::Lost, Status::Card::Cancelled});
    while (q.next())
        m_blocked.insert(q.value(0).toString().trimmed());
    // An empty table gives 0, so every later loan counts as new.
    m_maxLoan[0] = d.scalar(QStringLiteral("select coalesce(max(id),0) from 图书借阅信息")).toLongLong();
    m_maxLoan[1] = d.scalar(QStringLiteral("select coalesce(max(id),0) from 期刊借阅信息")).toLongLong();
}

// Checks card status against the cancellation and loss logs, checks that blocked cards lent
// nothing, and checks that each expired card has a reason.
std::optional<Violation> Library::checkCards()
{
    Database &d = db();
    // The card's status follows its log: a cancelled card stays cancelled, and
    // a card whose last loss entry is a loss stays lost until a recovery is logged.
    QSqlQuery q = d.exec(QStringLiteral("select r.编号,r.状态,(select count(*) from 读者注销记录 c where c.读者编号=r.编号),"
                                        "(select l.操作方式 from 读者挂失记录 l where l.读者编号=r.编号 order by l.ID desc ")
                         + d.dialect().limit(1) + QStringLiteral(") from 读者资料 r order by r.编号"));
    while (q.next()) {
        const QString number = q.value(0).toString().trimmed();
        const QString status = q.value(1).toString().trimmed();
        // Any cancellation entry requires `Cancelled` status.
        if (q.value(2).toInt() > 0 && status != Status::Card::Cancelled)
            return Violation{QStringLiteral("注销的借书证保持注销"), number + QStringLiteral(" 有注销记录，状态却是 ") + status};
        const QString lastLoss = q.value(3).toString().trimmed();
        // When the newest loss entry is a loss, the card must be lost or cancelled.
        if (lastLoss == QStringLiteral("挂失") && status != Status::Card::Lost && status != Status::Card::Cancelled)
            return Violation{QStringLiteral("挂失的借书证只由解除挂失恢复"), number + QStringLiteral(" 最后的记录是挂失，状态却是 ") + status};
        // A lost card needs a loss as its newest entry; a recovery entry or no entry fails.
        if (status == Status::Card::Lost && lastLoss != QStringLiteral("挂失"))
            return Violation{QStringLiteral("挂失的借书证只由解除挂失恢复"), number + QStringLiteral(" 挂失却没有挂失记录")};
    }
    q.finish();
    // A lost or cancelled card never lends.
    for (int m = 0; m < 2; ++m) {
        QSqlQuery l = d.exec(QStringLiteral("select 读者编号 from ") + (m ? QStringLiteral("期刊借阅信息") : QStringLiteral("图书借阅信息"))
                                 + QStringLiteral(" where id>?"),
                             {m_maxLoan[m]});
        while (l.next()) {
            const QString reader = l.value(0).toString().trimmed();
            if (m_blocked.contains(reader))
                return Violation{QStringLiteral("挂失或注销的借书证不能借书"), reader + QStringLiteral(" 的借书证挂失或注销时借出了")};
        }
    }
    // An expired card is expired for a reason: its date passed, or its
    // prepaid quota is used up under a prepaid type.
    QSqlQuery e = d.exec(QStringLiteral("select r.编号,r.有效期限制,r.截止日期,t.包租,r.当前可用量 from 读者资料 r left join 读者类型 t "
                                        "on t.类型名称=r.类型 where r.状态=?"),
                         {Status::Card::Expired});
    while (e.next()) {
        const QDate end = toDate(e.value(2));
        // Expiry by date needs a limited card whose end date is on or before the clock date.
        const bool byDate = e.value(1).toString().trimmed() == Status::Validity::Limited && end.isValid() && end <= m_today;
        // Expiry by quota needs a prepaid type and a counter at or below zero; the left join keeps
        // readers whose type row is missing.
        const bool byQuota = toBool(e.value(3)) && e.value(4).toInt() <= 0;
        if (!byDate && !byQuota)
            return Violation{QStringLiteral("过期的借书证有过期的原因"),
                             e.value(0).toString().trimmed() + QStringLiteral(" 过期，但截止日期未到，也不是用完包租量的包租读者")};
    }
    return std::nullopt;
}

// For books and magazines, checks that each copy's status matches its open loans, that no open
// loan points at a missing copy, and that each waiting reservation holds a reserved copy.
std::optional<Violation> Library::checkCopies()
{
    Database &d = db();
    for (int m = 0; m < 2; ++m) {
        const QString items = m ? QStringLiteral("期刊资料") : QStringLiteral("图书资料");
        const QString loans = m ? QStringLiteral("期刊借阅信息") : QStringLiteral("图书借阅信息");
        const QString col = m ? QStringLiteral("期刊编号") : QStringLiteral("图书编号");
        QSqlQuery q = d.exec(QStringLiteral("select i.") + col + QStringLiteral(",i.状态,(select count(*) from ") + loans + QStringLiteral(" l where l.")
                                 + col + QStringLiteral("=i.") + col + QStringLiteral(" and l.状态=?) from ") + items + QStringLiteral(" i"),
                             {Status::Loan::Open});
        while (q.next()) {
            const QString number = q.value(0).toString().trimmed();
            const QString status = q.value(1).toString().trimmed();
            const int open = q.value(2).toInt();
            // Status is compared after trimming, and only on-shelf, lent and reserved count.
            if (status != Status::Copy::OnShelf && status != Status::Copy::Lent && status != Status::Copy::Reserved)
                return Violation{QStringLiteral("每册只处于一种状态"), number + QStringLiteral(" 状态为 ") + status};
            // `Lent` requires exactly one open loan, and any other status requires none. For
            // example, a reserved copy with one open loan fails, as does any copy with two.
            if ((status == Status::Copy::Lent) != (open == 1) || open > 1)
                return Violation{QStringLiteral("借出的册恰有一条未还记录"),
                                 number + QStringLiteral(" 状态 ") + status + QStringLiteral("，未还记录 ") + QString::number(open) + QStringLiteral(" 条")};
        }
        q.finish();
        // Open loans whose copy number no longer exists, for example after a copy is deleted.
        const int orphans = d.scalar(QStringLiteral("select count(*) from ") + loans + QStringLiteral(" l where l.状态=? and not exists (select 1 from ")
                                         + items + QStringLiteral(" i where i.") + col + QStringLiteral("=l.") + col + QStringLiteral(")"),
                                     {Status::Loan::Open})
                                .toInt();
        if (orphans > 0)
            return Violation{QStringLiteral("借出的册恰有一条未还记录"), QString::number(orphans) + QStringLiteral(" 条未还记录指向不存在的册")};
        // A reservation still waiting holds its copy: the copy is 预定, never
        // lent to someone else nor back on the shelf.
        QSqlQuery w = d.exec(QStringLiteral("select r.读者编号,r.书籍编号,i.状态 from 预定记录 r join ") + items + QStringLiteral(" i on i.") + col
                                 + QStringLiteral("=r.书籍编号 where r.状态=? and r.类型=?"),
                             {Status::Reservation::Valid, m ? QStringLiteral("期刊") : QStringLiteral("图书")});
        while (w.next())
            if (w.value(2).toString().trimmed() != Status::Copy::Reserved)
                return Violation{QStringLiteral("等待中的预定占着一册预定状态的书"),
                                 w.value(0).toString().trimmed() + QStringLiteral(" 预定的 ") + w.value(1).toString().trimmed()
                                     + QStringLiteral(" 状态为 ") + w.value(2).toString().trimmed()};
    }
    return std::nullopt;
}

// Recomputes the stored days, rent, overdue days and fine of every returned loan from its dates,
// using the rates on the reader type's current row.
std::optional<Violation> Library::checkCharges()
{
    Database &d = db();
    for (int m = 0; m < 2; ++m) {
        const QString loans = m ? QStringLiteral("期刊借阅信息") : QStringLiteral("图书借阅信息");
        const QString rates = m ? QStringLiteral("t.期刊每日租金,t.期刊超期罚金") : QStringLiteral("t.图书每日租金,t.图书超期罚金");
        QSqlQuery q = d.exec(QStringLiteral("select l.id,l.借出日期,l.应还日期,l.实还日期,l.借阅天数,l.借阅租金,l.超期天数,l.超期罚金,") + rates
                                 + QStringLiteral(" from ") + loans + QStringLiteral(" l join 读者类型 t on t.类型名称=l.读者类型 where l.状态=?"),
                             {Status::Loan::Returned});
        while (q.next()) {
            const QDate lent = toDate(q.value(1)), due = toDate(q.value(2)), back = toDate(q.value(3));
            // `kept` runs from lending to return and `late` from due to return. A loan lent on day
            // 0 and returned on day 10 at 0.10 a day gives 1.00 rent.
            const qint64 kept = daysBetween(lent, back);
            const qint64 late = daysBetween(due, back);
            const Money rent = chargeOf(Money::fromVariant(q.value(8)), kept);
            const Money fine = late >= 1 ? chargeOf(Money::fromVariant(q.value(9)), late) : Money();
            // At least one day is stored, although rent is charged on the true count. A same-day
            // return is therefore stored as 1 day with zero rent, and no late days.
            const int shownDays = kept < 1 ? 1 : int(kept);
            const int lateDays = late < 1 ? 0 : int(late);
            // A return date after the clock cannot come from a desk running on the simulated date.
            if (back != m_today && back > m_today)
                return Violation{QStringLiteral("存储的租金罚金与日期相符"), QStringLiteral("实还日期在今天之后")};
            if (q.value(4).toInt() != shownDays || Money::fromVariant(q.value(5)) != rent || q.value(6).toInt() != lateDays
                || Money::fromVariant(q.value(7)) != fine)
                return Violation{QStringLiteral("存储的租金罚金与日期相符"),
                                 QStringLiteral("%1 借出 %2 应还 %3 实还 %4：存 %5天 %6 超期%7天 %8，应为 %9天 %10 超期%11天 %12")
                                     .arg(loans, lent.toString(Qt::ISODate), due.toString(Qt::ISODate), back.toString(Qt::ISODate))
                                     .arg(q.value(4).toInt())
                                     .arg(Money::fromVariant(q.value(5)).toString())
                                     .arg(q.value(6).toInt())
                                     .arg(Money::fromVariant(q.value(7)).toString())
                                     .arg(shownDays)
                                     .arg(rent.toString())
                                     .arg(lateDays)
                                     .arg(fine.toString())};
        }
    }
    return std::nullopt;
}

// Checks that prepaid quota is conserved in each top-up record, that each reader's counter matches
// the records, and that readers of non-prepaid types hold none.
std::optional<Violation> Library::checkQuota()
{
    Database &d = db();
    // Every record: what was bought is what was used plus what is left
    // (valid) or lapsed (void).
    QSqlQuery r = d.exec(QStringLiteral("select 读者编号,包租量,可用量,已用量,状态 from 包租充值"));
    while (r.next()) {
        const int bought = r.value(1).toInt(), left = r.value(2).toInt(), used = r.value(3).toInt();
        // For example, a record that bought 4 with 1 used must have 3 left; negative left always
        // fails.
        if (bought != left + used || left < 0)
            return Violation{QStringLiteral("包租量守恒"), r.value(0).toString().trimmed()
                                                               + QStringLiteral(" 的充值记录：购买%1 ≠ 已用%2 + 剩余%3").arg(bought).arg(used).arg(left)};
    }
    r.finish();
    // The reader's counter is what the valid records still hold, and a
    // reader of an ordinary type holds none.
    QSqlQuery q = d.exec(QStringLiteral("select r.编号,r.当前可用量,(select coalesce(sum(c.可用量),0) from 包租充值 c where c.读者编号=r.编号 "
                                        "and c.状态=?),t.包租,r.包租 from 读者资料 r left join 读者类型 t on t.类型名称=r.类型"),
                         {Status::TopUp::Valid});
    while (q.next()) {
        const QString number = q.value(0).toString().trimmed();
        const int counter = q.value(1).toInt(), records = q.value(2).toInt();
        if (counter != records)
            return Violation{QStringLiteral("包租量守恒"),
                             number + QStringLiteral(" 当前可用量 %1，有效充值记录剩余 %2").arg(counter).arg(records)};
        // Readers whose type is not prepaid, or whose type is missing, must have a zero counter
        // and no prepaid flag of their own. A type that `ToggleTypePrepaid` turns off passes only
        // if its readers end up that way.
        if (!toBool(q.value(3)) && (counter != 0 || toBool(q.value(4))))
            return Violation{QStringLiteral("普通类型的读者没有包租量"),
                             number + QStringLiteral(" 属普通类型，仍有包租标记或可用量 %1").arg(counter)};
    }
    return std::nullopt;
}

// Per reader in the cancellation log, at most one entry may refund a positive amount, and the
// total refunded may not exceed the deposit on the reader's row. `max` picks that one deposit from
// the row repeated by the join.
std::optional<Violation> Library::checkDeposits()
{
    Database &d = db();
    QSqlQuery q = d.exec(QStringLiteral("select c.读者编号,sum(case when c.退还押金>0 then 1 else 0 end),") + d.dialect().moneySumOrZero(QStringLiteral("c.退还押金"))
                         + QStringLiteral(",max(r.押金) from 读者注销记录 c left join 读者资料 r on r.编号=c.读者编号 group by c.读者编号"));
    while (q.next()) {
        const QString number = q.value(0).toString().trimmed();
        const Money refunded = Money::fromVariant(q.value(2));
        if (q.value(1).toInt() > 1)
            return Violation{QStringLiteral("押金至多退还一次"), number + QStringLiteral(" 退还了 %1 次").arg(q.value(1).toInt())};
        if (refunded > Money::fromVariant(q.value(3)))
            return Violation{QStringLiteral("押金至多退还一次"),
                             number + QStringLiteral(" 退还 ") + refunded.toString() + QStringLiteral("，读者资料只记收取 ")
                                 + Money::fromVariant(q.value(3)).toString()};
    }
    return std::nullopt;
}

// Snapshots each finished month's money figures and refunds once and recomputes the kept months at
// every check. Later steps must not alter figures for a closed month.
std::optional<Violation> Library::checkClosedPeriods()
{
    // Months before the clock's month are closed: their figures were taken
    // when they closed and must never change. The newest few are compared.
    MoneyStatistics stats(db(), m_desks[0]->sink);
    // Refunds dated within the month starting at `from`, with the end month excluded.
    auto refunds = [&](const QDate &from) {
        return Money::fromVariant(db().scalar(QStringLiteral("select ") + db().dialect().moneySumOrZero(QStringLiteral("退还押金"))
                                                  + QStringLiteral(" from 读者注销记录 where 注销日期>=? and 注销日期<?"),
                                              {from, from.addMonths(1)}));
    };
    const QDate current = monthStart(m_today);
    // Starts one month after the newest snapshot. The first call starts with the month before the
    // clock's month, so earlier months are never captured.
    QDate first = m_closed.isEmpty() ? QDate() : m_closed.lastKey().addMonths(1);
    if (!first.isValid())
        first = current.addMonths(-1);
    // A long clock advance can close several months at once. If the clock is in month M and the
    // newest key is M−3, months M−2 and M−1 are captured now.
    for (QDate m = first; m < current; m = m.addMonths(1)) {
        if (!stats.compute(m, m.addMonths(1).addDays(-1)))
            return Violation{QStringLiteral("已结束时段的统计不变"), QStringLiteral("统计失败")};
        m_closed.insert(m, stats.result());
        m_closedRefunds.insert(m, refunds(m));
    }
    // Only the four newest months are kept, and their refunds are dropped along with them.
    while (m_closed.size() > 4) {
        m_closedRefunds.remove(m_closed.firstKey());
        m_closed.remove(m_closed.firstKey());
    }
    // Each kept month is recomputed from its first to its last day and compared on six figures
    // plus refunds.
    for (auto it = m_closed.cbegin(); it != m_closed.cend(); ++it) {
        if (!stats.compute(it.key(), it.key().addMonths(1).addDays(-1)))
            return Violation{QStringLiteral("已结束时段的统计不变"), QStringLiteral("统计失败")};
        const MoneyFigures &was = it.value(), &now = stats.result();
        const Money refundsNow = refunds(it.key());
        if (was.bookRent != now.bookRent || was.bookFines != now.bookFines || was.magazineRent != now.magazineRent
            || was.magazineFines != now.magazineFines || was.fixedRent != now.fixedRent || was.deposits != now.deposits
            || m_closedRefunds.value(it.key()) != refundsNow)
            return Violation{QStringLiteral("已结束时段的统计不变"),
                             it.key().toString(QStringLiteral("yyyy-MM")) + QStringLiteral(" 的押金 ") + was.deposits.toString() + QStringLiteral(" → ")
                                 + now.deposits.toString() + QStringLiteral("，租金 ") + was.bookRent.toString() + QStringLiteral(" → ")
                                 + now.bookRent.toString() + QStringLiteral("，包租 ") + was.fixedRent.toString() + QStringLiteral(" → ")
                                 + now.fixedRent.toString()};
    }
    return std::nullopt;
}

// Judges an overdue list opened in this step and consumes it, so later checks skip this until a
// list is opened again.
std::optional<Violation> Library::checkList()
{
    if (!m_listShown)
        return std::nullopt;
    const QList<qint64> shown = *m_listShown;
    m_listShown.reset();
    // Each overdue loan once: open and due before today.
    QList<qint64> expected;
    QSqlQuery q = db().exec(QStringLiteral("select id from ") + (m_listMagazines ? QStringLiteral("期刊借阅信息") : QStringLiteral("图书借阅信息"))
                                + QStringLiteral(" where 状态=? and 应还日期<? order by id"),
                            {Status::Loan::Open, m_today});
    while (q.next())
        expected << q.value(0).toLongLong();
    // Sorting the shown ids makes display order irrelevant; only duplicates or gaps make the lists
    // differ.
    QList<qint64> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != expected) {
        // For the message only. If 1 to 5 are expected and 1, 2, 2, 4, 5 are shown, there is 1
        // duplicate and 1 missing.
        const QSet<qint64> distinct(shown.begin(), shown.end());
        int missing = 0;
        for (qint64 id : std::as_const(expected))
            if (!distinct.contains(id))
                ++missing;
        return Violation{QStringLiteral("列表每行只显示一次"), QStringLiteral("应有 %1 行，显示 %2 行，其中重复 %3 行，缺少 %4 行")
                                                               .arg(expected.size())
                                                               .arg(shown.size())
                                                               .arg(shown.size() - distinct.size())
                                                               .arg(missing)};
    }
    return std::nullopt;
}

// Writes a MARC file of n+1 pool titles from `op.item` onward and imports it as books through the
// batch importer. Titles are GBK-encoded; ISBN and class are Latin-1.
void Library::importMarc(Desk &d, const Op &op)
{
    QByteArray bytes;
    for (int j = 0; j <= op.n; ++j) {
        const int i = op.item + j;
        bytes += marcRecord({{"010", QByteArray("  \x1f" "a") + poolIsbn(i).toLatin1() + "\x1f" "dCNY1,280.00"},
                             {"200", QByteArray("1 \x1f" "a") + toGbk(poolTitle(i))},
                             {"690", QByteArray("  \x1f" "a") + poolClass(i).toLatin1()}});
    }
    // The same file name is overwritten each time in the simulation's file directory.
    const QString path = m_files.filePath(QStringLiteral("book.iso"));
    QFile f(path);
    // A short write counts as failure, and the resulting `DbError` ends the run at this step.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw DbError(QStringLiteral("sim"), {}, QStringLiteral("the MARC file cannot be written"));
    f.close();
    MarcBatchOptions options;
    // A title already held comes in as one more copy, under its call number.
    options.duplicates = DuplicateChoice::Copy;
    runMarcBatch(d.db, d.sink, bookMarcProfile(), path, options);
}

// Builds a CSV of n pool-title rows with the import's own column names as header and imports every
// row as books.
void Library::importSheet(Desk &d, const Op &op)
{
    SheetImport import(d.db, d.sink, sheetTarget(SheetTarget::Books));
    import.setToday(m_today);
    // The sheet's columns are the table's, by position; its rows fill the
    // number, title, ISBN and class, as a supplier's list would.
    const QStringList names = import.columnNames();
    QString csv = names.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (int j = 0; j < op.n; ++j) {
        const int i = op.item + j;
        QStringList cells;
        for (const QString &name : names) {
            if (name == QStringLiteral("图书编号"))
                cells << QStringLiteral("S%1").arg(++m_sheetRows, 4, 10, QLatin1Char('0'));
            else if (name == QStringLiteral("图书名称"))
                cells << poolTitle(i);
            else if (name == QStringLiteral("ISBN"))
                cells << poolIsbn(i);
            else if (name == QStringLiteral("分类号"))
                cells << poolClass(i);
            else
                cells << QString();
        }
        csv += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    const QString path = m_files.filePath(QStringLiteral("books.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(csv.toUtf8()) < 0)
        throw DbError(QStringLiteral("sim"), {}, QStringLiteral("the sheet cannot be written"));
    f.close();
    SheetData data;
    QString error;
    // If the file cannot be read back or the sheet is refused, the step ends without importing; no
    // error is raised.
    if (!readSpreadsheet(path, data, &error) || !import.setSheet(data, 1, 2))
        return;
    QList<SheetRowOutcome> outcomes;
    import.importSlice(0, import.rowCount(), outcomes);
}

// Backs the database up to a file and restores that file over it on the same desk.
void Library::backupAndRestore(Desk &d)
{
    // The night's backup, and the morning's restore of it: the library must
    // mean the same afterwards. The server refuses the restore while the
    // other desk is connected, which is what an operator meets too.
    DatabaseBackup backup(d.db);
    // The file extension follows the database kind.
    const QString file = m_files.filePath(QStringLiteral("nightly") + (d.db.kind() == DbKind::SqliteFile ? QStringLiteral(".BAK") : QStringLiteral(".SQLBAK")));
    const BackupOutcome made = backup.backupTo(file, true);
    // A failed backup is a database error for the whole run.
    if (made.status != BackupOutcome::Done)
        throw DbError(QStringLiteral("sim backup"), {}, made.reason + QLatin1Char(' ') + made.details);
    // Creates the folder the restore is given.
    QDir(m_files.path()).mkpath(QStringLiteral("kept"));
    const BackupOutcome restored = backup.restoreFrom(file, m_files.filePath(QStringLiteral("kept")));
    // Only the server may refuse, and only because the other desk is connected.
    const bool refusedFairly = restored.status == BackupOutcome::InUse && d.db.kind() != DbKind::SqliteFile;
    if (restored.status != BackupOutcome::Done && !refusedFairly)
        throw DbError(QStringLiteral("sim restore"), {}, restored.reason + QLatin1Char(' ') + restored.details);
}

// Reports the first call number shared by more than one distinct title; empty and null call
// numbers are ignored.
std::optional<Violation> Library::checkCallNumbers()
{
    // A call number names one title: copies of a title share it, two titles never do.
    QSqlQuery q = db().exec(QStringLiteral("select 索书号,count(distinct 图书名称) from 图书资料 where 索书号 is not null and 索书号<>'' "
                                           "group by 索书号 having count(distinct 图书名称)>1"));
    if (q.next())
        return Violation{QStringLiteral("两种书不共用一个索书号"),
                         q.value(0).toString().trimmed() + QStringLiteral(" 用于 %1 种书").arg(q.value(1).toInt())};
    return std::nullopt;
}

// Adds n lent books for reader 1 in one transaction, all lent 60 days before the clock date. Due
// dates spread from 1 to 30 days after lending, so all are before the clock date. Nothing calls
// `remember` here.
void Library::addOverdueLoans(int n)
{
    Transaction tx(db());
    const QDate lent = m_today.addDays(-60);
    for (int i = 0; i < n; ++i) {
        const QString number = QStringLiteral("X%1").arg(i, 5, 10, QLatin1Char('0'));
        // Titles count down with i, so the first row, number X00000, is titled 逾期书n. Title order
        // is the reverse of id order.
        db().exec(QStringLiteral("insert into 图书资料 (图书编号,图书名称,分类名,状态,借出次数) values (?,?,?,?,1)"),
                  {number, QStringLiteral("逾期书%1").arg(n - i), QStringLiteral("文学"), Status::Copy::Lent});
        db().exec(QStringLiteral("insert into 图书借阅信息 (状态,读者类型,读者编号,姓名,图书编号,图书名称,借出日期,应还日期) values (?,?,?,?,?,?,?,?)"),
                  {Status::Loan::Open, typeName(0), readerNumber(1), QStringLiteral("读者R001"), number, QStringLiteral("逾期书%1").arg(n - i), lent,
                   lent.addDays(1 + (i * 7) % 30)});
    }
    tx.commit();
}

// splitmix64: fixed arithmetic, the same numbers everywhere.
namespace {
// Advances its state by a fixed step on each call and mixes it, so a seed always yields the same
// sequence.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Value in [0, n); n must be positive.
    int below(int n) { return int(next() % std::uint64_t(n)); }
};
} // namespace

// Builds `steps` ops from the seed, choosing each kind by weight and drawing the op's fields in a
// fixed order.
Ops generate(std::uint64_t seed, int steps)
{
    // Weights in thousandths, in the order of Op::Kind.
    static const int weights[Op::KindCount] = {110, 230, 100, 80, 60, 50, 80, 30, 30, 8, 45, 45, 25, 12, 30, 20, 12, 10, 6, 2, 40};
    int total = 0;
    for (int w : weights)
        total += w;
    Random rnd{seed};
    Ops ops;
    ops.reserve(size_t(steps));
    for (int i = 0; i < steps; ++i) {
        // Walks the weights down from a draw below their total. With weights 110 and 230 first, a
        // draw of 150 passes 110 and lands in kind 1, `Lend`.
        int pick = rnd.below(total);
        int k = 0;
        while (pick >= weights[k])
            pick -= weights[k++];
        // Every field is drawn for every op, even ones its kind ignores, and in the same order.
        // The same seed and step count therefore always give the same list.
        Op op;
        op.kind = Op::Kind(k);
        op.desk = rnd.below(Library::Desks);
        op.reader = 1 + rnd.below(Library::MaxReaders);
        // One op in three is about a magazine.
        op.magazine = rnd.below(3) == 0;
        op.item = rnd.below(op.magazine ? Library::Magazines : Library::Books);
        op.n = 1 + rnd.below(2);
        op.type = rnd.below(Library::Types);
        if (op.kind == Op::Advance) {
            // Mostly a day or two; now and then weeks or a month, so months
            // close, cards lapse and loans run late.
            const int r = rnd.below(100);
            // 80 in 100 advances move one or two days, 15 move 5 to 14 days, and 5 move 25 to 39
            // days.
            op.n = r < 80 ? 1 + rnd.below(2) : r < 95 ? 5 + rnd.below(10) : 25 + rnd.below(15);
        }
        if (op.kind == Op::EditReader)
            op.item = rnd.below(10000);
        // `play` wraps this into the overdue list's column count.
        if (op.kind == Op::OpenOverdueList)
            op.type = rnd.below(11);
        if (op.kind == Op::ImportMarc || op.kind == Op::ImportSheet)
            op.item = rnd.below(PoolTitles);
        ops.push_back(op);
    }
    return ops;
}

// Replays ops on a fresh test database and library and stops at the first violation or database
// error. A run that passes leaves `step` and `violation` as `RunResult` starts them.
RunResult run(const Ops &ops, const QDate &start, int checkEvery)
{
    RunResult out;
    test::TestDb t;
    if (!t.ok()) {
        out.setupFailed = true;
        out.setupError = t.error();
        return out;
    }
    Library lib(t, start);
    if (!lib.ok()) {
        out.setupFailed = true;
        out.setupError = lib.error();
        return out;
    }
    for (size_t i = 0; i < ops.size(); ++i) {
        try {
            lib.play(ops[i]);
            // A list is judged on what it showed in its own step.
            if (checkEvery <= 1 || (i + 1) % size_t(checkEvery) == 0 || i + 1 == ops.size() || ops[i].kind == Op::OpenOverdueList) {
                if (auto v = lib.check()) {
                    out.step = int(i);
                    out.violation = *v;
                    return out;
                }
            } else {
                lib.remember();
            }
        } catch (const DbError &e) {
            out.step = int(i);
            out.violation = Violation{QStringLiteral("数据库错误"), e.details()};
            return out;
        }
    }
    return out;
}

// Removes chunks of the failing ops as long as a run still fails on the same invariant. It stops
// when no single op can go, or when the run budget or time runs out.
Ops shrink(const Ops &failing, const QDate &start, const QString &invariant, int budget)
{
    // Bounded in runs and in time: a long prefix is shortened as far as a
    // minute allows (QANDOR_SIM_SHRINK_SECONDS), never for ever.
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("QANDOR_SIM_SHRINK_SECONDS", &ok);
    if (!ok || seconds <= 0)
        seconds = 60;
    // Each trial spends one run of the budget. Once the budget or time is gone it answers "no
    // failure" and zeroes the budget, which ends the outer loop. A failure on another invariant
    // does not count.
    auto fails = [&](const Ops &ops) {
        if (budget-- <= 0 || clock.elapsed() > qint64(seconds) * 1000) {
            budget = 0;
            return false;
        }
        const RunResult r = run(ops, start);
        return r.failed() && r.violation.invariant == invariant;
    };
    Ops current = failing;
    size_t parts = 2;
    while (current.size() >= 2 && budget > 0) {
        // Chunk size rounds up: 10 ops in 3 parts gives chunks of 4, 4 and 2.
        const size_t chunk = (current.size() + parts - 1) / parts;
        bool reduced = false;
        for (size_t p = 0; p < parts && !reduced; ++p) {
            // Drop one chunk and keep the rest.
            Ops rest;
            for (size_t i = 0; i < current.size(); ++i)
                if (i / chunk != p)
                    rest.push_back(current[i]);
            if (!rest.empty() && fails(rest)) {
                current = rest;
                // After a removal the chunks get coarser by one part, but never fewer than two.
                parts = std::max<size_t>(parts - 1, 2);
                reduced = true;
            }
        }
        if (!reduced) {
            // When no chunk can be dropped, the parts double up to one per op. Once single ops
            // cannot be dropped either, shrinking stops.
            if (parts >= current.size())
                break;
            parts = std::min(current.size(), parts * 2);
        }
    }
    // The shortest list found that still fails; if none shorter fails, the input unchanged.
    return current;
}

} // namespace qandor::sim
