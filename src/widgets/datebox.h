#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;

namespace qandor {

// The date box of every form: a plain line the operator types into
// ("1990-05-01", "1990/5/1", "19900501", "1990年5月1日"), shown as
// yyyy-MM-dd once the box is left, with a calendar behind the button at
// its end (or Alt+Down / F4). Typed separators stay in the box; they never
// move the focus on.
//
// A nullable box may be empty (no date). A box that is not nullable always
// holds a date: emptied or unreadable text is put back to the last date
// when the box is left. Unreadable text in a nullable box stays as typed,
// marked red, for the form's save check to name.
class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr, bool nullable = true);

    // The date typed or set; invalid when the box is empty or unreadable.
    QDate date() const;
    void setDate(const QDate &date);
    bool isNullable() const { return m_nullable; }
    // False while the text is neither empty nor a date.
    bool isReadable() const;

    // The day the calendar opens at when the box is empty (default: the
    // computer's date).
    void setToday(const QDate &today) { m_today = today; }

    // The lenient reading shared with the record editors: invalid when the
    // text is no date (empty included).
    static QDate parse(const QString &text);

    // Opens the calendar at the box's date, or at today when it has none.
    void openCalendar();
    // The calendar while it is open, else null.
    QCalendarWidget *calendar() const;

signals:
    // The readable date changed (typed, picked or set); invalid: emptied.
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textEdited();
    void finish();
    void markReadable();

    bool m_nullable;
    QDate m_last;      // the last readable date, for dateChanged
    QDate m_kept;      // the last date set or left in the box, for putting back
    QDate m_today;
    bool m_red = false; // shown as unreadable
    QPointer<QWidget> m_popup;
};

// "截止日期“1990-13-45”不是有效的日期，请按 2024-05-01 的格式输入！"
QString unreadableDateMessage(const QString &caption, const QString &text);

} // namespace qandor
