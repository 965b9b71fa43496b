#pragma once

#include "import/marcfile.h"

#include <QAbstractTableModel>
#include <vector>

namespace qandor {

// The records read from a MARC file, one tickable row each (the tick in
// the first column). The ticked count follows every change of a tick,
// whatever made it: the mouse, the Space key or the tick buttons.
class MarcRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MarcRowModel(const QStringList &columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows are added ticked.
    void append(QList<MarcRow> rows);
    void clear();
    const MarcRow &row(int i) const { return m_rows.at(i); }
    bool isChecked(int i) const { return m_checked.at(size_t(i)) != 0; }
    void setChecked(int i, bool checked);
    void checkAll(bool checked);
    void invertChecks();
    int checkedCount() const { return m_checkedCount; }

signals:
    void checkedCountChanged(int count);

private:
    QStringList m_columns;
    QList<MarcRow> m_rows;
    std::vector<char> m_checked;
    int m_checkedCount = 0;
};

} // namespace qandor
