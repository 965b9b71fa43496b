#pragma once

#include "readers/readercards.h"

#include <QDialog>
#include <QVariant>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace qandor {

class Database;
class MessageSink;

// The rules of the card settings: the card title and back text of the
// one SysParameter row.
class CardSettingsLogic {
public:
    CardSettingsLogic(Database &db, MessageSink &messages, std::function<void()> reloadParameters = {});

    // On show: the row's texts. An empty table gets its row (with every
    // default, card texts included) only while it is still empty, so two
    // desks never make two rows. Nothing after an error (shown).
    std::optional<CardTexts> load();
    // "保存退出": the title trimmed, the back text as typed; reloads the
    // system parameters and says so. False when nothing was written.
    bool save(const QString &title, const QString &back);

private:
    Database &m_db;
    MessageSink &m_messages;
    std::function<void()> m_reload;
    QVariant m_rowId;
};

// "借书证打印相关信息设置".
class CardSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CardSettingsDialog(Database &db, MessageSink &messages, std::function<void()> reloadParameters, QWidget *parent = nullptr);

    QLineEdit *titleEdit() const { return m_title; }
    QPlainTextEdit *backEdit() const { return m_back; }

public slots:
    void save();

private:
    CardSettingsLogic m_logic;
    QLineEdit *m_title;
    QPlainTextEdit *m_back;
};

} // namespace qandor
