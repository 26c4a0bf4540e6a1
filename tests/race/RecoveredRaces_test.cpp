// The help page's recovery of a damaged database, run with the system sqlite3 on races that were
// corrected after they ended: each recovered race is whole, or the check names it.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "DamagedDatabase.h"
#include "RaceFixture.h"
#include "RecoverySteps.h"
#include "core/DatabaseSchema.h"
#include "race/RaceResults.h"
#include "race/StoredRaceCorrections.h"
#include "race/StoredResults.h"

namespace {

/// One racer of a made-up race: its id and its number of laps.
struct RecoveredRacer
{
    int id;
    int laps;
};

/// A lap's duration in hundredths: each racer its own pace, each lap a little different.
double recoveredLapDuration(int racer, int lap)
{
    return std::round((10.0 + 0.25 * racer + ((lap * 7 + racer * 5) % 13) * 0.05) * 100.0) / 100.0;
}

class RecoveredRacesTest : public RaceFixture
{
protected:
    void TearDown() override
    {
        if (G_Database) {
            G_Database->close();
        }
    }

    /// Runs a race on the race engine, passing by passing, and stores it as its end does; its
    /// event_id as text. The racers pass the line first in the order given.
    QString runRace(const QString& name, const QString& rankMethod, const QVector<RecoveredRacer>& field)
    {
        db().sqlExecute(QStringLiteral("INSERT INTO race_table (event_name, race_type, num_laps, rankmethod, "
                                       "date_added) VALUES (?, 'Lap', 30, ?, '2024-05-21 19:30:00');"),
                        {name, rankMethod});
        const int eventId = int(db().lastRowId());
        db().commit();

        raceObject race(*prefs, &db());
        race.followSettings();
        race.setRaceType(QStringLiteral("Lap"));
        race.numLaps = 30;
        race.minLapTime = 0;
        race.rankMethod = rankMethod;
        race.bestlapannouncement = QStringLiteral("None");
        race.rankchangeannouncement = QStringLiteral("None");
        race.M_StartTime = 0;
        race.currentEventID = eventId;
        race.eventName = name;
        race.eventDateAdded = QStringLiteral("2024-05-21 19:30:00");
        std::multimap<double, int> passings;
        for (int i = 0; i < field.size(); ++i) {
            auto racer = std::make_shared<raceCar>();
            racer->RacerID = field[i].id;
            racer->theName = QStringLiteral("Racer %1").arg(field[i].id);
            racer->speakName = racer->theName;
            racer->UID = QStringLiteral("T%1").arg(field[i].id);
            racer->Enabled = true;
            race.racers.append(racer);
            passings.emplace(0.1 * (i + 1), field[i].id);
            double end = 0.0;
            for (int lap = 1; lap <= field[i].laps; ++lap) {
                end += recoveredLapDuration(field[i].id, lap);
                passings.emplace(end, field[i].id);
            }
        }
        for (const auto& [seconds, racer] : passings) {
            clock.now = seconds * 1e6;
            race.timeElapsed = seconds;
            race.CalculateNewRacerValues(QStringLiteral("T%1").arg(racer), 0);
        }
        QVector<int> taking;
        for (int slot = 0; slot < raceObject::kSlots; ++slot) {
            if (race.M_Slots[slot] && race.M_Slots[slot]->Active) {
                taking.append(slot);
            }
        }
        EXPECT_EQ(taking.size(), field.size()) << name.toStdString();
        EXPECT_FALSE(RaceResults::take(race, taking, prefs->lapTimeFormat).store(db())) << name.toStdString();
        return QString::number(eventId);
    }

    /// A race's results and laps, one text a row, each racer's laps in their stored order.
    static QStringList raceRows(Database& file, const QString& eventId)
    {
        QStringList rows = selectRows(file,
                                      QStringLiteral("SELECT racer_id, rank, best_lap, best_time, laps_leading, "
                                                     "average_time FROM summary_table WHERE event_id = %1 "
                                                     "ORDER BY racer_id;")
                                          .arg(eventId));
        rows += selectRows(file,
                           QStringLiteral("SELECT racer_id, lap_number, lap_time, lag_time, time_at_lap, lap_place "
                                          "FROM laps_table WHERE event_id = %1 ORDER BY racer_id, id;")
                               .arg(eventId));
        return rows;
    }

    /// Runs SQL on `file` through a connection of its own, closed again before it returns.
    static bool onFile(const QString& file, const char* sql)
    {
        sqlite3* raw = nullptr;
        const bool ran = sqlite3_open(QFile::encodeName(file).constData(), &raw) == SQLITE_OK &&
                         sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(raw);
        return ran;
    }

