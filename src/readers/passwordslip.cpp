/*
 * Builds an 80 × 50 mm single-label print document for a reader's one-time web catalogue password,
 * and the dialog that shows the code to the operator. The document draws through its paintCell
 * callback: five fixed text boxes in millimetres, each scaled by k and filled with text sized
 * between a largest and a smallest point size. The dialog keeps the slip so that its print button
 * can build and preview the same document.
 */
#include "readers/passwordslip.h"
#include "widgets/barcode.h"
#include "widgets/textfit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

namespace {
// Millimetres per typographic point, about 0.3528; for example, 12 pt is about 4.23 mm.
constexpr double PointMm = 25.4 / 72.0;
} // namespace

LabelDocument passwordSlipDocument(const PasswordSlip &slip)
{
    LabelDocument doc;
    doc.sheet.name = QStringLiteral("密码条");
    doc.sheet.pageMm = QSizeF(80, 50);
    doc.sheet.columns = 1;
    doc.sheet.rows = 1;
    doc.sheet.labelMm = QSizeF(80, 50);
    doc.cellCount = 1;
    // The slip is captured by value, so the document does not depend on the caller's slip staying
    // alive. The cell index is unused because the sheet holds one cell.
    doc.paintCell = [slip](QPainter &p, const QRectF &cell, int, double k) {
        p.setPen(Qt::black);
        // Lines top to bottom in millimetres: heading, reader, code, notice.
        struct Line {
            QString text;
            double top, height, maxPt, minPt;
            bool bold;
        };
        // The boxes stack without overlap inside the 50 mm label. For example, the heading ends at
        // 3 + 7 = 10 mm, before the number at 11 mm, and the notice ends at 38 + 8 = 46 mm.
        const QList<Line> lines{
            {QStringLiteral("网上图书馆一次性密码"), 3, 7, 12, 8, true},
            {QStringLiteral("读者编号：") + slip.number, 11, 6, 10, 6, false},
            {QStringLiteral("读者姓名：") + slip.name, 17, 6, 10, 6, false},
            {slip.code, 24, 12, 26, 12, true},
            {PasswordSlipNotice, 38, 8, 10, 6, false},
        };
        for (const Line &l : lines) {
            // Each box is 72 mm wide with 4 mm left on either side: 4 + 72 + 4 = 80 mm.
            const QRectF mm(4, l.top, 72, l.height);
            const QRectF box(cell.left() + mm.left() * k, cell.top() + mm.top() * k, mm.width() * k, mm.height() * k);
            const QFont font = labelFont(l.bold);
            // The point limits are converted to millimetres to match the box size. For example,
            // the code line's 26 pt is about 9.17 mm, inside its 12 mm box.
            paintFittedText(p, box, font, fitText(font, l.text, mm.size(), l.maxPt * PointMm, l.minPt * PointMm, 2), k);
        }
    };
    return doc;
}

OneTimeCodeDialog::OneTimeCodeDialog(const PasswordSlip &slip, QWidget *parent) : QDialog(parent), m_slip(slip)
{
    setObjectName(QStringLiteral("frmReaderWebPassword"));
    setWindowTitle(QStringLiteral("读者网上图书馆密码"));
    auto *outer = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("读者[") + slip.number + QLatin1Char(' ') + slip.name
                                 + QStringLiteral("]的网上图书馆密码已重置，原密码已失效，不能再登录。\n请将下面的一次性密码交给读者："),
                             this);
    intro->setWordWrap(true);
    outer->addWidget(intro);
    auto *code = new QLabel(slip.code, this);
    code->setObjectName(QStringLiteral("L_Code"));
    code->setAlignment(Qt::AlignCenter);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = code->font();
    // The code's point size is doubled plus 4, so a 9 pt font becomes 22 pt.
    big.setPointSize(big.pointSize() * 2 + 4);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    code->setFont(big);
    outer->addWidget(code);
    outer->addWidget(new QLabel(PasswordSlipNotice + QStringLiteral("。该密码只能使用一次。"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *print = new QPushButton(QStringLiteral("打印(&P)"), this);
    print->setObjectName(QStringLiteral("B_Print"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("B_Close"));
    // Close is the default button, so pressing Enter dismisses the dialog instead of printing.
    close->setDefault(true);
    buttons->addWidget(print);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, &OneTimeCodeDialog::printSlip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void OneTimeCodeDialog::printSlip()
{
    // The slip is shown in a preview with the dialog as parent.
    passwordSlipDocument(m_slip).preview(this, QStringLiteral("读者密码条"));
}

} // namespace qandor
