/*
 * Defines one accessor per row of NamedTexts.def and a table of all the rows, both made by
 * expanding the same macro file, so every row's accessor and table entry come from the same line.
 * Every accessor goes through lookup, which asks Qt's translators for the name and falls back to
 * the English default. findNamedText and textByName search the table linearly by name.
 */
#include "texts/Translations.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace Translations {

namespace {

const char kContext[] = "Translations";

/// QCoreApplication::translate answers with the source text (the name) when no translator holds
/// the key, also before the application object exists; that answer stands for the default.
QString lookup(const char* name, const char* english)
{
    QString text = QCoreApplication::translate(kContext, name);
    // A translation that equals the name is treated as no translation, so the bare name itself can
    // never be shown as a text.
    if (text == QLatin1StringView(name)) {
        return QString::fromLatin1(english);
    }
    return text;
}

} // namespace

// Each accessor ignores its language argument; only the installed translators choose the language.
#define BRENMOOR_NAMED_TEXT(name, english, controls)                                                                   \
    QString name(const QString&)                                                                                       \
    {                                                                                                                  \
        return lookup(#name, english);                                                                                 \
    }
#include "texts/NamedTexts.def"
#undef BRENMOOR_NAMED_TEXT

namespace {

constexpr std::array kTable{
#define BRENMOOR_NAMED_TEXT(name, english, controls) NamedText{#name, english, controls, &(name)},
#include "texts/NamedTexts.def"
#undef BRENMOOR_NAMED_TEXT
};

} // namespace

std::span<const NamedText> namedTexts()
{
    return kTable;
}

const NamedText* findNamedText(QAnyStringView name)
{
    // Linear search with an exact, letter-case-sensitive comparison: "T_MAIN" finds nothing.
    const auto it = std::find_if(
        kTable.begin(), kTable.end(), [name](const NamedText& row) { return name == QLatin1StringView(row.name); });
    return it == kTable.end() ? nullptr : &*it;
}

QString textByName(QAnyStringView name, const QString& language)
{
    const NamedText* row = findNamedText(name);
    return row ? row->text(language) : QString();
}

} // namespace Translations
