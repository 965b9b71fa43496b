/*
 * Builds the "关于" window from the class's static helpers: a bold title with the product name, a
 * label with version and release date, the data folder the caller passes in, and one OK button
 * that accepts. The fixed-size layout constraint sizes the window to its contents, so the operator
 * cannot resize it. No database or settings are read here. What the window shows depends only on
 * the build and on the folder passed to the constructor.
 */
#include "app/aboutdialog.h"
#include "buildconfig.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

QString AboutDialog::version()
{
    // QANDOR_VERSION has to expand to a string literal, because QStringLiteral accepts nothing
    // else. The version is therefore fixed when the program is compiled.
    return QStringLiteral(QANDOR_VERSION);
}

AboutDialog::AboutDialog(const QString &dataFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    auto *title = new QLabel(productName(), this);
    title->setObjectName(QStringLiteral("ProductName"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #1f5f8b;"));
    auto *text = new QLabel(QStringLiteral("版本：%1\n发布日期：%2\n\n适用于小型图书馆、阅览室和租书店的\n图书、期刊、读者与借阅管理。")
                                .arg(version(), releaseDate()),
                            this);
    text->setObjectName(QStringLiteral("VersionInfo"));
    // Which library this desk works on: the installed program's shared one,
    // QANDOR_HOME's or the program folder's.
    auto *folder = new QLabel(QStringLiteral("数据文件夹：") + QDir::toNativeSeparators(dataFolder), this);
    folder->setObjectName(QStringLiteral("DataFolder"));
    // Selectable so the operator can copy the path. It is shown with native separators, for
    // example backslashes on Windows.
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(folder);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace qandor
