/*
 * Copies values between editor controls and an EditorRecord, and builds widgets that both record
 * editors share. EditorBinding maps column names to controls. pull reads each control's text and
 * converts it by column type (date, money, integer or plain text, with pictures skipped),
 * collecting the columns it could not read. push formats record values back into the controls.
 * Pick lists are refilled from a lookup table, with the edit entry handled in place, and the
 * lookup group and its status panel are built for the editor to show.
 */
#include "catalogue/editorwidgets.h"
#include "data/money.h"
#include "reports/choicelisteditordialog.h"
#include "widgets/datebox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace qandor {

namespace {
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// Reads text from the three control kinds the editors bind; any other widget yields an empty
// string.
QString controlText(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    return {};
}

void setControlText(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        // The cursor goes back to 0 so a long value shows its start.
        e->setCursorPosition(0);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // Signals are blocked so setting the text does not emit currentTextChanged, which would
        // run the edit-entry handling.
        const QSignalBlocker block(c);
        c->setCurrentText(text);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(text);
    }
}
} // namespace

QDate EditorBinding::parseTypedDate(const QString &text)
{
    return DateBox::parse(text);
}

QStringList EditorBinding::pull(EditorRecord &record, const QDate &today) const
{
    QStringList unreadable;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const QString &col = it.key();
        const QString text = controlText(it.value());
        if (EditorRecords::isDateColumn(col)) {
            QDate d = parseTypedDate(text);
            // A date that fails to parse is an error only when something was typed; continue
            // leaves the record's old value for that column.
            if (!d.isValid() && !text.trimmed().isEmpty()) {
                unreadable << col;
                continue;
            }
            // Only 入库时间 falls back to today; other empty dates are stored as an invalid QDate.
            if (!d.isValid() && col == QStringLiteral("入库时间"))
                d = today;
            record.insert(col, d);
        } else if (EditorRecords::isMoneyColumn(col)) {
            // An empty price is stored as a default Money, not reported as unreadable.
            if (text.trimmed().isEmpty()) {
                record.insert(col, QVariant::fromValue(Money()));
                continue;
            }
            const auto m = Money::parseTyped(text);
            if (!m) {
                unreadable << col;
                continue;
            }
            // The value shown for an unchanged price reads back exactly.
            record.insert(col, QVariant::fromValue(*m));
        } else if (EditorRecords::isIntColumn(col)) {
            // Integer text that does not parse becomes 0 through toInt and is never listed as
            // unreadable.
            record.insert(col, text.trimmed().toInt());
        } else if (!EditorRecords::isPictureColumn(col)) {
            record.insert(col, text);
        }
    }
    return unreadable;
}

void EditorBinding::push(const EditorRecord &record) const
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const QString &col = it.key();
        const QVariant v = record.value(col);
        QString text;
        if (EditorRecords::isDateColumn(col))
            text = v.toDate().isValid() ? v.toDate().toString(DateFormat) : QString();
        else if (EditorRecords::isMoneyColumn(col))
            text = v.value<Money>().toEditString();
        else if (EditorRecords::isIntColumn(col))
            text = QString::number(v.toInt());
        else if (EditorRecords::isPictureColumn(col))
            continue;
        else
            text = v.toString();
        setControlText(it.value(), text);
    }
}

