/*
 * A design-driven record editor. buildUi lays out the fields listed in the Design, binds each one
 * to its column through EditorBinding, and adds the picture box, volume generator, entry
 * parameters and save buttons. Record state lives in the object returned by logicBase(). Handlers
 * that change it first pull() the controls into the record, let the logic act, then push() the
 * result back. startAdd or startEdit must follow buildUi, because they use the controls it finds
 * by name. Closing sets m_closing and cancels lookups, so late signals reach no handler.
 */
#include "catalogue/itemeditordialog.h"
#include "catalogue/publishersdialog.h"
#include "catalogue/numberingruledialog.h"
#include "catalogue/classpickerdialog.h"
#include "widgets/datebox.h"
#include "widgets/keyboardpaths.h"
#include "widgets/pictures.h"

#include <QCheckBox>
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
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qandor {

namespace {
// Converts the UTF-8 literals held in the Design to QString.
QString u(const char *s) { return QString::fromUtf8(s); }
} // namespace

// The constructor only stores references; no widget exists until buildUi runs.
ItemEditorDialog::ItemEditorDialog(const CatalogueContext &ctx, const Design &design, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_db(ctx.db()), m_messages(ctx.messages()), m_design(design)
{
}

ItemEditorDialog::~ItemEditorDialog()
{
    // The boxes report leaving when they are destroyed after this part of
    // the window is gone; they must not reach the handlers any more.
    m_closing = true;
    // m_closing is already set, so anything these deletions trigger on the way out finds the flag.
    delete m_lookup;
    delete m_cover;
    // Only connections whose receiver is this dialog are cut; connections among the children
    // remain.
    const auto controls = findChildren<QWidget *>();
    for (QWidget *w : controls)
        w->disconnect(this);
}

QCheckBox *ItemEditorDialog::checkBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(u(name));
    return c;
}

QSpinBox *ItemEditorDialog::generatorSpin(QWidget *parent, const char *name, int min, int max, int value)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(u(name));
    s->setRange(min, max);
    s->setValue(value);
    // Each spin is created disabled, so something else must enable it before it can change.
    s->setEnabled(false);
    s->setToolTip(QStringLiteral("输入数值的范围限制在2～99之间"));
    return s;
}

