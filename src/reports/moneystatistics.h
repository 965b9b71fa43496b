#pragma once

#include "data/money.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

namespace qandor {

class Database;
class MessageSink;

// A date field of the statistics screens: empty, or a date (an entry that
// cannot be read as a date is taken as today).
struct DateFieldValue {
    bool empty = true;
    QDate date;
};
// Reads "2022-05-01", "2022-5-1", "2022/5/1" or "20220501"; empty text (or
// the bare mask "-  -") is empty; anything else becomes `today`.
DateFieldValue readDateField(const QString &text, const QDate &today);

// The period of the money statistics after its rules: an empty begin is
// 2000-01-01, an empty end today, a reversed period is swapped.
struct MoneyPeriod {
    QDate begin, end;
    bool swapped = false;
};
MoneyPeriod resolvePeriod(const QString &beginText, const QString &endText, const QDate &today);

// The money taken in a period, in the six categories of the screen.
struct MoneyFigures {
    Money bookRent, bookFines, magazineRent, magazineFines, fixedRent, deposits;
    // Deposits paid back on cancellation in the period (by 注销日期): a line
    // of its own, not taken from the deposits of the days the cards were issued.
    Money depositRefunds;

    Money rentSum() const { return bookRent + magazineRent + fixedRent; }
    Money finesSum() const { return bookFines + magazineFines; }
    Money total() const { return rentSum() + finesSum() + deposits; }
};

// One slice of the money pie: in display order (ascending value, the
// categories' order among equals); the biggest is pulled out, a zero slice
// carries no label. Nothing is pulled out when there is no money at all.
struct MoneySlice {
    QString label;
    Money value;
    QColor color;
    bool exploded = false;
    bool labelVisible = true;
};
QList<MoneySlice> moneySlices(const MoneyFigures &figures);

// The money statistics: rent and fines counted on the return day, top-ups
// on their day, deposits on the card's day, refunds on the cancellation's
// day; both ends of the period count.
class MoneyStatistics {
public:
    MoneyStatistics(Database &db, MessageSink &messages);

    void setToday(const QDate &day) { m_today = day; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    // False (the error shown) when the database fails.
    bool compute(const QDate &begin, const QDate &end);
    const MoneyFigures &result() const { return m_result; }

private:
    Database &m_db;
    MessageSink &m_messages;
    QDate m_today;
    MoneyFigures m_result;
};

} // namespace qandor
