#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qandor {

bool loadChineseTranslations(QCoreApplication &app)
{
    // Dates, numbers and the dialogs' own texts in the operator's language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // qt_zh_CN pulls in qtbase; qtmultimedia has the camera's texts.
    for (const char *name : {"qt_zh_CN", "qtbase_zh_CN", "qtmultimedia_zh_CN"}) {
        auto *t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(name), dir) && app.installTranslator(t))
            any = true;
        else
            delete t;
    }
    return any;
}

} // namespace qandor