void ItemEditorDialog::buildUi()
{
    auto *lookup = EditorWidgets::buildLookupGroup(this, m_design.bookLookup);
    bindLookup(lookup);
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    // F2 moves focus to the search box found by object name inside the group; if it is missing,
    // the key does nothing.
    connect(f2, &QShortcut::activated, this, [lookup] {
        if (auto *box = lookup->findChild<QLineEdit *>(QStringLiteral("isbninput")))
            box->setFocus();
    });

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget(tabs);
    tabs->addTab(page, u(m_design.page));
    auto *grid = new QGridLayout;
    // Ordinary fields go three to a row, each taking two grid columns (label at col*2, control at
    // col*2+1), so a row spans columns 0 to 5.
    int row = 0, col = 0;
    QWidget *previous = nullptr;
    for (const Field &f : m_design.fields) {
        QWidget *control = nullptr;
        QWidget *cell = nullptr;
        switch (f.kind) {
        case FieldKind::Line:
        case FieldKind::ReadOnly: {
            // Date columns get the date box: typed in place, or picked from its calendar.
            auto *e = EditorRecords::isDateColumn(u(f.column)) ? new DateBox(page) : new QLineEdit(page);
            // Both branches share the pointer type QLineEdit, so read-only applies to date boxes
            // too.
            e->setReadOnly(f.kind == FieldKind::ReadOnly);
            control = cell = e;
            break;
        }
        case FieldKind::Chooser: {
            auto *e = new QLineEdit(page);
            auto *b = new QToolButton(page);
            b->setText(QStringLiteral("…"));
            // The button takes no focus, so Tab runs from edit to edit; Return in the edit opens
            // the chooser through eventFilter instead.
            b->setFocusPolicy(Qt::NoFocus);
            b->setObjectName(u(f.name) + QStringLiteral("Button"));
            cell = new QWidget(page);
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(1);
            h->addWidget(e);
            h->addWidget(b);
            control = e;
            // Only the field named by typeNoName opens the class chooser; every other Chooser
            // field opens the publisher list.
            if (u(f.name) == u(m_design.typeNoName))
                connect(b, &QToolButton::clicked, this, &ItemEditorDialog::chooseClass);
            else
                connect(b, &QToolButton::clicked, this, &ItemEditorDialog::choosePublisher);
            e->installEventFilter(this);
            break;
        }
        case FieldKind::Combo: {
            auto *c = new QComboBox(page);
            c->setEditable(true);
            // NoInsert keeps typed text from being added to the list as a new item.
            c->setInsertPolicy(QComboBox::NoInsert);
            control = cell = c;
            break;
        }
        case FieldKind::Memo: {
            auto *m = new QPlainTextEdit(page);
            // Tab moves on instead of inserting a tab character, keeping the memo in the tab
            // order.
            m->setTabChangesFocus(true);
            m->setMaximumHeight(60);
            control = cell = m;
            break;
        }
        }
        // This object name is what findChild uses below to find m_no, m_name and the other named
        // controls.
        control->setObjectName(u(f.name));
        m_binding.bind(u(f.column), control);
        auto *label = new QLabel(u(f.label) + QLatin1Char(':'), page);
        label->setBuddy(control);
        // A memo takes a whole row. A partly filled row is closed first; for example, after two
        // line fields col is 2, so the memo moves to row+1. It then spans columns 1 to 5, and the
        // next field starts a fresh row.
        if (f.kind == FieldKind::Memo) {
            if (col != 0) {
                ++row;
                col = 0;
            }
            grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
            grid->addWidget(cell, row, 1, 1, 5);
            ++row;
        } else {
            grid->addWidget(label, row, col * 2, Qt::AlignRight);
            grid->addWidget(cell, row, col * 2 + 1);
            // After the third field, col wraps to 0 and row advances.
            if (++col == 3) {
                col = 0;
                ++row;
            }
        }
        // Tab order follows the design's field order, not the grid positions.
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
    // The design must hold fields with these names and matching control kinds (a line edit or a
    // combo); otherwise findChild returns null, and the calls below use that pointer.
    m_no = findChild<QLineEdit *>(u(m_design.noName));
    m_name = findChild<QLineEdit *>(u(m_design.nameName));
    m_typeNo = findChild<QLineEdit *>(u(m_design.typeNoName));
    m_public = findChild<QLineEdit *>(u(m_design.publicName));
    m_secret = findChild<QComboBox *>(u(m_design.secretName));
    m_pos = findChild<QComboBox *>(u(m_design.posName));
    EditorWidgets::markRequired(m_no);
    EditorWidgets::markRequired(m_name);

    // Leaving the number box lets the logic react to the typed number through numberExit.
    connect(m_no, &QLineEdit::editingFinished, this, &ItemEditorDialog::numberExit);
    // Every text change is checked; handleEditEntry acts only on the edit entry.
    connect(m_secret, &QComboBox::currentTextChanged, this, [this] {
        EditorWidgets::handleEditEntry(m_secret, m_db, m_messages, QStringLiteral("密级"), QStringLiteral("密级名称"), this);
    });
    connect(m_pos, &QComboBox::currentTextChanged, this, [this] {
        EditorWidgets::handleEditEntry(m_pos, m_db, m_messages, QStringLiteral("存放位置"), QStringLiteral("位置"), this);
    });
    // Runs once the design's controls exist and the shared ones have been found.
    bindOwnFields();

    auto *note = new QLabel(QStringLiteral("(注：蓝色编辑框为必填项目)"), page);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    auto *pageLay = new QVBoxLayout(page);
    pageLay->addWidget(note);
    pageLay->addLayout(grid);
    pageLay->addStretch();

    // The cover picture.
    auto *picBox = new QGroupBox(u(m_design.picture), this);
    picBox->setObjectName(QStringLiteral("PicBox"));
    m_pic = new QLabel(picBox);
    m_pic->setObjectName(QStringLiteral("Pic"));
    m_pic->setFixedSize(160, 200);
    m_pic->setFrameShape(QFrame::Box);
    m_pic->setAlignment(Qt::AlignCenter);
    // The filter turns a click on the small picture into showBigPicture.
    m_pic->installEventFilter(this);
    auto *picLay = new QVBoxLayout(picBox);
    picLay->addWidget(m_pic, 0, Qt::AlignHCenter);
    auto picButton = [&](const char *name, const QString &caption, void (ItemEditorDialog::*slot)()) {
        auto *b = new QPushButton(caption, picBox);
        b->setObjectName(u(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        picLay->addWidget(b);
    };
    picButton("pic_add", QStringLiteral("选择图片"), &ItemEditorDialog::choosePictureFile);
    picButton("takephoto", QStringLiteral("视频拍照"), &ItemEditorDialog::takePhoto);
    picButton("pic_del", QStringLiteral("清除图片"), &ItemEditorDialog::clearPicture);
    picButton("Pic_show", QStringLiteral("查看大图"), &ItemEditorDialog::showBigPicture);
    picLay->addStretch();

    // Several volumes or issues from one description.
    m_numGroup = new QGroupBox(u(m_design.generator), this);
    m_numGroup->setObjectName(QStringLiteral("NumGroup"));
    buildGenerator(m_numGroup);

    m_paramGroup = new QGroupBox(QStringLiteral("图书录入参数设置"), this);
    m_paramGroup->setObjectName(QStringLiteral("ParameterGroup"));
    auto *paramLay = new QHBoxLayout(m_paramGroup);
    m_askTitle = checkBox(m_paramGroup, "CheckBox2", QStringLiteral("存在同名图书时弹出提示"));
    m_askSame = checkBox(m_paramGroup, "CheckBox3", u(m_design.askSame));
    m_askTitle->setChecked(true);
    m_askSame->setChecked(true);
    auto *copy = new QPushButton(QStringLiteral("复制上本图书信息(&C)"), m_paramGroup);
    copy->setObjectName(QStringLiteral("CopyPrior"));
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &ItemEditorDialog::copyPrior);
    auto *rule = new QPushButton(QStringLiteral("设置图书编号规则(&N)"), m_paramGroup);
    rule->setObjectName(QStringLiteral("SpeedButton1"));
    rule->setAutoDefault(false);
    connect(rule, &QPushButton::clicked, this, &ItemEditorDialog::openNumbering);
    paramLay->addWidget(m_askTitle);
    paramLay->addWidget(m_askSame);
    paramLay->addStretch();
    paramLay->addWidget(copy);
    paramLay->addWidget(rule);

    m_saveAndContinue = new QPushButton(QStringLiteral("保存继续(&A)"), this);
    m_saveAndContinue->setObjectName(QStringLiteral("SaveAndContinu"));
    m_saveAndClose = new QPushButton(QStringLiteral("保存退出(&S)"), this);
    m_saveAndClose->setObjectName(QStringLiteral("SaveAndClose"));
    auto *cancel = new QPushButton(QStringLiteral("取消退出(&Q)"), this);
    cancel->setObjectName(QStringLiteral("CancelAndClose"));
    // No button is auto-default, so Return in a field never triggers a save by itself.
    for (QPushButton *b : {m_saveAndContinue, m_saveAndClose, cancel})
        b->setAutoDefault(false);
    connect(m_saveAndContinue, &QPushButton::clicked, this, &ItemEditorDialog::saveAndContinue);
    connect(m_saveAndClose, &QPushButton::clicked, this, &ItemEditorDialog::saveAndClose);
    // The button closes at once, also while a lookup runs (Esc first stops it).
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveAndContinue);
    buttons->addWidget(m_saveAndClose);
    buttons->addWidget(cancel);

    auto *middle = new QHBoxLayout;
    middle->addWidget(tabs, 1);
    middle->addWidget(picBox);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lookup);
    lay->addLayout(middle, 1);
    lay->addWidget(m_numGroup);
    lay->addWidget(m_paramGroup);
    lay->addLayout(buttons);

    // The large picture lies over the middle of the window when shown.
    m_bigPanel = new QGroupBox(u(m_design.picture), this);
    m_bigPanel->setObjectName(QStringLiteral("ShowBigPic"));
    m_bigPic = new QLabel(m_bigPanel);
    m_bigPic->setObjectName(QStringLiteral("BigPic"));
    m_bigPic->setFixedSize(240, 300);
    m_bigPic->setAlignment(Qt::AlignCenter);
    auto *closeBig = new QPushButton(QStringLiteral("关闭"), m_bigPanel);
    closeBig->setObjectName(QStringLiteral("B_CloseBigPic"));
    closeBig->setAutoDefault(false);
    connect(closeBig, &QPushButton::clicked, m_bigPanel, &QWidget::hide);
    auto *bigLay = new QVBoxLayout(m_bigPanel);
    bigLay->addWidget(m_bigPic);
    bigLay->addWidget(closeBig, 0, Qt::AlignHCenter);
    m_bigPanel->setAutoFillBackground(true);
    m_bigPanel->hide();

    resize(900, 640);
}

