/*
 * Builds the system parameters dialog. It holds the library name, three numbering groups, the
 * overdue reminders, the list page size, the web reservation and renewal limits, and the exit
 * backup folder. The constructor lays out the widgets and connects the signals, then calls
 * loadValues, which takes a SysParameterValues from SystemParametersLogic::load and copies it into
 * the controls through showValues. On save, values() reads the controls back into a
 * SysParameterValues and saveAndClose hands it to SystemParametersLogic::save. The dialog stays
 * open only when the logic reports a missing backup path.
 */
#include "app/systemparametersdialog.h"
#include "catalogue/itemnumbering.h"
#include "app/hub.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

namespace qandor {

namespace {
// Tooltip shared by the three numbering length boxes and the page size box.
const QString RangeHint = QStringLiteral("输入数值的范围限制在1～10之间");

QSpinBox *lengthBox(const QString &name, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    // The same range as the numbering dialog and the hint.
    s->setRange(MinNumberLength, MaxNumberLength);
    // If typed text falls outside the range, it is pulled to the nearest bound when editing ends
    // instead of reverting to the previous value. For example, a number above MaxNumberLength
    // becomes MaxNumberLength.
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    s->setToolTip(RangeHint);
    return s;
}

// Returns the group and hands its check box and length box back through the pointer references, so
// each call fills two of the caller's members. The check box caption is a fixed prefix followed by
// `what`.
QGroupBox *numberingGroup(const QString &title, const QString &what, QCheckBox *&check, QSpinBox *&length,
                          const QString &checkName, const QString &lengthName, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    check = new QCheckBox(QStringLiteral("启用系统自动编号规则为新添") + what, group);
    check->setObjectName(checkName);
    length = lengthBox(lengthName, group);
    // The length on a line of its own, so neither caption is squeezed.
    auto *lengthRow = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("编号长度："), group);
    caption->setBuddy(length);
    // Indents the length row under the check box.
    lengthRow->addSpacing(20);
    lengthRow->addWidget(caption);
    lengthRow->addWidget(length);
    lengthRow->addStretch();
    // Constructing the layout on the group installs it there, so the check box and the length row
    // sit inside the frame.
    auto *rows = new QVBoxLayout(group);
    rows->addWidget(check);
    rows->addLayout(lengthRow);
    return group;
}
} // namespace

