#pragma once

#include "circulation/cardactions.h"

#include <QDialog>

class QTableWidget;

namespace qandor {

// The readers a name matched, one row each (编号, 姓名, 性别, 类型, 状态);
// Enter or a double click takes the current one, Esc takes none.
class ReaderChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ReaderChoiceDialog(const QList<CardReader> &readers, const QString &name, QWidget *parent = nullptr);
    // The chosen reader's number; empty when none was chosen.
    QString chosenNumber() const { return m_chosen; }
    QTableWidget *table() const { return m_table; }

    void accept() override;

private:
    QList<CardReader> m_readers;
    QTableWidget *m_table;
    QString m_chosen;
};

} // namespace qandor