bool ItemEditorDialog::startAdd()
{
    setWindowTitle(u(m_design.addTitle));
    // The pick lists are filled before the record is pushed, so push sets texts in lists that
    // already hold their items.
    fillOwnPickLists();
    EditorWidgets::fillPickList(m_secret, m_db, m_messages, QStringLiteral("密级"), QStringLiteral("密级名称"));
    EditorWidgets::fillPickList(m_pos, m_db, m_messages, QStringLiteral("存放位置"), QStringLiteral("位置"));
    // A true result means a number was assigned; focus then skips the number box and goes to
    // focusWhenNumbered().
    const bool numbered = logicBase().beginAdd();
    push();
    // m_untouched records the form as first shown; keyPressEvent's Esc check compares against it.
    m_untouched = formState(this);
    (numbered ? focusWhenNumbered() : m_no)->setFocus();
    return true;
}

bool ItemEditorDialog::startEdit(qint64 id)
{
    setWindowTitle(u(m_design.editTitle));
    fillOwnPickLists();
    EditorWidgets::fillPickList(m_secret, m_db, m_messages, QStringLiteral("密级"), QStringLiteral("密级名称"));
    EditorWidgets::fillPickList(m_pos, m_db, m_messages, QStringLiteral("存放位置"), QStringLiteral("位置"));
    // A failed beginEdit returns before the add-only parts are hidden or any value is pushed.
    if (!logicBase().beginEdit(id))
        return false;
    // Edit mode hides the generator, the parameters and Save-and-continue, and shrinks the window
    // by 68 pixels.
    m_numGroup->hide();
    m_paramGroup->hide();
    m_saveAndContinue->hide();
    prepareEditMode();
    resize(width(), height() - 68);
    push();
    m_untouched = formState(this);
    m_no->setFocus();
    return true;
}

