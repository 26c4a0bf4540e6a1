#include "race/RaceSettings.h"

#include <cmath>

#include "core/Conversions.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/SameText.h"
#include "prefs/Preferences.h"
#include "prefs/SettingRules.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"
#include "texts/PopupLists.h"

namespace {

using Translations::PopupList;

/// Enabled state of each group for the race types "Timed", "Lap", "Lap and Timed",
/// "Staggered Time" and "Free Play", in the order of RaceConfigGroup.
constexpr bool kEnabledByRaceType[][5] = {
    {false, true, true, false, false}, // LapLimit
    {true, false, true, true, false},  // TimeLimit
    {true, false, true, false, false}, // EndCountDown
    {true, true, true, false, false},  // EndingHorn
    {true, true, true, true, false},   // RankAnnouncements
    {true, true, true, true, false},   // RankChange
    {true, true, true, true, true},    // RankMethod
    {true, true, true, true, false},   // RoundType
    {true, true, true, true, false},   // EventName
    {true, true, true, true, false},   // AutoName
};

using View = RaceConfigView;

/// When the race object takes a pop-up's row: always, or only once the page has opened (the
/// page's opening then shows the race object's value, matched in any letter case, and leaves
/// the value as loaded).
enum class Taken
{
    OnceOpen,
    Always,
};

/// Whether the event name is built from a pop-up's setting, and so is rebuilt when it changes.
enum class Naming
{
    None,
    NamesTheEvent,
};

/// A pop-up whose rows are a value list: the view's row, the race object's setting and the
/// preference it is stored under; for a setting the page must be able to show, what it says
/// when the list does not hold the race object's value.
struct ChoiceSetting
{
    PopupList list;
    int View::*row;
    QString raceObject::*value;
    const char* key;
    Taken taken = Taken::OnceOpen;
    Naming naming = Naming::None;
    const char* unknownMessage = nullptr;
};

/// In the order of RaceChoice.
constexpr ChoiceSetting kChoices[] = {
    {PopupList::RaceType,
     &View::raceTypeRow,
     &raceObject::raceTypeText,
     "raceType",
     Taken::Always,
     Naming::NamesTheEvent,
     "Error: Race Type Unreconizable"},
    {PopupList::RoundType,
     &View::roundTypeRow,
     &raceObject::roundType,
     "roundType",
     Taken::Always,
     Naming::NamesTheEvent,
     "Error: Round Type Unreconizable"},
    {PopupList::LapIndication, &View::lapIndicationRow, &raceObject::lapIndication, "lapIndication", Taken::Always},
    {PopupList::RankMethod, &View::rankMethodRow, &raceObject::rankMethod, "rankMethod"},
    {PopupList::RankChange, &View::rankChangeRow, &raceObject::rankchangeannouncement, "rankchangeannouncement"},
    {PopupList::BestLapAnnouncement, &View::bestLapRow, &raceObject::bestlapannouncement, "bestlapannouncement"},
    {PopupList::CountdownType, &View::countdownTypeRow, &raceObject::countdowntype, "countdowntype"},
};
static_assert(std::size(kChoices) == size_t(RaceChoice::Count));

/// A check box: the view's tick, where the tick goes once the page has opened (the race object,
/// the preferences object, or only the stored preference) and the preference it is stored
/// under. A tick of a box the event name is built from rebuilds the name.
struct SwitchSetting
{
    bool View::*shown;
    bool raceObject::*raceValue;
    bool Preferences::*prefsValue;
    const char* key;
    Naming naming = Naming::None;
};

/// In the order of RaceSwitch.
constexpr SwitchSetting kSwitches[] = {
    {&View::autoName, nullptr, nullptr, "autoNameEvent", Naming::NamesTheEvent},
    {&View::endingHorn, &raceObject::endinghorn, nullptr, "endinghorn"},
    {&View::announceRanks, nullptr, &Preferences::rankAnnoucements, "rankAnnoucements"},
};
static_assert(std::size(kSwitches) == size_t(RaceSwitch::Count));

const RaceNumberRule& ruleOf(RaceNumberField field)
{
    return GM_RaceNumberRules()[size_t(field)];
}

/// The row of a stored value in a value list, -1 when it names none.
int rowOf(PopupList list, const QString& value)
{
    return Translations::indexOfStoredValue(list, value);
}

bool validRow(PopupList list, int row)
{
    return row >= 0 && row < Translations::storedKeys(list).size();
}

/// The first entry equal to the text, -1 when none is.
int indexOfText(const QStringList& list, const QString& text, Qt::CaseSensitivity cs)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].compare(text, cs) == 0) {
            return i;
        }
    }
    return -1;
}

