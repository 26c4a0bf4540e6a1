#pragma once

#include <QString>
#include <array>

/// What a column of theme_table holds and how it is written and read.
enum class ThemeColumnKind
{
    Id,      ///< row id, given by the database
    Name,    ///< the theme's name
    Colour,  ///< colour as text, "r,g,b"
    Picture, ///< Base64 of a picture file, on one line
    Sound,   ///< Base64 of a sound file, on one line
    Flag,    ///< a Boolean
    Integer, ///< a whole number
};

struct ThemeColumn
{
    const char* name;
    ThemeColumnKind kind;
    /// False for the 56 columns the table is created with; true for the twelve a later
    /// schema step adds.
    bool addedLater;
};

/// The 68 columns of theme_table in table order.
const std::array<ThemeColumn, 68>& themeColumns();

/// The column of that name, compared without letter case; null when there is none.
const ThemeColumn* findThemeColumn(const QString& name);
