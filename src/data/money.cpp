/*
 * Converts money between text, database values and a fixed-point count of units with four decimal
 * places per yuan. parse is the strict reader that parseTyped and fromVariant build on.
 * roundedToFen rounds to two decimals for toString and format, while toDecimalString and
 * toEditString keep all four places. toDbValue picks the form each database kind stores: decimal
 * text on the server, a double on the file.
 */
#include "data/money.h"

#include <QLocale>
#include <cmath>

namespace qandor {

std::optional<Money> Money::parse(QStringView text)
{
    QString t;
    t.reserve(text.size());
    for (const QChar c : text) {
        if (c == QChar(0xFFE5) || c == QChar(0x00A5) || c == QLatin1Char(',') || c.isSpace())
            continue; // ￥ ¥ thousands separators and blanks
        t += c;
    }
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++digits) {
        whole = whole * 10 + t[i].digitValue();
        // Gives up once the whole yuan pass a fixed bound, so whole * Scale below cannot overflow.
        if (whole > 900'000'000'000'000LL / Scale)
            return std::nullopt;
    }
    qint64 frac = 0;
    int fracDigits = 0;
    // Only the fifth fraction digit decides rounding, half up on the magnitude; digits after it
    // are read and ignored. Example: "1.23456" keeps 2345 and adds one unit for the 6.
    bool roundUp = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        for (; i < t.size() && t[i].isDigit(); ++i) {
            if (fracDigits < 4) {
                frac = frac * 10 + t[i].digitValue();
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = t[i].digitValue() >= 5;
                ++fracDigits;
            }
            ++digits;
        }
    }
    // Fails on any leftover character or when there is no digit at all: "+", "." and "1.2.3" fail,
    // while "-.5" and "5." parse.
    if (i != t.size() || digits == 0)
        return std::nullopt;
    // Pads the fraction to four places: "12.3" has frac 3 with one digit, which becomes 3000.
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    qint64 units = whole * Scale + frac + (roundUp ? 1 : 0);
    return fromUnits(negative ? -units : units);
}

Money Money::fromVariant(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Doubles are scaled and rounded to the nearest unit. Integer types are taken as whole
        // yuan.
        return fromUnits(std::llround(value.toDouble() * Scale));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromYuan(value.toLongLong());
    default:
        break;
    }
    if (value.canConvert<Money>() && value.typeId() == qMetaTypeId<Money>())
        return value.value<Money>();
    // Any other type is tried as text first, then as a double.
    if (auto m = parse(value.toString()))
        return *m;
    return fromUnits(std::llround(value.toDouble() * Scale));
}

Money Money::roundedToFen() const
{
    constexpr qint64 step = Scale / 100;
    const qint64 a = m_units < 0 ? -m_units : m_units;
    // Rounds half away from zero on the magnitude: 1.2350 gives 1.24 and -1.2350 gives -1.24.
    const qint64 r = (a + step / 2) / step * step;
    return fromUnits(m_units < 0 ? -r : r);
}

QString Money::toString() const
{
    const qint64 fen = roundedToFen().m_units / (Scale / 100);
    const qint64 a = fen < 0 ? -fen : fen;
    return (fen < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

int Money::editDecimals() const
{
    const qint64 a = m_units < 0 ? -m_units : m_units;
    // Picks the fewest decimals, at least two, that show the value exactly: 12.3400 edits as
    // "12.34", 12.3450 as "12.345", and 12.3456 keeps all four.
    if (a % 100 == 0)
        return 2;
    return a % 10 == 0 ? 3 : 4;
}

QString Money::toEditString() const
{
    QString s = toDecimalString();
    return s.left(s.size() - (4 - editDecimals()));
}

std::optional<Money> Money::parseTyped(const QString &text)
{
    QString t = text.trimmed();
    // Full-width digits and point, as a Chinese input method types them.
    for (QChar &c : t) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
        else if (c == QChar(0xFF0E) || c == QChar(0x3002))
            c = QLatin1Char('.');
    }
    // Currency words are removed wherever they appear, ignoring case, before the strict parse.
    for (const QString &unit : {QStringLiteral("人民币"), QStringLiteral("元"), QStringLiteral("圆"), QStringLiteral("RMB"),
                                QStringLiteral("CNY")})
        t.remove(unit, Qt::CaseInsensitive);
    return parse(t);
}

QString Money::toDecimalString() const
{
    const qint64 a = m_units < 0 ? -m_units : m_units;
    return (m_units < 0 ? QStringLiteral("-") : QString()) + QString::number(a / Scale) + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % Scale, 4, 10, QLatin1Char('0'));
}

QString Money::format() const
{
    const qint64 fen = roundedToFen().m_units / (Scale / 100);
    const qint64 a = fen < 0 ? -fen : fen;
    QString whole = QString::number(a / 100);
    // Inserts commas every three digits from the right: 1234567 becomes 1,234,567.
    for (int pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, QLatin1Char(','));
    return (fen < 0 ? QStringLiteral("-￥") : QStringLiteral("￥")) + whole + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QVariant Money::toDbValue(bool server) const
{
    // The server gets exact decimal text. The file gets a binary double, so its sums need the
    // rounding the dialect applies.
    if (server)
        return toDecimalString();
    return static_cast<double>(m_units) / Scale;
}

} // namespace qandor
