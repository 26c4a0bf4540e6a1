/*
 * Saves, lists, loads and deletes named race setups in raceprofile_table. insertProfile builds a
 * profile row from the live raceObject and three preference keys, and LoadProfile reverses this,
 * writing the row back into raceObject and Preferences. Writes go through a DatabaseTransaction
 * and succeed only when the database shows no error and the commit goes through. Empty, blank or
 * "none" names are refused for writing, and delete and save also refuse the translated word for
 * none.
 */
#include "race/RaceProfiles.h"

#include <algorithm>

#include "core/Database.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"
#include "texts/Translations.h"

namespace {

const QString kTable = QStringLiteral("raceprofile_table");

// This adds the translated t_none text, compared without letter case, to the reserved names; both
// delete and save use it.
bool refusedForDelete(const QString& name)
{
    return RaceProfiles::isReservedName(name) || name.compare(Translations::t_none(), Qt::CaseInsensitive) == 0;
}

} // namespace

RaceProfiles::RaceProfiles(Database& db, raceObject& race, Preferences& prefs)
    : m_db(db)
    , m_race(race)
    , m_prefs(prefs)
{}

bool RaceProfiles::isReservedName(const QString& name)
{
    // A name of only spaces counts as empty here, so "  " is reserved, and so is "None".
    return name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 || name.trimmed().isEmpty();
}

void RaceProfiles::insertProfile(const QString& name)
{
    DatabaseRecord record;
    record.column(QStringLiteral("name"), name);
    record.column(QStringLiteral("racetype"), m_race.raceTypeText);
    record.column(QStringLiteral("rankmethod"), m_race.rankMethod);
    record.integerColumn(QStringLiteral("numberoflaps"), m_race.numLaps);
    // The race holds its limit in seconds and the row keeps minutes, so 300 seconds is stored as
    // 5.0.
    record.doubleColumn(QStringLiteral("timelimit"), m_race.timeLimit / 60.0);
    record.doubleColumn(QStringLiteral("minlaptime"), m_race.minLapTime);
    record.integerColumn(QStringLiteral("countdown"), m_race.countDownTime);
    record.integerColumn(QStringLiteral("endcountdown"), m_race.endingCountDown);
    record.column(QStringLiteral("roundtype"), m_race.roundType);
    record.integerColumn(QStringLiteral("timeout"), m_race.timeOut);
    record.column(QStringLiteral("lapindication"), m_race.lapIndication);
    record.booleanColumn(QStringLiteral("enablerankannouncement"), m_prefs.readB(QStringLiteral("rankAnnoucements")));
    record.integerColumn(QStringLiteral("rankinterval"), m_prefs.readI(QStringLiteral("rankAnnInterval")));
    // This is always written as true, and LoadProfile does not read it back.
    record.booleanColumn(QStringLiteral("autodeleteracers"), true);
    record.booleanColumn(QStringLiteral("staggeredstart"), m_prefs.readB(QStringLiteral("staggeredStart")));
    record.booleanColumn(QStringLiteral("endinghorn"), m_race.endinghorn);
    record.column(QStringLiteral("countdowntype"), m_race.countdowntype);
    record.column(QStringLiteral("rankchangeannouncement"), m_race.rankchangeannouncement);
    record.column(QStringLiteral("bestlapannouncement"), m_race.bestlapannouncement);
    m_db.insertRecord(kTable, record);
}

bool RaceProfiles::CreateProfile(const QString& name)
{
    if (isReservedName(name)) {
        return false;
    }
    DatabaseTransaction transaction(m_db);
    // This is a plain insert: an existing profile of the same name stays, unlike SaveProfile,
    // which deletes it first.
    insertProfile(name);
    return !m_db.error() && transaction.commit();
}

bool RaceProfiles::DeleteProfile(const QString& name)
{
    if (refusedForDelete(name)) {
        return false;
    }
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("DELETE FROM raceprofile_table WHERE name = ?"), {name});
    return !m_db.error() && transaction.commit();
}

QStringList RaceProfiles::ListProfiles()
{
    QStringList names;
    if (const auto rows = m_db.sqlSelect(QStringLiteral("SELECT * FROM raceprofile_table"))) {
        for (; !rows->eof(); rows->moveNext()) {
            names.append(rows->field(QStringLiteral("name")).stringValue());
        }
    }
    // Letter case decides only between names that differ in nothing else.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    // An empty entry heads the list, ahead of every stored name.
    names.prepend(QString());
    return names;
}

bool RaceProfiles::LoadProfile(const QString& name)
{
    // Only the literal "none" is refused here; the translated word for none is looked up like any
    // other name.
    if (name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const auto rows = m_db.sqlSelect(QStringLiteral("SELECT * FROM raceprofile_table WHERE name=?"), {name});
    if (!rows || rows->eof()) {
        return false;
    }
    // This reads a column of the first matching row, so a name stored more than once loads
    // whichever row comes first.
    const auto field = [&rows](const char* column) { return rows->field(QLatin1String(column)); };
    m_race.setRaceType(field("racetype").stringValue());
    m_race.numLaps = field("numberoflaps").integerValue();
    m_race.timeLimit = field("timelimit").doubleValue(); // minutes until the page converts them
    m_race.minLapTime = field("minlaptime").doubleValue();
    m_race.countDownTime = field("countdown").integerValue();
    m_race.endingCountDown = field("endcountdown").integerValue();
    m_race.roundType = field("roundtype").stringValue();
    m_race.timeOut = field("timeout").integerValue();
    m_race.lapIndication = field("lapindication").stringValue();
    m_race.endinghorn = field("endinghorn").booleanValue();
    m_race.countdowntype = field("countdowntype").stringValue();
    m_race.rankchangeannouncement = field("rankchangeannouncement").stringValue();
    m_race.bestlapannouncement = field("bestlapannouncement").stringValue();

    m_prefs.rankAnnoucements = field("enablerankannouncement").booleanValue();
    // Each rank preference is set on the Preferences object and also passed to write;
    // staggeredStart only goes through write.
    m_prefs.write(QStringLiteral("rankAnnoucements"), m_prefs.rankAnnoucements);
    m_prefs.rankAnnInterval = field("rankinterval").integerValue();
    m_prefs.write(QStringLiteral("rankAnnInterval"), m_prefs.rankAnnInterval);
    m_prefs.write(QStringLiteral("staggeredStart"), field("staggeredstart").booleanValue());

    const QString rankMethod = field("rankmethod").stringValue();
    m_race.rankMethod = rankMethod.isEmpty() ? QStringLiteral("Total Laps") : rankMethod;
    return true;
}

RaceProfiles::SaveResult RaceProfiles::SaveProfile(const QString& name)
{
    if (refusedForDelete(name)) {
        return SaveResult::Refused;
    }
    // Whatever is pending belongs to others; a failed save must take back only its own delete.
    m_db.commit();
    bool saved = false;
    {
        DatabaseTransaction transaction(m_db);
        // Deleting every row of the name and then inserting one new row replaces the profile; the
        // insert is skipped once the delete has failed.
        m_db.sqlExecute(QStringLiteral("DELETE FROM raceprofile_table WHERE name = ?"), {name});
        if (!m_db.error()) {
            insertProfile(name);
        }
        // The result is taken inside the block so the transaction object is gone before the
        // message box shows.
        saved = !m_db.error() && transaction.commit();
    }
    if (!saved) {
        GM_MsgBox(QStringLiteral("Save failed"));
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}
