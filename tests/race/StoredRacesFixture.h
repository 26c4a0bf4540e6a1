#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVector>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"

/// Answers one named text in another language while it lives.
class OneTranslatedText final : public QTranslator
{
public:
    OneTranslatedText(const char* name, QString text)
        : m_name(name)
        , m_text(std::move(text))
    {
        QCoreApplication::installTranslator(this);
    }

    ~OneTranslatedText() override
    {
        QCoreApplication::removeTranslator(this);
    }

    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        const bool named =
            (source && qstrcmp(source, m_name) == 0) || (disambiguation && qstrcmp(disambiguation, m_name) == 0);
        return qstrcmp(context, "Translations") == 0 && named ? m_text : QString();
    }

    bool isEmpty() const override
    {
        return false;
    }

private:
    const char* m_name;
    QString m_text;
};

/// One stored lap: elapsed time at its end and its duration (seconds).
struct StoredLap
{
    double end;
    double duration;
};

/// One laps_table row as read back; a NULL lag or place reads as NaN or -1.
struct LapRow
{
    int number;
    double end;
    double lag;
    double duration;
    int place;
};

struct SummaryRow
{
    int rank;
    double average;
    double bestTime;
    int bestLap;
    int lapsLeading;
};

/// A program folder with a database file of the current schema (G_Database), the preferences
/// read from it and a race object of its own that took its settings from them, with a
/// recording notifier; helpers write and read stored race rows.
class StoredRacesFixture : public ::testing::Test
{
protected:
    StoredRacesFixture()
        : file(folder.filePath(QStringLiteral("BrenmoorDB")))
        , m_database(file)
        , prefs(std::make_unique<Preferences>())
        , race(*prefs, &m_database.db())
    {
        G_Preferences = prefs.get();
        prefs->lapTimeFormat = QStringLiteral("0.00");
        race.loadSettings();
        notifier.notices.clear();
    }

    ~StoredRacesFixture() override
    {
        G_Preferences = nullptr;
        prefs.reset();
    }

    Database& db()
    {
        return m_database.db();
    }

    /// A race_table row; its event_id as text.
    QString addEvent(const QString& name, const QString& rankMethod = QStringLiteral("Total Laps"))
    {
        db().sqlExecute(QStringLiteral("INSERT INTO race_table(event_name,race_type,rankmethod) VALUES (?,'Lap',?);"),
                        {name, rankMethod});
        const QString id = QString::number(db().lastRowId());
        db().commit();
        return id;
    }

    /// The racer's summary row (values the rebuild replaces) and its laps numbered from 1, in
    /// laps_table and laps_backup_table, each with a lag of -1 and a place of 99 that no rebuild
    /// would write.
    void addRacer(const QString& event, int racer, const QVector<StoredLap>& laps)
    {
        db().sqlExecute(QStringLiteral("INSERT INTO summary_table(event_id,racer_id,rank) VALUES (?,?,99);"),
                        {event, racer});
        for (int k = 0; k < laps.size(); ++k) {
            addLapRow(event, racer, k + 1, laps[k]);
        }
        db().commit();
    }

    void addLapRow(const QString& event, int racer, int number, StoredLap lap)
    {
        for (const char* table : {"laps_table", "laps_backup_table"}) {
            db().sqlExecute(QStringLiteral("INSERT INTO %1(event_id,racer_id,lap_number,lap_time,lag_time,time_at_lap,"
                                           "lap_place) VALUES (?,?,?,?,-1,?,99);")
                                .arg(QLatin1String(table)),
                            {event, racer, number, lap.end, lap.duration});
        }
        db().commit();
    }

    QVector<LapRow> lapRows(const QString& event, int racer, const char* table = "laps_table")
    {
        QVector<LapRow> rows;
        const auto set = db().sqlSelect(
            QStringLiteral("SELECT * FROM %1 WHERE event_id=? AND racer_id=? ORDER BY id").arg(QLatin1String(table)),
            {event, racer});
        for (; set && !set->eof(); set->moveNext()) {
            const DatabaseField lag = set->field(QStringLiteral("lag_time"));
            const DatabaseField place = set->field(QStringLiteral("lap_place"));
            rows.append({set->field(QStringLiteral("lap_number")).integerValue(),
                         set->field(QStringLiteral("lap_time")).doubleValue(),
                         lag.isNull() ? std::nan("") : lag.doubleValue(),
                         set->field(QStringLiteral("time_at_lap")).doubleValue(),
                         place.isNull() ? -1 : place.integerValue()});
        }
        return rows;
    }

    std::optional<SummaryRow> summary(const QString& event, int racer)
    {
        const auto set = db().sqlSelect(QStringLiteral("SELECT * FROM summary_table WHERE event_id=? AND racer_id=?"),
                                        {event, racer});
        if (!set || set->eof()) {
            return std::nullopt;
        }
        return SummaryRow{set->field(QStringLiteral("rank")).integerValue(),
                          set->field(QStringLiteral("average_time")).doubleValue(),
                          set->field(QStringLiteral("best_time")).doubleValue(),
                          set->field(QStringLiteral("best_lap")).integerValue(),
                          set->field(QStringLiteral("laps_leading")).integerValue()};
    }

    /// racer_id of the event's summary rows in stored order.
    QStringList summaryRacers(const QString& event)
    {
        QStringList ids;
        const auto set =
            db().sqlSelect(QStringLiteral("SELECT racer_id FROM summary_table WHERE event_id=? ORDER BY id"), {event});
        for (; set && !set->eof(); set->moveNext()) {
            ids.append(set->field(QStringLiteral("racer_id")).stringValue());
        }
        return ids;
    }

    /// A count seen by a second connection to the file: what has been committed.
    int committedCount(const QString& sql, const QVariantList& params = {})
    {
        Database other;
        other.setDatabaseFile(file);
        other.connect();
        const auto set = other.sqlSelect(sql, params);
        return set && !set->eof() ? set->idxField(1).integerValue() : -1;
    }

    /// Makes every insert into `table` that matches `when` fail, as a full disk or a broken
    /// file would.
    void failInserts(const char* table, const char* when)
    {
        db().sqlExecute(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT "
                                       "RAISE(ABORT, 'refused by the test'); END;")
                            .arg(QLatin1String(table), QLatin1String(when)));
        db().commit();
    }

    void failUpdates(const char* table)
    {
        db().sqlExecute(QStringLiteral("CREATE TRIGGER failupdate_%1 BEFORE UPDATE ON %1 BEGIN SELECT "
                                       "RAISE(ABORT, 'refused by the test'); END;")
                            .arg(QLatin1String(table)));
        db().commit();
    }

    TempProgramFolder folder;
    RecordingNotifier notifier;
    QString file;

private:
    SchemaDatabase m_database;

protected:
    std::unique_ptr<Preferences> prefs;
    raceObject race;
};