bool isDifferenceRow(int lapIndicationRow)
{
    return lapIndicationRow == 2 || lapIndicationRow == 4 || lapIndicationRow == 6;
}

} // namespace

RaceSettings::RaceSettings(raceObject& race, Preferences& prefs, Database* db)
    : m_race(race)
    , m_prefs(prefs)
    , m_db(db)
{}

void RaceSettings::setDateTimeSource(std::function<QDateTime()> now)
{
    m_race.setDateTimeSource(std::move(now));
}

Database* RaceSettings::database() const
{
    return m_db;
}

QStringList RaceSettings::rankIntervalRows()
{
    QStringList rows;
    for (int minutes = 1; minutes <= kRankAnnouncementMinutes; ++minutes) {
        rows.append(QString::number(minutes));
    }
    return rows;
}

QStringList RaceSettings::groupControls(RaceConfigGroup group)
{
    switch (group) {
    case RaceConfigGroup::LapLimit:
        return {"StaticText_RC_Laps", "lapsField", "addToLapsButton", "removeFromLapsButton"};
    case RaceConfigGroup::TimeLimit:
        return {"StaticText_RC_TimeLimit", "timeLimitField", "addToTimeLimitButton", "removeFromTimeLimitButton"};
    case RaceConfigGroup::EndCountDown:
        return {"StaticText_RC_EndCountDown",
                "endingCountDownTimeField1",
                "addToEndCountDownTimeButton",
                "removeFromEndCountDownTimeButton"};
    case RaceConfigGroup::EndingHorn:
        return {"StaticText_RC_EndingHorn", "CheckBox_RC_EndingHorn"};
    case RaceConfigGroup::RankAnnouncements:
        return {"StaticText_GC_AnnouceRanks",
                "CheckBox_GC_AnnouceRanks",
                "StaticText_GC_RankAnnounceInt",
                "PopupMenu_GC_RankAnnoucementTiming"};
    case RaceConfigGroup::RankChange:
        return {"StaticText_RC_RankChangeAnnounce", "Popupmenu_RC_RankChangeAnnounce"};
    case RaceConfigGroup::RankMethod:
        return {"StaticText_RC_RankMethod", "Popupmenu_RC_RankMethod"};
    case RaceConfigGroup::RoundType:
        return {"StaticText_RC_RoundType", "roundTypePopUpMenu"};
    case RaceConfigGroup::EventName:
        return {"StaticText_RC_RaceName", "eventNameField"};
    case RaceConfigGroup::AutoName:
        return {"StaticText_RC_AutoName", "checkBox_RC_AutoName"};
    case RaceConfigGroup::BestLapAnnouncement:
        return {"StaticText_RC_BestLapAnnounce", "Popupmenu_RC_BestLapAnnounce"};
    case RaceConfigGroup::Count:
        break;
    }
    return {};
}

bool RaceSettings::beginChange()
{
    m_view.fieldCursor.fill(-1);
    return m_opened;
}

// Pop-ups and check boxes

void RaceSettings::applyChoice(RaceChoice choice, int row)
{
    const ChoiceSetting& setting = kChoices[size_t(choice)];
    if (validRow(setting.list, row)) {
        m_view.*setting.row = row;
        if (setting.taken == Taken::Always || m_opened) {
            m_race.*setting.value = Translations::storedValue(setting.list, row);
        }
        followChoice(choice, row);
    }
    if (m_opened) {
        m_prefs.write(QString::fromLatin1(setting.key), m_race.*setting.value);
        if (setting.naming == Naming::NamesTheEvent && m_prefs.readB(QStringLiteral("autoNameEvent"))) {
            alterEventName();
        }
    }
}

void RaceSettings::followChoice(RaceChoice choice, int row)
{
    switch (choice) {
    case RaceChoice::RaceType:
        // The race rules follow the type the text names.
        m_race.setRaceType(m_race.raceTypeText);
        for (size_t group = 0; group < std::size(kEnabledByRaceType); ++group) {
            m_view.enabled[group] = kEnabledByRaceType[group][row];
        }
        if (m_race.RaceType == RaceType::FreePlay) {
            // Free play is open track time: nothing announced, nothing named by hand.
            applySwitch(RaceSwitch::AnnounceRanks, false);
            applyEventName(QString());
            applySwitch(RaceSwitch::AutoName, true);
            applyChoice(RaceChoice::RoundType, 0);
        }
        break;
    case RaceChoice::LapIndication: {
        // A spoken lap difference leaves no room for a best-lap announcement but the racer's own.
        const bool bestLapOffered = !isDifferenceRow(row);
        m_view.enabled[size_t(RaceConfigGroup::BestLapAnnouncement)] = bestLapOffered;
        if (!bestLapOffered) {
            applyChoice(RaceChoice::BestLap, 0);
        }
        break;
    }
    default:
        break;
    }
}

