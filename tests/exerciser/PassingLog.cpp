#include "PassingLog.h"

#include <QKeyEvent>
#include <QMap>
#include <cmath>

#include "StepClock.h"
#include "StepLog.h"
#include "app/App.h"
#include "core/Database.h"
#include "race/raceObject.h"

namespace {

/// Two race times are one within this: laps are stored to the thousandth, a decoder sends
/// thousandths, and the step clock moves in whole milliseconds.
constexpr double kResolution = 0.0051;

raceObject* theRace()
{
    return App::instance() ? App::instance()->race() : nullptr;
}

QString seconds(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

PassingLog::PassingLog(const StepClock& clock)
    : m_clock(clock)
{}

void PassingLog::watchKeys(QObject* window)
{
    window->installEventFilter(this);
}

bool PassingLog::eventFilter(QObject*, QEvent* event)
{
    // A key the focused control did not take goes on to the window, which makes it a passing.
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty()) {
            passing(text);
        }
    }
    return false;
}

void PassingLog::follow()
{
    const raceObject* race = theRace();
    if (!race) {
        return;
    }
    const double now = m_clock.microseconds();
    Race* current = !m_races.isEmpty() && m_races.last().running ? &m_races.last() : nullptr;
    if (current && !race->M_RaceActive) {
        if (current->pausedAt >= 0) {
            current->pausedMicros += now - current->pausedAt;
            current->pausedAt = -1;
        }
        current->endSeconds = raceSeconds(*current, -1);
        current->running = false;
        current = nullptr;
    }
    if (!current && race->M_RaceActive) {
        Race started;
        started.eventId = race->currentEventID;
        started.name = race->eventName;
        started.type = race->RaceType;
        started.laps = race->numLaps;
        started.timeLimit = race->timeLimit;
        started.leastLap = race->minLapTime;
        started.startMicros = now;
        started.running = true;
        if (G_Database) {
            const std::unique_ptr<RecordSet> rows =
                G_Database->sqlSelect(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS last FROM laps_backup_table;"));
            started.backupFrom = rows && !rows->eof() ? rows->field(QStringLiteral("last")).int64Value() : 0;
        }
        m_races.append(started);
        current = &m_races.last();
    }
    if (!current) {
        return;
    }
    const int racersIn = int(race->activeRacers.size());
    current->racersLeft = current->racersLeft || racersIn < current->racersIn;
    current->racersIn = racersIn;
    if (race->M_GamePaused && current->pausedAt < 0) {
        current->pausedAt = now;
    } else if (!race->M_GamePaused && current->pausedAt >= 0) {
        current->pausedMicros += now - current->pausedAt;
        current->pausedAt = -1;
    }
}

double PassingLog::raceSeconds(const Race& race, double deviceSeconds) const
{
    // A decoder's clock runs on through the pauses; the step clock is the program's clock.
    if (deviceSeconds >= 0) {
        return deviceSeconds - race.pausedMicros / 1e6;
    }
    return (m_clock.microseconds() - race.startMicros - race.pausedMicros) / 1e6;
}

void PassingLog::passing(const QString& code, double deviceSeconds)
{
    follow();
    const raceObject* race = theRace();
    if (!race || m_races.isEmpty() || !m_races.last().running) {
        return;
    }
    Race& current = m_races.last();
    Passing passing{
        code, raceSeconds(current, deviceSeconds), race->M_RaceActive && !race->M_GamePaused, {}, race->minLapTime};
    for (const raceCarPtr& racer : race->racers) {
        if (racer && racer->UID.compare(code, Qt::CaseInsensitive) == 0) {
            passing.holders.append({racer->RacerID, racer->Enabled});
        }
    }
    if (passing.counts &&
        std::any_of(passing.holders.begin(), passing.holders.end(), [](const Holder& h) { return h.enabled; })) {
        ++m_counted;
    }
    current.passings.append(passing);
}

QStringList PassingLog::checkStored(Database& db, const QString& name)
{
    int index = -1;
    for (int i = int(m_races.size()) - 1; i >= 0 && index < 0; --i) {
        if (!m_races[i].checked && m_races[i].name == name) {
            index = i;
        }
    }
    if (index < 0) {
        return {};
    }
    Race& race = m_races[index];
    race.checked = true;
    m_lastStored = index;
    if (race.type == ::RaceType::FreePlay) {
        return {};
    }

    struct Lap
    {
        int number;
        double end;
    };

    QMap<int, QList<Lap>> laps;
    const std::unique_ptr<RecordSet> rows =
        db.sqlSelect(QStringLiteral("SELECT racer_id, lap_number, lap_time FROM laps_backup_table WHERE event_id = ? "
                                    "AND id > ? ORDER BY racer_id, lap_number;"),
                     {race.eventId, race.backupFrom});
    for (; rows && !rows->eof(); rows->moveNext()) {
        laps[rows->field(QStringLiteral("racer_id")).integerValue()].append(
            {rows->field(QStringLiteral("lap_number")).integerValue(),
             rows->field(QStringLiteral("lap_time")).doubleValue()});
    }
    const QString where = QStringLiteral("the stored race \"%1\" (event %2, %3, %4 passings logged): ")
                              .arg(race.name.left(60))
                              .arg(race.eventId)
                              .arg(raceTypeName(race.type))
                              .arg(race.passings.size());
    QStringList faults;
    if (!laps.isEmpty()) {
        ++m_checked;
    }
    // The race's settings are locked while it runs.
    for (const Passing& passing : std::as_const(race.passings)) {
        if (passing.counts && passing.leastLap != race.leastLap) {
            faults.append(where + QStringLiteral("its least lap time was %1 s at the start and %2 s at %3 s")
                                      .arg(race.leastLap)
                                      .arg(passing.leastLap)
                                      .arg(seconds(passing.seconds)));
            return faults;
        }
    }
    for (auto it = laps.cbegin(); it != laps.cend(); ++it) {
        const int racer = it.key();
        const QList<Lap>& own = *it;
        race.mostLaps = std::max(race.mostLaps, int(own.size()));
        // The passings that counted for this racer: of a code it carried, enabled.
        QList<int> mine;
        for (int p = 0; p < race.passings.size(); ++p) {
            const Passing& passing = race.passings[p];
            const bool held = std::any_of(passing.holders.begin(), passing.holders.end(), [racer](const Holder& h) {
                return h.racerId == racer && h.enabled;
            });
            if (passing.counts && held) {
                mine.append(p);
            }
        }
        QString codes;
        for (int p : mine) {
            codes += QStringLiteral(" ") + seconds(race.passings[p].seconds);
        }
        // A staggered start times each racer from its own first passing.
        QList<double> offsets = {0.0};
        if (race.type == ::RaceType::StaggeredTime && !mine.isEmpty()) {
            offsets.clear();
            for (int p : mine) {
                offsets.append(race.passings[p].seconds);
            }
        }
        QString stored;
        for (const Lap& lap : own) {
            stored += QStringLiteral(" ") + seconds(lap.end);
        }
        // A least lap time below 0 holds back nothing, as 0 does.
        const double leastLap = std::max(race.leastLap, 0.0);
        // The first fault with a start of the racer's own time (only a staggered start has more
        // than one to try: a racer taken out and back starts again): none when a start fits.
        QString fault;
        for (double offset : std::as_const(offsets)) {
            // Each lap ends at a passing of its own, later than the one before.
            QList<int> ends;
            QString found;
            int next = 0;
            for (const Lap& lap : own) {
                while (next < mine.size() && race.passings[mine[next]].seconds < lap.end + offset - kResolution) {
                    ++next;
                }
                if (next >= mine.size() ||
                    std::fabs(race.passings[mine[next]].seconds - (lap.end + offset)) > kResolution) {
                    found = QStringLiteral("racer %1's lap %2 ends at %3 s, where no passing of its own code is "
                                           "left (its passings at:%4)")
                                .arg(racer)
                                .arg(lap.number)
                                .arg(seconds(lap.end + offset), codes.left(600));
                    break;
                }
                ends.append(mine[next++]);
            }
            // No passing that ought to have ended a lap is passed over: from the second lap on,
            // a passing of the racer's code alone that came a least lap time after its last lap.
            for (int k = 1; found.isEmpty() && k < own.size(); ++k) {
                const double from = own[k - 1].end + offset;
                const double to = own[k].end + offset;
                for (int p = 0; p < race.passings.size(); ++p) {
                    const Passing& passing = race.passings[p];
                    int enabledHolders = 0;
                    bool alone = false;
                    for (const Holder& holder : passing.holders) {
                        enabledHolders += holder.enabled ? 1 : 0;
                        alone = alone || (holder.racerId == racer && holder.enabled);
                    }
                    if (!ends.contains(p) && passing.counts && alone && enabledHolders == 1 &&
                        passing.seconds >= from + leastLap + 0.0005 && passing.seconds < to - kResolution) {
                        found = QStringLiteral("racer %1's passing at %2 s (code \"%3\") ended no lap: its lap %4 "
                                               "ended at %5 s and lap %6 at %7 s (least lap %8 s)")
                                    .arg(racer)
                                    .arg(seconds(passing.seconds), passing.code.left(20))
                                    .arg(own[k - 1].number)
                                    .arg(seconds(from))
                                    .arg(own[k].number)
                                    .arg(seconds(to))
                                    .arg(race.leastLap);
                        break;
                    }
                }
            }
            if (found.isEmpty()) {
                fault.clear();
                break;
            }
            if (fault.isEmpty()) {
                fault = found;
            }
        }
        if (!fault.isEmpty()) {
            faults.append(where + fault + QStringLiteral("; its laps end at:") + stored);
        }
    }
    if (!faults.isEmpty()) {
        // What the race heard, for the reader of the failure.
        QStringList heard;
        for (const Passing& passing : std::as_const(race.passings)) {
            QStringList holders;
            for (const Holder& holder : passing.holders) {
                holders.append(QString::number(holder.racerId) + (holder.enabled ? QString() : QStringLiteral("-")));
            }
            heard.append(QStringLiteral("%1@%2%3[%4]")
                             .arg(passing.code.left(12), seconds(passing.seconds))
                             .arg(passing.counts ? QString() : QStringLiteral("(paused)"))
                             .arg(holders.join(QLatin1Char(','))));
        }
        faults.append(QStringLiteral("the race's passings (code@race time[racer ids carrying the code, - when "
                                     "disabled]): ") +
                      heard.mid(0, 120).join(QLatin1Char(' ')));
    }
    return faults;
}

QStringList PassingLog::checkEndedByRule()
{
    if (m_lastStored < 0 || m_lastStored >= m_races.size()) {
        return {};
    }
    const Race& race = m_races[m_lastStored];
    m_lastStored = -1;
    // No racer goes beyond the lap count; the leader reaches it, unless it left the race or the
    // race also has a time limit and that ran out first.
    const bool timed = race.type == ::RaceType::LapAndTimed;
    if ((race.type != ::RaceType::Lap && !timed) || race.mostLaps == 0 || race.mostLaps == race.laps ||
        (race.mostLaps < race.laps &&
         (race.racersLeft || (timed && race.endSeconds >= race.timeLimit - kResolution)))) {
        return {};
    }
    return {QStringLiteral("the %1 race \"%2\" (event %3) ended by its rule at %4 s with %5 laps stored for its "
                           "leader, its lap count is %6%7")
                .arg(raceTypeName(race.type), race.name.left(60))
                .arg(race.eventId)
                .arg(seconds(race.endSeconds))
                .arg(race.mostLaps)
                .arg(race.laps)
                .arg(timed ? QStringLiteral(" and its time limit %1 s").arg(race.timeLimit) : QString())};
}
