/*
 * A small modal dialog for one class code and name that hands the real change to the operation it
 * was given. Save passes both trimmed texts to that operation and accepts only when it returns
 * true, so a refused add or update leaves the dialog open with the typed texts still in place.
 */
#include "catalogue/classeditordialog.h"
#include "catalogue/dialogparts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

ClassEditorDialog::ClassEditorDialog(const QString &mode, const QString &code, const QString &name, Operation op,
                                               QWidget *parent)
    : QDialog(parent), m_op(std::move(op))
{
    setObjectName(QStringLiteral("frmEditClassification"));
    setWindowTitle(mode);
    m_code = new QLineEdit(code, this);
    m_code->setObjectName(QStringLiteral("Edit1"));
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(QStringLiteral("Edit2"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("类型号:"), m_code);
    form->addRow(QStringLiteral("类型名:"), m_name);
    auto *saveBtn = DialogParts::layOutFormDialog(this, form, QStringLiteral("保存(&S)"), QStringLiteral("取消(&Q)"));
    saveBtn->setDefault(true);
    connect(saveBtn, &QPushButton::clicked, this, &ClassEditorDialog::save);
    resize(320, 130);
    // The code field gets focus with its text selected, so typing replaces a prefilled code when
    // editing.
    m_code->setFocus();
    m_code->selectAll();
}

bool ClassEditorDialog::save()
{
    if (!m_op(m_code->text().trimmed(), m_name->text().trimmed()))
        return false;
    accept();
    return true;
}

} // namespace qandor
