#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace qandor {

class Database;
class MessageSink;

// One row of placard: an announcement the web catalogue shows readers,
// newest first.
struct Placard {
    qint64 id = 0; // 0 while not saved
    QString text;
    QDate day;
};

// The rules of "公告管理": the list, checks in order, and one bound
// statement per add, change or delete; messages through the sink.
class PlacardLogic {
public:
    PlacardLogic(Database &db, MessageSink &messages) : m_db(db), m_messages(messages) {}

    // What a reader's phone page can hold comfortably.
    static constexpr int MaxLength = 1000;

    // Newest first (公告时间, then the later row). Empty after a database
    // error, which has been shown.
    QList<Placard> list(bool *ok = nullptr);
    // Adds (id 0) or changes the announcement. On success `p.id` holds the
    // row's id. False when a check refused it, it was deleted meanwhile or
    // the database failed (each said).
    bool save(Placard &p);
    // "删除": the question (default no), then the delete. True when deleted.
    bool remove(const Placard &p);

private:
    Database &m_db;
    MessageSink &m_messages;
};

} // namespace qandor
