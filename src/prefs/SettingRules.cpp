/*
 * Checks whether a text stored under a preference key is one the settings pages could have stored.
 * A key's first match decides: the numeric race fields (entry mask plus the typed-number rule),
 * then the pop-up list settings (list membership), then the check boxes (TRUE or FALSE, in any
 * letter case), then a few keys with their own ranges or value sets. Any other key accepts any
 * text. GM_RaceNumberRules hands out the same numeric table that this check uses.
 */
#include "prefs/SettingRules.h"

#include <cmath>
#include <iterator>

#include "core/EntryMask.h"
#include "hardware/LapCounterMakes.h"
#include "texts/PopupLists.h"

namespace {

using Translations::PopupList;

// The fields are key, mask, replaced, fallback, whole, and the order is the one the header
// promises. For example, endCountDownTime refuses the text "-1" and puts "0" in its place.
constexpr RaceNumberRule kRaceNumberRules[] = {
    {"numLaps", "9999", "0", "1", true},
    {"timeLimit", "9999.99", "0", "1", false},
    {"minLapTime", "9999.99", "0", "1", false},
    {"countDownTime", "9999", "0", "1", true},
    {"endCountDownTime", "9999", "-1", "0", true},
    {"timeOut", "9999", "0", "30", true},
};

struct ListSetting
{
    const char* key;
    PopupList list;
};

constexpr ListSetting kListSettings[] = {
    {"raceType", PopupList::RaceType},
    {"roundType", PopupList::RoundType},
    {"lapIndication", PopupList::LapIndication},
    {"rankMethod", PopupList::RankMethod},
    {"rankchangeannouncement", PopupList::RankChange},
    {"bestlapannouncement", PopupList::BestLapAnnouncement},
    {"countdowntype", PopupList::CountdownType},
    {"closePrompt", PopupList::ClosePrompt},
    {"lapTimeSetting", PopupList::Accuracy},
    {"emailRecipients", PopupList::EmailRecipients},
    {"emailRaceReports", PopupList::EmailReports},
};

constexpr const char* kFlagSettings[] = {
    "windowMaximize",
    "endinghorn",
    "autoNameEvent",
    "useAudio",
    "rankAnnounce",
    "staggeredStart",
    "disableLiveGraphing",
    "checkForUpdates",
    "emailEncrypt",
    "rankAnnoucements",
};

// The comparison is exact and case-sensitive, so "NumLaps" matches no table and falls through to
// the accept-anything end.
bool sameKey(const QString& key, const char* name)
{
    return key == QLatin1String(name);
}

} // namespace

std::span<const RaceNumberRule> GM_RaceNumberRules()
{
    return kRaceNumberRules;
}

std::optional<double> GM_TypedRaceNumber(const RaceNumberRule& rule, const QString& text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number) || text.compare(QLatin1String(rule.replaced), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return number;
}

bool GM_AcceptsStoredSetting(const QString& key, const QString& value)
{
    for (const RaceNumberRule& rule : kRaceNumberRules) {
        if (sameKey(key, rule.key)) {
            // Both tests must hold. For timeOut, "30" passes, and the empty text fits no number.
            return GM_FitsEntryMask(QLatin1String(rule.mask), value) && GM_TypedRaceNumber(rule, value).has_value();
        }
    }
    for (const ListSetting& setting : kListSettings) {
        if (sameKey(key, setting.key)) {
            // A negative index means the value is in no entry of that list.
            return Translations::indexOfStoredValue(setting.list, value) >= 0;
        }
    }
    for (const char* flag : kFlagSettings) {
        if (sameKey(key, flag)) {
            return value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
                   value.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0;
        }
    }
    // The integer checks below share this flag.
    bool ok = false;
    if (sameKey(key, "rankAnnInterval")) {
        const int minutes = value.toInt(&ok);
        // For example, 1 to 30 is accepted, while "0" and "31" are refused.
        return ok && minutes >= 1 && minutes <= kRankAnnouncementMinutes;
    }
    if (sameKey(key, "rowSpacing")) {
        const int spacing = value.toInt(&ok);
        return ok && spacing >= -20 && spacing <= 20;
    }
    if (sameKey(key, "maxRankAnnounced")) {
        // Only these exact texts pass; "4" or " 3" are refused.
        static const QStringList kRanks = {"0", "1", "2", "3", "5", "8", "12", "16", "24"};
        return kRanks.contains(value);
    }
    if (sameKey(key, "emailPort")) {
        return GM_FitsEntryMask(QStringLiteral("#####"), value);
    }
    if (sameKey(key, "hardwareType")) {
        const LapCounterMake* make = LapCounterMake::find(value);
        // A make that find() knows but that is not offered is refused just like an unknown one.
        return make && make->offered;
    }
    return true;
}