// m_unreadable is replaced on every pull, so only the latest read counts when saving.
void ItemEditorDialog::pull() { m_unreadable = m_binding.pull(logicBase().record, logicBase().today()); }

bool ItemEditorDialog::typedValuesReadable()
{
    if (m_unreadable.isEmpty())
        return true;
    // Only the first unreadable column is reported and focused. The hint gives the date format for
    // date columns and the money format for any other column.
    const QString column = m_unreadable.first();
    m_messages.show(QStringLiteral("[") + column + QStringLiteral("]中输入的内容无法识别，请检查后重新输入！")
                        + (EditorRecords::isDateColumn(column) ? QStringLiteral("（日期的格式如：2024-01-05）")
                                                               : QStringLiteral("（金额的格式如：12.50）")),
                    MessageKind::Warning);
    if (QWidget *box = m_binding.control(column))
        box->setFocus();
    return false;
}

void ItemEditorDialog::push()
{
    m_binding.push(logicBase().record);
    refreshPicture();
}

void ItemEditorDialog::refreshPicture()
{
    EditorWidgets::showPicture(m_pic, logicBase().record.value(QStringLiteral("图片")).toByteArray());
}

void ItemEditorDialog::numberExit()
{
    // Keeps a focus loss during closing from touching the record.
    if (m_closing)
        return;
    pull();
    logicBase().numberLeft();
    push();
}

