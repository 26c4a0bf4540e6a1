#include "race/StoredRaceCorrections.h"

#include <QVector>
#include <algorithm>
#include <cmath>

#include "core/Database.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "race/RaceNumbers.h"
#include "race/StoredResults.h"

namespace {

/// Best time and lap of a racer before any lap is read, as a stored race ranks a racer without laps.
constexpr double kNoBestTime = 999.0;
constexpr int kNoBestLap = 999;

/// One racer of the event while it is rebuilt.
struct RebuiltRacer
{
    QString racerId;
    /// lap_number of the last row read; the racer's lap count.
    int lapCount = 0;
    QVector<int> lapNumbers;
    /// Elapsed race time at each lap's end.
    QVector<double> lapTimes;
    /// Each lap's duration.
    QVector<double> timeAtLap;
    /// Elapsed race time of the last row read.
    double lastLapEnd = 0.0;
    double bestTime = kNoBestTime;
    int bestLap = kNoBestLap;
    int lapsLeading = 0;
    QVector<double> lagTimes;
    QVector<int> lapPlaces;
    double average = 0.0;
    int place = 0;
    /// For a racer without laps: its stored average, best time, best lap and laps led, which no
    /// lap can rebuild (its laps were lost, or never stored).
    QVariantList storedValues;
};

/// Ends the transaction, then shows the message: a modal box must not run while rows are half
/// written.
void rollBackAndTell(Database& db, const QString& message)
{
    db.rollback();
    GM_MsgBox(message);
}

QString failedStatements(const QString& what, const QString& error, const QString& sql)
{
    return what + QStringLiteral("\n\n") + error + QStringLiteral("\n") + sql;
}

} // namespace

StoredRaceCorrections::StoredRaceCorrections(Database& db, Preferences& prefs)
    : m_db(db)
    , m_prefs(prefs)
{}

