/*
 * Implements MoneyEdit. setMoney stores the exact Money and the double it displays, and money()
 * returns that stored value until the displayed number changes.
 */
#include "readers/readerwidgets.h"

namespace qandor {

MoneyEdit::MoneyEdit(QWidget *parent, const QString &suffix) : QDoubleSpinBox(parent)
{
    setDecimals(2);
    setRange(0, 99999999.99);
    setPrefix(QStringLiteral("￥"));
    setSuffix(suffix);
    setGroupSeparatorShown(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

Money MoneyEdit::money() const
{
    if (m_set && value() == m_shown)
        return *m_set;
    // The box is reparsed at its own decimal count, for example 12.5 at two decimals becomes
    // "12.50".
    return Money::parse(QString::number(value(), 'f', decimals())).value_or(Money());
}

void MoneyEdit::setMoney(Money m)
{
    setDecimals(std::max(2, m.editDecimals()));
    setValue(m.toEditString().toDouble());
    m_set = m;
    m_shown = value();
}

} // namespace qandor