namespace EditorWidgets {

bool fillPickList(QComboBox *box, Database &db, MessageSink &messages, const QString &table, const QString &column)
{
    // The current text is saved before clear() and restored afterwards, with signals blocked, so a
    // refill neither loses the typed value nor triggers handlers.
    const QStringList items = editableList(db, table, column);
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentText(text);
    return true;
}

bool handleEditEntry(QComboBox *box, Database &db, MessageSink &messages, const QString &table, const QString &column, QWidget *parent)
{
    // Any other text, compared after trimming, leaves the box alone and returns false.
    if (box->currentText().trimmed() != EditListEntry)
        return false;
    QStringList items;
    editListValues(db, messages, items, table, column, parent);
    {
        const QSignalBlocker block(box);
        // The box is cleared before the refill, so fillPickList restores an empty text instead of
        // the edit entry, and this handler is not re-entered.
        box->setCurrentText(QString());
    }
    fillPickList(box, db, messages, table, column);
    // The box is cleared once more after refilling, still without emitting currentTextChanged.
    const QSignalBlocker block(box);
    box->setCurrentText(QString());
    return true;
}

// Empty bytes or data QImage cannot decode clear the label. Otherwise the image is scaled to the
// label's current size, keeping its aspect ratio, so the label should already have its final size.
void showPicture(QLabel *label, const QByteArray &jpeg)
{
    QImage img;
    if (jpeg.isEmpty() || !img.loadFromData(jpeg)) {
        label->clear();
        return;
    }
    label->setPixmap(QPixmap::fromImage(img).scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace EditorWidgets
} // namespace qandor

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace qandor::EditorWidgets {

// A book group offers two radio buttons (ISBN checked) and a cover search button; a periodical
// group has a label and only the one search button. The editor finds these controls later by
// object name, so the names set here are part of the contract.
QGroupBox *buildLookupGroup(QWidget *parent, bool book)
{
    auto *group = new QGroupBox(book ? QStringLiteral("输入标准ISBN号或者书名通过互联网检索图书信息并自动为图书编目[F2]")
                                     : QStringLiteral("输入标准ISSN号通过互联网检索期刊信息并自动为期刊编目[F2]"),
                                parent);
    group->setObjectName(QStringLiteral("SearchFromIntnet"));
    auto *lay = new QHBoxLayout(group);
    if (book) {
        auto *byIsbn = new QRadioButton(QStringLiteral("输入标准ISBN"), group);
        byIsbn->setObjectName(QStringLiteral("ISBN_Check"));
        byIsbn->setChecked(true);
        auto *byName = new QRadioButton(QStringLiteral("输入图书名称"), group);
        byName->setObjectName(QStringLiteral("Name_Check"));
        lay->addWidget(byIsbn);
        lay->addWidget(byName);
    } else {
        lay->addWidget(new QLabel(QStringLiteral("标准ISSN："), group));
    }
    auto *input = new QLineEdit(group);
    input->setObjectName(QStringLiteral("isbninput"));
    lay->addWidget(input, 1);
    auto *find = new QPushButton(QStringLiteral("开始从互联网检索图书信息  "), group);
    find->setObjectName(QStringLiteral("FindButton"));
    find->setAutoDefault(false);
    lay->addWidget(find);
    if (book) {
        auto *pic = new QPushButton(QStringLiteral("开始从互联网检索图书封面  "), group);
        pic->setObjectName(QStringLiteral("FindPicButton"));
        pic->setAutoDefault(false);
        lay->addWidget(pic);
    }
    // The status panel lies over the middle of the window while a lookup
    // runs (the editor centres it), so the search row keeps its width.
    auto *status = new QFrame(parent);
    status->setObjectName(QStringLiteral("inforshow"));
    status->setFrameShape(QFrame::StyledPanel);
    status->setFrameShadow(QFrame::Raised);
    status->setAutoFillBackground(true);
    auto *statusLay = new QGridLayout(status);
    statusLay->setContentsMargins(16, 12, 16, 12);
    auto *text = new QLabel(status);
    text->setObjectName(QStringLiteral("searchshow"));
    text->setFixedWidth(156);
    auto *bar = new QProgressBar(status);
    bar->setObjectName(QStringLiteral("ProgressBar"));
    bar->setTextVisible(false);
    bar->setFixedWidth(220);
    // Esc does the same: the lookup stops, the editor stays open.
    auto *cancel = new QPushButton(QStringLiteral("取消"), status);
    cancel->setObjectName(QStringLiteral("CancelSearch"));
    cancel->setAutoDefault(false);
    statusLay->addWidget(text, 0, 0, 1, 2);
    statusLay->addWidget(bar, 1, 0);
    statusLay->addWidget(cancel, 1, 1);
    // The panel is fixed at no less than 340 by 84, even if its contents ask for less.
    status->setFixedSize(status->sizeHint().expandedTo(QSize(340, 84)));
    status->hide();
    return group;
}

void markRequired(QWidget *control)
{
    // The selector styles QLineEdit controls only; other control kinds are left unchanged.
    control->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid blue; background: #e8f0ff; }"));
}

} // namespace qandor::EditorWidgets
