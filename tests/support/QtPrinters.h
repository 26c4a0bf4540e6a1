/*
 * Defines PrintTo overloads that turn Qt strings, string lists, colours, rectangles, sizes and
 * points into short text for assertion failures.
 */
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable values in GoogleTest failure messages (found by argument-dependent lookup).

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    // A comma goes before every item but the first: two items print as {"a", "b"}, an empty list
    // as {}.
    for (qsizetype i = 0; i < list.size(); ++i) {
        *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    }
    *out << '}';
}

// Alpha is left out, so colours that differ only in alpha print alike.
inline void PrintTo(const QColor& color, std::ostream* out)
{
    *out << '(' << color.red() << ',' << color.green() << ',' << color.blue() << ')';
}

// Position comes first, then size, as QRect(1,2 3x4).
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "QRect(" << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')';
}

inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << "QSize(" << size.width() << 'x' << size.height() << ')';
}

inline void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << "QPoint(" << point.x() << ',' << point.y() << ')';
}
