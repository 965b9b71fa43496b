#pragma once

#include <QString>

namespace qandor {

// Work done between two looks at the event queue by the import screens:
// short enough for the window to stay live, long enough for the counters
// to move a few times a second rather than on every record.
inline constexpr qint64 ImportSliceMs = 100;

// A duration as the import screens show it: "00时01分05秒".
inline QString importElapsedText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1时%2分%3秒")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace qandor
