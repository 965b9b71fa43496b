#pragma once

#include "app/housekeeping.h"
#include "data/database.h"
#include "data/messagesink.h"

#include <QDate>
#include <QList>

namespace qandor {

// One kind of history the clean-up can delete.
struct CleanupItem {
    const char *objectName; // its tick box on the clean-up screen
    const char *caption;
    const char *table;
    const char *dateColumn;
    bool returnedOnly;      // loans: only those given back
};

// The six kinds, in the order of the screen.
const QList<CleanupItem> &cleanupItems();

// Deletes closed history rows of chosen kinds in a date range: checks in
// order, one question, then every delete in one transaction, so a failure
// or a Cancel leaves every table as it was. A loan still out is never
// deleted.
class DataCleanup {
public:
    enum class Result { Done, NothingChosen, BadDates, NotConfirmed, Cancelled, Failed };

    DataCleanup(Database &db, MessageSink &messages) : m_db(db), m_messages(messages) {}

    // `items` indexes cleanupItems(); an invalid date is an empty field.
    // `progress` is called before and after each delete (total = twice the
    // number of items) and may ask to stop.
    Result run(const QList<int> &items, const QDate &begin, const QDate &end, const ProgressFn &progress = {});

private:
    Database &m_db;
    MessageSink &m_messages;
};

// Empties every table of the program but the classification, and puts the
// built-in operator back with every right, in one transaction. On the
// server it is refused while other desks are connected.
class DataInitialiser {
public:
    DataInitialiser(Database &db, MessageSink &messages) : m_db(db), m_messages(messages) {}

    // Asks first; true when the data was emptied and the program must restart.
    bool run(const ProgressFn &progress = {});

    static QString question()
    {
        return QStringLiteral("您确定要进行数据初始化操作么?进行次操作将会一次清空所所有数据!");
    }

private:
    Database &m_db;
    MessageSink &m_messages;
};

} // namespace qandor