bool StoredRaceCorrections::RecalculateRaceValues(const QString& eventId)
{
    QString error;
    const std::optional<QStringList> ids = StoredResults::racerIds(m_db, eventId, &error);
    if (!ids) {
        GM_MsgBox(error);
    }
    if (!ids || ids->isEmpty()) {
        return false;
    }
    const auto raceRow = m_db.sqlSelect(QStringLiteral("SELECT * FROM race_table WHERE event_id==?"), {eventId});
    if (!raceRow || raceRow->eof()) {
        return false;
    }
    const bool byBestLap = raceRow->field(QStringLiteral("rankmethod"))
                               .stringValue()
                               .compare(QLatin1String("Best Lap"), Qt::CaseInsensitive) == 0;

    // Every racer's laps are read before anything is deleted, so a failed read loses nothing.
    QVector<RebuiltRacer> racers;
    for (const QString& id : *ids) {
        const auto laps = m_db.sqlSelect(QStringLiteral("SELECT DISTINCT lap_number,time_at_lap,lap_time FROM "
                                                        "laps_table WHERE racer_id==? AND event_id==?"),
                                         {id, eventId});
        if (!laps) {
            GM_MsgBox(QStringLiteral("Error finding laps table information"));
            return false;
        }
        RebuiltRacer racer;
        racer.racerId = id;
        for (; !laps->eof(); laps->moveNext()) {
            const int number = laps->field(QStringLiteral("lap_number")).integerValue();
            const double end = laps->field(QStringLiteral("lap_time")).doubleValue();
            const double duration = laps->field(QStringLiteral("time_at_lap")).doubleValue();
            racer.lapNumbers.append(number);
            racer.lapCount = number;
            racer.lapTimes.append(end);
            racer.timeAtLap.append(duration);
            racer.lastLapEnd = end;
            if (duration < racer.bestTime) {
                racer.bestTime = duration;
                racer.bestLap = number;
            }
        }
        if (racer.lapTimes.isEmpty()) {
            const auto stored =
                m_db.sqlSelect(QStringLiteral("SELECT average_time,best_time,best_lap,laps_leading FROM summary_table "
                                              "WHERE racer_id==? AND event_id==? ORDER BY id LIMIT 1"),
                               {id, eventId});
            if (!stored) {
                GM_MsgBox(QStringLiteral("Error, no records returned in summary_table"));
                return false;
            }
            for (int i = 1; !stored->eof() && i <= 4; ++i) {
                racer.storedValues.append(stored->idxField(i).value());
            }
        }
        racers.append(racer);
    }

    // Places at each lap among the racers that completed it, by elapsed time. The k-th row read
    // is lap k, so a racer whose numbering has gaps still gets a gap and a place for every row.
    qsizetype raceLaps = 0;
    for (const RebuiltRacer& racer : racers) {
        raceLaps = std::max(raceLaps, racer.lapTimes.size());
    }
    for (qsizetype n = 0; n < raceLaps; ++n) {
        QVector<RebuiltRacer*> field;
        for (RebuiltRacer& racer : racers) {
            if (racer.lapTimes.size() > n) {
                field.append(&racer);
            }
        }
        std::stable_sort(field.begin(), field.end(), [n](const RebuiltRacer* a, const RebuiltRacer* b) {
            return a->lapTimes[n] < b->lapTimes[n];
        });
        const double leaderTime = field.front()->lapTimes[n];
        for (int place = 0; place < field.size(); ++place) {
            RebuiltRacer& racer = *field[place];
            // Rounded as a lap made here is, to thousandths: a difference of two stored times
            // carries binary noise (20.36 - 20.3 is 0.05999999999999872).
            const double gap = RaceNumbers::roundTo(racer.lapTimes[n] - leaderTime, QStringLiteral("0.000"));
            racer.lagTimes.append(gap);
            if (gap == 0.0) {
                ++racer.lapsLeading;
            }
            racer.lapPlaces.append(place + 1);
        }
    }

    for (RebuiltRacer& racer : racers) {
        if (!racer.timeAtLap.isEmpty()) {
            double sum = 0.0;
            for (double duration : racer.timeAtLap) {
                sum += duration;
            }
            racer.average = sum / double(racer.timeAtLap.size());
        }
    }

    QVector<RebuiltRacer*> order;
    for (RebuiltRacer& racer : racers) {
        order.append(&racer);
    }
    if (byBestLap) {
        // On equal best times the later best lap ranks ahead.
        std::stable_sort(order.begin(), order.end(), [](const RebuiltRacer* a, const RebuiltRacer* b) {
            if (a->bestTime != b->bestTime) {
                return a->bestTime < b->bestTime;
            }
            return a->bestLap > b->bestLap;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [](const RebuiltRacer* a, const RebuiltRacer* b) {
            if (a->lapCount != b->lapCount) {
                return a->lapCount > b->lapCount;
            }
            return a->lastLapEnd < b->lastLapEnd;
        });
    }
    for (int i = 0; i < order.size(); ++i) {
        order[i]->place = i + 1;
    }

    m_db.sqlExecute(QStringLiteral("DELETE FROM laps_table WHERE event_id==?"), {eventId});
    if (m_db.error()) {
        rollBackAndTell(m_db, QStringLiteral("Error deleting from laps_table"));
        return false;
    }
    m_db.sqlExecute(QStringLiteral("DELETE FROM summary_table WHERE event_id==?"), {eventId});
    if (m_db.error()) {
        rollBackAndTell(m_db, QStringLiteral("Error deleting from summary_table"));
        return false;
    }

    const QString lapTimeFormat = m_prefs.lapTimeFormat;
    QString summarySql;
    QVariantList summaryValues;
    for (const RebuiltRacer& racer : racers) {
        summarySql += QStringLiteral("INSERT INTO summary_table(racer_id,event_id,rank,average_time,best_time,"
                                     "best_lap,laps_leading) VALUES (?,?,?,?,?,?,?);");
        summaryValues << racer.racerId << eventId << racer.place;
        if (racer.lapTimes.isEmpty()) {
            // A racer with results but no laps (a file whose laps were lost) keeps its results,
            // in the place the others' places count it in: deleting one racer's results or
            // correcting another's laps must never remove them.
            QVariantList stored = racer.storedValues;
            stored.resize(4);
            summaryValues << stored;
            continue;
        }
        summaryValues << RaceNumbers::roundTo(racer.average, lapTimeFormat) << racer.bestTime << racer.bestLap
                      << racer.lapsLeading;
    }
    m_db.sqlExecute(summarySql, summaryValues);
    if (m_db.error()) {
        rollBackAndTell(m_db,
                        failedStatements(QStringLiteral("Error inserting racers data to summary_table"),
                                         m_db.errorMessage(),
                                         summarySql));
        return false;
    }

    QString lapSql;
    QVariantList lapValues;
    for (const RebuiltRacer& racer : racers) {
        for (qsizetype k = 0; k < racer.lapTimes.size(); ++k) {
            lapSql += QStringLiteral("INSERT INTO laps_table(racer_id,event_id,lap_number,lap_time,lag_time,"
                                     "time_at_lap,lap_place) VALUES (?,?,?,?,?,?,?);");
            lapValues << racer.racerId << eventId << racer.lapNumbers[k] << racer.lapTimes[k] << racer.lagTimes[k]
                      << racer.timeAtLap[k] << racer.lapPlaces[k];
        }
    }
    if (!lapSql.isEmpty()) {
        m_db.sqlExecute(lapSql, lapValues);
        if (m_db.error()) {
            rollBackAndTell(m_db,
                            failedStatements(QStringLiteral("Error inserting racers data to laps_table"),
                                             m_db.errorMessage(),
                                             lapSql));
            return false;
        }
    }
    // Also when no racer had a lap: the deletes above must not stay pending on the connection.
    m_db.commit();
    return !m_db.error();
}

bool StoredRaceCorrections::MergeRacerLap(const QString& eventId, const QString& racerId, int lap)
{
    return editRacerLap(Edit::Merge, eventId, racerId, lap);
}

bool StoredRaceCorrections::SplitRacerLap(const QString& eventId, const QString& racerId, int lap)
{
    return editRacerLap(Edit::Split, eventId, racerId, lap);
}

bool StoredRaceCorrections::editRacerLap(Edit edit, const QString& eventId, const QString& racerId, int lap)
{
    const auto rows = m_db.sqlSelect(
        QStringLiteral("SELECT DISTINCT lap_number,lap_time,time_at_lap FROM laps_table WHERE event_id==? AND "
                       "racer_id==?;"),
        {eventId, racerId});
    if (!rows) {
        GM_MsgBox(QStringLiteral("Error finding laps table information"));
        return false;
    }
    // E: elapsed time at each lap's end; D: each lap's duration. Rows numbered 0 are dropped.
    QVector<double> ends;
    QVector<double> durations;
    for (; !rows->eof(); rows->moveNext()) {
        if (rows->field(QStringLiteral("lap_number")).integerValue() != 0) {
            ends.append(rows->field(QStringLiteral("lap_time")).doubleValue());
            durations.append(rows->field(QStringLiteral("time_at_lap")).doubleValue());
        }
    }
    if (lap < 1 || lap > ends.size()) {
        GM_MsgBox(QStringLiteral("Not a valid lap"));
        return false;
    }
    // A first lap that ends at the start is no lap.
    if (ends.size() >= 2 && ends.front() == 0.0) {
        ends.removeFirst();
        durations.removeFirst();
        if (lap > ends.size()) {
            GM_MsgBox(QStringLiteral("Not a valid lap"));
            return false;
        }
    }

    // A lap made here is rounded as recorded laps are, to thousandths at the finest: 1.1 + 2.2 is
    // 3.3000000000000003 in binary. Laps recorded in hundredths stay in hundredths, and laps
    // recorded in thousandths keep them whatever the lap-time format is today.
    const auto rounded = [](double seconds) { return RaceNumbers::roundTo(seconds, QStringLiteral("0.000")); };
    const qsizetype i = lap - 1;
    if (edit == Edit::Merge) {
        if (durations.size() < 2) {
            return false;
        }
        const double d = durations[i];
        if (i == durations.size() - 1) {
            durations[i - 1] = rounded(durations[i - 1] + d);
            ends[i - 1] = rounded(ends[i - 1] + d);
        } else {
            durations[i + 1] = rounded(durations[i + 1] + d);
        }
        durations.remove(i);
        ends.remove(i);
    } else {
        // The first half in hundredths, an odd one left to the second half; the second half is
        // the rest of the lap, so a lap timed in thousandths keeps them and the halves end where
        // the lap ended. 16.08 * 100 is 1607.9999999999998 in binary: the small lift keeps a
        // stored hundredth.
        const qint64 hundredths = qint64(std::floor(durations[i] * 100.0 + 1e-6));
        const double first = double(hundredths / 2) / 100.0;
        const double second = rounded(durations[i] - first);
        const double end = ends[i];
        durations[i] = first;
        ends[i] = i == 0 ? first : rounded(ends[i - 1] + first);
        durations.insert(i + 1, second);
        ends.insert(i + 1, end);
    }

    m_db.sqlExecute(QStringLiteral("DELETE FROM laps_table WHERE racer_id==? AND event_id==?"), {racerId, eventId});
    if (m_db.error()) {
        rollBackAndTell(m_db, QStringLiteral("Error deleting from laps_table"));
        return false;
    }
    QString sql;
    QVariantList values;
    for (qsizetype k = 0; k < durations.size(); ++k) {
        sql += QStringLiteral(
            "INSERT INTO laps_table(racer_id,event_id,lap_number,lap_time,time_at_lap) VALUES (?,?,?,?,?);");
        values << racerId << eventId << int(k + 1) << ends[k] << durations[k];
    }
    m_db.sqlExecute(sql, values);
    bool rewritten = false;
    if (m_db.error()) {
        // The rollback takes the delete back too: the racer's rows are as they were.
        rollBackAndTell(
            m_db,
            failedStatements(QStringLiteral("Error inserting racers data to laps_table"), m_db.errorMessage(), sql));
    } else {
        m_db.commit();
        rewritten = !m_db.error();
    }
    RecalculateRaceValues(eventId);
    return rewritten;
}

bool StoredRaceCorrections::ReassignRacerResults(const QString& fromRacerId,
                                                 const QString& toRacerId,
                                                 const QString& eventId)
{
    m_db.commit();
    const std::pair<const char*, const char*> tables[] = {
        {"laps_table", "Error updating laps_table records"},
        {"laps_backup_table", "Error updating laps_backup_table records"},
        {"summary_table", "Error updating summary_table records"},
    };
    for (const auto& [table, failure] : tables) {
        m_db.sqlExecute(QStringLiteral("UPDATE %1 SET racer_id = ? WHERE racer_id == ?  AND event_id == ?")
                            .arg(QLatin1String(table)),
                        {toRacerId, fromRacerId, eventId});
        if (m_db.error()) {
            rollBackAndTell(m_db, QLatin1String(failure));
            return false;
        }
    }
    m_db.commit();
    return !m_db.error();
}
