/*
 * Dialog that edits the caller's range list through LabelSheetLogic and prints it on the chosen
 * label sheet. Each edit goes to the logic first. On success the list view is rebuilt from the
 * logic's ranges and the entry boxes are cleared, and the outcome's focus hint picks the next box.
 * The sheet combo drives the start-position combos and the per-page count used in the logic's
 * large-range question. Printing turns the start position into fillers, asks the logic for the
 * cell sequence, builds the document, warns about codes printed as text and names set very small,
 * then hands the document to showDocument.
 */
#include "catalogue/labelsheetscreen.h"
#include "catalogue/dialogparts.h"
#include "catalogue/labelprinting.h"
#include "data/inifile.h"
#include "data/messagesink.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

LabelSheetScreen::LabelSheetScreen(MessageSink &messages, QList<LabelRange> &ranges, IniFile *ini,
                                   QWidget *parent)
    : QDialog(parent), m_logic(messages, ranges), m_messages(messages), m_ini(ini), m_templates(labelSheetTemplates())
{
    setObjectName(QStringLiteral("frmtiaoma"));
    setWindowTitle(QStringLiteral("自制条码"));
    auto *layout = new QVBoxLayout(this);

    auto edit = [this](const char *name, QWidget *owner) {
        auto *e = new QLineEdit(owner);
        e->setObjectName(QString::fromUtf8(name));
        return e;
    };
    auto *entry = new QGroupBox(QStringLiteral("条码信息"), this);
    auto *grid = new QGridLayout(entry);
    m_name = edit("Edit1", entry);
    m_price = edit("Edit2", entry);
    m_prefix = edit("Edit3", entry);
    m_suffix = edit("Edit4", entry);
    m_first = edit("Edit5", entry);
    m_last = edit("Edit6", entry);
    // Digits only, also when pasted.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // One validator object serves both number boxes; the logic still checks the digits itself.
    m_first->setValidator(digits);
    m_last->setValidator(digits);
    m_price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    // The prefix and suffix are each capped at the full code length, so together they can still
    // pass it; addRange checks the combined length.
    m_prefix->setMaxLength(LabelSheetLogic::MaxCodeLength);
    m_suffix->setMaxLength(LabelSheetLogic::MaxCodeLength);
    m_name->setMaxLength(LabelSheetLogic::MaxNameLength);
    grid->addWidget(new QLabel(QStringLiteral("商品名称"), entry), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 3);
    auto *priceLabel = new QLabel(QStringLiteral("定    价"), entry);
    grid->addWidget(priceLabel, 0, 4);
    grid->addWidget(m_price, 0, 5);
    priceLabel->hide();
    m_price->hide();
    grid->addWidget(new QLabel(QStringLiteral("条码前缀"), entry), 1, 0);
    grid->addWidget(m_prefix, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("条码后缀"), entry), 1, 2);
    grid->addWidget(m_suffix, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("条    码"), entry), 2, 0);
    grid->addWidget(m_first, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), entry), 2, 2, Qt::AlignCenter);
    grid->addWidget(m_last, 2, 3);
    layout->addWidget(entry);

    auto *buttons = new QHBoxLayout;
    DialogParts::rowButton(buttons, this, "BitBtn1", QStringLiteral("添加条码信息"), &LabelSheetScreen::addRange);
    DialogParts::rowButton(buttons, this, "BitBtn2", QStringLiteral("清除选中信息"), &LabelSheetScreen::removeSelected);
    DialogParts::rowButton(buttons, this, "BitBtn3", QStringLiteral("清除全部信息"), &LabelSheetScreen::clearAll);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("商品名称"), QStringLiteral("前缀"), QStringLiteral("后缀"),
                             QStringLiteral("数字码（起）"), QStringLiteral("数字码（末）")});
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_list, 1);

    auto *bottom = new QHBoxLayout;
    auto *start = new QGroupBox(QStringLiteral("打印起始位置设置"), this);
    auto *startLay = new QGridLayout(start);
    m_row = new QComboBox(start);
    m_row->setObjectName(QStringLiteral("ComboBox1"));
    m_column = new QComboBox(start);
    m_column->setObjectName(QStringLiteral("ComboBox2"));
    startLay->addWidget(new QLabel(QStringLiteral("行 位 置"), start), 0, 0);
    startLay->addWidget(m_row, 0, 1);
    startLay->addWidget(new QLabel(QStringLiteral("列 位 置"), start), 1, 0);
    startLay->addWidget(m_column, 1, 1);
    bottom->addWidget(start);

    auto *paper = new QGroupBox(QStringLiteral("标签纸与打印机校正（本机）"), this);
    auto *paperLay = new QGridLayout(paper);
    m_template = new QComboBox(paper);
    m_template->setObjectName(QStringLiteral("TemplateBox"));
    for (const LabelTemplate &t : std::as_const(m_templates))
        m_template->addItem(t.name);
    auto spin = [paper](const char *name) {
        auto *s = new QDoubleSpinBox(paper);
        s->setObjectName(QString::fromUtf8(name));
        s->setRange(-20, 20);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" 毫米"));
        return s;
    };
    m_offsetX = spin("OffsetX");
    m_offsetY = spin("OffsetY");
    paperLay->addWidget(new QLabel(QStringLiteral("标签纸"), paper), 0, 0);
    paperLay->addWidget(m_template, 0, 1, 1, 3);
    paperLay->addWidget(new QLabel(QStringLiteral("向右偏移"), paper), 1, 0);
    paperLay->addWidget(m_offsetX, 1, 1);
    paperLay->addWidget(new QLabel(QStringLiteral("向下偏移"), paper), 1, 2);
    paperLay->addWidget(m_offsetY, 1, 3);
    auto *saveRow = new QHBoxLayout;
    DialogParts::rowButton(saveRow, this, "SaveSettings", QStringLiteral("保存本机设置"), &LabelSheetScreen::saveSettings);
    saveRow->addStretch();
    paperLay->addLayout(saveRow, 2, 0, 1, 4);
    bottom->addWidget(paper, 1);
    layout->addLayout(bottom);

    auto *commands = new QHBoxLayout;
    commands->addStretch();
    DialogParts::rowButton(commands, this, "BitBtn4", QStringLiteral("打印"), &LabelSheetScreen::print);
    DialogParts::rowButton(commands, this, "BitBtn5", QStringLiteral("退出"), &QDialog::reject);
    layout->addLayout(commands);

    // A saved sheet name that matches no template gives index -1, which is clamped to the first
    // template.
    if (m_ini) {
        const LabelPrintSettings s = LabelPrintSettings::load(*m_ini);
        const int i = m_template->findText(s.templateName);
        m_template->setCurrentIndex(std::max(0, i));
        m_offsetX->setValue(s.offset.xMm);
        m_offsetY->setValue(s.offset.yMm);
    }
    // Called once here, before the combo's signal is connected, so the selection restored from the
    // settings above fills the start combos exactly once.
    templateChanged();
    connect(m_template, &QComboBox::currentIndexChanged, this, &LabelSheetScreen::templateChanged);
    // When a row is chosen while the column combo has no selection, the first column is selected.
    connect(m_row, &QComboBox::currentIndexChanged, this, [this] {
        if (m_column->currentIndex() < 0)
            m_column->setCurrentIndex(0);
    });
    // Enter steps through the boxes in entry order, and Enter in the last-number box adds the
    // range.
    connect(m_name, &QLineEdit::returnPressed, m_prefix, qOverload<>(&QWidget::setFocus));
    connect(m_prefix, &QLineEdit::returnPressed, m_suffix, qOverload<>(&QWidget::setFocus));
    connect(m_suffix, &QLineEdit::returnPressed, m_first, qOverload<>(&QWidget::setFocus));
    connect(m_first, &QLineEdit::returnPressed, m_last, qOverload<>(&QWidget::setFocus));
    connect(m_last, &QLineEdit::returnPressed, this, &LabelSheetScreen::addRange);

    // Tests replace showDocument to receive the finished document without opening the preview.
    showDocument = [this](const LabelDocument &doc) { doc.preview(this, QStringLiteral("自制条码")); };
    fillList();
    resize(720, 560);
    m_name->setFocus();
}

