/*
 * Edits one publisher row in a modal dialog. The three line edits start from the row passed in,
 * and the save button copies that row with the edited texts into PublisherList::save, which checks
 * and writes it. The dialog accepts only when a saved row comes back, which then becomes saved();
 * any refusal leaves the dialog open.
 */
#include "catalogue/publishereditordialog.h"
#include "catalogue/dialogparts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

PublisherEditorDialog::PublisherEditorDialog(Database &db, MessageSink &messages, const Publisher &p, QWidget *parent)
    : QDialog(parent), m_list(db, messages), m_row(p)
{
    setObjectName(QStringLiteral("frmAddOrEditBookConcern"));
    // An id of 0 means a new row, so the title offers to add; any other id names the row being
    // changed.
    setWindowTitle(p.id == 0 ? QStringLiteral("添加出版社信息") : QStringLiteral("修改当前选中的出版社信息"));
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromUtf8(name));
        return e;
    };
    m_isbn = edit("ConcernISBN", p.isbn);
    m_name = edit("ConcernName", p.name);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { color: blue; }"));
    m_city = edit("ConcernCity", p.city);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("出版社ISBN号"), m_isbn);
    form->addRow(QStringLiteral("出版社名称"), m_name);
    form->addRow(QStringLiteral("出版社所在地"), m_city);
    auto *saveBtn = DialogParts::layOutFormDialog(this, form, QStringLiteral("保存数据(&S)"), QStringLiteral("取消返回(&C)"));
    connect(saveBtn, &QPushButton::clicked, this, &PublisherEditorDialog::save);
    resize(380, 160);
}

bool PublisherEditorDialog::save()
{
    // Copying m_row keeps its id, so the list inserts when the id is 0 and otherwise updates that
    // row.
    Publisher p = m_row;
    p.isbn = m_isbn->text();
    p.name = m_name->text();
    p.city = m_city->text();
    const auto saved = m_list.save(p);
    // The list has already shown its message. Focus moves to the name only when a blank name
    // caused the refusal, not after a database error or a vanished row.
    if (!saved) {
        if (p.name.trimmed().isEmpty())
            m_name->setFocus();
        return false;
    }
    m_saved = *saved;
    accept();
    return true;
}

} // namespace qandor
