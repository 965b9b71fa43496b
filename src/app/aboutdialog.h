#pragma once

#include <QDialog>

namespace qandor {

// "关于": product name, version, date and the data folder in use.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const QString &dataFolder, QWidget *parent = nullptr);

    static QString productName() { return QStringLiteral("Qandor图书馆管理系统"); }
    // The project's version, set once in the build.
    static QString version();
    static QString releaseDate() { return QStringLiteral("2026年12月"); }
};

} // namespace qandor
