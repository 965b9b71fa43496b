/*
 * Adds or edits one reader. showReader fills the editors from a Reader copy, and readerOnScreen
 * reads them back for a save. The type, 办证日期 and number rules run when focus leaves those boxes,
 * through eventFilter. save runs any rule still pending first, so a key that saves without leaving
 * a box still gets it applied. ReaderBook supplies the lists, defaults, type rule, numbering,
 * checks and writing; the dialog turns its save result into focusing an editor, offering another
 * number, closing or starting a fresh reader. m_filling silences the leave rules while the dialog
 * sets the boxes itself.
 */
#include "readers/readereditordialog.h"
#include "data/statuswords.h"
#include "readers/readerwidgets.h"
#include "readers/passwordslip.h"
#include "readers/photocapturedialog.h"
#include "reports/choicelisteditordialog.h"
#include "widgets/datebox.h"
#include "widgets/keyboardpaths.h"
#include "widgets/pictures.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

namespace {
// Given to the number, name and type editors in the constructor.
const QString Required = QStringLiteral("background-color:#a6caf0;"); // sky blue: must be filled

// The object names matter: focusEditor finds an editor by the name a failed check reports, and
// save focuses "R_NO" by name.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// Items are added after editability is set; a non-editable combo lets the operator only pick one
// of `items`.
QComboBox *combo(QWidget *parent, const char *name, bool editable, const QStringList &items = {})
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->addItems(items);
    return c;
}
} // namespace

