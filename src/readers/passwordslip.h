#pragma once

#include "widgets/labelpage.h"

#include <QDialog>
#include <QString>

namespace qandor {

// What the desk hands a reader after "重置密码": the reader, the one-time
// code for the web catalogue and what to do with it.
struct PasswordSlip {
    QString number, name, code;
};

inline const QString PasswordSlipNotice = QStringLiteral("首次登录网上图书馆后须修改密码");

// A small slip (80 x 50 mm, one a page) for a receipt printer or a cut sheet.
LabelDocument passwordSlipDocument(const PasswordSlip &slip);

// Shows the code to the operator, says the old password no longer works,
// and prints the slip on "打印(&P)".
class OneTimeCodeDialog : public QDialog {
    Q_OBJECT
public:
    OneTimeCodeDialog(const PasswordSlip &slip, QWidget *parent = nullptr);
    const PasswordSlip &slip() const { return m_slip; }

public slots:
    void printSlip();

private:
    PasswordSlip m_slip;
};

} // namespace qandor
