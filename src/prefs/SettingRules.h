#pragma once

#include <QString>
#include <optional>
#include <span>

/// The rule of one numeric race setting as its field on the race configuration page takes it:
/// the preference key, the field's entry mask, the one number text the field does not take,
/// and the text (and value) put in place of that text, of the empty text and of a text that
/// is not a number. The fallbacks are not the preference defaults.
struct RaceNumberRule
{
    const char* key;
    const char* mask;
    const char* replaced;
    const char* fallback;
    bool whole;
};

/// The rank-announcement intervals the race page offers: 1 to this many minutes.
constexpr int kRankAnnouncementMinutes = 30;

/// The rules of the laps, time limit, minimum lap time, count-down, ending count-down and
/// time-out fields, in that order.
std::span<const RaceNumberRule> GM_RaceNumberRules();

/// The value a field stores for its text: none when the field puts its fallback in the text's
/// place (the empty text, a text that is no plain decimal number, the replaced text).
std::optional<double> GM_TypedRaceNumber(const RaceNumberRule& rule, const QString& text);

/// Whether a stored value is one the settings pages could have stored under `key`: a number
/// that its field takes as typed (within its entry mask), an entry of its pop-up list, a
/// check box's TRUE or FALSE. Keys that no page types accept any text.
bool GM_AcceptsStoredSetting(const QString& key, const QString& value);
