/*
 * Reads and writes the card title and the card back text kept in the SysParameter row with the
 * smallest ID. CardSettingsLogic::load remembers that row's ID, and save updates only that ID, so
 * save relies on an earlier successful load. The dialog loads when it is built and, on save, turns
 * typed line ends into CR LF before handing the texts to the logic.
 */
#include "readers/cardsettings.h"
#include "data/database.h"
#include "data/messagesink.h"
#include "data/schema.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qandor {

namespace {
const QString OpenFailed = QStringLiteral("数据打开时发生错误，可能是由于数据文件以独占方式打开或者数据库文件已经损坏所造成！");
const QString SaveFailed = QStringLiteral("数据保存时发生错误，请检查数据输入是否合法！");
} // namespace

CardSettingsLogic::CardSettingsLogic(Database &db, MessageSink &messages, std::function<void()> reloadParameters)
    : m_db(db), m_messages(messages), m_reload(std::move(reloadParameters))
{
}

std::optional<CardTexts> CardSettingsLogic::load()
{
    // The ID is cleared first, so a load that fails leaves save refusing to write.
    m_rowId = QVariant();
    // The row with the smallest ID is read, limited to one row in the database's own dialect.
    const QString select = QStringLiteral("select ID,CardTitle,CardBackInfor from SysParameter order by ID") + m_db.dialect().limit(1);
    try {
        QSqlQuery q = m_db.exec(select, {}, "CardSettingsLogic::load");
        if (!q.next()) {
            // The first result is finished before the transaction starts, so no open result set is
            // left behind during the lock.
            q.finish();
            // Laid under the table's lock and only while still empty.
            Transaction tx(m_db);
            // Under the table lock the select is run again. Another desk may have inserted the row
            // between the first select and the lock, and the defaults are inserted only if the
            // table is still empty.
            m_db.exec(m_db.dialect().lockTableSql(QStringLiteral("SysParameter")), {}, "CardSettingsLogic::load");
            QSqlQuery again = m_db.exec(select, {}, "CardSettingsLogic::load");
            const bool missing = !again.next();
            again.finish();
            if (missing)
                Schema::insertDefaultParameters(m_db);
            tx.commit();
            // The row is read again after commit, so its ID and texts are whichever row now comes
            // first.
            q = m_db.exec(select, {}, "CardSettingsLogic::load");
            if (!q.next())
                throw DbError(QStringLiteral("CardSettingsLogic::load"), select, QStringLiteral("SysParameter没有数据行"));
            // The parameters are reloaded only when this call inserted the defaults.
            if (missing && m_reload)
                m_reload();
        }
        m_rowId = q.value(0);
        return CardTexts{q.value(1).toString(), q.value(2).toString()};
    } catch (const DbError &e) {
        m_rowId = QVariant();
        m_messages.showError(OpenFailed, e.details());
        return std::nullopt;
    }
}

bool CardSettingsLogic::save(const QString &title, const QString &back)
{
    // Without a loaded row there is nothing to update, so this reports a save failure.
    if (!m_rowId.isValid()) {
        m_messages.error(SaveFailed);
        return false;
    }
    try {
        // Exactly one row must change. If the row was deleted since the load, n is 0 and the save
        // counts as failed.
        const int n = m_db.execAffected(QStringLiteral("update SysParameter set CardTitle=?,CardBackInfor=? where ID=?"),
                                        {title.trimmed(), back, m_rowId}, "CardSettingsLogic::save");
        if (n != 1) {
            m_messages.error(SaveFailed);
            return false;
        }
    } catch (const DbError &e) {
        m_messages.showError(SaveFailed, e.details());
        return false;
    }
    // The reload runs only after a successful write.
    if (m_reload)
        m_reload();
    m_messages.inform(QStringLiteral("数据保存成功！"));
    return true;
}

CardSettingsDialog::CardSettingsDialog(Database &db, MessageSink &messages, std::function<void()> reloadParameters,
                                       QWidget *parent)
    : QDialog(parent), m_logic(db, messages, std::move(reloadParameters))
{
    setObjectName(QStringLiteral("frmRentCardPrintInforSet"));
    setWindowTitle(QStringLiteral("借书证打印相关信息设置"));
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("借书证相关内容"), this);
    auto *g = new QVBoxLayout(group);
    g->addWidget(new QLabel(QStringLiteral("借书证标题"), group));
    m_title = new QLineEdit(group);
    m_title->setObjectName(QStringLiteral("TitleEdit"));
    g->addWidget(m_title);
    g->addWidget(new QLabel(QStringLiteral("借书证背面信息"), group));
    m_back = new QPlainTextEdit(group);
    m_back->setObjectName(QStringLiteral("BackInforEdit"));
    g->addWidget(m_back, 1);
    lay->addWidget(group, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *saveBtn = new QPushButton(QStringLiteral("保存退出(&S)"), this);
    saveBtn->setObjectName(QStringLiteral("RzBitBtn1"));
    saveBtn->setAutoDefault(false);
    auto *cancelBtn = new QPushButton(QStringLiteral("取消退出(&Q)"), this);
    cancelBtn->setObjectName(QStringLiteral("RzBitBtn2"));
    cancelBtn->setAutoDefault(false);
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancelBtn);
    lay->addLayout(buttons);
    connect(saveBtn, &QPushButton::clicked, this, &CardSettingsDialog::save);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // If loading fails both fields stay empty, and a later save is refused because no row ID is
    // held.
    if (const auto texts = m_logic.load()) {
        m_title->setText(texts->title);
        m_back->setPlainText(cardBackText(texts->back));
    }
    resize(460, 380);
}

void CardSettingsDialog::save()
{
    // Lines are stored with the line ends of a Windows text box.
    QString back = m_back->toPlainText();
    // For example, "a\nb" is stored as "a\r\nb".
    back.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The dialog closes either way; on failure the error has already been shown by the logic.
    if (m_logic.save(m_title->text(), back))
        accept();
    else
        reject();
}

} // namespace qandor
