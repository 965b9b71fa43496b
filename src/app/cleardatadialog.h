#pragma once

#include "app/datamaintenance.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;

namespace qandor {

// "数据清理": tick the kinds of closed history to delete, give the date
// range, confirm. The rules and the one transaction are DataCleanup's.
class ClearDataDialog : public QDialog {
    Q_OBJECT
public:
    ClearDataDialog(Database &db, MessageSink &messages, QWidget *parent = nullptr);

    // "确定清理(&D)".
    DataCleanup::Result startCleanup();

private:
    DataCleanup m_logic;
    QList<QCheckBox *> m_items;
    QLineEdit *m_begin, *m_end;
};

} // namespace qandor
