#pragma once

#include <optional>
#include "data/money.h"
#include <QDoubleSpinBox>

namespace qandor {

// A money editor: two decimals, read back as Money through its text so no
// floating-point arithmetic touches the amount.
class MoneyEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr, const QString &suffix = {});
    // The value set, exactly, while the box shows it unchanged; otherwise
    // what the box holds.
    Money money() const;
    // Shows as many decimals as the value has (two to four).
    void setMoney(Money m);

private:
    std::optional<Money> m_set;
    double m_shown = 0;
};

} // namespace qandor
