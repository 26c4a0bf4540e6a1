#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

class Database;
class raceObject;

/// The results of one ended race, taken from the race slots when it ends, and their storage:
/// the summary rows (or their deletions), the laps and the backup laps. Being plain values, a
/// store that failed (a full disk) can be tried again later, after the racers have moved on.
class RaceResults
{
public:
    /// The results of the racers in the race slots `field` (ascending), with the average lap
    /// time rounded to `lapFormat`.
    static RaceResults take(const raceObject& race, const QVector<int>& field, const QString& lapFormat);

    /// The same race with every racer's results left out: storing it deletes the race's row,
    /// as for a race without laps.
    RaceResults withoutResults() const;

    /// Why a store failed.
    struct Failure
    {
        enum class Cause
        {
            DiskFull,
            /// Another program holds the database past the busy wait.
            DatabaseBusy,
            /// SQLite found the file damaged: storing again meets the same pages.
            Damaged,
            Other,
        };

        /// The failing group's text, the database's message, and for the summary group its
        /// first statements with their values.
        QString message;
        Cause cause = Cause::Other;
    };

    /// The summary statements a failure message lists; a race of 50 racers would otherwise fill
    /// a message box far taller than the screen.
    static constexpr qsizetype kListedStatements = 3;

    /// Writes every row in one transaction: after a failure, or a kill at any point, the
    /// database holds all of the race's results or none. Returns why it failed, or nothing
    /// when stored.
    std::optional<Failure> store(Database& db) const;

    /// A racer with laps as the results file lists it: the highest lap number and the elapsed
    /// race time at the last lap, in seconds, as the stored lap rows give them.
    struct FileRacer
    {
        QString name;
        int laps = 0;
        double time = 0;
        QString chassis;
        QString motor;
    };

    /// The racers with laps, in race-slot order.
    const QVector<FileRacer>& fileRacers() const
    {
        return m_fileRacers;
    }

    /// The results file these results were written to when they could not be stored, or empty.
    const QString& keptFile() const
    {
        return m_keptFile;
    }

    void setKeptFile(const QString& file)
    {
        m_keptFile = file;
    }

    /// Whether a racer had at least one lap (the results e-mail is then due).
    bool hadLaps() const
    {
        return m_hadLaps;
    }

    int eventId() const
    {
        return m_eventId;
    }

    const QString& eventName() const
    {
        return m_eventName;
    }

    /// Lap rows written to each of the two lap tables.
    qsizetype lapRowCount() const
    {
        return m_lapRows.size();
    }

private:
    /// Appends the deletion of the race's row and of every summary row of it.
    void deleteRace();

    struct Statement
    {
        QString sql;
        QVariantList params;
    };

    int m_eventId = 0;
    QString m_eventName;
    bool m_hadLaps = false;
    QVector<Statement> m_summary;
    /// The summary statements as the failure message shows them, with their values in place.
    QStringList m_summaryShown;
    QVector<QVariantList> m_lapRows;
    QVector<FileRacer> m_fileRacers;
    QString m_keptFile;
};