void ItemEditorDialog::applyClass(const QString &code, const QString &name)
{
    // Pulling first keeps values typed elsewhere from being overwritten by push with stale record
    // contents.
    pull();
    logicBase().record.insert(QStringLiteral("分类号"), code);
    logicBase().record.insert(QStringLiteral("分类名"), name);
    push();
}

void ItemEditorDialog::applyPublisher(const QString &name, const QString &city, const QString &stdNumber)
{
    ItemEditorLogic &logic = logicBase();
    const QString &stdCol = logic.table().stdNumCol;
    pull();
    logic.record.insert(QStringLiteral("出版社"), name);
    logic.record.insert(QStringLiteral("出版地"), city);
    // The publisher's standard number fills the column only when it is blank, so a number already
    // entered is kept.
    if (EditorRecords::text(logic.record, stdCol).trimmed().isEmpty())
        logic.record.insert(stdCol, stdNumber);
    push();
}

void ItemEditorDialog::chooseClass()
{
    ClassPickerDialog dlg(m_db, m_messages, m_ctx.treeFile, u(m_design.caller), this);
    if (dlg.exec() == QDialog::Accepted) {
        applyClass(dlg.code(), dlg.name());
        m_typeNo->setFocus();
    }
}

void ItemEditorDialog::choosePublisher()
{
    PublishersDialog dlg(m_db, m_messages, u(m_design.caller), m_ctx.publisherRight, this);
    // Both an accepted dialog and a chosen publisher are required before chosen() is dereferenced.
    if (dlg.exec() == QDialog::Accepted && dlg.chosen()) {
        const Publisher p = *dlg.chosen();
        applyPublisher(p.name, p.city, p.isbn);
    }
}

bool ItemEditorDialog::loadPictureFile(const QString &fileName)
{
    const auto jpeg = Pictures::loadImageFile(nullptr, fileName, 300, 240, &m_messages);
    // loadImageFile reports its own failures through m_messages; this method just returns false.
    if (!jpeg)
        return false;
    logicBase().setPicture(*jpeg);
    refreshPicture();
    return true;
}

void ItemEditorDialog::choosePictureFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                      QStringLiteral("图片文件 (*.jpg *.jpeg *.bmp *.png)"));
    if (!file.isEmpty())
        loadPictureFile(file);
}

void ItemEditorDialog::takePhoto()
{
    if (const auto jpeg = Pictures::capturePhoto(this, &m_messages)) {
        logicBase().setPicture(*jpeg);
        refreshPicture();
    }
}

void ItemEditorDialog::clearPicture()
{
    // The picture is redrawn only when clearPicture reports that something was cleared.
    if (logicBase().clearPicture())
        refreshPicture();
}

