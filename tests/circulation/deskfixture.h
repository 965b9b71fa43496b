/*
 * Test helpers that write reader types, readers, top-ups, books, magazines, open loans and
 * reservations straight into the delivered schema with plain SQL, and read single values back for
 * checks. DeskFixture wraps a TestDb, creates the schema when it is constructed, and sends every
 * write and read through that TestDb's Database. The kind-aware helpers take table and column
 * names from itemTerms, so one test body serves both the book desk and the magazine desk. The free
 * helpers build dates, money amounts and data-row names for those tests. OtherDesk opens a second
 * connection with its own sink, so a second desk can act alongside the test's own desk.
 */
#pragma once

#include "circulation/itemterms.h"
#include "data/money.h"
#include "support/testdb.h"

#include <QDate>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// Registers the item kind with Qt's meta-type system so it can be used as a QFETCH column type in
// data-driven tests.
Q_DECLARE_METATYPE(qandor::DeskSql::ItemKind)

namespace qandor::test {

// Parses year-month-day ISO text; text in any other form gives an invalid QDate.
inline QDate day(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// The two kinds for a test's data rows: each case runs at the book desk and
// at the magazine desk ("book: ..." and "magazine: ...").
inline const QList<std::pair<ItemKind, const char *>> &bothKinds()
{
    // Built once on the first call; _data functions loop over it to add one row per kind.
    static const QList<std::pair<ItemKind, const char *>> kinds{{ItemKind::Book, "book"}, {ItemKind::Magazine, "magazine"}};
    return kinds;
}
// Joins kind and case name, e.g. ("book", "lend") gives "book: lend".
inline QByteArray caseName(const char *kind, const char *name) { return QByteArray(kind) + ": " + name; }
// The text must be a valid amount, because the parse result is dereferenced without a check.
inline Money yuan(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// Reader types, readers, copies and loans for the desk tests, written
// straight into the delivered schema.
struct DeskFixture {
    // Creates the delivered schema before any helper writes. The TestDb is held by reference and
    // must outlive the fixture.
    explicit DeskFixture(TestDb &t) : t(t) { t.createDelivered(); }
    TestDb &t;
    Database &db() { return t.db(); }

    // The same terms for books and magazines unless a test sets them apart.
    struct Type {
        QString name;
        int limit = 3;
        int days = 30;
        Money rent, fine;
        bool prepaid = false;
        Money price;
        int quota = 0;
        int months = 0;
    };
    void addType(const Type &ty)
    {
        // Limit, days, rent and fine fill both the book columns and the magazine columns. The
        // prepaid flag fills two columns: 期限限制 as the text 有 or 无, and 包租 as a boolean. Months go
        // to 有效期限, and price and quota go to 包租金 and 包租量.
        db().exec(QStringLiteral("insert into 读者类型 (类型名称,图书可借数量,图书可借天数,图书每日租金,图书超期罚金,期刊可借数量,期刊可借天数,"
                                 "期刊每日租金,期刊超期罚金,期限限制,有效期限,包租,包租金,包租量) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                  {ty.name, ty.limit, ty.days, QVariant::fromValue(ty.rent), QVariant::fromValue(ty.fine), ty.limit, ty.days,
                   QVariant::fromValue(ty.rent), QVariant::fromValue(ty.fine), ty.prepaid ? QStringLiteral("有") : QStringLiteral("无"),
                   ty.months, ty.prepaid, QVariant::fromValue(ty.price), ty.quota});
    }

    // Brace order is number, name, type, status, so a fourth value replaces the default status 正常;
    // stock() uses this for 过期 and 注销.
    struct Reader {
        QString number, name, type;
        QString status = QStringLiteral("正常");
        QString sex = QStringLiteral("男");
        bool prepaid = false;
        int quotaBought = 0, quotaLeft = 0;
        Money deposit;
    };
    void addReader(const Reader &r)
    {
        // 当前已用量 is derived as bought minus left, e.g. 10 bought and 4 left store 6 used. The
        // borrow count starts at 0.
        db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,性别,类型,状态,包租,当前包租量,当前可用量,当前已用量,押金,借阅次数) "
                                 "values (?,?,?,?,?,?,?,?,?,?,0)"),
                  {r.number, r.name, r.sex, r.type, r.status, r.prepaid, r.quotaBought, r.quotaLeft, r.quotaBought - r.quotaLeft,
                   QVariant::fromValue(r.deposit)});
    }
    // A valid top-up record in step with the reader's counters.
    void addTopUp(const QString &reader, int bought, int left)
    {
        // Always written with status 有效. Used is bought minus left, as in addReader, so 5 bought
        // with 5 left records 0 used.
        db().exec(QStringLiteral("insert into 包租充值 (状态,读者编号,包租量,可用量,已用量) values (?,?,?,?,?)"),
                  {QStringLiteral("有效"), reader, bought, left, bought - left});
    }