    /// The races of a database file whose results do not agree with their laps: those that a
    /// rebuild from their laps, in a copy of the file, gives another place, best lap or average
    /// (to the hundredth). The laps led stay out: the race counts them by the rank method, the
    /// rebuild by the laps.
    QStringList disagreeingRaces(const QString& file)
    {
        const QString copy = folder.filePath(QStringLiteral("rebuilt-copy"));
        QFile::remove(copy);
        EXPECT_TRUE(onFile(file, QStringLiteral("VACUUM INTO '%1';").arg(copy).toUtf8().constData()));
        Database rebuilt;
        rebuilt.setDatabaseFile(copy);
        EXPECT_TRUE(rebuilt.connect());
        StoredRaceCorrections corrections(rebuilt, *prefs);
        const QString results = QStringLiteral("SELECT racer_id, rank, best_lap, best_time, round(average_time, 2) "
                                               "FROM summary_table WHERE event_id = %1 ORDER BY racer_id;");
        QStringList disagreeing;
        for (const QString& eventId : selectRows(rebuilt, QStringLiteral("SELECT event_id FROM race_table;"))) {
            const QStringList before = selectRows(rebuilt, results.arg(eventId));
            corrections.RecalculateRaceValues(eventId);
            if (selectRows(rebuilt, results.arg(eventId)) != before) {
                disagreeing.append(eventId);
            }
        }
        rebuilt.close();
        QFile::remove(copy);
        return disagreeing;
    }
};

enum class LapLoss
{
    /// The root page of the laps table: every lap comes from the backup.
    EveryLap,
    /// The pages that hold the laps a split and a merge changed, while the laps before them are
    /// left.
    ChangedLaps,
};

class RecoveredRaces : public RecoveredRacesTest, public testing::WithParamInterface<LapLoss>
{
};

TEST_P(RecoveredRaces, EachRaceCorrectedAfterItEndedComesBackWholeOrIsNamedByTheCheck)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        << "the sqlite3 program the help page names (scripts/deps.sh installs it)";
    prefs->useAudio = false;
    const QString path = folder.filePath(QStringLiteral("BrenmoorDB"));
    for (int i = 1; i <= 8; ++i) {
        db().sqlExecute(QStringLiteral("INSERT INTO racer_table (racer_id, name, uid) VALUES (?, ?, ?);"),
                        {i, QStringLiteral("Racer %1").arg(i), QStringLiteral("T%1").arg(i)});
    }
    db().commit();

    // A club night: a racer's results deleted and another's moved to that racer; a lap split; two
    // laps merged; results moved to a racer not in the race; two races left as they ended.
    const QString moved = runRace(QStringLiteral("Heat 1"), QStringLiteral("Total Laps"), {{5, 20}, {6, 19}, {7, 20}});
    const QString split =
        runRace(QStringLiteral("Heat 2"), QStringLiteral("Total Laps"), {{1, 20}, {2, 20}, {3, 19}, {4, 20}});
    const QString merged =
        runRace(QStringLiteral("Heat 3"), QStringLiteral("Total Laps"), {{1, 20}, {2, 19}, {3, 20}, {4, 20}});
    const QString movedAway =
        runRace(QStringLiteral("Heat 4"), QStringLiteral("Total Laps"), {{1, 18}, {2, 18}, {3, 18}});
    const QString untouched =
        runRace(QStringLiteral("Heat 5"), QStringLiteral("Total Laps"), {{4, 20}, {5, 20}, {6, 19}, {7, 20}});
    const QString bestLap = runRace(QStringLiteral("Final"), QStringLiteral("Best Lap"), {{1, 15}, {6, 16}, {8, 16}});
    std::map<QString, QStringList> asTheyEnded;
    for (const QString& eventId : {untouched, bestLap}) {
        asTheyEnded[eventId] = raceRows(db(), eventId);
    }
    ASSERT_EQ(disagreeingRaces(path), QStringList()) << "a race end's results agree with its laps";

    const QString lapColumns = QStringLiteral("SELECT lap_number, lap_time, time_at_lap FROM %1 WHERE event_id = %2 "
                                              "AND racer_id = %3 ORDER BY id;");
    const QStringList lapsMovedIn = selectRows(db(), lapColumns.arg("laps_table", moved, "7"));
    QString error;
    ASSERT_TRUE(StoredResults::deleteRacerResults(db(), *prefs, moved, QStringLiteral("5"), &error))
        << error.toStdString();
    StoredRaceCorrections corrections(db(), *prefs);
    ASSERT_TRUE(corrections.ReassignRacerResults(QStringLiteral("7"), QStringLiteral("5"), moved));
    ASSERT_TRUE(corrections.SplitRacerLap(split, QStringLiteral("2"), 16));
    ASSERT_TRUE(corrections.MergeRacerLap(merged, QStringLiteral("3"), 15));
    ASSERT_TRUE(corrections.ReassignRacerResults(QStringLiteral("3"), QStringLiteral("8"), movedAway));
    asTheyEnded[movedAway] = raceRows(db(), movedAway);
    const QStringList splitRows = raceRows(db(), split);
    const QStringList mergedRows = raceRows(db(), merged);
    ASSERT_EQ(disagreeingRaces(path), QStringList()) << "a correction's results agree with its laps";
    EXPECT_EQ(notifier.notices, QStringList());
    db().close();
    // Small pages, so that the laps of one racer lie on several.
    ASSERT_TRUE(onFile(path, "PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM;"));

