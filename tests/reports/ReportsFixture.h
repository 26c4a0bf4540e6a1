/*
 * A gtest fixture that builds a temporary program folder with a database copied from the schema
 * template, the three report style sheets and a club logo, and points the globals G_Database and
 * G_Preferences at its own objects while a test runs. The constructor copies and connects the
 * database before publishing it. The destructor puts back whatever G_Database held before and
 * clears G_Preferences. The helpers addRacer, addEvent, addSummary and addLap each insert one row
 * through execute, which commits and returns the new row id. That id is what lets a test link
 * summaries and laps to an event and a racer.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "RecordingUrlOpener.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"

/// A program folder with the shipped style sheets in "reports", a club logo in "club_logo", a
/// real SQLite database of the current schema and the preferences; stored races are written
/// into the database file row by row, as the race end and the corrections store them.
class ReportsFixture : public ::testing::Test
{
protected:
    ReportsFixture()
    {
        const QString file = folder.filePath(QStringLiteral("BrenmoorDB"));
        // The template is copied before setDatabaseFile and connect, so the connection opens a
        // file that already holds the current schema's tables.
        QFile::copy(SchemaDatabase::templateFile(), file);
        m_db = std::make_unique<Database>();
        m_db->setDatabaseFile(file);
        m_db->connect();
        // std::exchange keeps the previous global so the destructor can restore it; code under
        // test that reads G_Database reaches this fixture's database.
        m_previousDb = std::exchange(G_Database, m_db.get());
        QDir().mkpath(folder.filePath(QStringLiteral("reports")));
        // Only these three sheets are present, so a test can remove one to make report generation
        // fail, as the mail test does with race.xsl.
        for (const char* sheet : {"race.xsl", "indent.xsl", "racerinventory.xsl"}) {
            QFile::copy(QStringLiteral(BRENMOOR_DATA_DIR "/reports/") + QLatin1String(sheet),
                        folder.filePath(QStringLiteral("reports/") + QLatin1String(sheet)));
        }
        QDir().mkpath(folder.filePath(QStringLiteral("club_logo")));
        QFile::copy(QStringLiteral(BRENMOOR_DATA_DIR "/club_logo/exampleLogo.jpg"),
                    folder.filePath(QStringLiteral("club_logo/exampleLogo.jpg")));
        prefs = std::make_unique<Preferences>();
        G_Preferences = prefs.get();
        // Fixing lapTimeFormat here gives every test the same lap time format whatever the
        // preferences start with.
        prefs->lapTimeFormat = QStringLiteral("0.00");
        // Cleared so that a test sees only the notices recorded during its own run.
        notifier.notices.clear();
    }

    ~ReportsFixture() override
    {
        // G_Preferences is nulled before the Preferences object is destroyed, and m_db is
        // destroyed only after this body has pointed G_Database away from it.
        G_Preferences = nullptr;
        prefs.reset();
        G_Database = m_previousDb;
    }

    Database& db()
    {
        return *m_db;
    }

    /// Runs one statement with bound values and commits; fails the test on a database error.
    qint64 execute(const QString& sql, const QVariantList& values)
    {
        m_db->sqlExecute(sql, values);
        // EXPECT rather than ASSERT records a failed statement but lets the helper go on to read
        // the row id and commit.
        EXPECT_FALSE(m_db->error()) << m_db->errorMessage().toStdString();
        // The id of the inserted row is returned so later inserts can refer to it, as addSummary
        // and addLap do with event and racer ids.
        const qint64 id = m_db->lastRowId();
        m_db->commit();
        return id;
    }

    qint64
    addRacer(const QString& name, const QString& chassis = {}, const QString& motor = {}, const QVariant& email = {})
    {
        // The uid is "U" followed by the name, e.g. "Ann" gives "UAnn"; every racer added here is
        // enabled.
        return execute(QStringLiteral("INSERT INTO racer_table (name, uid, chassis, motor, email, enabled) "
                                      "VALUES (?, ?, ?, ?, ?, 1);"),
                       {name, QStringLiteral("U") + name, chassis, motor, email});
    }

    qint64 addEvent(const QString& name,
                    const QString& raceType = QStringLiteral("Timed"),
                    const QString& roundType = QStringLiteral("Main"),
                    int laps = 0,
                    double timeLimit = 300)
    {
        // Only name, race type, round type, laps and time limit vary; min_lap_time,
        // count_down_time, date_added and rankmethod are the same for every event. The defaults
        // give a Timed Main race of 0 laps and 300 s.
        return execute(QStringLiteral("INSERT INTO race_table (event_name, race_type, num_laps, time_limit, "
                                      "min_lap_time, count_down_time, round_type, date_added, rankmethod) "
                                      "VALUES (?, ?, ?, ?, 0, 5, ?, '2024-05-19 14:03:27', 'Total Laps');"),
                       {name, raceType, laps, timeLimit, roundType});
    }

    void addSummary(qint64 event, qint64 racer, int rank, double average, int bestLap, double bestTime, int leading)
    {
        execute(
            QStringLiteral("INSERT INTO summary_table (event_id, racer_id, rank, average_time, best_lap, best_time, "
                           "laps_leading) VALUES (?, ?, ?, ?, ?, ?, ?);"),
            {event, racer, rank, average, bestLap, bestTime, leading});
    }

    /// One lap row: `elapsed` is lap_time (race time at its end), `duration` is time_at_lap.
    void addLap(qint64 event, qint64 racer, int number, double elapsed, double duration, int place, double lag = 0)
    {
        // The bound values follow the column list, not the parameter order: lag goes to lag_time
        // ahead of duration, which goes to time_at_lap.
        execute(QStringLiteral("INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time, lag_time, "
                               "time_at_lap, lap_place) VALUES (?, ?, ?, ?, ?, ?, ?);"),
                {event, racer, number, elapsed, lag, duration, place});
    }

    TempProgramFolder folder;
    RecordingNotifier notifier;
    RecordingUrlOpener opener;
    std::unique_ptr<Preferences> prefs;

private:
    std::unique_ptr<Database> m_db;
    // Holds the global's earlier value so the destructor can put it back.
    Database* m_previousDb = nullptr;
};