LabelTemplate LabelSheetScreen::currentTemplate() const
{
    // An empty combo gives index -1, which is clamped to 0. An index past the list falls back to
    // the first template, which is evaluated on every call, so the template list must not be
    // empty.
    return m_templates.value(std::max(0, m_template->currentIndex()), m_templates.first());
}

PrintOffset LabelSheetScreen::currentOffset() const
{
    return {m_offsetX->value(), m_offsetY->value()};
}

void LabelSheetScreen::templateChanged()
{
    // The start position follows the sheet: its rows and columns, back to 1.
    const LabelTemplate t = currentTemplate();
    // The per-page count only feeds the page figure of the logic's large-range question.
    m_logic.setLabelsPerPage(t.perPage());
    // Both combos are refilled with 1..n and reset to the first entry, so a start position chosen
    // on another sheet never survives a sheet change.
    for (auto [box, n] : {std::pair{m_row, t.rows}, std::pair{m_column, t.columns}}) {
        box->clear();
        for (int i = 1; i <= n; ++i)
            box->addItem(QString::number(i));
        box->setCurrentIndex(0);
    }
}

void LabelSheetScreen::fillList()
{
    // Rows are added in list order, so a row's index is the range index that removeSelected passes
    // to the logic. NoneMark parts show as stored.
    m_list->clear();
    for (const LabelRange &r : m_logic.ranges())
        new QTreeWidgetItem(m_list, {r.name, r.prefix, r.suffix, r.first, r.last});
}