    if (GetParam() == LapLoss::EveryLap) {
        ASSERT_TRUE(damageRootPage(path, QStringLiteral("laps_table")));
    } else {
        Database file;
        file.setDatabaseFile(path);
        ASSERT_TRUE(file.connect());
        const QString rowids = QStringLiteral("SELECT id FROM laps_table WHERE event_id = %1 AND racer_id = %2 AND "
                                              "lap_number >= %3 ORDER BY id;");
        QList<qint64> changed;
        QList<qint64> before;
        for (const auto& [eventId, racer, lap] : {std::tuple{split, "2", 16}, std::tuple{merged, "3", 15}}) {
            for (const QString& id : selectRows(file, rowids.arg(eventId, QLatin1String(racer)).arg(lap))) {
                changed.append(id.toLongLong());
            }
            before.append(selectRows(file, rowids.arg(eventId, QLatin1String(racer)).arg(1)).value(0).toLongLong());
        }
        file.close();
        QList<qint64> lost;
        ASSERT_TRUE(damagePagesHolding(path, QStringLiteral("laps_table"), changed, &lost));
        for (const qint64 id : before) {
            ASSERT_FALSE(lost.contains(id)) << "the racer's first lap is left";
        }
    }

    ASSERT_TRUE(GM_OpenDatabase(true));
    ASSERT_EQ(notifier.notices.size(), 1) << notifier.notices.join('\n').toStdString();
    const QRegularExpressionMatch kept =
        QRegularExpression(QStringLiteral("It is kept as \"[^\"]*BrenmoorDB-damaged-([0-9-]+)\""))
            .match(notifier.notices[0]);
    ASSERT_TRUE(kept.hasMatch()) << notifier.notices[0].toStdString();
    G_Database->close();

    const QStringList steps = recoverySteps(kept.captured(1));
    ASSERT_EQ(steps.size(), 6) << steps.join('\n').toStdString();
    const QStringList output = runSteps(folder.path(), steps);
    const QStringList check = output[4].split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(check.size(), 5) << output[4].toStdString();
    EXPECT_EQ(check[0], "ok");
    EXPECT_EQ(check[2], "races|6");
    // The races whose results came back corrected while their laps came back as they ended; in
    // the race whose results were moved to a racer with deleted results, that racer's laps, which
    // the backup cannot tell from the deleted ones.
    QStringList named = {"corrections lost|" + split + "|Heat 2", "corrections lost|" + merged + "|Heat 3"};
    if (GetParam() == LapLoss::EveryLap) {
        named.prepend("laps missing|" + moved + "|Heat 1");
    }
    EXPECT_EQ(check.mid(5), named);

    // Every race whose results disagree with its laps is named; the others are whole.
    for (const QString& eventId : disagreeingRaces(path)) {
        EXPECT_TRUE(std::any_of(
            check.begin() + 5, check.end(), [&](const QString& line) { return line.contains('|' + eventId + '|'); }))
            << "race " << eventId.toStdString() << " disagrees with its laps and is not named";
    }
    Database recovered;
    recovered.setDatabaseFile(path);
    ASSERT_TRUE(recovered.connect());
    // No result takes the laps of results deleted before it was given to that racer.
    QStringList notMovedIn;
    for (const QString& lap : selectRows(recovered, lapColumns.arg("laps_table", moved, "5"))) {
        if (!lapsMovedIn.contains(lap)) {
            notMovedIn.append(lap);
        }
    }
    EXPECT_EQ(notMovedIn, QStringList());
    // The races left as they ended, and the one whose results moved to a racer not in it, come
    // back as they were.
    for (const auto& [eventId, rows] : asTheyEnded) {
        EXPECT_EQ(raceRows(recovered, eventId), rows) << "race " << eventId.toStdString();
    }

