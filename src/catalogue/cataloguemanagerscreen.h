#pragma once

#include "catalogue/cataloguecontext.h"
#include "catalogue/cataloguemanager.h"
#include "reports/recordlistscreen.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qandor {

// "图书资料管理" and "期刊资料管理": the record list screen over the
// catalogue with the class tree on the left and the add, change and delete
// commands through the record editors. In query mode ("图书资料数据查询")
// those three are hidden and the list is read-only.
class CatalogueManagerScreen : public RecordListScreen {
    Q_OBJECT
public:
    CatalogueManagerScreen(const CatalogueContext &ctx, const CatalogueManager::Kind &kind, int pageSize,
                           QWidget *parent = nullptr);

    static RecordListDescription bookDescription();
    static RecordListDescription magazineDescription();

    void setQueryMode(bool query);
    CatalogueManager &manager() { return m_manager; }
    QTreeWidget *tree() const { return m_tree; }

    // A test hook: the editor is shown through this (default: exec()).
    std::function<int(QDialog &)> showEditor = [](QDialog &d) { return d.exec(); };
    // Where the label reports go (default: the print preview; tests write a PDF).
    std::function<void(const LabelDocument &)> showDocument;

public slots:
    void addRecord();
    void editRecord();
    void deleteRecord();
    void toggleTree();
    void treeNodeChosen(QTreeWidgetItem *item);
    // Reads the class tree from the class table (and refreshes this desk's cache).
    bool loadTree();
    // "打印条形码" and "打印书标": labels for the copies of the page shown.
    void printBarcodes();
    void printSpineLabels();

private:
    bool isBooks() const;
    void runEditor(qint64 editId);

    CatalogueContext m_ctx;
    CatalogueManager m_manager;
    QWidget *m_treePanel;
    QTreeWidget *m_tree;
    bool m_queryMode = false;
};

} // namespace qandor