// m_adding is fixed here from whether `existing` is null. It decides which save buttons and
// whether 重置密码 show, whether the deposit is locked, whether the type rule may set the deposit, and
// whether numberLeft proposes numbers.
ReaderEditorDialog::ReaderEditorDialog(Database &db, MessageSink &messages, NumberRule numbering, const Reader *existing,
                                                   QWidget *parent)
    : QDialog(parent)
    , m_book(db, messages, numbering)
    , m_adding(existing == nullptr)
{
    setObjectName(QStringLiteral("frmAddOrEditReaderInfor"));
    setWindowTitle(m_adding ? QStringLiteral("添加读者信息") : QStringLiteral("修改当前选中的读者信息"));
    ensureCameraRegistered();

    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("读者基本信息(注：蓝色编辑框为必填项目)"), this);
    auto *g = new QGridLayout(group);
    outer->addWidget(group);

    m_no = lineEdit(group, "R_NO", 50);
    m_name = lineEdit(group, "R_Name", 50);
    m_sex = combo(group, "R_sex", false, {QStringLiteral("男"), QStringLiteral("女")});
    m_type = combo(group, "R_Type", true);
    m_deposit = new MoneyEdit(group);
    m_deposit->setObjectName(QStringLiteral("R_foregift"));
    m_limitFlag = combo(group, "R_LimitFlag", false, {Status::Validity::Unlimited, Status::Validity::Limited});
    m_endDay = new DateBox(group);
    m_endDay->setObjectName(QStringLiteral("R_EndDay"));
    m_birthDay = new DateBox(group);
    m_birthDay->setObjectName(QStringLiteral("R_BirthDay"));
    m_part = combo(group, "R_Part", true);
    m_createDay = new DateBox(group);
    m_createDay->setObjectName(QStringLiteral("R_CreateDay"));
    // All three date boxes get the book's today, the same day readerOnScreen and createDayLeft
    // fall back to.
    for (DateBox *d : {m_endDay, m_birthDay, m_createDay})
        d->setToday(m_book.today());
    m_tel = lineEdit(group, "R_Tel", 50);
    m_email = lineEdit(group, "R_Email", 100);
    m_adr = lineEdit(group, "R_adr", 255);
    m_memo = new QPlainTextEdit(group);
    m_memo->setObjectName(QStringLiteral("R_Memo"));
    m_memo->setFixedHeight(60);
    for (QWidget *w : {static_cast<QWidget *>(m_no), static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_type)})
        w->setStyleSheet(Required);

    // Each pair puts its caption in grid column col*2 and its editor in col*2+1, so two pairs fill
    // columns 0 to 3. The address and memo rows span columns 1 to 3, and the photo box takes
    // column 4 over rows 0 to 7.
    auto put = [&](int row, int col, const QString &caption, QWidget *w) {
        g->addWidget(new QLabel(caption, group), row, col * 2);
        g->addWidget(w, row, col * 2 + 1);
    };
    put(0, 0, QStringLiteral("读者编号："), m_no);
    put(0, 1, QStringLiteral("读者姓名："), m_name);
    put(1, 0, QStringLiteral("读者性别："), m_sex);
    put(1, 1, QStringLiteral("读者类型："), m_type);
    put(2, 0, QStringLiteral("押金："), m_deposit);
    put(2, 1, QStringLiteral("有效期限制："), m_limitFlag);
    put(3, 0, QStringLiteral("截止日期："), m_endDay);
    put(3, 1, QStringLiteral("出生日期："), m_birthDay);
    put(4, 0, QStringLiteral("单位部门："), m_part);
    put(4, 1, QStringLiteral("办证日期："), m_createDay);
    put(5, 0, QStringLiteral("联系电话："), m_tel);
    put(5, 1, QStringLiteral("电子邮箱："), m_email);
    g->addWidget(new QLabel(QStringLiteral("联系地址："), group), 6, 0);
    g->addWidget(m_adr, 6, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("备注信息："), group), 7, 0);
    g->addWidget(m_memo, 7, 1, 1, 3);

    auto *photoBox = new QGroupBox(QStringLiteral("照片"), group);
    auto *pv = new QVBoxLayout(photoBox);
    m_pic = new QLabel(photoBox);
    m_pic->setObjectName(QStringLiteral("Pic"));
    // 100 by 125 with scaled contents; loadPhotoFile asks for the same size, passed as 125, 100.
    m_pic->setFixedSize(100, 125);
    m_pic->setFrameShape(QFrame::Box);
    m_pic->setAlignment(Qt::AlignCenter);
    m_pic->setScaledContents(true);
    pv->addWidget(m_pic, 0, Qt::AlignHCenter);
    // Each photo button is connected to the given member slot and stacked under the picture.
    auto photoButton = [&](const char *name, const QString &text, void (ReaderEditorDialog::*slot)()) {
        auto *b = new QPushButton(text, photoBox);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        pv->addWidget(b);
    };
    photoButton("pic_add", QStringLiteral("选择照片"), &ReaderEditorDialog::choosePhoto);
    photoButton("takephoto", QStringLiteral("视频拍照"), &ReaderEditorDialog::takePhoto);
    photoButton("pic_del", QStringLiteral("清除照片"), &ReaderEditorDialog::clearPhoto);
    g->addWidget(photoBox, 0, 4, 8, 1);

    auto *buttons = new QHBoxLayout;
    auto *readCard = new QPushButton(QStringLiteral("读卡(&R)"), this);
    readCard->setObjectName(QStringLiteral("RzBitBtn1"));
    readCard->hide(); // no card reader device is supported
    buttons->addWidget(readCard);
    // A stored reader's web catalogue password is replaced by a one-time
    // code handed over at the desk; a new reader has none to reset.
    auto *resetPassword = new QPushButton(QStringLiteral("重置密码"), this);
    resetPassword->setObjectName(QStringLiteral("B_ResetPassword"));
    resetPassword->setToolTip(QStringLiteral("生成网上图书馆一次性密码，读者原来的密码随即失效"));
    resetPassword->setAutoDefault(false);
    resetPassword->setVisible(!m_adding);
    connect(resetPassword, &QPushButton::clicked, this, &ReaderEditorDialog::resetPassword);
    buttons->addWidget(resetPassword);
    buttons->addStretch();
    m_saveContinue = new QPushButton(QStringLiteral("保存继续(&A)"), this);
    m_saveContinue->setObjectName(QStringLiteral("SaveAndContinu"));
    m_saveClose = new QPushButton(QStringLiteral("保存退出(&S)"), this);
    m_saveClose->setObjectName(QStringLiteral("SaveAndClose"));
    auto *cancel = new QPushButton(QStringLiteral("取消退出(&Q)"), this);
    cancel->setObjectName(QStringLiteral("CancelAndClose"));
    buttons->addWidget(m_saveContinue);
    buttons->addWidget(m_saveClose);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // Only a new reader can be saved and followed by another; an edit has just 保存退出 and 取消退出.
    m_saveContinue->setVisible(m_adding);
    connect(m_saveContinue, &QPushButton::clicked, this, &ReaderEditorDialog::saveAndContinue);
    connect(m_saveClose, &QPushButton::clicked, this, &ReaderEditorDialog::saveAndClose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Dialog show, step 1: the lists.
    m_typeItems = m_book.typeNames();
    // The type list is also kept in m_typeItems, which save and check receive.
    m_type->addItems(m_typeItems);
    m_part->addItems(m_book.departments());
    // activated fires only on the operator's choice, so filling the list in code never opens the
    // list editor.
    connect(m_part, &QComboBox::activated, this, &ReaderEditorDialog::departmentChosen);
    // These three boxes are watched so eventFilter sees focus leave them and runs their rules.
    for (QWidget *w : {static_cast<QWidget *>(m_type), static_cast<QWidget *>(m_createDay), static_cast<QWidget *>(m_no)})
        w->installEventFilter(this);

    makeEnterMoveOn(this);
    if (existing) {
        // m_startNumber keeps the number as stored and is handed to save and check; when adding,
        // startNewReader leaves it empty.
        m_reader = *existing;
        m_startNumber = existing->number;
        showReader(m_reader);
        // The deposit was taken when the card was issued and stands in that
        // day's figures; an edit neither takes nor changes money.
        m_deposit->setReadOnly(true);
        m_deposit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        m_deposit->setToolTip(QStringLiteral("押金在办证时收取，修改读者信息时不能更改"));
        // The stored deposit and end date stand until the type or the day changes.
        m_typeRuleFor = m_type->currentText();
        m_createDayRuleFor = m_createDay->date();
        m_no->setFocus();
    } else {
        startNewReader();
    }
    // Sized after every button has been shown or hidden for the mode, then fixed.
    setFixedSize(sizeHint());
    // Taken last, after the reader is shown and the rules recorded, so Esc only asks when the
    // operator has changed something since.
    m_untouched = formState(this);
}

