#pragma once
#include "data/money.h"
#include "data/statuswords.h"
#include "data/lookups.h"
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace qandor {

// One row of 读者类型: the lending terms of a class of readers.
struct ReaderType {
    qint64 id = 0;            // 0 while not saved
    QString name;             // 类型名称
    Money deposit;            // 办证押金
    int bookCount = 0;        // 图书可借数量
    int bookDays = 0;         // 图书可借天数
    Money bookRent;           // 图书每日租金
    Money bookFine;           // 图书超期罚金
    int magazineCount = 0;    // 期刊可借数量
    int magazineDays = 0;     // 期刊可借天数
    Money magazineRent;       // 期刊每日租金
    Money magazineFine;       // 期刊超期罚金
    QString limitFlag = Status::Validity::Unlimited; // 期限限制: "无" or "有"
    int months = 0;           // 有效期限
    bool prepaid = false;     // 包租
    Money prepaidPrice;       // 包租金
    int prepaidQuota = 0;     // 包租量
};

// Ends the prepaid mode of the readers whose `column` ("编号" or "类型")
// holds `value`: flag and counters to nothing, their open top-ups lapse
// keeping what they hold (so bought = used + left + lapsed stays true).
// Runs inside the caller's transaction. Throws DbError.
void clearPrepaidQuota(Database &db, const QString &column, const QString &value);

// The first failed check of the type editor: the message (warn) and the
// objectName of the editor that gets the focus.
struct TypeCheckFailure {
    QString message;
    QString focus;
};

// The rules of the reader type screens, without widgets. Messages and
// questions go through the message sink; database errors are shown through it and
// leave the data as it was.
class ReaderTypeBook {
public:
    explicit ReaderTypeBook(Database &db, MessageSink &messages) : m_db(db), m_messages(messages) {}
    // The day a save judges the cards of the type's readers by.
    void setToday(const QDate &d) { m_today = d; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    static QString listSql() { return QStringLiteral("select * from 读者类型 order by 图书可借数量 desc "); }
    static QStringList limitItems() { return {Status::Validity::Unlimited, Status::Validity::Limited}; }

    // Every type in list order; empty (after showing the error) on failure.
    QList<ReaderType> loadAll();
    // The type of that name (trimmed), if any. Throws DbError.
    std::optional<ReaderType> find(const QString &name);

    // The editor's checks in order. `adding` enables the name test against
    // existing rows; `originalName` is the name the edited row had.
    std::optional<TypeCheckFailure> check(const ReaderType &t, bool adding, const QString &originalName = {});

    // Checks, then writes the type in one transaction. Editing goes by id
    // and checks the row is still there; a new name is carried over to the
    // readers of the type and to their open loans, so they keep finding
    // their terms. True when written; t.id is set for a new row.
    bool save(ReaderType &t, bool adding, const QString &originalName = {});

    // "删除选中类型(&D)": the confirmation, then the delete. A type still
    // carried by readers or open loans is not deleted (they would no
    // longer find their terms). `t` null: the list is empty.
    bool remove(const ReaderType *t);

private:
    ReaderType fromQuery(const QSqlQuery &q) const;
    Database &m_db;
    MessageSink &m_messages;
    QDate m_today;
};

} // namespace qandor
