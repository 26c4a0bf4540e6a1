#include "PassingLog.h"

#include <QKeyEvent>
#include <QMap>
#include <QSet>
#include <cmath>
#include <limits>

#include "StepClock.h"
#include "StepLog.h"
#include "app/App.h"
#include "core/Database.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"

namespace {

/// Two race times are one within this: laps are stored to the thousandth, a decoder sends
/// thousandths, and the step clock moves in whole milliseconds.
constexpr double kResolution = 0.0051;

/// The race clock's time, which a gap to a leader laps ahead counts from, lags a lap's own time
/// by at most this (it moves at the race clock's ticks, in hundredths).
constexpr double kClockLag = 0.05;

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
        started.timeOut = race->timeOut;
        started.startMicros = now;
        started.running = true;
        if (G_Database) {
            const std::unique_ptr<RecordSet> rows =
                G_Database->sqlSelect(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS last FROM laps_backup_table;"));
            started.backupFrom = rows && !rows->eof() ? rows->field(QStringLiteral("last")).int64Value() : 0;
        }
        started.rankMethod = race->rankMethod;
        started.maxRacers = G_Preferences ? G_Preferences->maxRacers : 0;
        m_races.append(started);
        current = &m_races.last();
    }
    if (!current) {
        return;
    }
    watchResets(*current, *race);
    for (const raceCarPtr& in : race->activeRacers) {
        const bool listed = in && std::any_of(race->racers.begin(), race->racers.end(), [&in](const raceCarPtr& r) {
                                return r && r->RacerID == in->RacerID;
                            });
        current->uncertainField = current->uncertainField || !listed;
    }
    QSet<int> racing;
    for (const raceCarPtr& in : race->activeRacers) {
        if (in && in->Active) {
            racing.insert(in->RacerID);
        }
    }
    for (int racer : std::as_const(current->racing)) {
        if (!racing.contains(racer)) {
            current->leftAfter.insert(racer, int(current->passings.size()));
        }
    }
    current->racing = racing;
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

void PassingLog::watchResets(Race& race, const raceObject& program)
{
    // Only racers in the race: one that enters it starts with no best lap and no laps.
    QMap<int, QPair<double, int>> seen;
    for (const raceCarPtr& racer : program.activeRacers) {
        if (!racer || !racer->Active || seen.contains(racer->RacerID)) {
            continue;
        }
        const QPair<double, int> now{racer->best_time, racer->lapCount};
        const QPair<double, int> before = race.bestSeen.value(racer->RacerID, now);
        if (now.first >= raceCar::kNoBestLap && before.first < raceCar::kNoBestLap) {
            if (now.second == before.second) {
                race.resets.append({racer->RacerID, int(race.passings.size())});
            } else {
                race.uncertainReset = true;
            }
        }
        seen.insert(racer->RacerID, now);
    }
    race.bestSeen = seen;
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
    Passing passing{code,
                    raceSeconds(current, deviceSeconds),
                    race->M_RaceActive && !race->M_GamePaused,
                    {},
                    race->minLapTime,
                    deviceSeconds >= 0,
                    race->M_RaceEnding};
    QStringList names;
    for (const raceCarPtr& racer : race->racers) {
        if (racer && racer->UID.compare(code, Qt::CaseInsensitive) == 0) {
            passing.holders.append({racer->RacerID, racer->Enabled});
            // A racer does not join while one of its name or id races (whose record may hold
            // the name it had when it joined).
            for (const raceCarPtr& in : race->activeRacers) {
                current.uncertainField =
                    current.uncertainField ||
                    (racer->Enabled && !racer->Active && in && in != racer &&
                     (in->RacerID == racer->RacerID || in->theName.compare(racer->theName, Qt::CaseInsensitive) == 0));
            }
        }
        if (racer && racer->Enabled) {
            // A racer does not join while another of its name races.
            const QString name = racer->theName.toCaseFolded();
            current.uncertainField = current.uncertainField || names.contains(name);
            names.append(name);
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
    // A race discarded after its store failed is reported as its row goes: it is not stored,
    // and nothing of it is held against the passings it heard.
    const std::unique_ptr<RecordSet> row =
        db.sqlSelect(QStringLiteral("SELECT count(*) AS races FROM race_table WHERE event_id = ?;"), {race.eventId});
    if (!row || row->eof() || row->field(QStringLiteral("races")).integerValue() == 0) {
        return {};
    }
    m_lastStored = index;
    if (race.type == ::RaceType::FreePlay) {
        return {};
    }

    Stored stored;
    const std::unique_ptr<RecordSet> rows = db.sqlSelect(
        QStringLiteral("SELECT racer_id, lap_number, lap_time, time_at_lap, lag_time, lap_place FROM laps_backup_table "
                       "WHERE event_id = ? AND id > ? ORDER BY racer_id, lap_number;"),
        {race.eventId, race.backupFrom});
    for (; rows && !rows->eof(); rows->moveNext()) {
        stored.laps[rows->field(QStringLiteral("racer_id")).integerValue()].append(
            {rows->field(QStringLiteral("lap_number")).integerValue(),
             rows->field(QStringLiteral("lap_time")).doubleValue(),
             rows->field(QStringLiteral("time_at_lap")).doubleValue(),
             rows->field(QStringLiteral("lag_time")).doubleValue(),
             rows->field(QStringLiteral("lap_place")).integerValue()});
    }
    const std::unique_ptr<RecordSet> summaries = db.sqlSelect(
        QStringLiteral("SELECT racer_id, rank, best_lap, best_time FROM summary_table WHERE event_id = ?;"),
        {race.eventId});
    for (; summaries && !summaries->eof(); summaries->moveNext()) {
        stored.summaries.insert(summaries->field(QStringLiteral("racer_id")).integerValue(),
                                {summaries->field(QStringLiteral("rank")).integerValue(),
                                 summaries->field(QStringLiteral("best_lap")).integerValue(),
                                 summaries->field(QStringLiteral("best_time")).doubleValue()});
    }
    const QString where = QStringLiteral("the stored race \"%1\" (event %2, %3, %4 passings logged): ")
                              .arg(race.name.left(60))
                              .arg(race.eventId)
                              .arg(raceTypeName(race.type))
                              .arg(race.passings.size());
    QStringList faults;
    if (!stored.laps.isEmpty()) {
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
    for (auto it = stored.laps.cbegin(); it != stored.laps.cend(); ++it) {
        race.mostLaps = std::max(race.mostLaps, int(it->size()));
        const QString fault = matchLaps(race, it.key(), *it, stored);
        if (!fault.isEmpty()) {
            faults.append(where + fault);
        }
        if (race.pastLapCount.isEmpty()) {
            race.pastLapCount = checkPastLapCount(race, it.key(), stored);
        }
    }
    if (faults.isEmpty()) {
        for (const QString& fault :
             checkBestLaps(race, stored) + checkLeftPassings(race, stored) + checkStandings(race, stored)) {
            faults.append(where + fault);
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
        QStringList resets;
        for (const Reset& reset : std::as_const(race.resets)) {
            resets.append(QStringLiteral("racer %1 after %2 passings").arg(reset.racerId).arg(reset.at));
        }
        if (!resets.isEmpty()) {
            faults.append(QStringLiteral("best laps reset: ") + resets.join(QStringLiteral(", ")));
        }
    }
    return faults;
}

int PassingLog::soleHolder(const Passing& passing)
{
    int holder = 0;
    for (const Holder& h : passing.holders) {
        if (h.enabled) {
            if (holder != 0) {
                return 0;
            }
            holder = h.racerId;
        }
    }
    return passing.counts ? holder : 0;
}

QString PassingLog::matchLaps(const Race& race, int racer, const QList<StoredLap>& own, Stored& stored) const
{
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
    // A staggered start times each racer from its own first passing. One taken off the race
    // screen starts anew at the passing that brings it back, so the passings since it last left
    // are tried first: an earlier one may fit its laps by chance.
    QList<double> offsets = {0.0};
    if (race.type == ::RaceType::StaggeredTime && !mine.isEmpty()) {
        offsets.clear();
        const int back = race.leftAfter.value(racer, 0);
        for (int p : mine) {
            if (p >= back) {
                offsets.append(race.passings[p].seconds);
            }
        }
        for (int p : mine) {
            if (p < back) {
                offsets.append(race.passings[p].seconds);
            }
        }
    }
    QString shown;
    for (const StoredLap& lap : own) {
        shown += QStringLiteral(" ") + seconds(lap.end);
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
        for (const StoredLap& lap : own) {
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
                if (!ends.contains(p) && soleHolder(passing) == racer && passing.seconds >= from + leastLap + 0.0005 &&
                    passing.seconds < to - kResolution) {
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
            stored.ends.insert(racer, ends);
            stored.offsets.insert(racer, offset);
            return {};
        }
        if (fault.isEmpty()) {
            fault = found;
        }
    }
    return fault + QStringLiteral("; its laps end at:") + shown;
}

QString PassingLog::checkPastLapCount(const Race& race, int racer, const Stored& stored) const
{
    // The race clock finishes a racer that reached the lap count at its next tick, so passings
    // between its lap at the count and that tick (a least lap time of 0 lets two come so close)
    // are laps past the count; from that tick on the race is ending, and a racer at the count
    // has finished. A Lap and Timed race whose time ran out at the very tick checks no lap
    // count: a racer at it finishes with its next lap.
    if (race.type != ::RaceType::Lap && race.type != ::RaceType::LapAndTimed) {
        return {};
    }
    const QList<StoredLap> own = stored.laps.value(racer);
    const QList<int> ends = stored.ends.value(racer);
    if (own.size() <= race.laps) {
        return {};
    }
    if (ends.size() != own.size()) {
        return QStringLiteral("racer %1 has %2 laps, past the lap count %3, that its passings do not give it")
            .arg(racer)
            .arg(own.size())
            .arg(race.laps);
    }
    // Checked as the race is stored, before its end is followed: whether the time ran out when
    // the race began ending is told by the first passing that came then.
    bool finishesAfterTime = false;
    if (race.type == ::RaceType::LapAndTimed) {
        const auto firstEnding = std::find_if(
            race.passings.begin(), race.passings.end(), [](const Passing& passing) { return passing.ending; });
        finishesAfterTime = firstEnding != race.passings.end() && firstEnding->seconds >= race.timeLimit - kClockLag;
    }
    for (int k = std::max(race.laps, 0); k < own.size(); ++k) {
        const bool last = k == own.size() - 1;
        if (race.passings[ends[k]].ending && !(last && finishesAfterTime)) {
            return QStringLiteral("racer %1's lap %2 (at %3 s) is past the lap count %4 and came once the race was "
                                  "ending, after the tick that finished the racer")
                .arg(racer)
                .arg(own[k].number)
                .arg(seconds(own[k].end))
                .arg(race.laps);
        }
    }
    return {};
}

QStringList PassingLog::checkBestLaps(const Race& race, const Stored& stored) const
{
    if (race.uncertainReset) {
        return {};
    }
    QStringList faults;
    for (auto it = stored.laps.cbegin(); it != stored.laps.cend(); ++it) {
        const int racer = it.key();
        const QList<int> ends = stored.ends.value(racer);
        if (!stored.summaries.contains(racer) || ends.size() != it->size()) {
            continue;
        }
        // A lap faster than the best so far is the best, except a first lap a decoder timed
        // from its own zero at the start; a reset forgets the time, not the lap's number.
        double best = raceCar::kNoBestLap;
        int bestLap = 0;
        int resetAfter = 0;
        for (int k = 0; k < it->size(); ++k) {
            for (const Reset& reset : race.resets) {
                if (reset.racerId == racer && reset.at <= ends[k] && (k == 0 || reset.at > ends[k - 1])) {
                    best = raceCar::kNoBestLap;
                    resetAfter = k;
                }
            }
            const double d = it->at(k).duration;
            const bool fromDeviceZero = k == 0 && race.passings[ends[0]].device;
            if (!fromDeviceZero && d < best) {
                best = d;
                bestLap = k + 1;
            }
        }
        const int lastEnd = ends.last();
        for (const Reset& reset : race.resets) {
            if (reset.racerId == racer && reset.at > lastEnd) {
                best = raceCar::kNoBestLap;
                resetAfter = int(it->size());
            }
        }
        const Summary summary = stored.summaries.value(racer);
        if (summary.bestLap != bestLap || std::fabs(summary.bestTime - best) > 1e-6) {
            faults.append(QStringLiteral("racer %1's best lap is stored as lap %2 (%3 s); its laps%4 make it lap %5 "
                                         "(%6 s)")
                              .arg(racer)
                              .arg(summary.bestLap)
                              .arg(summary.bestTime, 0, 'g', 12)
                              .arg(resetAfter > 0
                                       ? QStringLiteral(" since its best lap was reset after lap %1").arg(resetAfter)
                                       : QString())
                              .arg(bestLap)
                              .arg(best, 0, 'g', 12));
        }
    }
    return faults;
}

bool PassingLog::fieldKnown(const Race& race, const Stored& stored) const
{
    if (race.uncertainField) {
        return false;
    }
    QSet<int> joined;
    for (const Passing& passing : race.passings) {
        if (const int racer = soleHolder(passing)) {
            joined.insert(racer);
        }
    }
    for (auto it = stored.laps.cbegin(); it != stored.laps.cend(); ++it) {
        joined.insert(it.key());
    }
    return joined.size() <= race.maxRacers;
}

int PassingLog::firstPassing(const Race& race, int racer, bool* alone)
{
    for (int p = race.leftAfter.value(racer, 0); p < race.passings.size(); ++p) {
        const Passing& passing = race.passings[p];
        if (passing.counts && std::any_of(passing.holders.begin(), passing.holders.end(), [racer](const Holder& h) {
                return h.racerId == racer && h.enabled;
            })) {
            if (alone) {
                *alone = soleHolder(passing) == racer;
            }
            return p;
        }
    }
    return -1;
}

QStringList PassingLog::checkLeftPassings(const Race& race, const Stored& stored) const
{
    const double leastLap = std::max(race.leastLap, 0.0);
    const bool ownStart = race.type == ::RaceType::StaggeredTime;
    const bool joinsKnown = fieldKnown(race, stored);
    QSet<int> racers;
    for (const Passing& passing : race.passings) {
        if (const int racer = soleHolder(passing)) {
            racers.insert(racer);
        }
    }
    QList<int> sorted = racers.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList faults;
    for (int racer : std::as_const(sorted)) {
        const QList<StoredLap> own = stored.laps.value(racer);
        const QList<int> ends = stored.ends.value(racer);
        if (ends.size() != own.size()) {
            continue;
        }
        // Its first passing (since it came back, for a racer taken off) starts its race, the
        // next one a least lap time later ends its first lap; one that came while the race was
        // ending may have met a racer whose race had ended.
        bool alone = false;
        const int first = firstPassing(race, racer, &alone);
        if (!ends.isEmpty() && first > ends.first()) {
            continue; // its laps are of before it left
        }
        if (joinsKnown && first >= 0 && alone && !race.passings[first].ending) {
            const double from = race.passings[first].seconds;
            const int to = ends.isEmpty() ? int(race.passings.size()) : ends.first();
            for (int p = first + 1; p < to; ++p) {
                const Passing& passing = race.passings[p];
                if (soleHolder(passing) == racer && !passing.ending &&
                    passing.seconds >= from + leastLap + kResolution &&
                    (ownStart || passing.seconds >= leastLap + kResolution)) {
                    faults.append(
                        QStringLiteral("racer %1's passing at %2 s ended no lap: its first passing came at %3 s and "
                                       "%4 (least lap %5 s)")
                            .arg(racer)
                            .arg(seconds(passing.seconds), seconds(from))
                            .arg(own.isEmpty() ? QStringLiteral("no lap of it is stored")
                                               : QStringLiteral("its first lap ends at %1 s")
                                                     .arg(seconds(race.passings[ends.first()].seconds)))
                            .arg(race.leastLap));
                    break;
                }
            }
        }
        if (ends.isEmpty()) {
            continue;
        }
        // After its last lap, a passing a least lap time later is a lap unless that last lap
        // ended the racer's race: by the lap count, by the time limit on a decoder's time, or
        // once the race was ending (the next lap of each racer is its last).
        const int last = ends.last();
        const Passing& lastPassing = race.passings[last];
        const double at = lastPassing.seconds;
        const int laps = int(own.size());
        bool ended = lastPassing.ending;
        if (race.type == ::RaceType::Lap || race.type == ::RaceType::LapAndTimed) {
            ended = ended || laps >= race.laps;
        }
        if (lastPassing.device) {
            if (race.type == ::RaceType::Timed || race.type == ::RaceType::LapAndTimed) {
                ended = ended || at >= race.timeLimit - kResolution;
            } else if (race.type == ::RaceType::StaggeredTime) {
                ended = ended || at >= stored.offsets.value(racer) + race.timeLimit - kResolution;
            }
            if (race.type == ::RaceType::LapAndTimed) {
                // A racer taken off may have reached the lap count, which ends every racer's race.
                ended = ended || race.racersLeft;
                for (const QList<int>& other : stored.ends) {
                    ended = ended ||
                            std::count_if(other.begin(), other.end(), [last](int e) { return e <= last; }) >= race.laps;
                }
            }
        }
        if (ended) {
            continue;
        }
        // A staggered racer's own race also ends a time-out after its time ran out, lap or none
        // (at a tick of the race clock, which runs on the walk's steps).
        const double over = race.type == ::RaceType::StaggeredTime
                                ? stored.offsets.value(racer) + race.timeLimit + race.timeOut - 0.5 - kResolution
                                : std::numeric_limits<double>::infinity();
        for (int p = last + 1; p < race.passings.size(); ++p) {
            const Passing& passing = race.passings[p];
            if (soleHolder(passing) == racer && passing.seconds >= at + leastLap + 0.0005 && passing.seconds < over) {
                faults.append(QStringLiteral("racer %1's passing at %2 s ended no lap: its last stored lap, lap %3, "
                                             "ended at %4 s and did not end its race (least lap %5 s)")
                                  .arg(racer)
                                  .arg(seconds(passing.seconds))
                                  .arg(laps)
                                  .arg(seconds(at))
                                  .arg(race.leastLap));
                break;
            }
        }
    }
    return faults;
}

QStringList PassingLog::checkStandings(const Race& race, const Stored& stored)
{
    // Ranked by laps, best lap or average lap while the race runs; a staggered start ranks by
    // each racer's time still to run, which the walk does not follow.
    const bool byBest = race.rankMethod.compare(QLatin1String("Best Lap"), Qt::CaseInsensitive) == 0;
    const bool byAverage = race.rankMethod.compare(QLatin1String("Average Lap"), Qt::CaseInsensitive) == 0;
    const bool supported =
        race.type == ::RaceType::Lap || race.type == ::RaceType::Timed || race.type == ::RaceType::LapAndTimed;
    if (!supported || race.uncertainReset || !fieldKnown(race, stored)) {
        return {};
    }
    for (const Passing& passing : race.passings) {
        int enabled = 0;
        for (const Holder& h : passing.holders) {
            enabled += h.enabled ? 1 : 0;
        }
        if (passing.counts && enabled > 1) {
            // A shared code goes to whichever racer the program lists first.
            return {};
        }
    }

    struct Standing
    {
        int laps = 0;
        double lastEnd = 0;
        QList<double> ends;
        QList<double> durations;
        double best = raceCar::kNoBestLap;
        int bestLap = 0;
        /// Its first passing: from there it is in the race.
        int joined = -1;

        double average() const
        {
            return laps > 0 ? lastEnd / laps : 999.0;
        }
    };

    QMap<int, Standing> field;
    for (const Passing& passing : race.passings) {
        if (const int racer = soleHolder(passing)) {
            field[racer];
        }
    }
    for (auto it = stored.ends.cbegin(); it != stored.ends.cend(); ++it) {
        field[it.key()];
    }
    for (auto it = field.begin(); it != field.end(); ++it) {
        const int first = firstPassing(race, it.key());
        it->joined = first >= 0 ? first : std::numeric_limits<int>::max();
    }
    // Until the last racer taken off left, the field held laps that are not stored.
    int known = 0;
    for (int at : race.leftAfter) {
        known = std::max(known, at);
    }

    struct Event
    {
        int passing;
        int racer;
        int lap;
    };

    QList<Event> events;
    for (auto it = stored.ends.cbegin(); it != stored.ends.cend(); ++it) {
        for (int k = 0; k < it->size(); ++k) {
            events.append({it->at(k), it.key(), k});
        }
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.passing < b.passing; });
    // -1: a ranks ahead of b, 1: behind, 0: the program's order of its lists decides.
    const auto compare = [byBest, byAverage](const Standing& a, const Standing& b) {
        const auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
        if (byBest) {
            return a.best != b.best ? order(a.best, b.best) : order(b.bestLap, a.bestLap);
        }
        if (byAverage) {
            return a.average() != b.average() ? order(a.average(), b.average()) : order(b.laps, a.laps);
        }
        if (a.laps != b.laps) {
            return order(b.laps, a.laps);
        }
        return a.laps == 0 ? 0 : order(a.lastEnd, b.lastEnd);
    };
    const auto described = [byBest, byAverage](int racer, const Standing& s) {
        QString text = QStringLiteral("racer %1 with %2 laps").arg(racer).arg(s.laps);
        if (s.laps > 0) {
            text += QStringLiteral(" to %1 s").arg(seconds(s.lastEnd));
        }
        if (byBest) {
            text += QStringLiteral(", best lap %1 (%2 s)").arg(s.bestLap).arg(s.best, 0, 'g', 12);
        } else if (byAverage) {
            text += QStringLiteral(", average %1 s").arg(s.average(), 0, 'g', 12);
        }
        return text;
    };

    // The racers that had joined by a passing, as a fault message lists them.
    const auto standingsAt = [&field, &described](int passing) {
        QStringList standings;
        for (auto it = field.cbegin(); it != field.cend(); ++it) {
            if (it->joined <= passing) {
                standings.append(described(it.key(), *it));
            }
        }
        return standings.join(QStringLiteral("; "));
    };

    QStringList faults;
    int resetsDone = 0;
    QList<Reset> resets = race.resets;
    std::sort(resets.begin(), resets.end(), [](const Reset& a, const Reset& b) { return a.at < b.at; });
    for (const Event& event : std::as_const(events)) {
        for (; resetsDone < resets.size() && resets[resetsDone].at <= event.passing; ++resetsDone) {
            if (field.contains(resets[resetsDone].racerId)) {
                field[resets[resetsDone].racerId].best = raceCar::kNoBestLap;
            }
        }
        const StoredLap lap = stored.laps.value(event.racer).at(event.lap);
        Standing& own = field[event.racer];
        const bool fromDeviceZero = event.lap == 0 && race.passings[event.passing].device;
        if (!fromDeviceZero && lap.duration < own.best) {
            own.best = lap.duration;
            own.bestLap = event.lap + 1;
        }
        ++own.laps;
        own.lastEnd = lap.end;
        own.ends.append(lap.end);
        own.durations.append(lap.duration);
        if (event.passing < known) {
            continue;
        }
        ++m_rankedLaps;

        // Those in the race: every racer whose first passing has come.
        int ahead = 0;
        int level = 0;
        QList<int> leaders;
        for (auto it = field.cbegin(); it != field.cend(); ++it) {
            if (it->joined > event.passing) {
                continue;
            }
            const int versusOwn = it.key() == event.racer ? 0 : compare(*it, own);
            ahead += versusOwn < 0 ? 1 : 0;
            level += versusOwn == 0 && it.key() != event.racer ? 1 : 0;
            bool first = true;
            for (auto other = field.cbegin(); other != field.cend() && first; ++other) {
                first = other->joined > event.passing || compare(*other, *it) >= 0;
            }
            if (first) {
                leaders.append(it.key());
            }
        }
        if (lap.place < ahead + 1 || lap.place > ahead + level + 1) {
            const QString standings = standingsAt(event.passing);
            faults.append(QStringLiteral("racer %1's lap %2 (at %3 s) is stored in place %4; by the rank method "
                                         "\"%5\" it is in place %6%7 (%8)")
                              .arg(event.racer)
                              .arg(event.lap + 1)
                              .arg(seconds(lap.end))
                              .arg(lap.place)
                              .arg(race.rankMethod)
                              .arg(ahead + 1)
                              .arg(level > 0 ? QStringLiteral(" to %1").arg(ahead + level + 1) : QString())
                              .arg(standings));
            return faults;
        }
        // The gap to the leader: between the two laps of one number; to a leader laps ahead, the
        // leader's laps since the racer's lap of that number (and the race clock's lag behind the
        // lap, within a tick); none for the leader or a racer with more laps than the leader.
        QStringList expected;
        bool matches = false;
        for (int leader : std::as_const(leaders)) {
            const Standing& first = field[leader];
            const int n = own.laps - 1;
            const int m = first.laps - 1;
            double gap = 0;
            double within = kResolution;
            if (leader != event.racer && n == m) {
                gap = own.ends[n] - first.ends[n];
            } else if (leader != event.racer && n < m) {
                for (int j = n; j <= m; ++j) {
                    gap += first.durations[j];
                }
                within = kClockLag;
            }
            matches = matches || std::fabs(lap.gap - gap) <= within;
            expected.append(QStringLiteral("%1 s to racer %2").arg(seconds(gap)).arg(leader));
        }
        if (!matches) {
            const QString standings = standingsAt(event.passing);
            faults.append(QStringLiteral("racer %1's lap %2 (at %3 s) is stored %4 s behind the leader; by the rank "
                                         "method \"%5\" the gap is %6 (%7)")
                              .arg(event.racer)
                              .arg(event.lap + 1)
                              .arg(seconds(lap.end))
                              .arg(seconds(lap.gap))
                              .arg(race.rankMethod)
                              .arg(expected.join(QStringLiteral(" or ")))
                              .arg(standings));
            return faults;
        }
    }
    m_rankedRaces += events.isEmpty() || events.last().passing < known ? 0 : 1;
    // The final ranks are the places of the last lap: a racer ahead by the rank method ranks
    // before the other.
    for (auto a = stored.summaries.cbegin(); a != stored.summaries.cend(); ++a) {
        for (auto b = stored.summaries.cbegin(); b != stored.summaries.cend(); ++b) {
            if (!field.contains(a.key()) || !field.contains(b.key()) || field[a.key()].laps == 0 ||
                field[b.key()].laps == 0) {
                continue;
            }
            if (compare(field[a.key()], field[b.key()]) < 0 && a->rank >= b->rank) {
                faults.append(QStringLiteral("racer %1 ranks %2 and racer %3 ranks %4; by the rank method \"%5\" the "
                                             "first is ahead (%6; %7)")
                                  .arg(a.key())
                                  .arg(a->rank)
                                  .arg(b.key())
                                  .arg(b->rank)
                                  .arg(race.rankMethod)
                                  .arg(described(a.key(), field[a.key()]), described(b.key(), field[b.key()])));
                return faults;
            }
        }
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
    // No racer goes beyond the lap count but by passings before the tick that finished it; the
    // leader reaches it, unless it left the race or the race also has a time limit and that ran
    // out first.
    const bool timed = race.type == ::RaceType::LapAndTimed;
    if ((race.type != ::RaceType::Lap && !timed) || race.mostLaps == 0 ||
        (race.mostLaps >= race.laps && race.pastLapCount.isEmpty()) ||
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
                .arg(timed ? QStringLiteral(" and its time limit %1 s").arg(race.timeLimit) : QString()) +
            (race.pastLapCount.isEmpty() ? QString() : QStringLiteral(": ") + race.pastLapCount)};
}
