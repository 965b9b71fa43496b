#pragma once

#include "circulation/cardactions.h"
#include "circulation/lendingdesk.h"
#include "circulation/renewdesk.h"
#include "circulation/returndesk.h"
#include "circulation/topupdesk.h"
#include "readers/readerbook.h"
#include "readers/readertypes.h"
#include "reports/moneystatistics.h"
#include "support/testdb.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qandor::sim {

// One whole operation of a library day, as data: the simulation draws a
// list of these first and plays it afterwards, so a failing run can be
// replayed and shortened by dropping operations.
struct Op {
    enum Kind {
        Advance,       // the clock moves `n` days forward
        Lend,          // desk lends `n` copies from copy `item` on to reader `reader`
        CallUpReturn,  // desk calls up the reader's loans at the return desk and ticks them all
        ConfirmReturn, // desk confirms the return it called up
        CallUpRenew,   // the same at the renewal desk
        ConfirmRenew,
        TopUp,         // prepaid top-up of the type's quota
        Loss,          // card reported lost
        Recovery,      // loss lifted
        Cancel,        // card cancelled, deposit refunded
        EditReader,    // reader editor: the phone number corrected and saved
        ChangeType,    // reader editor: another type picked and saved
        NewReader,     // reader editor: a new card of type `type`
        ToggleTypePrepaid, // type editor: prepaid mode switched on or off for type `type`
        Sweep,         // the start-up sweeps
        OpenOverdueList, // the overdue list opened, sorted by column `type` (descending when `n` is 2), read to the end
        ImportMarc,    // a MARC file of `n` + 1 new books from the title pool (from title `item`) imported
        ImportSheet,   // a spreadsheet of `n` book rows from the title pool imported
        DeleteCopy,    // the book manager deletes copy `item`
        BackupRestore, // a backup made, then restored at once
        WebReserve,    // reader `reader` reserves copy `item` on the web, as the web catalogue writes it
        KindCount
    };
    Kind kind = Advance;
    int desk = 0;
    int reader = 0;
    int item = 0;
    int n = 1;
    int type = 0;
    bool magazine = false;

    QString describe() const;
};
using Ops = std::vector<Op>;

// A violation of what the library means, found after a step.
struct Violation {
    QString invariant;
    QString detail;
};

// The simulated library: one test database, several desks (each on a
// connection of its own), one clock.
class Library {
public:
    static constexpr int Desks = 2;
    static constexpr int Books = 24;
    static constexpr int Magazines = 10;
    static constexpr int MaxReaders = 14;
    static constexpr int Types = 5;

    explicit Library(test::TestDb &t, const QDate &start);
    ~Library();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // Plays one operation on the desks; never checks anything itself.
    void play(const Op &op);
    // Every invariant, by the test's own statements on the stored rows.
    std::optional<Violation> check();
    // What the next step is judged against (cards lost or cancelled now,
    // the last loan ids), for a step that is not checked itself.
    void remember();

    QDate today() const { return m_today; }
    static QString readerNumber(int i) { return QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')); }
    static QString itemNumber(bool magazine, int i)
    {
        return (magazine ? QStringLiteral("M%1") : QStringLiteral("B%1")).arg(i, 4, 10, QLatin1Char('0'));
    }
    static QString typeName(int i);
    Database &db(int desk = 0);

    // Text the desks showed, for the fixed sequences that look at what the
    // operator was told.
    QStringList shown() const;

    // Test fixture only: `n` more copies lent long ago to reader R001 (a
    // large overdue list), written straight into the tables.
    void addOverdueLoans(int n);

private:
    struct Desk;
    void createTypes();
    void snapshotClosedMonths();
    std::optional<Violation> checkCards();
    std::optional<Violation> checkCopies();
    std::optional<Violation> checkCharges();
    std::optional<Violation> checkQuota();
    std::optional<Violation> checkDeposits();
    std::optional<Violation> checkClosedPeriods();
    std::optional<Violation> checkList();
    std::optional<Violation> checkCallNumbers();
    void importMarc(Desk &d, const Op &op);
    void importSheet(Desk &d, const Op &op);
    void backupAndRestore(Desk &d);
    std::optional<qint64> readerId(Database &db, const QString &number);

    test::TestDb &m_t;
    std::vector<std::unique_ptr<Database>> m_extra;
    std::vector<std::unique_ptr<Desk>> m_desks;
    QDate m_today;
    bool m_ok = false;
    QString m_error;
    // Before each step: readers whose card was lost or cancelled, and the
    // highest loan ids, so a loan made in the step can be told apart.
    QSet<QString> m_blocked;
    qint64 m_maxLoan[2] = {0, 0};
    // The figures of each closed month as they were when it closed.
    QMap<QDate, MoneyFigures> m_closed;
    QMap<QDate, Money> m_closedRefunds;
    // The loan ids the overdue list showed in this step, in display order.
    std::optional<QList<qint64>> m_listShown;
    bool m_listMagazines = false;
    QTemporaryDir m_files; // import files and backups
    int m_sheetRows = 0;   // sheet rows written so far: their copy numbers
};

// A deterministic generator: the same seed gives the same operations on
// every machine and both backends (no library distributions).
Ops generate(std::uint64_t seed, int steps);

// Plays `ops` on a fresh library and returns the first violation with its
// step, or nothing.
struct RunResult {
    bool setupFailed = false;
    QString setupError;
    int step = -1;
    Violation violation;
    bool failed() const { return step >= 0; }
};
RunResult run(const Ops &ops, const QDate &start, int checkEvery = 1);

// The shortest list found by dropping operations (ddmin) that still fails
// on the same invariant. `budget` bounds the number of runs.
Ops shrink(const Ops &failing, const QDate &start, const QString &invariant, int budget = 150);

QString describe(const Ops &ops);

} // namespace qandor::sim
