#pragma once

#include "circulation/reservations.h"
#include "data/money.h"
#include "web/webcatalogue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace qandor::web {

struct ReaderInfo {
    QString number, name, status, type, stored;
    bool prepaid = false;
    int quotaLeft = 0;
    QList<std::pair<QDate, int>> topUps; // valid until, quota left
    // "正常", or no status word: may renew and reserve on the web.
    bool inUse() const;
};

struct LoanLine {
    ItemKind kind = ItemKind::Book;
    qint64 id = 0;
    QString number, title;
    QDate lent, due;
    int overdueDays = 0;
    Money rent, fine;
    int renewals = 0; // of this loan, at the desk or on the web
    QString whyNotRenewable; // empty: the button is shown
};

struct HistoryLine {
    ItemKind kind = ItemKind::Book;
    QString number, title;
    QDate lent, returned;
};

struct ReservationLine {
    qint64 id = 0;
    ItemKind kind = ItemKind::Book;
    QString number, title, status;
    QDate day;
    bool waiting = false;
};

// What a logged-in reader sees and does: their own rows only, always
// selected by their own number.
class WebAccount {
public:
    static constexpr int HistoryPageSize = 20;
    // What 操作员 holds for a renewal made on the web.
    static QString webOperator() { return QStringLiteral("网上续借"); }

    explicit WebAccount(Database &db) : m_db(db) {}

    std::optional<ReaderInfo> reader(const QString &number);
    QList<LoanLine> openLoans(const ReaderInfo &r, const QDate &today, int renewLimit);
    QList<HistoryLine> history(const QString &number, int page, bool &more);
    QList<ReservationLine> reservations(const QString &number, const QDate &today);

    // The renewal desk's own rules and code for one loan, after the web's
    // own: a card in use, not overdue, no fine owed, fewer than `limit`
    // renewals on the web. The result is in the desk's words.
    Reservations::Result renew(ItemKind kind, const QString &number, qint64 loanId, const QDate &today, int limit);

    // Replaces the stored password by the reader's own, only while it is
    // still `oldStored` (a reset at the desk meanwhile wins). False when
    // it was not written.
    bool setOwnPassword(const QString &number, const QString &oldStored, const QString &password);

private:
    Database &m_db;
};

} // namespace qandor::web
