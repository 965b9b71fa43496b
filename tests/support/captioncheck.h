#pragma once

// Checks that a screen shows every caption whole: labels, buttons, check
// boxes, group titles and tabs that got less room than their text needs.

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace qandor::test {

// The font a Chinese desktop gives the program (Noto CJK is installed by
// tools/deps.sh), at the size of the screens' design.
inline void useChineseFont()
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSize(9);
    QApplication::setFont(f);
}

inline QStringList clippedCaptions(QWidget &root)
{
    QStringList out;
    auto shown = [&root](QWidget *w) { return w->isVisibleTo(&root) && w->width() > 0; };
    for (QLabel *l : root.findChildren<QLabel *>()) {
        if (!shown(l) || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        const bool cut = l->wordWrap() ? l->height() < l->heightForWidth(l->width()) : l->width() < l->minimumSizeHint().width();
        if (cut)
            out << l->text();
    }
    for (QAbstractButton *b : root.findChildren<QAbstractButton *>()) {
        if (shown(b) && !b->text().isEmpty() && b->width() < b->sizeHint().width())
            out << b->text();
    }
    for (QGroupBox *g : root.findChildren<QGroupBox *>()) {
        if (shown(g) && !g->title().isEmpty() && g->width() < g->fontMetrics().horizontalAdvance(g->title()) + 16)
            out << g->title();
    }
    for (QTabBar *bar : root.findChildren<QTabBar *>()) {
        if (!shown(bar))
            continue;
        // Each tab wide enough for its caption, and the last one inside
        // the bar (no tab pushed out of sight behind scroll arrows).
        const int room = bar->parentWidget() ? std::min(bar->width(), bar->parentWidget()->width()) : bar->width();
        for (int i = 0; i < bar->count(); ++i) {
            const QRect r = bar->tabRect(i);
            if (r.width() < bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 8 || r.right() >= room)
                out << bar->tabText(i);
        }
    }
    return out;
}

// A picture of the screen for a person to look at, when asked for
// (QANDOR_KEEP_SHOTS names the folder prefix).
inline void saveScreenshot(QWidget &w, const QString &name)
{
    if (qEnvironmentVariableIsSet("QANDOR_KEEP_SHOTS"))
        w.grab().save(qEnvironmentVariable("QANDOR_KEEP_SHOTS") + name + QStringLiteral(".png"));
}

} // namespace qandor::test
