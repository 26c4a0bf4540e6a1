#include "race/RaceTimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Larger times are out of any race's reach; the bound keeps the whole-unit count in range.
constexpr double kLongestSeconds = 1e12;

QString twoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString secondsToTimeText(double seconds, const QString& format)
{
    if (!std::isfinite(seconds)) {
        seconds = 0.0;
    }
    if (seconds < 0.0) {
        const QString size = secondsToTimeText(-seconds, format);
        return size == secondsToTimeText(0.0, format) ? size : QLatin1Char('-') + size;
    }
    seconds = std::min(seconds, kLongestSeconds);

    const int decimals = format == QLatin1String("0.000") ? 3 : 2;
    const std::int64_t scale = decimals == 3 ? 1000 : 100;
    // Whole hundredths (or thousandths): rounding once here lets every field carry.
    const std::int64_t units = std::llround(seconds * double(scale));

    const std::int64_t wholeSeconds = units / scale;
    const std::int64_t fraction = units % scale;
    const std::int64_t days = wholeSeconds / 86400;
    const std::int64_t hours = wholeSeconds / 3600 % 24;
    const std::int64_t minutes = wholeSeconds / 60 % 60;
    const std::int64_t secs = wholeSeconds % 60;

    const QString decimalsText = QLatin1Char('.') + QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));

    if (wholeSeconds < 60) {
        // "##.00": a whole part of 0 shows no digit before the point.
        return (secs == 0 ? QString() : QString::number(secs)) + decimalsText;
    }
    const QString secondsField = twoDigits(secs) + decimalsText;
    if (wholeSeconds < 3600) {
        return QString::number(minutes) + QLatin1Char(':') + secondsField;
    }
    if (wholeSeconds < 86400) {
        return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + secondsField;
    }
    return QString::number(days) + QLatin1Char(':') + twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) +
           QLatin1Char(':') + secondsField;
}
