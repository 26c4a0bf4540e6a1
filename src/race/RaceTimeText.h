#pragma once

#include <QString>

/// The race-time text of a number of seconds: the seconds with two decimals (three when the
/// format is "0.000"), preceded by minutes, hours and days only once the time reaches them,
/// joined by ":". The first field has no leading zero ("1:05.50", ".50" below one second);
/// the fields after it have two integer digits.
///
/// The time is rounded to the decimals before it is split, so a fraction that rounds up to
/// a whole minute carries into the minutes: 59.999 s gives "1:00.00", never "60.00".
/// A negative time gives "-" and the text of its size; a time that is not a number gives
/// the text of 0. Shared by the race object and the main window.
QString secondsToTimeText(double seconds, const QString& format);