    // What the page says to do: the corrections made again give back each race as corrected.
    StoredRaceCorrections again(recovered, *prefs);
    ASSERT_TRUE(again.SplitRacerLap(split, QStringLiteral("2"), 16));
    ASSERT_TRUE(again.MergeRacerLap(merged, QStringLiteral("3"), 15));
    EXPECT_EQ(raceRows(recovered, split), splitRows);
    EXPECT_EQ(raceRows(recovered, merged), mergedRows);
}

// The check of the recovered file names each race that came back incomplete once, with one
// advice: a racer without laps or with a lap skipped is laps missing; other results that disagree
// with their laps (each of the three ways on its own, and a split whose laps came back as the race
// ended, short of its best lap) are corrections lost; a racer short of its best lap or laps led
// whose results agree with its laps otherwise lost laps at the end.
TEST_F(RecoveredRacesTest, TheCheckNamesEachIncompleteRaceOnceWithOneAdvice)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        << "the sqlite3 program the help page names (scripts/deps.sh installs it)";
    const auto run = [this](const char* sql, const QVariantList& values) {
        db().sqlExecute(QString::fromLatin1(sql), values);
        ASSERT_FALSE(db().error()) << db().errorMessage().toStdString();
        db().commit();
    };
    run("INSERT INTO racer_table (racer_id, name, uid) VALUES (1, 'Ann', 'A1'), (2, 'Ben', 'B2');", {});

    const struct
    {
        int eventId;
        const char* name;
        /// Each racer: racer|rank|average|best lap|best time|laps led, and its laps as lap number:lap time.
        QList<std::pair<const char*, QList<int>>> racers;
    } races[] = {
        {1, "Average", {{"1|1|12|1|10|3", {1, 2, 3}}}},
        {2, "Same laps", {{"1|2|10|1|10|0", {1, 2, 3}}, {"2|1|11|1|11|3", {1, 2, 3}}}},
        {3, "Split", {{"1|1|7.5|4|5|4", {1, 2, 3}}}},
        {4, "Skipped", {{"1|1|10|1|10|3", {1, 3}}}},
        {5, "Short", {{"1|1|10|3|10|5", {1, 2, 3}}}},
        {6, "Whole", {{"1|1|10|1|10|3", {1, 2, 3}}, {"2|2|11|1|11|0", {1, 2, 3}}}},
    };

    for (const auto& race : races) {
        run("INSERT INTO race_table (event_id, event_name, race_type, rankmethod, date_added) "
            "VALUES (?, ?, 'Lap', 'Total Laps', '2024-05-21 19:30:00');",
            {race.eventId, QString::fromLatin1(race.name)});
        for (const auto& [summary, laps] : race.racers) {
            const QStringList f = QString::fromLatin1(summary).split('|');
            run("INSERT INTO summary_table (event_id, racer_id, rank, average_time, best_lap, best_time, "
                "laps_leading) VALUES (?, ?, ?, ?, ?, ?, ?);",
                {race.eventId, f[0], f[1], f[2], f[3], f[4], f[5]});
            // Ben laps in 11 s, Ann in 10 s.
            const double lap = f[0] == "2" ? 11 : 10;
            for (const int number : laps) {
                run("INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time, lag_time, time_at_lap, "
                    "lap_place) VALUES (?, ?, ?, ?, 0, ?, 1);",
                    {race.eventId, f[0], number, lap * number, lap});
            }
        }
    }
    const QString recovered = folder.filePath(QStringLiteral("BrenmoorDB-recovered"));
    ASSERT_TRUE(onFile(db().databaseFile(), QStringLiteral("VACUUM INTO '%1';").arg(recovered).toUtf8().constData()));
    const QStringList steps = recoverySteps(QStringLiteral("2024-05-21-193000"));
    ASSERT_EQ(steps.size(), 6) << steps.join('\n').toStdString();
    ASSERT_TRUE(steps[4].startsWith("sqlite3 BrenmoorDB-recovered")) << steps[4].toStdString();
    const QStringList check = runSteps(folder.path(), {steps[4]}).value(0).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(check.mid(0, 5), QStringList({"ok", "racers|2", "races|6", "results|8", "laps|23"}));
    EXPECT_EQ(check.mid(5),
              QStringList({"laps missing|4|Skipped",
                           "laps missing|5|Short",
                           "corrections lost|1|Average",
                           "corrections lost|2|Same laps",
                           "corrections lost|3|Split"}));
}

INSTANTIATE_TEST_SUITE_P(DamagedLapsTable,
                         RecoveredRaces,
                         testing::Values(LapLoss::EveryLap, LapLoss::ChangedLaps),
                         [](const testing::TestParamInfo<LapLoss>& info) {
                             return info.param == LapLoss::EveryLap ? std::string("EveryLapLost")
                                                                    : std::string("ChangedLapsLost");
                         });

} // namespace
