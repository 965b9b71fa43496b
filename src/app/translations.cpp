#include "app/translations.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

namespace qandor {

namespace {

// Texts of Qt's file dialogs that the installed Chinese catalogue does not
// carry (its file type column still says "Folder"). Installed before the
// catalogues, so a catalogue that has them wins.
class MissingQtTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        static const struct {
            const char *source;
            const char *chinese;
        } texts[] = {{"Folder", "文件夹"},  {"File Folder", "文件夹"}, {"File", "文件"}, {"%1 File", "%1 文件"},
                     {"Drive", "驱动器"}, {"Shortcut", "快捷方式"},   {"Alias", "替身"}};
        for (const auto &t : texts)
            if (qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.chinese);
        return {};
    }
};

// Gives every file dialog the date column of FileDateDelegate when it is
// first shown (its views exist by then).
class FileDialogDates final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
                if (auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                    view && !qobject_cast<FileDateDelegate *>(view->itemDelegateForColumn(3)))
                    view->setItemDelegateForColumn(3, new FileDateDelegate(view));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void useChineseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

bool loadChineseTranslations(QCoreApplication &app)
{
    // Dates, numbers and the dialogs' own texts in the operator's language.
    useChineseLocale();
    app.installTranslator(new MissingQtTexts(&app));
    if (qobject_cast<QApplication *>(&app))
        app.installEventFilter(new FileDialogDates(&app));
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

void FileDateDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    QModelIndex source = index;
    const QAbstractItemModel *model = index.model();
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        source = proxy->mapToSource(source);
        model = proxy->sourceModel();
    }
    if (auto *files = qobject_cast<const QFileSystemModel *>(model)) {
        const QDateTime t = files->lastModified(source);
        if (t.isValid())
            option->text = t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
}

QString FileDateDelegate::displayedText(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
}

} // namespace qandor