void RaceSettings::showChoice(RaceChoice choice)
{
    const ChoiceSetting& setting = kChoices[size_t(choice)];
    const int row = rowOf(setting.list, m_race.*setting.value);
    if (row >= 0) {
        applyChoice(choice, row);
    } else if (setting.unknownMessage) {
        // The row stays as it was, and the race takes what the row shows: a race of a type no
        // rule knows would count down to nothing and never end.
        GM_MsgBox(QString::fromLatin1(setting.unknownMessage));
        applyChoice(choice, m_view.*setting.row);
    }
}

void RaceSettings::applySwitch(RaceSwitch box, bool ticked)
{
    const SwitchSetting& setting = kSwitches[size_t(box)];
    m_view.*setting.shown = ticked;
    if (!m_opened) {
        return;
    }
    if (setting.raceValue) {
        m_race.*setting.raceValue = ticked;
    }
    if (setting.prefsValue) {
        m_prefs.*setting.prefsValue = ticked;
    }
    m_prefs.write(QString::fromLatin1(setting.key), ticked);
    if (setting.naming == Naming::NamesTheEvent && ticked) {
        alterEventName();
    }
}

// Event name

void RaceSettings::applyEventName(const QString& text)
{
    m_view.eventNameText = text;
    m_race.eventName = text;
}

void RaceSettings::alterEventName()
{
    // A race set up or running keeps the name it was stored under: its results are found, shown
    // and mailed by it when it ends (a profile dialog left open can still apply settings).
    if (m_race.M_RaceActive || m_race.countDownTimerActive) {
        return;
    }
    const QString when = m_race.dateTimeNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QStringList rounds = Translations::popupEntries(PopupList::RoundType);
    const int row = m_view.roundTypeRow;
    const QString round = row >= 0 && row < rounds.size() ? rounds[row] : QString();
    const QString field = m_view.eventNameText;
    m_race.eventName =
        field.isEmpty() ? round + QLatin1Char(' ') + when : field + QLatin1Char(' ') + round + QLatin1Char(' ') + when;
}

// Numeric settings

void RaceSettings::applyField(RaceNumberField field, const QString& text)
{
    const RaceNumberRule& rule = ruleOf(field);
    const size_t index = size_t(field);
    m_view.fieldTexts[index] = text;
    const std::optional<double> typed = GM_TypedRaceNumber(rule, text);
    const double value = typed.value_or(QString::fromLatin1(rule.fallback).toDouble());
    if (!text.isEmpty() && !typed) {
        m_view.fieldTexts[index] = QString::fromLatin1(rule.fallback);
        m_view.fieldCursor[index] = 1;
    }

    const QString key = QLatin1String(rule.key);
    switch (field) {
    case RaceNumberField::Laps:
        m_race.numLaps = toInt32(value);
        break;
    case RaceNumberField::TimeLimit:
        // Minutes on the page and in the preferences, seconds in the race object.
        m_race.timeLimit = value * 60.0;
        break;
    case RaceNumberField::MinLapTime:
        m_race.minLapTime = value;
        break;
    case RaceNumberField::CountDown:
        m_race.countDownTime = toInt32(value);
        break;
    case RaceNumberField::EndCountDown:
        m_race.endingCountDown = toInt32(value);
        break;
    case RaceNumberField::TimeOut:
        m_race.timeOut = toInt32(value);
        break;
    case RaceNumberField::Count:
        return;
    }
    if (m_opened) {
        if (rule.whole) {
            m_prefs.write(key, toInt32(value));
        } else {
            m_prefs.write(key, value);
        }
    }
}

// Rank announcement interval

void RaceSettings::applyRankInterval(int row)
{
    if (row < 0 || row >= kRankAnnouncementMinutes) {
        return;
    }
    m_view.rankIntervalRow = row;
    if (m_opened) {
        const int minutes = row + 1;
        m_prefs.rankAnnInterval = minutes;
        m_prefs.write(QStringLiteral("rankAnnInterval"), double(minutes));
    }
}

// Filling the page

