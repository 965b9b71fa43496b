#pragma once

#include "data/lookups.h"

#include <QString>

namespace qandor {

// The rules of the book and magazine managers, without widgets: the class
// filter of a tree node and the delete of one copy.
class CatalogueManager {
public:
    // What tells the two managers apart.
    struct Kind {
        QString table;      // 图书资料
        QString numCol;     // 图书编号
        QString titleCol;   // 图书名称
        QString loanTable;  // 图书借阅信息 (its loans name the copy by numCol)
        QString noun;       // 图书
        static const Kind &books();
        static const Kind &magazines();
    };

    CatalogueManager(Database &db, MessageSink &messages, const Kind &kind);

    const Kind &kind() const { return m_kind; }

    // The list's filter for a class: every copy whose class number starts
    // with the class's own number (so a class lists its sub-classes), each
    // character taken literally. Empty for a class without a number.
    QString classFilter(const QString &classCode) const;

    enum class Removal { Removed, Refused, Gone, Kept };
    // "删除(&D)" on the copy with this ID (0: the list is empty). Asks the
    // operator first; a copy that is lent, has an open loan or is reserved
    // (a waiting reservation names it) is refused, decided by the delete
    // statement itself so a lend at another desk cannot slip in between; the
    // refusal names the loan or the reservation's reader and day and is shown
    // after the rollback. Gone: another desk deleted it (the list should be
    // refreshed). Every message goes through the message sink.
    Removal remove(qint64 id);

private:
    // Inside the delete's transaction: why the copy stays, empty when it is gone.
    QString whyKept(qint64 id, const QString &title);

    Database &m_db;
    MessageSink &m_messages;
    const Kind &m_kind;
};

} // namespace qandor
