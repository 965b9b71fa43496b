/*
 * Builds a fixed-size tool window with a bar and a Cancel button, and step functions that long
 * loops call once per item. On the first call a step creates the window into the caller's pointer.
 * Each call then moves the bar, lets pending events through, closes the window at total and
 * reports Cancel. Cancel only sets a flag, which the loop sees through the return value. The
 * window is freed by closeProgress, which also empties the caller's pointer.
 */
#include "widgets/progresswindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace qandor {

namespace {
constexpr int kWidth = 300;
constexpr int kBarHeight = 15;
constexpr int kButtonWidth = 60;
} // namespace

ProgressWindow::ProgressWindow(const QString &caption, int total, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    // The window is never freed by closing: closeEvent ignores the close, and closeProgress
    // deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setTextVisible(false);
    // A negative total is clamped, giving a range of 0..0.
    m_bar->setRange(0, qMax(total, 0));
    m_bar->setValue(0);

    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        // Disabling the button keeps a second press from emitting cancelRequested again.
        m_cancel->setEnabled(false);
        emit cancelRequested();
    });

    // 5 + 15 + 5 + 24 + 5 = 54 pixels.
    const int height = 5 + kBarHeight + 5 + 24 + 5;
    setFixedSize(kWidth, height);
    m_bar->setGeometry(5, 5, kWidth - 16, kBarHeight);
    // The button's x is 300 - 16 - 60 + 5 = 229. Its right edge, 289, lines up with the bar's
    // right edge, 5 + 284.
    m_cancel->setGeometry(kWidth - 16 - kButtonWidth + 5, 5 + kBarHeight + 5, kButtonWidth, 24);

    if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kWidth / 2, height / 2));
    }
}

void ProgressWindow::setPosition(int value)
{
    // Clamping means a counter past total still shows a full bar.
    m_bar->setValue(qBound(m_bar->minimum(), value, m_bar->maximum()));
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window by its frame means the same as Cancel; the loop
    // decides when it is safe to stop and frees the window.
    if (!m_cancelled)
        m_cancel->click();
    // Ignoring the event keeps the window up; only closeProgress destroys it.
    event->ignore();
}

void closeProgress(ProgressWindow *&window)
{
    if (!window)
        return;
    ProgressWindow *w = window;
    // The slot is emptied before the delete, so the caller's pointer never points at a freed
    // window.
    window = nullptr;
    w->hide();
    delete w;
}

namespace {
ProgressWindow *openWindow(QWidget *owner, const QString &caption, int total)
{
    auto *w = new ProgressWindow(caption, total, owner);
    w->show();
    // repaint draws the window at once, before the loop's first stretch of work.
    w->repaint();
    return w;
}

bool finishStep(int total, int counter, ProgressWindow *&window)
{
    // Pending events are handled here, which is how a Cancel click or a close is noticed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!window)
        return true;
    // The flag is read first, because closeProgress deletes the window.
    const bool cancelled = window->cancelled();
    // A total of 0 or less, or a counter past it, would otherwise leave
    // the window up for good.
    if (counter >= total)
        closeProgress(window);
    return !cancelled;
}
} // namespace

bool stepProgress(int total, int &counter, bool processing, ProgressWindow *&window)
{
    if (!window)
        window = openWindow(nullptr, processing ? ProgressWindow::processingCaption() : ProgressWindow::readingCaption(), total);
    ++counter;
    window->setPosition(counter);
    return finishStep(total, counter, window);
}

bool stepProgressText(QWidget *owner, int total, int &counter, const QString &caption, ProgressWindow *&window)
{
    if (!window) {
        counter = 0;
        window = openWindow(owner, caption, total);
    }
    // The position is set before the increment. The first call shows 0, and with total 3 the third
    // call makes counter 3 and closes the window.
    window->setPosition(counter);
    ++counter;
    return finishStep(total, counter, window);
}

} // namespace qandor
