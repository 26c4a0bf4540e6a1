// The spoken standings of the race object: live during a race and final at its end, and the
// race-time text it shares with the main window.

#include <QVector>
#include <algorithm>
#include <cmath>

#include "core/SameText.h"
#include "prefs/Preferences.h"
#include "race/RaceNumbers.h"
#include "race/RaceTimeText.h"
#include "race/raceObject.h"

namespace {

/// One racer with laps, copied so the standings never touch the racer records.
struct StandingsEntry
{
    int place = 0;
    QString name;
    int laps = 0;
    double bestTime = 0.0;
    double pace = 0.0;
};

QVector<StandingsEntry> racersWithLaps(const QVector<raceCarPtr>& racers)
{
    QVector<StandingsEntry> entries;
    for (const raceCarPtr& racer : racers) {
        if (racer && racer->lapCount > 0) {
            entries.append({racer->currentPlace, racer->speakName, racer->lapCount, racer->best_time, racer->Pace});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const StandingsEntry& a, const StandingsEntry& b) {
        return a.place < b.place;
    });
    return entries;
}

/// How many entries are spoken: the limit names the last index, so 0 still speaks the leader;
/// a negative limit speaks none.
qsizetype spokenCount(const QVector<StandingsEntry>& entries, int limit)
{
    const qsizetype last = std::min<qsizetype>(entries.size() - 1, limit);
    return std::max<qsizetype>(last + 1, 0);
}

/// A number under the pattern "#": rounded to a whole number, with no digit at all for 0.
QString wholeNumberText(double value)
{
    const long long whole = std::isfinite(value) ? std::llround(value) : 0;
    return whole == 0 ? QString() : QString::number(whole);
}

} // namespace

QString raceObject::LiveRankString() const
{
    enum class Wording
    {
        Laps,
        Pace,
        BestLap
    };
    const Wording wording = sameText(rankMethod, "Best Lap")      ? Wording::BestLap
                            : RaceType == RaceType::StaggeredTime ? Wording::Pace
                                                                  : Wording::Laps;

    const QVector<StandingsEntry> entries = racersWithLaps(activeRacers);
    const qsizetype count = spokenCount(entries, prefs().readI(QStringLiteral("maxRankAnnounced")));
    const QString lapFormat = prefs().lapTimeFormat;
    const QString blank = QStringLiteral(" ");

    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        const StandingsEntry& entry = entries[i];
        if (entry.place <= 0) {
            continue;
        }
        const QString ordinal = intToRank(entry.place);
        QString figure;
        switch (wording) {
        case Wording::Laps:
            figure = phrase(QStringLiteral("with")) + blank + QString::number(entry.laps) + blank +
                     phrase(QStringLiteral("laps"));
            break;
        case Wording::Pace:
            figure = phrase(QStringLiteral("onpacefor")) + blank + wholeNumberText(entry.pace) + blank +
                     phrase(QStringLiteral("laps"));
            break;
        case Wording::BestLap:
            figure = phrase(QStringLiteral("with")) + blank + RaceNumbers::format(entry.bestTime, lapFormat) + blank +
                     phrase(QStringLiteral("seconds"));
            break;
        }

        text += blank;
        if (entry.place == 1) {
            text += phrase(QStringLiteral("currentlyin")) + blank + ordinal + blank + phrase(QStringLiteral("place")) +
                    QStringLiteral(" , ") + entry.name;
            // The pace wording joins the leader's name to its figure with a comma.
            text += wording == Wording::Pace ? QStringLiteral(", ") : blank;
        } else {
            if (entry.place == 2) {
                text += phrase(QStringLiteral("followedby")) + blank + entry.name + blank;
                if (wording == Wording::Laps) {
                    text += phrase(QStringLiteral("in")) + blank;
                }
            } else {
                text += entry.name + blank + phrase(QStringLiteral("in")) + blank;
            }
            text += ordinal + blank + phrase(QStringLiteral("place"));
            text += wording == Wording::Pace ? QStringLiteral(" , ") : blank;
        }
        text += figure + QStringLiteral(", ");
    }
    return text;
}

QString raceObject::RankString() const
{
    const bool bestLap = sameText(rankMethod, "Best Lap");
    const QVector<StandingsEntry> entries = racersWithLaps(activeRacers);
    const qsizetype count = spokenCount(entries, prefs().readI(QStringLiteral("maxRankAnnounced")));
    const QString lapFormat = prefs().lapTimeFormat;
    const QString blank = QStringLiteral(" ");

    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        const StandingsEntry& entry = entries[i];
        if (bestLap && entry.place < 1) {
            continue;
        }
        text += blank + phrase(QStringLiteral("in")) + blank + intToRank(entry.place) + blank +
                phrase(QStringLiteral("place")) + blank + entry.name + blank;
        if (!bestLap) {
            text += phrase(QStringLiteral("with")) + blank + QString::number(entry.laps) + blank +
                    phrase(QStringLiteral("laps"));
        } else {
            // From the fourth place on the time follows the name without "with".
            if (entry.place <= 3) {
                text += phrase(QStringLiteral("with")) + blank;
            }
            text += RaceNumbers::format(entry.bestTime, lapFormat) + blank + phrase(QStringLiteral("seconds"));
        }
        text += QStringLiteral(", ");
    }
    return text;
}

QString raceObject::secondsToTime(double seconds, const QString& format) const
{
    return secondsToTimeText(seconds, format);
}
