#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "race/RaceProfiles.h"

class Database;
class Preferences;
class raceObject;

/// Groups of controls of the race configuration page whose enabled state the settings decide;
/// RaceSettings::groupControls names the controls of each.
enum class RaceConfigGroup
{
    LapLimit,
    TimeLimit,
    EndCountDown,
    EndingHorn,
    RankAnnouncements,
    RankChange,
    RankMethod,
    RoundType,
    EventName,
    AutoName,
    BestLapAnnouncement,
    Count
};

/// The six numeric fields of the race configuration page.
enum class RaceNumberField
{
    Laps,         ///< lapsField: laps
    TimeLimit,    ///< timeLimitField: minutes (seconds in the race object)
    MinLapTime,   ///< minLapTimeField: seconds
    CountDown,    ///< countDownTimeField: seconds
    EndCountDown, ///< endingCountDownTimeField1: seconds, 0 for none
    TimeOut,      ///< timeOutField: seconds
    Count
};

/// The pop-ups of the race configuration page whose rows are a value list, each one setting of
/// the race object.
enum class RaceChoice
{
    RaceType,
    RoundType,
    LapIndication,
    RankMethod,
    RankChange,
    BestLap,
    CountdownType,
    Count
};

/// The check boxes of the race configuration page.
enum class RaceSwitch
{
    AutoName,
    EndingHorn,
    AnnounceRanks,
    Count
};

/// What the race configuration page shows: the selected rows, field texts, check boxes,
/// enabled states and profile rows. It starts as the page is designed.
struct RaceConfigView
{
    static constexpr int kGroups = int(RaceConfigGroup::Count);
    static constexpr int kFields = int(RaceNumberField::Count);

    int raceTypeRow = 0;
    int roundTypeRow = 0;
    int lapIndicationRow = 0;
    int rankMethodRow = 0;
    int rankChangeRow = 0;
    int bestLapRow = 0;
    int countdownTypeRow = 0;
    /// Row of PopupMenu_GC_RankAnnoucementTiming: row n - 1 is n minutes.
    int rankIntervalRow = 3;
    std::array<QString, kFields> fieldTexts{QStringLiteral("60"),
                                            QStringLiteral("20.80"),
                                            QStringLiteral("20.80"),
                                            QStringLiteral("6"),
                                            QStringLiteral("6"),
                                            QStringLiteral("30")};
    /// Where the insertion point goes in a field whose text the last call corrected; -1 for
    /// a field the last call did not correct.
    std::array<int, kFields> fieldCursor{-1, -1, -1, -1, -1, -1};
    QString eventNameText;
    bool autoName = true;
    bool endingHorn = false;
    bool announceRanks = false;
    std::array<bool, kGroups> enabled{true, true, true, true, true, true, true, true, true, true, true};
    /// PopupMenu_RC_profile: the empty row (no profile) and the stored names.
    QStringList profileRows{QString()};
    int profileRow = 0;

    bool isEnabled(RaceConfigGroup group) const
    {
        return enabled[size_t(group)];
    }

    const QString& fieldText(RaceNumberField field) const
    {
        return fieldTexts[size_t(field)];
    }
};

/// The race configuration page without its widgets: each change of a control is one call, which
/// writes the setting at once to the race object and, once the page is open, to the
/// preferences, and returns what the page must show then.
///
/// The page applies the returned view to its controls with their signals blocked: the view
/// already holds every consequence of the change (enabled states, corrected texts, the rows
/// that "Free Play" resets), so no control needs to raise its handler again. Calls are
/// idempotent, so a handler raised anyway does no harm.
///
/// Until open() the page is being built and its changes are ignored; open() fills the view from
/// the race object and turns the loaded time limit (minutes) into seconds. Pop-up rows are
/// positions in the value lists of Translations::PopupList; the race object and the
/// preferences receive the English stored values whatever the language of the page.
class RaceSettings
{
public:
    enum class CreateResult
    {
        Ignored, ///< "none" or an empty name: nothing happens, the dialog stays open
        Created, ///< the row was added and chosen; the dialog closes
        Failed   ///< "Error creating event, try a different name" has been shown
    };

