#pragma once

#include "data/money.h"

#include <QDate>

namespace qandor {

class Database;
class MessageSink;

// What the desk did on one day: additions, loans, returns, overdue loans
// and the money taken.
struct DayFiguresResult {
    qint64 newBooks = 0, newMagazines = 0, newReaders = 0;
    qint64 booksLent = 0, booksReturned = 0, booksOverdue = 0;
    qint64 magazinesLent = 0, magazinesReturned = 0, magazinesOverdue = 0;
    // Rent and fines are counted on the return day; prepaid top-ups count as rent.
    Money rent, fines, deposits;
};

// The figures of today's statistics. Read only.
class DayFigures {
public:
    DayFigures(Database &db, MessageSink &messages);

    // The day counted; the computer's date unless set (tests).
    void setToday(const QDate &day) { m_today = day; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    // Reads every figure of the day; false (the error shown) when the
    // database fails.
    bool compute();
    const DayFiguresResult &result() const { return m_result; }

private:
    Database &m_db;
    MessageSink &m_messages;
    QDate m_today;
    DayFiguresResult m_result;
};

} // namespace qandor
