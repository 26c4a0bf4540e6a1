/*
 * Formats a list that shows at most a given number of items, followed by a count of the rest.
 */
#include "core/BoundedList.h"

namespace {

QString bounded(const QStringList& items, int shown, const QString& separator, const QString& more)
{
    // A negative count shows nothing. For example, 12 items with shown 10 give ten lines and then
    // "\nand 2 more".
    const qsizetype listed = std::min<qsizetype>(items.size(), std::max(shown, 0));
    QString text = items.mid(0, listed).join(separator);
    if (items.size() > listed) {
        // With nothing listed, no separator leads, so the text is just "and N more"; inline, items
        // a, b, c with shown 1 give "a and 2 more".
        text += (listed > 0 ? more : QString()) + QStringLiteral("and %1 more").arg(items.size() - listed);
    }
    return text;
}

} // namespace

QString GM_BoundedList(const QStringList& items, int shown)
{
    return bounded(items, shown, QStringLiteral("\n"), QStringLiteral("\n"));
}

QString GM_BoundedInlineList(const QStringList& items, int shown)
{
    return bounded(items, shown, QStringLiteral(", "), QStringLiteral(" "));
}
