#pragma once

#include <QColor>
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
    for (qsizetype i = 0; i < list.size(); ++i) {
        *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    }
    *out << '}';
}

inline void PrintTo(const QColor& color, std::ostream* out)
{
    *out << '(' << color.red() << ',' << color.green() << ',' << color.blue() << ')';
}