const RaceConfigView& RaceSettings::open()
{
    m_opened = false;
    m_view.fieldCursor.fill(-1);

    // The profile pop-up: the stored choice is loaded before the page shows the race object.
    if (Database* db = database()) {
        RaceProfiles profiles(*db, m_race, m_prefs);
        m_view.profileRows = profiles.ListProfiles();
        const QString chosen = m_prefs.readS(QStringLiteral("raceProfile"));
        // The exact name first: two names may differ in letter case alone.
        int row = indexOfText(m_view.profileRows, chosen, Qt::CaseSensitive);
        if (row <= 0) {
            row = indexOfText(m_view.profileRows, chosen, Qt::CaseInsensitive);
        }
        m_view.profileRow = 0;
        if (row > 0) {
            m_view.profileRow = row;
            profiles.LoadProfile(m_view.profileRows[row]);
        }
    }

    const int intervalRow =
        indexOfText(rankIntervalRows(), m_prefs.readS(QStringLiteral("rankAnnInterval")), Qt::CaseInsensitive);
    if (intervalRow >= 0) {
        applyRankInterval(intervalRow);
    }

    fillFromRace();
    m_opened = true;
    return m_view;
}

void RaceSettings::fillFromRace()
{
    // Before the race type: "Free Play" clears the box whatever the preference says.
    applySwitch(RaceSwitch::AnnounceRanks, m_prefs.readB(QStringLiteral("rankAnnoucements")));
    showChoice(RaceChoice::RaceType);
    showChoice(RaceChoice::RankMethod);
    showChoice(RaceChoice::RoundType);
    showChoice(RaceChoice::LapIndication);
    showChoice(RaceChoice::RankChange);
    showChoice(RaceChoice::BestLap);
    showChoice(RaceChoice::CountdownType);
    // The time limit comes in minutes (as stored) and is held in seconds from here on.
    applyField(RaceNumberField::Laps, QString::number(m_race.numLaps));
    applyField(RaceNumberField::TimeLimit, RaceNumbers::shortest(m_race.timeLimit));
    applyField(RaceNumberField::MinLapTime, RaceNumbers::shortest(m_race.minLapTime));
    applyField(RaceNumberField::CountDown, QString::number(m_race.countDownTime));
    applyField(RaceNumberField::EndCountDown, QString::number(m_race.endingCountDown));
    applyField(RaceNumberField::TimeOut, QString::number(m_race.timeOut));
    applySwitch(RaceSwitch::EndingHorn, m_race.endinghorn);
    const bool autoName = m_prefs.readB(QStringLiteral("autoNameEvent"));
    applySwitch(RaceSwitch::AutoName, autoName);
    if (autoName) {
        alterEventName();
    }
}

void RaceSettings::refreshFromRace()
{
    // Each step runs the rules of its control before the next step reads the race object.
    showChoice(RaceChoice::RaceType);
    showChoice(RaceChoice::RankMethod);
    applyField(RaceNumberField::Laps, QString::number(m_race.numLaps));
    // Explicitly, not through a change of the field's text: the loaded minutes become seconds
    // also when the field already shows that number.
    applyField(RaceNumberField::TimeLimit, RaceNumbers::shortest(m_race.timeLimit));
    applyField(RaceNumberField::MinLapTime, RaceNumbers::shortest(m_race.minLapTime));
    showChoice(RaceChoice::RoundType);
    applyField(RaceNumberField::CountDown, QString::number(m_race.countDownTime));
    applyField(RaceNumberField::EndCountDown, QString::number(m_race.endingCountDown));
    applyField(RaceNumberField::TimeOut, QString::number(m_race.timeOut));
    showChoice(RaceChoice::LapIndication);
    applySwitch(RaceSwitch::AnnounceRanks, m_prefs.readB(QStringLiteral("rankAnnoucements")));
    const int intervalRow =
        indexOfText(rankIntervalRows(), m_prefs.readS(QStringLiteral("rankAnnInterval")), Qt::CaseInsensitive);
    if (intervalRow >= 0) {
        applyRankInterval(intervalRow);
    }
    applySwitch(RaceSwitch::EndingHorn, m_race.endinghorn);
    showChoice(RaceChoice::RankChange);
    // A best lap the list does not hold becomes the first row.
    applyChoice(RaceChoice::BestLap, std::max(0, rowOf(PopupList::BestLapAnnouncement, m_race.bestlapannouncement)));
    showChoice(RaceChoice::CountdownType);
}

// Change calls

const RaceConfigView& RaceSettings::change(RaceChoice choice, int row)
{
    if (beginChange()) {
        applyChoice(choice, row);
    }
    return m_view;
}

const RaceConfigView& RaceSettings::change(RaceSwitch box, bool ticked)
{
    if (beginChange()) {
        applySwitch(box, ticked);
    }
    return m_view;
}

