/*
 * Maps each pop-up list to a fixed table of entries that pair a stored English key with the
 * accessor of its displayed text, and answers every list query from that table. entriesOf picks
 * the table for a list and shownText turns one entry into display text; the public functions are
 * built on these two. popupEntries and popupInitialValue fill a menu, storedValue and
 * indexOfStoredValue convert between a chosen position and what is stored, and textForStoredValue
 * shows a stored value again. Whether a list stores keys or positions is decided only by
 * storesPosition, which is why its three lists can carry null keys.
 */
#include "texts/PopupLists.h"

#include <array>
#include <span>

#include "texts/Translations.h"

namespace Translations {

namespace {

using Accessor = QString (*)(const QString&);

/// One entry: the stored English key (nullptr in a position list) and the text shown.
/// A null accessor shows `fixed` untranslated ("0.01s").
struct Entry
{
    // Null in the three position lists; storedValue, indexOfStoredValue and storedKeys consult
    // storesPosition first, so they never read it there.
    const char* key;
    Accessor text;
    const char* fixed = nullptr;
};

// Array order is menu order. For key lists a reorder keeps stored choices valid, because the key
// and not the position is stored and indexOfStoredValue matches it by text.
constexpr std::array kRaceType{Entry{"Timed", &t_timed},
                               Entry{"Lap", &t_lap},
                               Entry{"Lap and Timed", &t_lapandtimed},
                               Entry{"Staggered Time", &t_staggeredtime},
                               Entry{"Free Play", &t_freeplay}};
constexpr std::array kRoundType{Entry{"Practice", &t_practice},
                                Entry{"Heat", &t_heat},
                                Entry{"Qualifier", &t_qualifier},
                                Entry{"Main", &t_main},
                                Entry{"Time Trial", &t_timetrial}};
constexpr std::array kGraphType{Entry{"Laps Versus Time", &t_lapsversustime},
                                Entry{"Laps Versus Lag", &t_lapsversuslag},
                                Entry{"Time Per Lap", &t_timeperlap},
                                Entry{"Rank Versus Time", &t_rankversustime}};
constexpr std::array kLapIndication{Entry{"Beep", &t_beep},
                                    Entry{"Lap Time", &t_laptime},
                                    Entry{"Lap Difference", &t_lapdifference},
                                    Entry{"Lap Time 1 Decimal", &t_laptime1dec},
                                    Entry{"Lap Difference 1 Decimal", &t_lapdifference1dec},
                                    Entry{"Lap Time 2 Decimals", &t_laptime2dec},
                                    Entry{"Lap Difference 2 Decimals", &t_lapdifference2dec}};
constexpr std::array kRankMethod{
    Entry{"Total Laps", &t_totallaps}, Entry{"Best Lap", &t_bestlap}, Entry{"Average Lap", &t_averagelap}};
constexpr std::array kRankChange{
    Entry{"Lead Change", &t_leadchange}, Entry{"Any Change", &t_anychange}, Entry{"None", &t_none}};
// Shares the key "None" and the accessor t_none with kRankChange; a key only has to be unique
// within its own list, since every lookup is made per list.
constexpr std::array kBestLap{Entry{"Personal", &t_personal}, Entry{"Overall", &t_overall}, Entry{"None", &t_none}};
constexpr std::array kCountdownType{Entry{"Standard", &t_standard}, Entry{"F1", &t_f1}};
constexpr std::array kClosePrompt{
    Entry{"Always", &t_always}, Entry{"When Racing", &t_whenracing}, Entry{"Never", &t_never}};
// Position lists: the stored value is the index, so inserting or reordering entries here changes
// the meaning of every stored choice. The last two entries show fixed text that no translation
// replaces.
constexpr std::array kAccuracy{
    Entry{nullptr, &t_automatic}, Entry{nullptr, nullptr, "0.01s"}, Entry{nullptr, nullptr, "0.001s"}};
constexpr std::array kEmailRecipients{Entry{nullptr, &t_none},
                                      Entry{nullptr, &t_adminsonly},
                                      Entry{nullptr, &t_racersonly},
                                      Entry{nullptr, &t_racersandadmins}};
// Uses the same t_main accessor as the "Main" round type, so both show the same translated word,
// but this list stores the position and not "Main".
constexpr std::array kEmailReports{Entry{nullptr, &t_main}, Entry{nullptr, &t_all}, Entry{nullptr, &t_allbutpractice}};

// Returns a view onto a static constexpr array, so the span stays valid after the call. The
// trailing empty span covers a value outside the enumeration, so every query then behaves as on an
// empty list.
std::span<const Entry> entriesOf(PopupList list)
{
    switch (list) {
    case PopupList::RaceType:
        return kRaceType;
    case PopupList::RoundType:
        return kRoundType;
    case PopupList::GraphType:
        return kGraphType;
    case PopupList::LapIndication:
        return kLapIndication;
    case PopupList::RankMethod:
        return kRankMethod;
    case PopupList::RankChange:
        return kRankChange;
    case PopupList::BestLapAnnouncement:
        return kBestLap;
    case PopupList::CountdownType:
        return kCountdownType;
    case PopupList::ClosePrompt:
        return kClosePrompt;
    case PopupList::Accuracy:
        return kAccuracy;
    case PopupList::EmailRecipients:
        return kEmailRecipients;
    case PopupList::EmailReports:
        return kEmailReports;
    }
    return {};
}

// Example: the Accuracy entry {nullptr, nullptr, "0.01s"} shows "0.01s" in every language, while
// {"Lap", &t_lap} shows whatever t_lap gives at the moment of the call.
QString shownText(const Entry& entry)
{
    return entry.text ? entry.text(QString()) : QString::fromLatin1(entry.fixed);
}

} // namespace

// A value outside the enumeration falls out of the switch and yields the empty name.
QString popupControlName(PopupList list)
{
    switch (list) {
    case PopupList::RaceType:
        return QStringLiteral("raceTypePopUpBox");
    case PopupList::RoundType:
        return QStringLiteral("roundTypePopUpMenu");
    case PopupList::GraphType:
        return QStringLiteral("PopUpMenu_ST_GraphType");
    case PopupList::LapIndication:
        return QStringLiteral("LapIndicationPopUpMenu");
    case PopupList::RankMethod:
        return QStringLiteral("Popupmenu_RC_RankMethod");
    case PopupList::RankChange:
        return QStringLiteral("Popupmenu_RC_RankChangeAnnounce");
    case PopupList::BestLapAnnouncement:
        return QStringLiteral("Popupmenu_RC_BestLapAnnounce");
    case PopupList::CountdownType:
        return QStringLiteral("Popupmenu_RC_CountdownType");
    case PopupList::ClosePrompt:
        return QStringLiteral("PopupMenu1_GC_ClosePrompt");
    case PopupList::Accuracy:
        return QStringLiteral("PopupMenu_GC_HWAccuracy");
    case PopupList::EmailRecipients:
        return QStringLiteral("PopupMenu_GC_EmailRecipients");
    case PopupList::EmailReports:
        return QStringLiteral("PopupMenu_GC_EmailReports");
    }
    return QString();
}

// Must agree with the tables: these three are the lists built with null keys.
bool storesPosition(PopupList list)
{
    return list == PopupList::Accuracy || list == PopupList::EmailRecipients || list == PopupList::EmailReports;
}

// Texts are fetched anew on each call, so a menu rebuilt after a language change shows the new
// language.
QStringList popupEntries(PopupList list)
{
    QStringList texts;
    for (const Entry& entry : entriesOf(list)) {
        texts << shownText(entry);
    }
    return texts;
}

QString popupInitialValue(PopupList list)
{
    // A carriage return, not a line end, separates the entries; an empty list gives the empty
    // text.
    return popupEntries(list).join(QLatin1Char('\r'));
}

QString storedValue(PopupList list, int index)
{
    const auto entries = entriesOf(list);
    // Example: Accuracy with index 2 stores "2"; RaceType with index 1 stores "Lap"; index 5 on
    // RaceType (five entries, 0 to 4) gives the empty text.
    if (index < 0 || index >= int(entries.size())) {
        return QString();
    }
    return storesPosition(list) ? QString::number(index) : QString::fromLatin1(entries[index].key);
}

int indexOfStoredValue(PopupList list, const QString& stored)
{
    const auto entries = entriesOf(list);
    if (storesPosition(list)) {
        bool ok = false;
        // trimmed() tolerates spaces around the number: " 1 " selects entry 1 of Accuracy, while
        // "3" (three entries, 0 to 2) or "x" gives -1.
        const int index = stored.trimmed().toInt(&ok);
        return ok && index >= 0 && index < int(entries.size()) ? index : -1;
    }
    for (int i = 0; i < int(entries.size()); ++i) {
        // The whole text is compared, so "lap" selects "Lap" (index 1) and never "Lap and Timed";
        // the first match wins.
        if (stored.compare(QLatin1String(entries[i].key), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString textForStoredValue(PopupList list, const QString& stored)
{
    const int index = indexOfStoredValue(list, stored);
    // Example: a stored "timed" shows the current t_timed text, while an unrecognised "Sprint"
    // comes back as "Sprint".
    return index < 0 ? stored : shownText(entriesOf(list)[index]);
}

QStringList storedKeys(PopupList list)
{
    QStringList keys;
    // Position lists have no keys, so they give an empty list rather than null entries.
    if (!storesPosition(list)) {
        for (const Entry& entry : entriesOf(list)) {
            keys << QString::fromLatin1(entry.key);
        }
    }
    return keys;
}

} // namespace Translations
