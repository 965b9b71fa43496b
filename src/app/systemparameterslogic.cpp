/*
 * Reads and writes the system parameters. Numbering, reminders, page size, library name and the
 * web limits live in the lowest-ID SysParameter row; the exit backup switch and its path live in
 * set.ini section SYSPARAMETER. load remembers that row's ID in m_rowId. save updates that row, or
 * inserts one when the ID is unset or the update changed nothing. After the commit, save refreshes
 * the hub's SysParams, then writes the ini values, and updates the hub's backup path last.
 */
#include "app/systemparameterslogic.h"
#include "app/hub.h"
#include "app/hubservices.h"

namespace qandor {

namespace {
const QString Section = QStringLiteral("SYSPARAMETER");
const QString OnExitKey = QStringLiteral("BACKUPONEXIT");
const QString PathKey = QStringLiteral("BACKUPPATH");

// The order must match FieldColumns and the update's SET list one for one, because binding is
// positional.
QVariantList fieldBinds(const SysParameterValues &v)
{
    return {v.readerAuto, v.readerLength, v.bookAuto, v.bookLength, v.magazineAuto, v.magazineLength,
            v.bookOverdueWarn, v.magazineOverdueWarn, v.pageSize, v.libraryName.trimmed(), v.webReserveLimit, v.webRenewLimit};
}
const QString FieldColumns = QStringLiteral("AutoCreateReaderNum,R_Length,AutoCreateBookNum,B_Length,AutoCreateMagazineNum,M_Length,"
                                            "AutoBookOutTimeWarn,AutoMagazineOutTimeWarn,PageSize,LibraryName,WebReserveLimit,WebRenewLimit");

// A new row: the fields above plus empty marks and the card texts, so the
// cards keep their default heading.
qint64 insertRow(Database &db, const SysParameterValues &v)
{
    QVariantList binds = fieldBinds(v);
    // Adds six empty marks for the reader, book and magazine front/behind pairs, then the default
    // card title and back text. Twelve field binds plus these eight fill the twenty placeholders.
    binds << QString() << QString() << QString() << QString() << QString() << QString() << Schema::DefaultCardTitle
          << Schema::defaultCardBackInfor();
    // The returned ID becomes m_rowId, so the next save updates this row.
    return db.insertReturningId(QStringLiteral("insert into SysParameter (") + FieldColumns
                                    + QStringLiteral(",R_FrontMark,R_BehindMark,B_FrontMark,B_BehindMark,M_FrontMark,M_BehindMark,"
                                                     "CardTitle,CardBackInfor) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                                binds, QStringLiteral("ID"));
}
} // namespace

// The query orders by ID with a limit of 1, so if several rows exist, the one with the lowest ID
// is shown and saved.
SysParameterValues SystemParametersLogic::load()
{
    SysParameterValues v;
    m_rowId = QVariant();
    Database &db = *m_hub.db();
    try {
        QSqlQuery q = db.exec(QStringLiteral("select ID,") + FieldColumns + QStringLiteral(" from SysParameter order by ID")
                                  + db.dialect().limit(1),
                              {}, "SystemParametersLogic::load");
        if (q.next()) {
            m_rowId = q.value(0);
            v.readerAuto = toBool(q.value(1));
            v.readerLength = q.value(2).toInt();
            v.bookAuto = toBool(q.value(3));
            v.bookLength = q.value(4).toInt();
            v.magazineAuto = toBool(q.value(5));
            v.magazineLength = q.value(6).toInt();
            v.bookOverdueWarn = toBool(q.value(7));
            v.magazineOverdueWarn = toBool(q.value(8));
            v.pageSize = q.value(9).toInt();
            v.libraryName = q.value(10).toString().trimmed();
            // A NULL web limit falls back to the struct defaults, 3 and 2, rather than to toInt's
            // 0, which would mean "not allowed".
            v.webReserveLimit = q.value(11).isNull() ? SysParameterValues{}.webReserveLimit : q.value(11).toInt();
            v.webRenewLimit = q.value(12).isNull() ? SysParameterValues{}.webRenewLimit : q.value(12).toInt();
            v.backupOnExit = m_hub.ini.readBool(Section, OnExitKey);
        } else {
            // Releases the select before the insert runs on the same connection.
            q.finish();
            // No row yet: lay one with the defaults and switch the exit backup on.
            v = SysParameterValues{};
            m_hub.ini.writeBool(Section, OnExitKey, true);
            v.backupOnExit = true;
            m_rowId = insertRow(db, v);
        }
    } catch (const DbError &e) {
        // After a database error m_rowId stays invalid, so the next save inserts a row. The fields
        // not yet read keep their defaults.
        m_rowId = QVariant();
        m_hub.messages().showError(
            QStringLiteral("数据打开时发生错误，可能是由于数据文件以独占方式打开或者数据库文件已经损坏所造成！"), e.details());
    }
    // Read even after a database error. A blank path or the text "NULL" falls back to the hub's
    // current backup path.
    const QString path = m_hub.ini.readString(Section, PathKey);
    v.backupPath = isNoPath(path) ? m_hub.g.backupPath : path;
    return v;
}

SystemParametersLogic::SaveResult SystemParametersLogic::save(const SysParameterValues &v)
{
    // Checked before anything is written, so "取消退出" after the warning leaves set.ini as it was.
    if (v.backupOnExit && v.backupPath.trimmed().isEmpty()) {
        m_hub.messages().show(QStringLiteral("请选择数据备份路径!"), MessageKind::Warning);
        return SaveResult::PathMissing;
    }
    const QString failed = QStringLiteral("数据保存时发生错误，请检查数据输入是否合法！");
    Database &db = *m_hub.db();
    try {
        Transaction tx(db);
        int changed = 0;
        // With no known row, changed stays 0 and the insert below runs instead.
        if (m_rowId.isValid()) {
            QVariantList binds = fieldBinds(v);
            binds << m_rowId;
            changed = db.execAffected(QStringLiteral("update SysParameter set AutoCreateReaderNum=?,R_Length=?,AutoCreateBookNum=?,"
                                                     "B_Length=?,AutoCreateMagazineNum=?,M_Length=?,AutoBookOutTimeWarn=?,"
                                                     "AutoMagazineOutTimeWarn=?,PageSize=?,LibraryName=?,WebReserveLimit=?,WebRenewLimit=? where ID=?"),
                                      binds, "SystemParametersLogic::save");
        }
        // The row could not be laid on show, or another desk removed it.
        if (changed == 0)
            m_rowId = insertRow(db, v);
        tx.commit();
        // Reloads the hub's parameters only after the commit, so the rest of the program sees
        // exactly what was stored.
        loadSysParameter(db, m_hub.sysParams);
    } catch (const DbError &e) {
        m_hub.messages().showError(failed, e.details());
        return SaveResult::Failed;
    }
    try {
        m_hub.ini.writeBool(Section, OnExitKey, v.backupOnExit);
        // A blank or "NULL" path leaves the stored BACKUPPATH as it was, and the next line
        // likewise leaves the hub's backup path unchanged.
        if (!isNoPath(v.backupPath))
            m_hub.ini.writeString(Section, PathKey, v.backupPath.trimmed());
    } catch (const IniError &e) {
        m_hub.messages().showError(failed, e.message());
        return SaveResult::Failed;
    }
    if (!isNoPath(v.backupPath))
        m_hub.g.backupPath = Hub::backupPathFrom(v.backupPath, m_hub.g.appPath);
    m_hub.messages().show(QStringLiteral("数据保存成功！"), MessageKind::Information);
    return SaveResult::Saved;
}

} // namespace qandor