    void addBook(const QString &number, const QString &title, const QString &isbn = QString(),
                 const QString &status = QStringLiteral("在馆"), const QString &isbn13 = QString())
    {
        // The isbn argument fills the standard column 标准ISBN, and isbn13 fills the plain ISBN
        // column. The category is fixed to 文学 and the lend count starts at 0.
        db().exec(QStringLiteral("insert into 图书资料 (图书编号,图书名称,标准ISBN,ISBN,分类名,状态,借出次数) values (?,?,?,?,?,?,0)"),
                  {number, title, isbn, isbn13, QStringLiteral("文学"), status});
    }
    // A magazine issue: standard ISSN in 标准ISBN, the plain one in ISSN.
    void addMagazine(const QString &number, const QString &title, const QString &issn = QString(),
                     const QString &status = QStringLiteral("在馆"), const QString &plainIssn = QString(),
                     const QString &issue = QStringLiteral("2024-03"))
    {
        // The category is fixed to 期刊类 and the lend count starts at 0. The issue takes its default
        // when none is given.
        db().exec(QStringLiteral("insert into 期刊资料 (期刊编号,期刊名称,标准ISBN,ISSN,刊次,分类名,状态,借出次数) values (?,?,?,?,?,?,?,0)"),
                  {number, title, issn, plainIssn, issue, QStringLiteral("期刊类"), status});
    }
    void addItem(ItemKind kind, const QString &number, const QString &title, const QString &status = QStringLiteral("在馆"))
    {
        // Any kind other than Magazine writes a book. No ISBN or ISSN is set.
        if (kind == ItemKind::Magazine)
            addMagazine(number, title, QString(), status);
        else
            addBook(number, title, QString(), status);
    }

    // An open loan written as the lending desk writes it; the copy is marked lent.
    void addOpenLoan(const QString &reader, const QString &type, const QString &book, const QDate &lent, const QDate &due)
    {
        addOpenLoan(ItemKind::Book, reader, type, book, lent, due);
    }
    void addOpenLoan(ItemKind kind, const QString &reader, const QString &type, const QString &item, const QDate &lent, const QDate &due)
    {
        // Table and column names come from the kind's ItemTerms, so the same two statements serve
        // both kinds' loan and item tables.
        const ItemTerms &k = itemTerms(kind);
        // Reader name and title are derived from the numbers: reader R1 and item B1 give 读者R1 and
        // 书B1. Sex, operator and the open status 未还 are fixed.
        db().exec(QStringLiteral("insert into ") + k.loanTable + QStringLiteral(" (状态,读者类型,读者编号,姓名,性别,") + k.numberColumn
                      + QLatin1Char(',') + k.titleColumn + QStringLiteral(",借出日期,应还日期,操作员) values (?,?,?,?,?,?,?,?,?,?)"),
                  {QStringLiteral("未还"), type, reader, QString(QStringLiteral("读者") + reader), QStringLiteral("男"), item,
                   QString(QStringLiteral("书") + item), lent, due, QStringLiteral("管理员")});
        // Marks the copy 借出 after writing the loan row. If no copy has that number, the update
        // matches no row and only the loan is written.
        db().exec(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态=? where ") + k.numberColumn + QStringLiteral("=?"),
                  {QStringLiteral("借出"), item});
    }

