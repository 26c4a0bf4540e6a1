#pragma once

#include <QString>
#include <QStringList>

/// The first `shown` items, one per line, then "and N more" for the rest: a message about a
/// file with thousands of bad entries stays readable and its box fits on the screen.
QString GM_BoundedList(const QStringList& items, int shown = 10);

/// The same list inside a sentence: the first `shown` items joined by ", ", then " and N more".
QString GM_BoundedInlineList(const QStringList& items, int shown = 10);
