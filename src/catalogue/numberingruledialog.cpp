/*
 * The automatic numbering settings dialog. Three panels (reader, book and magazine) each hold a
 * switch and a length spin. They are filled from loadNumberingSettings on the first show and
 * written back through saveNumberingSettings. setCaller() comes before show, so a book or magazine
 * editor sees only its own panel. done() handles every way of closing and sends that editor a new
 * proposed number while it is adding. m_loaded, m_closing and m_settings carry state between show,
 * save and close.
 */
#include "catalogue/numberingruledialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qandor {

namespace {
// The object names the book and magazine editors give themselves; setCaller() and done() compare
// against these.
const QString BookCaller = QStringLiteral("frmAddOrEditBookInfor");
const QString MagazineCaller = QStringLiteral("frmAddOrEditMagazineInfor");
} // namespace

NumberingRuleDialog::NumberingRuleDialog(Database &db, MessageSink &messages, QWidget *parent)
    : QDialog(parent)
    , m_db(db), m_messages(messages)
{
    setObjectName(QStringLiteral("frmCreateNum"));
    setWindowTitle(QStringLiteral("自动编号规则设置"));
    auto *layout = new QVBoxLayout(this);
    m_rBox = makeBox("R_Box", QStringLiteral("读者编号规则设置"), "R_Auto",
                     QStringLiteral("启用系统自动编号规则为新添读者编号  编号长度："), "R_Length", m_rAuto, m_rLength);
    m_bBox = makeBox("B_Box", QStringLiteral("图书编号规则设置"), "B_Auto",
                     QStringLiteral("启用系统自动编号规则为新添图书编号  编号长度："), "B_Length", m_bAuto, m_bLength);
    m_mBox = makeBox("M_Box", QStringLiteral("期刊编号规则设置"), "M_Auto",
                     QStringLiteral("启用系统自动编号规则为新添期刊编号  编号长度："), "M_Length", m_mAuto, m_mLength);
    layout->addWidget(m_rBox);
    layout->addWidget(m_bBox);
    layout->addWidget(m_mBox);

    auto *intro = new QGroupBox(this);
    intro->setObjectName(QStringLiteral("Intro_Box"));
    auto *introLayout = new QVBoxLayout(intro);
    auto *note = new QLabel(QStringLiteral("说明：\n    系统自动编号规则是根据用户设置的编号长度顺序编号。\n"
                                           "例如:编号长度设置为：5，则系统降根据数据录入的次序，依\n"
                                           "次为数据编号为：00001、00002、00003……"),
                            intro);
    introLayout->addWidget(note);
    layout->addWidget(intro);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保存退出(&S)"), this);
    save->setObjectName(QStringLiteral("RzBitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("取消退出(&Q)"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtn2"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Save goes through saveAndClose(), which closes the dialog itself, and cancel rejects; both
    // routes end in done().
    connect(save, &QPushButton::clicked, this, [this] { saveAndClose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects too
    // Fixed to the size needed for all three panels; setCaller() can shorten it later.
    setFixedSize(sizeHint());
}

// Builds one panel and hands its check box and spin back through the reference parameters, so the
// constructor stores them in m_rAuto, m_rLength and the matching members.
QGroupBox *NumberingRuleDialog::makeBox(const char *name, const QString &title, const char *checkName,
                                  const QString &checkText, const char *spinName, QCheckBox *&check, QSpinBox *&spin)
{
    auto *box = new QGroupBox(title, this);
    box->setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(box);
    check = new QCheckBox(checkText, box);
    check->setObjectName(QString::fromLatin1(checkName));
    spin = new QSpinBox(box);
    spin->setObjectName(QString::fromLatin1(spinName));
    // The range holds typed values within 1..10 (0 becomes 1, 11 becomes 10).
    spin->setRange(MinNumberLength, MaxNumberLength);
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spin->setToolTip(QStringLiteral("输入数值的范围限制在1～10之间"));
    row->addWidget(check);
    row->addWidget(spin);
    row->addStretch();
    return box;
}

// Any other caller keeps all three panels. The book editor hides the reader and magazine panels,
// and the magazine editor hides the reader and book panels. The fixed height drops by 120 but
// never below 120, so 400 becomes 280 and 200 becomes 120.
void NumberingRuleDialog::setCaller(const QString &callerName, bool callerAdding)
{
    m_caller = callerName;
    m_callerAdding = callerAdding;
    if (callerName != BookCaller && callerName != MagazineCaller)
        return;
    m_rBox->hide();
    (callerName == BookCaller ? m_mBox : m_bBox)->hide();
    setFixedSize(width(), std::max(120, height() - 120));
}

// A database error shows a message and leaves both the controls and m_loaded unchanged, so the
// next show tries again. On success the six controls take the stored values, and m_loaded stops
// any further reloads.
bool NumberingRuleDialog::loadSettings()
{
    try {
        m_settings = loadNumberingSettings(m_db);
    } catch (const DbError &e) {
        m_messages.show(QStringLiteral("数据打开时发生错误，可能是由于数据文件以独占方式打开或者数据库文件已经损坏所造成！"),MessageKind::Error);
        Q_UNUSED(e);
        return false;
    }
    m_rAuto->setChecked(m_settings.reader.autoOn);
    m_rLength->setValue(m_settings.reader.length);
    m_bAuto->setChecked(m_settings.book.autoOn);
    m_bLength->setValue(m_settings.book.length);
    m_mAuto->setChecked(m_settings.magazine.autoOn);
    m_mLength->setValue(m_settings.magazine.length);
    m_loaded = true;
    return true;
}

// Reads the six controls as they stand, and passes each length through clampNumberLength on top of
// the spin's own range.
NumberingSettings NumberingRuleDialog::settingsOnScreen() const
{
    NumberingSettings s;
    s.reader = {m_rAuto->isChecked(), clampNumberLength(m_rLength->value())};
    s.book = {m_bAuto->isChecked(), clampNumberLength(m_bLength->value())};
    s.magazine = {m_mAuto->isChecked(), clampNumberLength(m_mLength->value())};
    return s;
}

// If the settings were never loaded, they are loaded first, and a load failure is reported as a
// save error too. m_settings takes the written values before accept(), so the proposal made in
// done() uses the new length. accept() runs whether or not the save worked.
bool NumberingRuleDialog::saveAndClose()
{
    bool ok = false;
    try {
        if (!m_loaded && !loadSettings())
            throw DbError(QStringLiteral("NumberingRuleDialog"), QString(), QString());
        const NumberingSettings s = settingsOnScreen();
        saveNumberingSettings(m_db, s);
        m_settings = s;
        ok = true;
    } catch (const DbError &) {
        m_messages.show(QStringLiteral("数据保存时发生错误，请检查数据输入是否合法！"), MessageKind::Error);
    }
    if (ok) {
        emit saved();
        m_messages.show(QStringLiteral("数据保存成功！"), MessageKind::Information);
    }
    accept();
    return ok;
}

// m_closing limits the proposal to one per showing, even if done() is entered again; showEvent()
// clears it. The length comes from m_settings: the saved values after a successful save, otherwise
// the loaded ones.
void NumberingRuleDialog::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        // The editor that opened us while adding gets a fresh proposal,
        // whatever the switch says and however the dialog was closed.
        if (m_callerAdding && (m_caller == BookCaller || m_caller == MagazineCaller)) {
            const NumberKind kind = m_caller == BookCaller ? NumberKind::Book : NumberKind::Magazine;
            if (const auto number = proposeItemNumber(m_db, m_messages, kind, m_settings.rule(kind).length))
                emit numberProposed(*number);
        }
    }
    QDialog::done(result);
}

// Loading waits for the first show, so a dialog that is never shown reads the database only
// through saveAndClose().
void NumberingRuleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_closing = false;
    if (!m_loaded)
        loadSettings();
}

} // namespace qandor