    // kind is the text written to 类型, not an ItemKind; it defaults to 图书, and status defaults to
    // 有效.
    void addReservation(const QString &reader, const QString &book, const QString &kind = QStringLiteral("图书"),
                        const QString &status = QStringLiteral("有效"))
    {
        db().exec(QStringLiteral("insert into 预定记录 (读者编号,书籍编号,类型,状态) values (?,?,?,?)"), {reader, book, kind, status});
    }

    // Each reader returns the query's scalar result with the given binds. count converts it with
    // toInt, text trims surrounding whitespace, and money and date go through Money::fromVariant
    // and toDate.
    QVariant value(const QString &sql, const QVariantList &binds = {}) { return db().scalar(sql, binds); }
    int count(const QString &sql, const QVariantList &binds = {}) { return db().scalar(sql, binds).toInt(); }
    QString text(const QString &sql, const QVariantList &binds = {}) { return db().scalar(sql, binds).toString().trimmed(); }
    Money money(const QString &sql, const QVariantList &binds = {}) { return Money::fromVariant(db().scalar(sql, binds)); }
    QDate date(const QString &sql, const QVariantList &binds = {}) { return toDate(db().scalar(sql, binds)); }

    QString bookStatus(const QString &book) { return text(QStringLiteral("select 状态 from 图书资料 where 图书编号=?"), {book}); }
    QString itemStatus(ItemKind kind, const QString &item)
    {
        const ItemTerms &k = itemTerms(kind);
        return text(QStringLiteral("select 状态 from ") + k.itemTable + QStringLiteral(" where ") + k.numberColumn + QStringLiteral("=?"), {item});
    }
    int openLoans(ItemKind kind, const QString &reader)
    {
        // Counts only rows still marked 未还 for the reader, in the kind's loan table.
        return count(QStringLiteral("select count(*) from ") + itemTerms(kind).loanTable + QStringLiteral(" where 状态='未还' and 读者编号=?"),
                     {reader});
    }
    int loanRows(ItemKind kind) { return count(QStringLiteral("select count(*) from ") + itemTerms(kind).loanTable); }
    // A loan column of the one loan of `item`.
    QVariant loanValue(ItemKind kind, const QString &column, const QString &item)
    {
        const ItemTerms &k = itemTerms(kind);
        // column is spliced into the SQL as text rather than bound, so it must name a column of
        // the loan table.
        return value(QStringLiteral("select ") + column + QStringLiteral(" from ") + k.loanTable + QStringLiteral(" where ")
                         + k.numberColumn + QStringLiteral("=?"),
                     {item});
    }
    QString readerStatus(const QString &reader) { return text(QStringLiteral("select 状态 from 读者资料 where 编号=?"), {reader}); }
    int openLoans(const QString &reader)
    {
        // Always reads 图书借阅信息, whatever kind the other loans use.
        return count(QStringLiteral("select count(*) from 图书借阅信息 where 状态='未还' and 读者编号=?"), {reader});
    }
    int loanRows() { return count(QStringLiteral("select count(*) from 图书借阅信息")); }
};

// A second desk on a connection of its own ("二号台"), for the races
// between two desks. Check ok() before use.
template <class Desk>
struct OtherDesk {
    // `extra`: the desk's own further arguments (the kind of item).
    template <class... Extra>
    explicit OtherDesk(TestDb &t, const QDate &today = QDate(), Extra... extra)
        : db(t.openSecondConnection()), desk(*db, sink, QStringLiteral("二号台"), extra...)
    {
        // An invalid today, which is the default, leaves the desk's own date unchanged.
        if (today.isValid())
            desk.setToday(today);
    }
    // False when the second connection could not be opened.
    bool ok() const { return db != nullptr; }

    // Declared before sink and desk, so both are built before desk's constructor receives them;
    // the initialiser list relies on this member order.
    std::unique_ptr<Database> db;
    RecordingSink sink;
    Desk desk;
};

} // namespace qandor::test
