#pragma once

#include <QColor>
#include <QString>

class QTableView;

namespace qandor {

// Font colour of a status cell: by the position of the text in the
// comma-separated word list (green, blue, red, maroon), black when absent.
QColor colorByStatus(const QString &text, const QString &wordList);

// The look every list grid shares.
inline const QColor OddRowColor{238, 251, 244};
void styleGrid(QTableView *grid);

} // namespace qandor
