/*
 * Reads dates typed leniently into a line edit, shows them as yyyy-MM-dd once editing finishes,
 * and can open a popup calendar below the box. parse() turns the text into a date and is the only
 * reading every other method uses. textEdited() emits dateChanged as soon as the typed text reads
 * as a new date, and finish() then settles the text when editing ends. m_last holds the date last
 * announced, so dateChanged is emitted only on a real change, and m_kept holds the date a
 * non-nullable box falls back to.
 */
#include "widgets/datebox.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace qandor {

namespace {
// The display format setDate writes, so whatever form was typed comes back as, e.g., "1990-05-01".
const QString Shown = QStringLiteral("yyyy-MM-dd");

// A small calendar sheet for the button; no standard icon shows one.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0xc0, 0x30, 0x30));
    p.setPen(QColor(0x50, 0x50, 0x50));
    for (int y : {8, 11})
        for (int x : {4, 7, 10})
            p.drawPoint(x, y);
    return QIcon(pm);
}
} // namespace

// The connections are made before the first setDate, so even the starting date goes through
// markReadable; a non-nullable box starts on today, which also seeds m_kept and m_last.
DateBox::DateBox(QWidget *parent, bool nullable) : QLineEdit(parent), m_nullable(nullable)
{
    // Digits and the separators people type in dates; nothing else gets in.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ./\\-年月日]{0,12}")), this));
    setPlaceholderText(QStringLiteral("年-月-日"));
    QAction *pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("calendarButton"));
    pick->setToolTip(QStringLiteral("选择日期（Alt+↓）"));
    connect(pick, &QAction::triggered, this, &DateBox::openCalendar);
    connect(this, &QLineEdit::textEdited, this, &DateBox::textEdited);
    connect(this, &QLineEdit::textChanged, this, &DateBox::markReadable);
    connect(this, &QLineEdit::editingFinished, this, &DateBox::finish);
    if (!m_nullable)
        setDate(QDate::currentDate());
}

QDate DateBox::parse(const QString &text)
{
    // Every separator is turned into '-' before matching: "1990年5月1日" becomes "1990-5-1", as do
    // "1990/5/1" and "1990.5.1". Inner spaces are not turned into '-', so "1990 5 1" reads as no
    // date.
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    t.replace(QStringLiteral("年"), QStringLiteral("-")).replace(QStringLiteral("月"), QStringLiteral("-"));
    t.remove(QStringLiteral("日"));
    t.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    static const QRegularExpression parts(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    if (const auto m = parts.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    static const QRegularExpression eight(QStringLiteral(R"(^\d{8}$)"));
    if (eight.match(t).hasMatch())
        return QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return {};
}

QDate DateBox::date() const
{
    return parse(text());
}

bool DateBox::isReadable() const
{
    return text().trimmed().isEmpty() || date().isValid();
}

void DateBox::setDate(const QDate &date)
{
    // A non-nullable box ignores an invalid date and keeps its text and m_kept.
    if (!date.isValid() && !m_nullable)
        return;
    // setText fires textChanged (and so markReadable) but not textEdited, so the signal below is
    // the only dateChanged this call causes.
    setText(date.isValid() ? date.toString(Shown) : QString());
    if (date.isValid())
        m_kept = date;
    if (date != m_last) {
        m_last = date;
        emit dateChanged(date);
    }
}

void DateBox::textEdited()
{
    const QDate d = date();
    // Half-typed text is not a change yet; an emptied nullable box is.
    if ((d.isValid() || (m_nullable && text().trimmed().isEmpty())) && d != m_last) {
        m_last = d;
        emit dateChanged(d);
    }
}

void DateBox::finish()
{
    const QDate d = date();
    // A readable date is rewritten in the shown format: "1990/5/1" becomes "1990-05-01".
    if (d.isValid()) {
        setDate(d);
    } else if (text().trimmed().isEmpty()) {
        if (m_nullable)
            setDate({});
        else
            setDate(m_kept);
    } else if (!m_nullable) {
        // Not the half-typed dates passed on the way ("2024-02-3" of "2024-02-30").
        setDate(m_kept);
    }
}

void DateBox::markReadable()
{
    // The style sheet is set only when the red/normal state flips, not on every keystroke.
    const bool red = !isReadable();
    if (red != m_red) {
        m_red = red;
        setStyleSheet(red ? QStringLiteral("color:#c00000;") : QString());
    }
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down and F4 open the calendar and are not passed on to QLineEdit.
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
        openCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateBox::openCalendar()
{
    // Because of WA_DeleteOnClose, closing the old popup deletes it, and the QPointer then reads
    // null.
    if (m_popup)
        m_popup->close();
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *cal = new QCalendarWidget(popup);
    cal->setObjectName(QStringLiteral("calendar"));
    cal->setGridVisible(true);
    cal->setFirstDayOfWeek(Qt::Monday);
    // The popup opens at the box's date, else at the date given by setToday, else at the
    // computer's date.
    const QDate at = date().isValid() ? date() : (m_today.isValid() ? m_today : QDate::currentDate());
    cal->setSelectedDate(at);
    cal->setCurrentPage(at.year(), at.month());
    auto *lay = new QVBoxLayout(popup);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(cal);
    auto picked = [this, popup](const QDate &d) {
        // The popup closes before setDate; the editingFinished emitted next also runs finish(),
        // which finds a valid date and changes nothing.
        popup->close();
        setDate(d);
        setFocus(Qt::PopupFocusReason);
        // A pick is a finished entry, as leaving the box after typing is.
        emit editingFinished();
    };
    // clicked covers a mouse pick, and activated covers Enter or a double-click.
    connect(cal, &QCalendarWidget::clicked, this, picked);
    connect(cal, &QCalendarWidget::activated, this, picked);
    m_popup = popup;
    popup->adjustSize();
    // The popup goes below the box and flips above it when it would pass the screen's bottom edge.
    // The std::max keeps the clamp's upper bound from falling under its lower bound when the popup
    // is wider than the screen.
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (pos.y() + popup->height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    }
    popup->move(pos);
    popup->show();
    cal->setFocus(Qt::PopupFocusReason);
}

QCalendarWidget *DateBox::calendar() const
{
    // Null once the popup has been closed, whether it was hidden or already deleted.
    return m_popup && m_popup->isVisible() ? m_popup->findChild<QCalendarWidget *>() : nullptr;
}

QString unreadableDateMessage(const QString &caption, const QString &text)
{
    return caption + QStringLiteral("“") + text.trimmed() + QStringLiteral("”不是有效的日期，请按 2024-05-01 的格式输入！");
}

} // namespace qandor