void LabelSheetScreen::clearEntries()
{
    for (QLineEdit *e : {m_name, m_price, m_prefix, m_suffix, m_first, m_last})
        e->clear();
}

void LabelSheetScreen::addRange()
{
    // The raw box texts go to the logic, which trims and checks them.
    const auto out = m_logic.addRange({m_name->text(), m_prefix->text(), m_suffix->text(), m_first->text(), m_last->text()});
    if (out.done) {
        fillList();
        clearEntries();
    }
    switch (out.focus) {
    case LabelSheetLogic::Focus::First:
        m_first->setFocus();
        break;
    case LabelSheetLogic::Focus::Last:
        m_last->setFocus();
        break;
    case LabelSheetLogic::Focus::List:
        m_list->setFocus();
        break;
    // Name and None both send focus to the name box.
    default:
        m_name->setFocus();
        break;
    }
    // A reversed range puts focus on the first box but selects the text of the last one.
    if (out.selectLast)
        m_last->selectAll();
}

void LabelSheetScreen::removeSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // With no current item, -1 is passed, which the logic answers with a message and a failed
    // outcome.
    const auto out = m_logic.removeRange(item ? m_list->indexOfTopLevelItem(item) : -1);
    if (out.done) {
        fillList();
        clearEntries();
    } else {
        // On failure focus goes to the list so a row can be picked.
        m_list->setFocus();
    }
}

void LabelSheetScreen::clearAll()
{
    // Clears the caller's list at once, without asking.
    m_logic.clear();
    fillList();
    clearEntries();
}

void LabelSheetScreen::print()
{
    const LabelTemplate sheet = currentTemplate();
    // Combo text that is not a number, or is out of range, gives no fillers, so printing starts at
    // the first label.
    const int fillers = LabelSheetLogic::fillerCount(m_row->currentText(), m_column->currentText(), sheet.columns, sheet.rows);
    const auto cells = m_logic.prepare(fillers);
    if (!cells) {
        // prepare refuses only an empty list, so the name box is focused to start a new range.
        if (m_logic.ranges().isEmpty()) {
            m_name->setFocus();
            m_name->selectAll();
        }
        return;
    }
    QStringList textOnly, smallNames;
    const LabelDocument doc = barcodeSheetDocument(*cells, sheet, currentOffset(), &textOnly, &smallNames);
    // At most 20 too-long codes are listed, with an ellipsis line when there are more. The names
    // are listed in full, and the document is shown after the warnings either way.
    if (!textOnly.isEmpty())
        m_messages.warn(QStringLiteral("以下条码太长，在此标签纸上印不下可扫描的条形码，将只印出文字：\n") + textOnly.mid(0, 20).join(QLatin1Char('\n'))
                        + (textOnly.size() > 20 ? QStringLiteral("\n……") : QString()));
    if (!smallNames.isEmpty())
        m_messages.warn(QStringLiteral("以下商品名称太长，标签上只能以很小的字号完整印出，请核对打印效果：\n") + smallNames.join(QLatin1Char('\n')));
    showDocument(doc);
}

void LabelSheetScreen::saveSettings()
{
    // Without an ini nothing is saved, and only a warning is shown.
    if (!m_ini) {
        m_messages.warn(QStringLiteral("本机设置文件不存在，设置未保存！"));
        return;
    }
    LabelPrintSettings s;
    s.templateName = currentTemplate().name;
    s.offset = currentOffset();
    if (s.save(*m_ini))
        m_messages.inform(QStringLiteral("本机标签打印设置已保存！"));
    else
        m_messages.error(QStringLiteral("本机设置文件无法写入，设置未保存！"));
}

} // namespace qandor