// Every member widget is created before loadValues at the end, because showValues writes to each
// of them. m_logic shares the same hub as the dialog.
SystemParametersDialog::SystemParametersDialog(Hub &hub, QWidget *parent) : QDialog(parent), m_hub(hub), m_logic(hub)
{
    setObjectName(QStringLiteral("frmSysParameterSet"));
    setWindowTitle(QStringLiteral("系统参数设置"));

    auto *nameGroup = new QGroupBox(QStringLiteral("图书馆信息"), this);
    m_libraryName = new QLineEdit(nameGroup);
    m_libraryName->setObjectName(QStringLiteral("LibraryName"));
    // Caps the library name at 100 characters.
    m_libraryName->setMaxLength(100);
    m_libraryName->setPlaceholderText(QStringLiteral("例如：城东区图书馆"));
    m_libraryName->setToolTip(QStringLiteral("显示在主窗口标题、打印的报表和列表以及借书证标题中"));
    auto *nameLayout = new QHBoxLayout(nameGroup);
    auto *nameCaption = new QLabel(QStringLiteral("图书馆名称："), nameGroup);
    nameCaption->setBuddy(m_libraryName);
    nameLayout->addWidget(nameCaption);
    nameLayout->addWidget(m_libraryName, 1);

    auto *left = new QVBoxLayout;
    // Reader, book and magazine groups in that order. Each call sets one auto check box and one
    // length box member.
    left->addWidget(numberingGroup(QStringLiteral("读者编号规则设置"), QStringLiteral("读者编号"), m_rAuto, m_rLength,
                                   QStringLiteral("R_Auto"), QStringLiteral("R_Length"), this));
    left->addWidget(numberingGroup(QStringLiteral("图书编号规则设置"), QStringLiteral("图书编号"), m_bAuto, m_bLength,
                                   QStringLiteral("B_Auto"), QStringLiteral("B_Length"), this));
    left->addWidget(numberingGroup(QStringLiteral("期刊编号规则设置"), QStringLiteral("期刊编号"), m_mAuto, m_mLength,
                                   QStringLiteral("M_Auto"), QStringLiteral("M_Length"), this));
    auto *explain = new QLabel(QStringLiteral("说明：\n    系统自动编号规则是根据用户设置的编号长度顺序编号。\n例如:编号长度设置为：5，"
                                              "则系统降根据数据录入的次序，依\n次为数据编号为：00001、00002、00003……"),
                               this);
    explain->setObjectName(QStringLiteral("Label1"));
    left->addWidget(explain);

    auto *warnGroup = new QGroupBox(QStringLiteral("数据提醒设置"), this);
    m_bookWarn = new QCheckBox(QStringLiteral("软件启动时自动打开图书借阅到期未还的信息"), warnGroup);
    m_bookWarn->setObjectName(QStringLiteral("AutoBookOutTimeWarn"));
    m_magWarn = new QCheckBox(QStringLiteral("软件启动时自动打开期刊借阅到期未还的信息"), warnGroup);
    m_magWarn->setObjectName(QStringLiteral("AutoMagazineOutTimeWarn"));
    auto *warnLayout = new QVBoxLayout(warnGroup);
    warnLayout->addWidget(m_bookWarn);
    warnLayout->addWidget(m_magWarn);

    auto *pageGroup = new QGroupBox(QStringLiteral("数据页面大小设置"), this);
    m_pageSize = new QSpinBox(pageGroup);
    m_pageSize->setObjectName(QStringLiteral("Pagesize"));
    m_pageSize->setRange(INT_MIN, INT_MAX);
    m_pageSize->setToolTip(RangeHint);
    auto *pageLayout = new QHBoxLayout(pageGroup);
    pageLayout->addWidget(new QLabel(QStringLiteral("系统中显示数据的列表每页显示数据量："), pageGroup));
    pageLayout->addWidget(m_pageSize);

    // The readers' web catalogue: how much a reader may do there alone.
    auto *webGroup = new QGroupBox(QStringLiteral("网上读者服务"), this);
    m_webReserveLimit = new QSpinBox(webGroup);
    m_webReserveLimit->setObjectName(QStringLiteral("WebReserveLimit"));
    // Zero is accepted on purpose: the tooltip tells the operator that 0 turns web reservations
    // off.
    m_webReserveLimit->setRange(0, 99);
    m_webReserveLimit->setToolTip(QStringLiteral("为0时读者不能在网上预定"));
    m_webRenewLimit = new QSpinBox(webGroup);
    m_webRenewLimit->setObjectName(QStringLiteral("WebRenewLimit"));
    // The same 0 to 99 range as the reservation limit; 0 turns web renewals off.
    m_webRenewLimit->setRange(0, 99);
    m_webRenewLimit->setToolTip(QStringLiteral("为0时读者不能在网上续借"));
    auto *webLayout = new QGridLayout(webGroup);
    auto *reserveCaption = new QLabel(QStringLiteral("每位读者同时等候取书的预定数："), webGroup);
    reserveCaption->setBuddy(m_webReserveLimit);
    auto *renewCaption = new QLabel(QStringLiteral("每笔借阅在网上可续借次数："), webGroup);
    renewCaption->setBuddy(m_webRenewLimit);
    webLayout->addWidget(reserveCaption, 0, 0);
    webLayout->addWidget(m_webReserveLimit, 0, 1);
    webLayout->addWidget(renewCaption, 1, 0);
    webLayout->addWidget(m_webRenewLimit, 1, 1);

    // The group has no title; its check box serves as the heading.
    auto *backupGroup = new QGroupBox(this);
    m_backupCheck = new QCheckBox(QStringLiteral("退出系统时自动备份数据"), backupGroup);
    m_backupCheck->setObjectName(QStringLiteral("BackUpOnExitCheck"));
    m_backupPath = new QLineEdit(backupGroup);
    m_backupPath->setObjectName(QStringLiteral("BackupPath"));
    // Room for a whole path such as "/home/library/qandor/backup".
    m_backupPath->setMinimumWidth(m_backupPath->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 44);
    m_browse = new QPushButton(QStringLiteral("..."), backupGroup);
    m_browse->setObjectName(QStringLiteral("BackupPathButton"));
    auto *backupLayout = new QGridLayout(backupGroup);
    // The check box and the caption span both columns. Column 0, which holds the path, takes all
    // extra width, so the browse button stays narrow.
    backupLayout->addWidget(m_backupCheck, 0, 0, 1, 2);
    backupLayout->addWidget(new QLabel(QStringLiteral("自定义备份路径："), backupGroup), 1, 0, 1, 2);
    backupLayout->addWidget(m_backupPath, 2, 0);
    backupLayout->addWidget(m_browse, 2, 1);
    backupLayout->setColumnStretch(0, 1);

    // "&S" and "&Q" give the buttons Alt+S and Alt+Q shortcuts.
    auto *save = new QPushButton(QStringLiteral("保存退出(&S)"), this);
    save->setObjectName(QStringLiteral("RzBitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("取消退出(&Q)"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto *right = new QVBoxLayout;
    right->addWidget(warnGroup);
    right->addWidget(pageGroup);
    right->addWidget(webGroup);
    right->addWidget(backupGroup);
    right->addStretch();
    right->addLayout(buttons);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(nameGroup);
    layout->addLayout(columns);
    // Sized to its contents and not resizable: every caption shows whole
    // whatever the font.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Shared by the toggle handler and the constructor's last line, so the path box and the browse
    // button are always enabled together.
    auto enablePath = [this](bool on) {
        m_backupPath->setEnabled(on);
        m_browse->setEnabled(on);
    };
    // Switching the backup on moves focus to the path box so a folder can be typed at once.
    // Switching it off leaves focus where it is.
    connect(m_backupCheck, &QCheckBox::toggled, this, [this, enablePath](bool on) {
        enablePath(on);
        if (on)
            m_backupPath->setFocus();
    });
    connect(m_browse, &QPushButton::clicked, this, &SystemParametersDialog::browseFolder);
    // The signal ignores the bool that saveAndClose returns; the dialog closes or stays open
    // inside that method.
    connect(save, &QPushButton::clicked, this, &SystemParametersDialog::saveAndClose);
    // Cancel writes nothing more. However, if load had to lay a missing SysParameter row and set
    // BACKUPONEXIT, that already happened when the dialog was built.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The toggled connection already exists here. When showValues checks a previously unchecked
    // backup box, the handler also runs and gives the path box focus.
    loadValues();
    enablePath(m_backupCheck->isChecked());
}

// Calls the logic again on every use, so a missing row is laid on each call, not only the first.
void SystemParametersDialog::loadValues()
{
    showValues(m_logic.load());
}

// The enabled state of the path box and browse button is set directly here. setChecked emits
// toggled only when the state changes, so an unchanged unchecked box would otherwise leave them as
// they were.
void SystemParametersDialog::showValues(const SysParameterValues &v)
{
    m_rAuto->setChecked(v.readerAuto);
    m_rLength->setValue(v.readerLength);
    m_bAuto->setChecked(v.bookAuto);
    m_bLength->setValue(v.bookLength);
    m_mAuto->setChecked(v.magazineAuto);
    m_mLength->setValue(v.magazineLength);
    m_bookWarn->setChecked(v.bookOverdueWarn);
    m_magWarn->setChecked(v.magazineOverdueWarn);
    m_pageSize->setValue(v.pageSize);
    m_libraryName->setText(v.libraryName);
    m_webReserveLimit->setValue(v.webReserveLimit);
    m_webRenewLimit->setValue(v.webRenewLimit);
    m_backupCheck->setChecked(v.backupOnExit);
    m_backupPath->setEnabled(v.backupOnExit);
    m_browse->setEnabled(v.backupOnExit);
    m_backupPath->setText(v.backupPath);
}

// The library name is trimmed here. The backup path is kept as typed; the logic trims it when it
// checks and stores it.
SysParameterValues SystemParametersDialog::values() const
{
    SysParameterValues v;
    v.readerAuto = m_rAuto->isChecked();
    v.readerLength = m_rLength->value();
    v.bookAuto = m_bAuto->isChecked();
    v.bookLength = m_bLength->value();
    v.magazineAuto = m_mAuto->isChecked();
    v.magazineLength = m_mLength->value();
    v.bookOverdueWarn = m_bookWarn->isChecked();
    v.magazineOverdueWarn = m_magWarn->isChecked();
    v.pageSize = m_pageSize->value();
    v.libraryName = m_libraryName->text().trimmed();
    v.webReserveLimit = m_webReserveLimit->value();
    v.webRenewLimit = m_webRenewLimit->value();
    v.backupOnExit = m_backupCheck->isChecked();
    v.backupPath = m_backupPath->text();
    return v;
}

// Only PathMissing keeps the dialog open, with focus on the path box. Saved and Failed both
// accept, because the logic has already shown its message.
bool SystemParametersDialog::saveAndClose()
{
    if (m_logic.save(values()) == SystemParametersLogic::SaveResult::PathMissing) {
        m_backupPath->setFocus();
        return false;
    }
    accept();
    return true;
}

// The chooser opens at the hub's current backup folder. Cancelling returns an empty string, which
// leaves the box unchanged. Native separators turn "C:/data" into "C:\data" on Windows.
void SystemParametersDialog::browseFolder()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("请选择存储数据备份的文件夹："), m_hub.g.backupPath);
    if (!dir.isEmpty())
        m_backupPath->setText(QDir::toNativeSeparators(dir));
}

} // namespace qandor
