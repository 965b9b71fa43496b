#pragma once

#include <QList>
#include <QString>

namespace qandor {

class Database;
class MessageSink;

// One bar of a ranking: a title (copies added together) or one reader.
struct RankingEntry {
    QString name;
    qint64 count = 0;
};

// The twenty most borrowed book titles, magazine titles or readers.
// Order: count descending, then name ascending by code point (the same on
// both kinds), readers of one name by record. A shared twentieth place is
// cut at exactly twenty rows.
class BorrowingRanking {
public:
    enum Kind { Books = 1, Magazines = 2, Readers = 3 };
    static constexpr int Size = 20;

    BorrowingRanking(Database &db, MessageSink &messages, Kind kind);

    Kind kind() const { return m_kind; }
    // "图书借阅排名" ...
    QString windowCaption() const;
    // "图书借阅排名前二十名" ...
    QString title() const;

    // False (the error shown) when the database fails.
    bool load();
    const QList<RankingEntry> &entries() const { return m_entries; }

private:
    Database &m_db;
    MessageSink &m_messages;
    Kind m_kind;
    QList<RankingEntry> m_entries;
};

} // namespace qandor