const RaceConfigView& RaceSettings::raceTypeChanged(int row)
{
    return change(RaceChoice::RaceType, row);
}

const RaceConfigView& RaceSettings::roundTypeChanged(int row)
{
    return change(RaceChoice::RoundType, row);
}

const RaceConfigView& RaceSettings::eventNameChanged(const QString& text)
{
    // The page putting back the text it shows is no change: it must not undo a built name.
    if (beginChange() && text != m_view.eventNameText) {
        applyEventName(text);
    }
    return m_view;
}

const RaceConfigView& RaceSettings::autoNameToggled(bool ticked)
{
    return change(RaceSwitch::AutoName, ticked);
}

const RaceConfigView& RaceSettings::fieldTextChanged(RaceNumberField field, const QString& text)
{
    if (beginChange() && field != RaceNumberField::Count) {
        applyField(field, text);
    }
    return m_view;
}

const RaceConfigView& RaceSettings::lapIndicationChanged(int row)
{
    return change(RaceChoice::LapIndication, row);
}

const RaceConfigView& RaceSettings::rankMethodChanged(int row)
{
    return change(RaceChoice::RankMethod, row);
}

const RaceConfigView& RaceSettings::rankChangeAnnounceChanged(int row)
{
    return change(RaceChoice::RankChange, row);
}

const RaceConfigView& RaceSettings::bestLapAnnounceChanged(int row)
{
    return change(RaceChoice::BestLap, row);
}

const RaceConfigView& RaceSettings::countdownTypeChanged(int row)
{
    return change(RaceChoice::CountdownType, row);
}

const RaceConfigView& RaceSettings::endingHornToggled(bool ticked)
{
    return change(RaceSwitch::EndingHorn, ticked);
}

const RaceConfigView& RaceSettings::announceRanksToggled(bool ticked)
{
    return change(RaceSwitch::AnnounceRanks, ticked);
}

const RaceConfigView& RaceSettings::rankIntervalChanged(int row)
{
    if (beginChange()) {
        applyRankInterval(row);
    }
    return m_view;
}

// Profiles

const RaceConfigView& RaceSettings::profileChosen(int row)
{
    if (!beginChange() || row < 0 || row >= m_view.profileRows.size()) {
        return m_view;
    }
    m_view.profileRow = row;
    const QString name = m_view.profileRows[row];
    Database* db = database();
    if (row == 0 || name.isEmpty() || sameText(name, "none") || !db) {
        m_prefs.write(QStringLiteral("raceProfile"), QStringLiteral("none"));
        return m_view;
    }
    m_prefs.write(QStringLiteral("raceProfile"), name);
    // A race set up or running keeps the settings it started with (a profile dialog left open
    // can still choose one): its least lap time, laps and rules judge every passing to the end.
    if (m_race.M_RaceActive || m_race.countDownTimerActive) {
        return m_view;
    }
    if (RaceProfiles(*db, m_race, m_prefs).LoadProfile(name)) {
        refreshFromRace();
    }
    return m_view;
}

RaceProfiles::SaveResult RaceSettings::saveProfile()
{
    Database* db = database();
    const int row = m_view.profileRow;
    if (!beginChange() || !db || row <= 0 || row >= m_view.profileRows.size()) {
        return RaceProfiles::SaveResult::Refused;
    }
    return RaceProfiles(*db, m_race, m_prefs).SaveProfile(m_view.profileRows[row]);
}

const RaceConfigView& RaceSettings::deleteProfile()
{
    Database* db = database();
    const int row = m_view.profileRow;
    if (!beginChange() || !db || row <= 0 || row >= m_view.profileRows.size()) {
        return m_view;
    }
    if (!RaceProfiles(*db, m_race, m_prefs).DeleteProfile(m_view.profileRows[row])) {
        return m_view;
    }
    // The chosen row is the deleted profile; another row may differ from it in letter case only.
    m_view.profileRows.removeAt(row);
    return profileChosen(0);
}

RaceSettings::CreateResult RaceSettings::createProfile(const QString& name)
{
    Database* db = database();
    if (!m_opened || !db || name.isEmpty() || sameText(name, "none")) {
        return CreateResult::Ignored;
    }
    if (!RaceProfiles(*db, m_race, m_prefs).CreateProfile(name)) {
        GM_MsgBox(QStringLiteral("Error creating event, try a different name"));
        return CreateResult::Failed;
    }
    m_view.profileRows.append(name);
    profileChosen(int(m_view.profileRows.size() - 1));
    return CreateResult::Created;
}