void ReaderEditorDialog::keyPressEvent(QKeyEvent *event)
{
    // When the operator declines, the key is accepted and not passed on, so QDialog does not
    // reject the dialog.
    if (isEscape(event) && !mayCloseOnEscape(this, m_untouched, m_book.messages())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReaderEditorDialog::showReader(const Reader &r)
{
    // The flag stays set until every box is filled, so eventFilter runs no rule meanwhile.
    m_filling = true;
    m_no->setText(r.number);
    m_name->setText(r.name);
    // 女 picks index 1 and 男 index 0; any other word gives -1, which shows no choice.
    m_sex->setCurrentIndex(r.sex == QStringLiteral("女") ? 1 : r.sex == QStringLiteral("男") ? 0 : -1);
    // The index is looked up first, then the edit text set, so a type missing from the list still
    // shows as typed.
    m_type->setCurrentIndex(m_type->findText(r.type));
    m_type->setEditText(r.type);
    m_deposit->setMoney(r.deposit);
    m_limitFlag->setCurrentIndex(r.limitFlag == Status::Validity::Limited ? 1 : 0);
    m_endDay->setDate(r.endDay);
    m_birthDay->setDate(r.birthDay);
    // The index is cleared first so the shown text is the stored department even when it is not in
    // the list.
    m_part->setCurrentIndex(-1);
    m_part->setEditText(r.department);
    m_createDay->setDate(r.createDay);
    m_tel->setText(r.tel);
    m_email->setText(r.email);
    m_adr->setText(r.address);
    m_memo->setPlainText(r.memo);
    m_photo = r.photo;
    // An empty photo is passed as a null QVariant; when nothing can be shown the label is cleared.
    if (!Pictures::loadJpegToImage(m_pic, m_photo.isEmpty() ? QVariant() : QVariant(m_photo)))
        m_pic->clear();
    m_filling = false;
}

void ReaderEditorDialog::startNewReader()
{
    m_reader = m_book.newReader();
    m_startNumber.clear();
    showReader(m_reader);
    m_typeRuleFor = m_type->currentText();
    m_createDayRuleFor = m_createDay->date();
    // With automatic numbering that produced a number the operator starts on the name; otherwise
    // on the number.
    if (m_book.numbering().autoOn && !m_reader.number.isEmpty())
        m_name->setFocus();
    else
        m_no->setFocus();
}

Reader ReaderEditorDialog::readerOnScreen() const
{
    // Starts from the copy so fields with no editor, such as the id, pass through unchanged.
    Reader r = m_reader;
    r.number = m_no->text();
    r.name = m_name->text();
    r.sex = m_sex->currentText();
    r.type = m_type->currentText();
    r.deposit = m_deposit->money();
    r.limitFlag = m_limitFlag->currentText();
    r.endDay = m_endDay->date();
    r.birthDay = m_birthDay->date();
    r.department = m_part->currentText();
    r.createDay = m_createDay->date();
    // An empty or unreadable 办证日期 is saved as today; save has already refused unreadable text
    // through datesReadable.
    if (!r.createDay.isValid())
        r.createDay = m_book.today();
    r.tel = m_tel->text();
    r.email = m_email->text();
    r.address = m_adr->text();
    r.memo = m_memo->toPlainText();
    r.photo = m_photo;
    return r;
}

void ReaderEditorDialog::typeLeft()
{
    // The rule is recorded as run before the empty check, so an empty type is not retried at every
    // leave.
    Reader r = readerOnScreen();
    m_typeRuleFor = r.type;
    m_createDayRuleFor = m_createDay->date();
    if (r.type.trimmed().isEmpty())
        return;
    // applyType fills the deposit, limit flag and end date from the type. Only a new reader takes
    // the deposit, since an edit locks it; the other two always follow.
    m_book.applyType(r);
    if (m_adding)
        m_deposit->setMoney(r.deposit);
    m_limitFlag->setCurrentIndex(r.limitFlag == Status::Validity::Limited ? 1 : 0);
    m_endDay->setDate(r.endDay);
}

void ReaderEditorDialog::createDayLeft()
{
    const QDate d = m_createDay->date();
    m_createDayRuleFor = d;
    if (!d.isValid()) {
        // Unreadable text stays for the save to name; only an empty box means today.
        if (m_createDay->isReadable())
            m_createDay->setDate(m_book.today());
        return;
    }
    // A 办证日期 equal to today leaves the type's results as they are; any other day runs the type
    // rule again.
    if (d != m_book.today())
        typeLeft();
}

void ReaderEditorDialog::numberLeft()
{
    // Only a new reader, with automatic numbering on and an empty box, gets a proposal.
    if (!m_adding || !m_book.numbering().autoOn || !m_no->text().trimmed().isEmpty())
        return;
    // proposeNumber may give nothing, and the box then stays empty.
    if (const auto n = m_book.proposeNumber())
        m_no->setText(*n);
}

bool ReaderEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only a move to another box of this window counts as leaving: not a
    // switch to another program, nor the type list dropping down.
    if (isLeaveWithinWindow(event) && !m_filling) {
        // The type and date rules run only when the box differs from what they last ran for, so
        // leaving an unchanged box changes nothing. The number rule runs on every leave and
        // returns early itself.
        if (watched == m_type && m_type->currentText() != m_typeRuleFor)
            typeLeft();
        else if (watched == m_createDay && m_createDay->date() != m_createDayRuleFor)
            createDayLeft();
        else if (watched == m_no)
            numberLeft();
    }
    // The event is never consumed; the boxes still get it.
    return QDialog::eventFilter(watched, event);
}

void ReaderEditorDialog::runPendingRules()
{
    // Number first, then type, then date; createDayLeft may run typeLeft again for a day other
    // than today.
    numberLeft();
    if (m_type->currentText() != m_typeRuleFor)
        typeLeft();
    if (m_createDay->date() != m_createDayRuleFor)
        createDayLeft();
}

void ReaderEditorDialog::departmentChosen(int index)
{
    // Any real department is simply kept as chosen; only the edit entry opens the list editor.
    if (m_part->itemText(index) != EditListEntry)
        return;
    // `list` is only scratch for the editor. The departments are read again from the book, and the
    // box is left blank so the edit entry's text does not stay as the department.
    QStringList list;
    editListValues(m_book.database(), m_book.messages(), list, QStringLiteral("单位部门"), QStringLiteral("名称"), this);
    m_part->clear();
    m_part->addItems(m_book.departments());
    m_part->setCurrentIndex(-1);
    m_part->setEditText(QString());
}

void ReaderEditorDialog::focusEditor(const QString &name)
{
    if (auto *w = findChild<QWidget *>(name)) {
        w->setFocus();
        // A line edit's text is also selected so typing replaces it.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

bool ReaderEditorDialog::save(bool close)
{
    // Rules run before the date check, so createDayLeft can still turn an empty 办证日期 into today.
    runPendingRules();
    if (!datesReadable())
        return false;
    Reader r = readerOnScreen();
    m_filling = true; // the focus moves below must not re-run the leave rules
    const auto result = m_book.save(r, m_adding, m_startNumber, m_typeItems);
    m_filling = false;
    switch (result) {
    case ReaderBook::SaveResult::Refused:
        // On Refused the book's check is run again on the same reader to learn which editor to
        // focus.
        if (const auto failure = m_book.check(r, m_adding, m_startNumber, m_typeItems))
            focusEditor(failure->focus);
        return false;
    case ReaderBook::SaveResult::Collision:
        m_no->setText(r.number); // the next free number, offered for another try
        focusEditor(QStringLiteral("R_NO"));
        return false;
    // On Failed the dialog stays open with everything as typed.
    case ReaderBook::SaveResult::Failed:
        return false;
    case ReaderBook::SaveResult::Saved:
        break;
    }
    // r.id is read after the save, and the manager selects the last id in this list.
    m_savedIds << r.id;
    emit readerSaved(r.id);
    if (close) {
        accept();
    } else {
        // The photo is cleared before startNewReader, and m_untouched is taken again so Esc
        // compares against the fresh form.
        m_pic->clear();
        m_photo.clear();
        startNewReader();
        m_untouched = formState(this);
    }
    return true;
}

bool ReaderEditorDialog::datesReadable()
{
    // Checked in this order; only the first unreadable box is named, focused and selected.
    const std::pair<DateBox *, QString> boxes[] = {{m_endDay, QStringLiteral("截止日期")},
                                                   {m_birthDay, QStringLiteral("出生日期")},
                                                   {m_createDay, QStringLiteral("办证日期")}};
    for (const auto &[box, caption] : boxes) {
        if (box->isReadable())
            continue;
        m_book.messages().warn(unreadableDateMessage(caption, box->text()));
        box->setFocus();
        box->selectAll();
        return false;
    }
    return true;
}

void ReaderEditorDialog::resetPassword()
{
    // The stored reader, not the boxes: an unsaved number is no reader yet.
    const QString code = m_book.resetPassword(m_reader);
    // An empty code means no reset; nothing is shown.
    if (code.isEmpty())
        return;
    const PasswordSlip slip{m_reader.number.trimmed(), m_reader.name.trimmed(), code};
    // When the showCode hook is set, it gets the slip in place of the window.
    if (showCode) {
        showCode(slip);
        return;
    }
    OneTimeCodeDialog dialog(slip, this);
    dialog.exec();
}

bool ReaderEditorDialog::saveAndContinue() { return save(false); }
bool ReaderEditorDialog::saveAndClose() { return save(true); }

bool ReaderEditorDialog::loadPhotoFile(const QString &path)
{
    // The picture comes back as JPEG bytes; on failure m_photo keeps the previous photo.
    const auto jpeg = Pictures::loadImageFile(m_pic, path, 125, 100, (&m_book.messages()));
    if (!jpeg)
        return false;
    m_photo = *jpeg;
    return true;
}

void ReaderEditorDialog::setPhoto(const QByteArray &jpeg)
{
    m_photo = jpeg;
    // The bytes are stored even when the label cannot show them.
    if (!Pictures::loadJpegToImage(m_pic, QVariant(jpeg)))
        m_pic->clear();
}

void ReaderEditorDialog::choosePhoto()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择照片"), QString(),
                                                      QStringLiteral("图片文件 (*.jpg *.JPG *.jpeg *.bmp *.BMP)"));
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        loadPhotoFile(path);
}

void ReaderEditorDialog::clearPhoto()
{
    // Clearing an empty photo only warns; nothing changes.
    if (m_photo.isEmpty()) {
        m_book.messages().show(QStringLiteral("当前照片已经为已经为空！"), MessageKind::Warning);
        return;
    }
    m_photo.clear();
    m_pic->clear();
}

void ReaderEditorDialog::takePhoto()
{
    // Nothing captured (no camera, or the operator left): the photo stays.
    if (const auto jpeg = Pictures::capturePhoto(this, (&m_book.messages())))
        setPhoto(*jpeg);
}

} // namespace qandor
