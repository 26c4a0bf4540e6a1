#include "race/RaceNumbers.h"

#include <QLocale>
#include <cmath>

namespace RaceNumbers {

int patternDecimals(const QString& pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(pattern.size() - point - 1);
}

QString format(double x, const QString& pattern)
{
    return QString::number(x, 'f', patternDecimals(pattern));
}

double roundTo(double x, const QString& pattern)
{
    return format(x, pattern).toDouble();
}

QString shortest(double x)
{
    return QString::number(x, 'f', QLocale::FloatingPointShortest);
}

QString readable(const QString& text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        return readable(text.left(slash)) + QLatin1Char('/') + readable(text.mid(slash + 1));
    }
    bool number = false;
    const double value = text.toDouble(&number);
    if (!number) {
        return text;
    }
    // Sums of stored doubles carry binary noise (4.199999999999999); 15 digits always read back
    // as the decimal number they were meant to be.
    const double meant = QString::number(value, 'g', 15).toDouble();
    return meant == value ? text : shortest(meant);
}

double ceilWhole(double x)
{
    // 30.1 * 10 is 301.00000000000006 in binary; the pace of such a racer is 301, not 302.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(x));
    return std::ceil(x - tolerance);
}

} // namespace RaceNumbers
