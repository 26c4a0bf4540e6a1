/*
 * Holds two fixed tables: one pairs each spoken-phrase key with the name and accessor of the named
 * text that gives its default, the other lists the place ordinals for 1 to 24.
 * spokenPhraseDefaults exposes the first as a span over static storage. placeOrdinal indexes the
 * second and calls the accessor, so the text follows the language in force at each call.
 */
#include "texts/SpokenPhrases.h"

#include <array>

#include "texts/Translations.h"

namespace Translations {

namespace {

// Stringizes the accessor name into textName and takes the same name's address for text, so the
// two fields always refer to one text; the macro is undefined right after the table.
#define BRENMOOR_PHRASE(key, name)                                                                                     \
    SpokenPhraseDefault                                                                                                \
    {                                                                                                                  \
        key, #name, &(name)                                                                                            \
    }

// Several keys differ from the text names that give their defaults (bestlap, timelimitreached,
// laplimitreached, hoursandremaining, preparetorace).
constexpr std::array kPhrases{
    BRENMOOR_PHRASE("seconds", s_seconds),
    BRENMOOR_PHRASE("hours", s_hours),
    BRENMOOR_PHRASE("hour", s_hour),
    BRENMOOR_PHRASE("minutes", s_minutes),
    BRENMOOR_PHRASE("countdownone", s_countdownone),
    BRENMOOR_PHRASE("countdowntwo", s_countdowntwo),
    BRENMOOR_PHRASE("countdownthree", s_countdownthree),
    BRENMOOR_PHRASE("countdownfour", s_countdownfour),
    BRENMOOR_PHRASE("countdownfive", s_countdownfive),
    BRENMOOR_PHRASE("bestlap", s_sbestlap),
    BRENMOOR_PHRASE("fastestlap", s_fastestlap),
    BRENMOOR_PHRASE("takesthelead", s_takesthelead),
    BRENMOOR_PHRASE("timelimitreached", s_timelimitreachedcompletelap),
    BRENMOOR_PHRASE("laplimitreached", s_laplimitreachedcompletelap),
    BRENMOOR_PHRASE("finished", s_finished),
    BRENMOOR_PHRASE("racecomplete", s_racecomplete),
    BRENMOOR_PHRASE("secondsremaining", s_secondsremaining),
    BRENMOOR_PHRASE("minuteremaining", s_minuteremaining),
    BRENMOOR_PHRASE("minutesremaining", s_minutesremaining),
    BRENMOOR_PHRASE("hourremaining", s_hourremaining),
    BRENMOOR_PHRASE("hourandremaining", s_hourandremaining),
    BRENMOOR_PHRASE("hoursremaining", s_hoursremaining),
    BRENMOOR_PHRASE("hoursandremaining", s_hoursand),
    BRENMOOR_PHRASE("in", s_in),
    BRENMOOR_PHRASE("currentlyin", s_currentlyin),
    BRENMOOR_PHRASE("with", s_with),
    BRENMOOR_PHRASE("laps", s_laps),
    BRENMOOR_PHRASE("followedby", s_followedby),
    BRENMOOR_PHRASE("timedout", s_timedout),
    BRENMOOR_PHRASE("preparetorace", s_preparerace),
    BRENMOOR_PHRASE("onpacefor", s_onpacefor),
    BRENMOOR_PHRASE("lapsremaining", s_lapsremaining),
    BRENMOOR_PHRASE("lastlap", s_lastlap),
    BRENMOOR_PHRASE("takes", s_takes),
    BRENMOOR_PHRASE("first", s_first),
    BRENMOOR_PHRASE("second", s_second),
    BRENMOOR_PHRASE("third", s_third),
    BRENMOOR_PHRASE("place", s_place),
};

#undef BRENMOOR_PHRASE

using Accessor = QString (*)(const QString&);

// The explicit size fixes the count at 24, which placeOrdinal uses as its upper bound; index 0
// holds place 1.
constexpr std::array<Accessor, 24> kOrdinals{
    &s_1st,  &s_2nd,  &s_3rd,  &s_4th,  &s_5th,  &s_6th,  &s_7th,  &s_8th,  &s_9th,  &s_10th, &s_11th, &s_12th,
    &s_13th, &s_14th, &s_15th, &s_16th, &s_17th, &s_18th, &s_19th, &s_20th, &s_21st, &s_22nd, &s_23rd, &s_24th,
};

} // namespace

std::span<const SpokenPhraseDefault> spokenPhraseDefaults()
{
    // The span points at static constexpr storage and stays valid for the program's whole run; its
    // order is the table order above.
    return kPhrases;
}

QString placeOrdinal(int place)
{
    // Example: place 24 reads kOrdinals[23] (s_24th), while place 0, 25 or any negative number
    // gives the empty text without touching the table.
    if (place < 1 || place > int(kOrdinals.size())) {
        return QString();
    }
    return kOrdinals[place - 1](QString());
}

} // namespace Translations
