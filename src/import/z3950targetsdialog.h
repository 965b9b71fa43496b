#pragma once

#include "data/database.h"
#include "data/messagesink.h"
#include "z3950/copycatalogueclient.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace qandor {

// "Z39.50/SRU检索目标设置" (frmZ3950Targets, under 系统设置): the catalogues
// records are copied from, in the order they are asked; a row can be tried
// before it is saved.
class Z3950TargetsDialog : public QDialog {
    Q_OBJECT
public:
    Z3950TargetsDialog(Database &db, MessageSink &messages, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // The rows as targets; the first row with a problem is named in *problem.
    QList<Z3950Target> targets(QString *problem = nullptr) const;
    void setTargets(const QList<Z3950Target> &targets);
    // "保存(&S)": true when written.
    bool save();
    // "测试(&T)": asks the current row's target for one title.
    void testCurrent();
    QLabel *testResult() const { return m_result; }

private:
    void addRow(const Z3950Target &t);
    void moveCurrent(int by);

    Database &m_db;
    MessageSink &m_messages;
    QTableWidget *m_table;
    QLabel *m_result;
    CopyCatalogueClient *m_client;
};

} // namespace qandor
