#pragma once

class QCoreApplication;

namespace qandor {

// Loads Qt's own Simplified Chinese texts (file dialogs, print preview,
// colour and font dialogs, standard buttons). Returns false when the
// translation files are not installed; the program then runs with Qt's
// English texts for those dialogs.
bool loadChineseTranslations(QCoreApplication &app);

} // namespace qandor
