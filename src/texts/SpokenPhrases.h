#pragma once

#include <QString>
#include <span>

/// The spoken phrases' defaults and the place ordinals.
namespace Translations {

/// A phrase key of the spoken-phrase dictionary and the named text that gives its default.
struct SpokenPhraseDefault
{
    const char* phraseKey; ///< e.g. "bestlap"
    const char* textName;  ///< e.g. "s_sbestlap"
    QString (*text)(const QString& language);
};

/// The 38 phrase keys whose defaults are named texts, in the order the defaults are filled in
/// (the dictionary's "language_name" is not a named text and is not among them).
std::span<const SpokenPhraseDefault> spokenPhraseDefaults();

/// The spoken ordinal of a place: s_1st for 1 … s_24th for 24, fetched anew on every call;
/// the empty text for any other number.
QString placeOrdinal(int place);

} // namespace Translations