    /// `db` is the database of the race profiles, null when there is none. All must outlive this.
    RaceSettings(raceObject& race, Preferences& prefs, Database* db);

    const RaceConfigView& view() const
    {
        return m_view;
    }

    bool isOpen() const
    {
        return m_opened;
    }

    /// The window's opening: lists the profiles and loads the stored one (preference
    /// raceProfile), selects the stored rank interval, shows the race object's settings, and
    /// rebuilds the event name when auto naming is on. Writes the race object and no
    /// preference; every later change writes both.
    const RaceConfigView& open();

    const RaceConfigView& raceTypeChanged(int row);
    const RaceConfigView& roundTypeChanged(int row);
    /// The name field's text; the text the view already shows changes nothing.
    const RaceConfigView& eventNameChanged(const QString& text);
    const RaceConfigView& autoNameToggled(bool ticked);
    /// A typed text, or one the page set; the view may correct it (fieldCursor).
    const RaceConfigView& fieldTextChanged(RaceNumberField field, const QString& text);
    const RaceConfigView& lapIndicationChanged(int row);
    const RaceConfigView& rankMethodChanged(int row);
    const RaceConfigView& rankChangeAnnounceChanged(int row);
    const RaceConfigView& bestLapAnnounceChanged(int row);
    const RaceConfigView& countdownTypeChanged(int row);
    const RaceConfigView& endingHornToggled(bool ticked);
    const RaceConfigView& announceRanksToggled(bool ticked);
    const RaceConfigView& rankIntervalChanged(int row);

    /// A row of the profile pop-up chosen: a profile is loaded and shown; row 0 stores "none".
    const RaceConfigView& profileChosen(int row);
    /// The Save button: the chosen profile takes the current settings. On Saved the page shows
    /// the notice t_saved for one second; "Save failed" has been shown already on Failed.
    RaceProfiles::SaveResult saveProfile();
    /// The Delete button: removes the chosen profile and its row, then chooses row 0.
    const RaceConfigView& deleteProfile();
    /// OK of the new-profile dialog; on Created the view has the new row, chosen and loaded.
    CreateResult createProfile(const QString& name);

    /// The event name of the race object rebuilt from the name field, the round type's row
    /// text and the date and time: "Club Night Heat 2026-12-10 14:03:39".
    void alterEventName();

    /// The clock of the event names and of the stored race's date (the race object's); tests
    /// set a fixed one.
    void setDateTimeSource(std::function<QDateTime()> now);

    /// The rows of the rank-interval pop-up, "1" to "30".
    static QStringList rankIntervalRows();
    /// The designed controls (labels included) of a group, as the page names them.
    static QStringList groupControls(RaceConfigGroup group);

private:
    /// A row of a pop-up: the view, the race object and, once open, the preference take it,
    /// with what follows from it for the other controls. A row outside the list changes
    /// nothing but writes the preference again.
    void applyChoice(RaceChoice choice, int row);
    /// What a new row of a pop-up means for the other controls.
    void followChoice(RaceChoice choice, int row);
    /// Shows the race object's value of a pop-up. A value the list does not hold leaves the row
    /// as it was; for the settings the page must be able to show, that is said and the race
    /// object takes the row's value.
    void showChoice(RaceChoice choice);
    void applySwitch(RaceSwitch box, bool ticked);
    void applyEventName(const QString& text);
    void applyField(RaceNumberField field, const QString& text);
    void applyRankInterval(int row);
    const RaceConfigView& change(RaceChoice choice, int row);
    const RaceConfigView& change(RaceSwitch box, bool ticked);
    /// The page filled from the race object as the window opens.
    void fillFromRace();
    /// The page shown again after a profile has been loaded; writes the preferences through
    /// the same rules as the controls.
    void refreshFromRace();
    /// A change call: ignored before open(); clears the corrections of the previous call.
    bool beginChange();
    Database* database() const;

    raceObject& m_race;
    Preferences& m_prefs;
    Database* m_db;
    RaceConfigView m_view;
    bool m_opened = false;
};
