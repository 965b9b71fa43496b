#pragma once

#include "data/money.h"

#include <QString>
#include <optional>

namespace qandor {

// The one reader of prices as records, supplier files and catalogue pages
// write them: a currency code of three letters ("CNY", "RMB") or a sign
// (￥ ¥ $ € £) may come first, then the leading number is taken with its
// thousands separators dropped: "CNY1,280.00", "￥1,200.00", "36.50 (精装)",
// "25元". Nothing when no number leads, or when a comma inside it is not a
// thousands separator ("1,5"): a price that cannot be read is never 0 or 1.
std::optional<Money> readPrice(const QString &text);

} // namespace qandor
