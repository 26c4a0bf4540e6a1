#pragma once

#include <QLatin1String>
#include <QString>

// Settings, makes and names are stored in whatever letter case a user typed them.

/// The same text, letter case aside.
inline bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// The same text as a Latin-1 literal, letter case aside.
inline bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
