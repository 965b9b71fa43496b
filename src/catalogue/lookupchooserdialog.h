#pragma once

#include "catalogue/lookupcache.h"

#include <QDialog>

namespace qandor {

class DataGrid;

// The records the online lookup keeps for a key, to pick the one to
// catalogue: "选择图书检索项目" (TfrmChoBokForSch) for books,
// "选择期刊检索项目" (TfrmChoMagForSch) for magazines. Read-only; titles sort.
class LookupChooserDialog : public QDialog {
    Q_OBJECT
public:
    LookupChooserDialog(LookupCache::Kind kind, const QList<CatalogueRecord> &records, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    // The record under the cursor (in the order shown); empty when none.
    CatalogueRecord current() const;
    // What "选择(&S)" (or a double click) accepted.
    const CatalogueRecord &chosen() const { return m_chosen; }
    void choose();

private:
    QList<CatalogueRecord> m_records;
    CatalogueRecord m_chosen;
    DataGrid *m_grid;
};

} // namespace qandor
