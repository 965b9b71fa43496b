#include "data/pricetext.h"

namespace qandor {

namespace {
bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

std::optional<Money> readPrice(const QString &text)
{
    // Full-width digits, commas and letters read as their plain forms.
    const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    qsizetype i = 0;
    if (t.size() >= 3 && isAsciiLetter(t.at(0)) && isAsciiLetter(t.at(1)) && isAsciiLetter(t.at(2)))
        i = 3;
    else if (!t.isEmpty() && QStringView(u"￥¥$€£").contains(t.at(0)))
        i = 1;
    while (i < t.size() && t.at(i).isSpace())
        ++i;
    QString number;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (isDigit(c)) {
            number += c;
            ++i;
        } else if (c == u',' && !number.isEmpty() && i + 1 < t.size() && isDigit(t.at(i + 1))) {
            // Three digits and no fourth: a thousands separator; anything
            // else is a decimal comma or a list, and no price is guessed.
            qsizetype d = i + 1;
            while (d < t.size() && isDigit(t.at(d)))
                ++d;
            if (d - i - 1 != 3)
                return std::nullopt;
            ++i;
        } else {
            break;
        }
    }
    if (number.isEmpty())
        return std::nullopt;
    if (i + 1 < t.size() && t.at(i) == u'.' && isDigit(t.at(i + 1))) {
        number += u'.';
        for (++i; i < t.size() && isDigit(t.at(i)); ++i)
            number += t.at(i);
    }
    return Money::parse(number);
}

} // namespace qandor
