/*
 * Gives list grids their shared look and picks a status cell's font colour by matching its trimmed
 * text against the first four entries of a comma-separated word list.
 */
#include "widgets/gridstyle.h"

#include <QFont>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace qandor {

QColor colorByStatus(const QString &text, const QString &wordList)
{
    static const QColor colors[] = {QColor(0, 128, 0), QColor(0, 0, 255), QColor(255, 0, 0), QColor(128, 0, 0)};
    const QStringList words = wordList.split(QLatin1Char(','));
    const QString t = text.trimmed();
    // Only the first four words take part, and a match at position i returns colors[i]: the text "
    // B " against the list "A,B" matches at 1 and gives blue.
    for (int i = 0; i < words.size() && i < 4; ++i) {
        const QString w = words.at(i).trimmed();
        // "Null" only keeps a position free.
        if (w == QLatin1String("Null"))
            continue;
        if (w == t)
            return colors[i];
    }
    return QColor(0, 0, 0);
}

void styleGrid(QTableView *grid)
{
    if (!grid)
        return;
    grid->setFrameShape(QFrame::StyledPanel);
    grid->setAlternatingRowColors(true);
    QPalette pal = grid->palette();
    pal.setColor(QPalette::AlternateBase, OddRowColor);
    grid->setPalette(pal);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    grid->setFont(font);
    // The minimum is lowered first so that the default height of 16 is not raised to a larger
    // minimum the style may set.
    grid->verticalHeader()->setMinimumSectionSize(16);
    grid->verticalHeader()->setDefaultSectionSize(16);
}

} // namespace qandor
