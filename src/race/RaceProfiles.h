#pragma once

#include <QString>
#include <QStringList>

class Database;
class Preferences;
class raceObject;

/// Race profiles: named sets of race settings in raceprofile_table.
///
/// A profile holds the race object's settings and three preferences (rankAnnoucements,
/// rankAnnInterval, staggeredStart). The time limit is stored in minutes; the race object holds
/// seconds, except straight after LoadProfile, which puts the stored minutes into it for the
/// configuration page to convert (RaceSettings does that explicitly). Names are bound
/// parameters, so a quote is a character like any other; "none" in any letter case is never a
/// stored name. The table compares names exactly, letter case included.
class RaceProfiles
{
public:
    enum class SaveResult
    {
        Refused, ///< a reserved or empty name: nothing done, nothing shown
        Saved,   ///< the caller shows the notice "Saved"
        Failed   ///< "Save failed" has been shown; the earlier profile of the name is kept
    };

    /// All three must outlive this object.
    RaceProfiles(Database& db, raceObject& race, Preferences& prefs);

    /// Stores the current settings as a new profile; false for "none", a name of blanks only,
    /// a name already stored or a database error. Shows nothing.
    bool CreateProfile(const QString& name);
    /// Removes the profile of exactly this name; false for "none", a name of blanks only, the
    /// named text t_none, or a database error. A name without a row gives true.
    bool DeleteProfile(const QString& name);
    /// An empty entry followed by every stored name, in ascending order (letter case ignored).
    QStringList ListProfiles();
    /// Copies the profile into the race object and the three preferences; false, changing
    /// nothing, for "none", a name without a row or a failing query.
    bool LoadProfile(const QString& name);
    /// Replaces the profile by the current settings: the delete and the insert are one
    /// transaction, so a failed insert keeps the old profile.
    SaveResult SaveProfile(const QString& name);

    /// Refused by CreateProfile: "none" (any letter case) or blanks only.
    static bool isReservedName(const QString& name);

private:
    void insertProfile(const QString& name);

    Database& m_db;
    raceObject& m_race;
    Preferences& m_prefs;
};
