#pragma once

#include "app/placardlogic.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QLabel;

namespace qandor {

class DateBox;
class Hub;

// "公告管理": the announcements readers see on the web catalogue. The list
// on the left (newest first), the chosen one on the right to change, or a
// new one after "新增".
class PlacardDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlacardDialog(Hub &hub, QWidget *parent = nullptr);
    PlacardDialog(Database &db, MessageSink &messages, const QDate &today, QWidget *parent = nullptr);

    QListWidget *placardList() const { return m_list; }
    const Placard &current() const { return m_current; }

    // Typed but not saved: the text or the day differs from the stored one.
    bool isEdited() const;

public slots:
    void startNew();
    bool saveCurrent();
    bool deleteCurrent();

    void reject() override;

private:
    // Before leaving an edited announcement: true when the operator agrees
    // to drop the changes (or there are none).
    bool mayLeaveEdits();
    void build();
    void reload(qint64 select);
    void showPlacard(int row);

    MessageSink &m_messages;
    PlacardLogic m_logic;
    QDate m_today;
    QList<Placard> m_rows;
    Placard m_current;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
    DateBox *m_day = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace qandor
