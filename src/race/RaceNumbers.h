#pragma once

#include <QString>

/// Number texts of the race engine, all in the C locale.
namespace RaceNumbers {

/// Decimals of a format pattern such as "0.0", "0.00" or "0.000" (the digits after the point).
int patternDecimals(const QString& pattern);
/// x with at least one digit before the point and exactly the pattern's decimals, rounded.
QString format(double x, const QString& pattern);
/// x formatted by the pattern and read back: x rounded to the pattern's decimals.
double roundTo(double x, const QString& pattern);
/// The shortest text that reads back to x, never in exponent form (12.5 -> "12.5", 12 -> "12").
QString shortest(double x);
/// A stored value as it is shown: a number with more than 15 significant digits (binary noise of
/// a sum, 3.3000000000000003) as the shortest text of its first 15; "lap/time" part by part; any
/// other text unchanged.
QString readable(const QString& text);
/// The smallest whole number not below x, where x is a quotient or product of decimal inputs:
/// a binary rounding error of a few units in the last place does not lift an exact result.
double ceilWhole(double x);

} // namespace RaceNumbers
