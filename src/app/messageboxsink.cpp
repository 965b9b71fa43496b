/*
 * Shows messages, questions and error details as modal message boxes captioned "系统提示", with
 * Chinese button captions. Each box is parented to the sink's widget, or to the active window when
 * that is null. Its text has carriage returns turned into newlines, and the box is widened so the
 * title fits.
 */
#include "app/messageboxsink.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace qandor {

namespace {
const QString Caption = QStringLiteral("系统提示");

// Wide enough for its caption and a sentence: Qt sizes the box to the
// text alone, which cuts "系统提示" in the title bar.
void widen(QMessageBox &box)
{
    // Adds an empty 320-pixel row spanning all columns below the existing rows. If the box's
    // layout is not a grid, the box is left as it is.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(320, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// The screens' message texts use "\r" as a line break.
QString lines(const QString &text)
{
    QString t = text;
    // "\r\n" is replaced first so a Windows line ending gives one newline, not two. For example,
    // "a\r\nb" becomes "a\nb", and "a\rb" also becomes "a\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
} // namespace

void MessageBoxSink::show(const QString &text, MessageKind kind)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case MessageKind::Information:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(icon, Caption, lines(text), QMessageBox::Ok, m_parent ? m_parent : QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    widen(box);
    box.exec();
}

bool MessageBoxSink::ask(const QString &text, QuestionKind kind)
{
    QMessageBox box(QMessageBox::Question, Caption, lines(text), QMessageBox::NoButton,
                    m_parent ? m_parent : QApplication::activeWindow());
    widen(box);
    // The button captions can only be set after setStandardButtons has created the buttons, since
    // button() finds nothing before that.
    switch (kind) {
    case QuestionKind::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        return box.exec() == QMessageBox::Ok;
    case QuestionKind::YesNo:
    case QuestionKind::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        if (kind == QuestionKind::YesNoDefaultNo) {
            // With No as both the default and the escape button, Enter and Esc both answer no.
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
        }
        return box.exec() == QMessageBox::Yes;
    }
    // Reached only for a kind outside the listed ones, which counts as a refusal.
    return false;
}

void MessageBoxSink::showError(const QString &text, const QString &details)
{
    QMessageBox box(QMessageBox::Critical, Caption, lines(text), QMessageBox::Ok,
                    m_parent ? m_parent : QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (!details.isEmpty())
        box.setDetailedText(details);
    widen(box);
    box.exec();
}

} // namespace qandor
