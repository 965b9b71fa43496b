#pragma once

#include <QStyledItemDelegate>

class QCoreApplication;

namespace qandor {

// The program's locale: Chinese (China) for dates, numbers and every
// QLocale() the program or Qt consults.
void useChineseLocale();

// Loads Qt's own Simplified Chinese texts (file dialogs, print preview,
// colour and font dialogs, standard buttons), the few texts of the file
// dialogs that catalogue lacks, and puts the file dialogs' dates in the
// program's form. Sets the Chinese locale as well. Returns false when the
// translation files are not installed; the program then runs with Qt's
// English texts for those dialogs.
bool loadChineseTranslations(QCoreApplication &app);

// The file dialogs' date column: Qt formats it by the system's locale
// whatever QLocale::setDefault says, so an English system shows
// "13 Dec 2026" there. This shows yyyy-MM-dd HH:mm instead.
class FileDateDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text the cell shows.
    QString displayedText(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace qandor
