/*
 * Edits a one-column lookup table as plain text, one value per line. LookupListEditor does the
 * database work: load reads every value, and save deletes all rows and reinserts the cleaned lines
 * in one transaction before rewriting the caller's list. ChoiceListEditorDialog fills a text box
 * from load. Its save slot splits the text into lines, shows a progress panel and passes a
 * callback that advances the bar while the write runs.
 */
#include "reports/choicelisteditordialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

LookupListEditor::LookupListEditor(Database &db, MessageSink &messages, QString table, QString column)
    : m_db(db), m_messages(messages), m_table(std::move(table)), m_column(std::move(column))
{
}

QStringList LookupListEditor::load() const
{
    QStringList out;
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + m_column + QStringLiteral(" from ") + m_table,
                                              {}, "LookupListEditor::load");
        while (q.next())
            out << q.value(0).toString();
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        // Rows read before the error are dropped, so the caller sees an empty list.
        out.clear();
    }
    return out;
}

bool LookupListEditor::save(const QStringList &lines, QStringList &callerList,
                            const std::function<void(int)> &progress) const
{
    Database &db = m_db;
    // EditListEntry is never stored in the table; it is only appended to the caller's list at the
    // end.
    const QString edit = EditListEntry;
    QStringList stored;
    bool reservedLine = false;
    try {
        Transaction tx(db);
        db.exec(QStringLiteral("delete from ") + m_table, {}, "LookupListEditor::save");
        // Step 1 marks the delete, and line i reports i + 2. With three lines the steps are 1, 2,
        // 3, 4, matching a bar range of 0 to lines + 1.
        if (progress)
            progress(1);
        const QString insert = QStringLiteral("insert into ") + m_table + QStringLiteral(" (") + m_column
            + QStringLiteral(") values (?)");
        for (int i = 0; i < lines.size(); ++i) {
            // Values are compared after trimming, so " A" and "A" store a single "A".
            const QString v = lines.at(i).trimmed();
            if (v == edit)
                reservedLine = true; // said once the write has ended
            else if (!v.isEmpty() && !stored.contains(v)) {
                db.exec(insert, {v}, "LookupListEditor::save");
                stored << v;
            }
            if (progress)
                progress(i + 2);
        }
        // The commit is reached only when the delete and every insert succeeded.
        tx.commit();
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    // The warning comes after the commit, so it does not interrupt the write.
    if (reservedLine)
        m_messages.show(reservedWarning(), MessageKind::Warning);
    // The caller's list is rewritten only on success, with the reserved entry placed last.
    callerList = stored;
    callerList << edit;
    return true;
}

ChoiceListEditorDialog::ChoiceListEditorDialog(Database &db, MessageSink &messages, QStringList &list, const QString &table,
                                             const QString &column, QWidget *parent)
    : QDialog(parent), m_editor(db, messages, table, column), m_list(list)
{
    setObjectName(QStringLiteral("frmEditDataForChoice"));
    setWindowTitle(QStringLiteral("编辑") + table + QStringLiteral("信息"));
    auto *layout = new QVBoxLayout(this);
    m_data = new QPlainTextEdit(this);
    m_data->setObjectName(QStringLiteral("DataList"));
    m_data->setPlainText(m_editor.load().join(QLatin1Char('\n')));
    layout->addWidget(m_data);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->addWidget(new QLabel(QStringLiteral("正在处理数据，请稍后……"), m_panel));
    m_progress = new QProgressBar(m_panel);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    panelLayout->addWidget(m_progress);
    m_panel->hide();
    layout->addWidget(m_panel);

    auto *buttons = new QHBoxLayout;
    auto *saveBtn = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveBtn->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelBtn->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);
    connect(saveBtn, &QPushButton::clicked, this, &ChoiceListEditorDialog::save);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void ChoiceListEditorDialog::save()
{
    const QString text = m_data->toPlainText();
    // Empty text gives no lines, so saving deletes every row. A trailing newline adds an empty
    // last line, which save skips.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    m_progress->setRange(0, int(lines.size()) + 1);
    m_progress->setValue(0);
    m_panel->show();
    const bool ok = m_editor.save(lines, m_list, [this](int step) {
        m_progress->setValue(step);
        // Excluding user input lets the bar repaint without letting clicks reach the dialog
        // mid-save.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    m_panel->hide();
    // After a failure the editor stays open with the operator's text.
    if (ok)
        accept();
}

void editListValues(Database &db, MessageSink &messages, QStringList &list, const QString &table, const QString &column, QWidget *parent)
{
    // The caller's list is updated through the reference held by the dialog, so the result of exec
    // is not needed.
    ChoiceListEditorDialog dlg(db, messages, list, table, column, parent);
    dlg.exec();
}

} // namespace qandor
