#include "core/BoundedList.h"

QString GM_BoundedList(const QStringList& items, int shown)
{
    const qsizetype listed = std::min<qsizetype>(items.size(), std::max(shown, 0));
    QStringList lines = items.mid(0, listed);
    if (items.size() > listed) {
        lines.append(QStringLiteral("and %1 more").arg(items.size() - listed));
    }
    return lines.join(QLatin1Char('\n'));
}