void ItemEditorDialog::showBigPicture()
{
    // Without a picture, the button does nothing.
    if (!logicBase().hasPicture())
        return;
    QImage img;
    img.loadFromData(logicBase().record.value(QStringLiteral("图片")).toByteArray());
    m_bigPic->setPixmap(QPixmap::fromImage(img).scaled(m_bigPic->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_bigPanel->adjustSize();
    // The panel is centred in the dialog; for example, a 260 by 340 panel in a 900 by 640 dialog
    // moves to (320, 150).
    m_bigPanel->move((width() - m_bigPanel->width()) / 2, (height() - m_bigPanel->height()) / 2);
    // Raising puts the panel above the laid-out widgets it covers.
    m_bigPanel->raise();
    m_bigPanel->show();
}

void ItemEditorDialog::copyPrior()
{
    pull();
    // Pulling first means copyPrior works on the current form; the form is redrawn only when
    // copying succeeded.
    if (logicBase().copyPrior())
        push();
}

void ItemEditorDialog::openNumbering()
{
    NumberingRuleDialog dlg(m_db, m_messages, this);
    dlg.setCaller(u(m_design.caller), logicBase().addMode());
    connect(&dlg, &NumberingRuleDialog::saved, this, [this] {
        // The saved rule is reloaded into the logic. On a database error it is shown and the old
        // rule stays; settingsSaved runs either way when it is set.
        try {
            logicBase().setRule(ruleFrom(loadNumberingSettings(m_db)));
        } catch (const DbError &e) {
            m_messages.showDbError(e);
        }
        if (m_ctx.settingsSaved)
            m_ctx.settingsSaved();
    });
    connect(&dlg, &NumberingRuleDialog::numberProposed, this, [this](const QString &number) {
        // A proposed number is written only in add mode; an edited record keeps its number.
        if (!logicBase().addMode())
            return;
        pull();
        logicBase().record.insert(logicBase().table().numCol, number);
        push();
    });
    dlg.exec();
}

bool ItemEditorDialog::saveAndContinue()
{
    pull();
    // Nothing is saved while a price or date cannot be read.
    if (!typedValuesReadable())
        return false;
    // The generator is read only after the readability check passes, just before the save.
    readGenerator();
    if (!logicBase().save()) {
        // After a refused save, the form is redrawn from the record the logic holds.
        push();
        return false;
    }
    // The next record starts at once and m_untouched is reset, so Esc treats the fresh form as
    // unchanged.
    logicBase().beginAdd();
    push();
    m_untouched = formState(this);
    (logicBase().rule().autoOn ? focusWhenNumbered() : m_no)->setFocus();
    return true;
}

bool ItemEditorDialog::saveAndClose()
{
    pull();
    // Nothing is saved while a price or date cannot be read.
    if (!typedValuesReadable())
        return false;
    readGenerator();
    if (!logicBase().save()) {
        push();
        return false;
    }
    accept();
    return true;
}

void ItemEditorDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc while a lookup runs or the large picture shows only ends that.
    if (isEscape(event) && !lookupRunning() && !m_bigPanel->isVisible()
        && !mayCloseOnEscape(this, m_untouched, m_messages)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ItemEditorDialog::reject()
{
    // Esc first stops a running lookup, then hides the large picture.
    if (lookupRunning()) {
        cancelLookups();
        return;
    }
    if (m_bigPanel->isVisible()) {
        m_bigPanel->hide();
        return;
    }
    QDialog::reject();
}

void ItemEditorDialog::done(int result)
{
    // Set before cancelLookups, so numberExit does nothing during the close.
    m_closing = true;
    // Nothing a late page brings may reach a closed editor.
    cancelLookups();
    QDialog::done(result);
}

bool ItemEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse release on the small picture opens the large one and is consumed.
    if (watched == m_pic && event->type() == QEvent::MouseButtonRelease) {
        showBigPicture();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter in the class or publisher box opens its chooser instead of passing on to
        // the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_typeNo) {
                chooseClass();
                return true;
            }
            if (watched == m_public) {
                choosePublisher();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qandor
