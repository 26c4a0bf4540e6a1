#pragma once

#include <QHash>
#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

#include "core/Globals.h"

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
    /// as for a race without laps. `discarded`: the director discarded the race, so its store
    /// has nothing to tell.
    RaceResults withoutResults(bool discarded = false) const;

    /// Whether these are the results of a race the director discarded (withoutResults(true)).
    bool discarded() const
    {
        return m_discarded;
    }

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
    /// when stored (for results read from a file: or found stored already).
    std::optional<Failure> store(Database& db) const;

    /// What storing results read back from a kept file came to.
    struct KeptStore
    {
        enum class Result
        {
            /// Newly written, in one transaction.
            Stored,
            /// The database holds this race with exactly these rows: nothing was written.
            StoredAlready,
            /// Not this database's to take (this race stored with other rows, racers it does not
            /// hold): nothing was written.
            Refused,
            /// The database failed: nothing was written.
            Failed,
            /// Left to another database: the file lies where every copy of this database reads
            /// it, and this one never held the race. Nothing was written.
            NotHeld,
        };

        Result result = Result::Failed;
        /// Refused: why and what to do, as sentences for the director.
        QString refusal;
        /// Failed: the failure.
        Failure failure;
        /// Stored: the name the race is stored under, its own unless another race holds it
        /// (`nameTaken`: it then carries a number after it) or the race was renamed since.
        QString storedAs;
        bool nameTaken = false;
        /// Stored: the race's row was missing and is written anew (a database in place of the
        /// one that kept the race).
        bool rowWritten = false;
    };

    /// Stores results read back from a kept file, only into this race and only against the
    /// racers they were timed for: the race is the row of the same name begun at the same time,
    /// whatever its number, or the row of its number begun at that time, whatever its name (it
    /// was renamed), or else a new row; a race found stored with the same rows is not stored
    /// again. A racer is the one of its number when the database holds the race's own row (the
    /// file is this database's), else the one of its name and transponder code, whatever its
    /// number. With `onlyIfHeld` (a file every copy of the database reads), a database that
    /// does not hold the race's row of its number and start (GM_HoldsRace) leaves it to the one
    /// that does.
    KeptStore storeKept(Database& db, bool onlyIfHeld = false) const;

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

    /// The race_table row of the race, as its count-down wrote it: a race kept in a file comes
    /// back with it into a database that lost the row (a damaged one replaced by a new one).
    struct RaceRow
    {
        QString name;
        QString raceType;
        int numLaps = 0;
        double timeLimit = 0;
        double minLapTime = 0;
        int countDownTime = 0;
        QString roundType;
        QString dateAdded;
        QString rankMethod;
    };

    const RaceRow& raceRow() const
    {
        return m_raceRow;
    }

    /// These results as a kept file holds them: plain data (JSON, a lap row a line) with a check
    /// sum over them.
    QByteArray keptBytes() const;

    /// keptBytes() as a JSON object.
    QJsonObject toKept() const;

    /// The most racers and lap rows a race can hold: every race-screen row taken, each racer
    /// with the most laps the race engine counts.
    static constexpr qsizetype kMostRacers = kRaceRows;
    static constexpr qsizetype kMostLapsOfARacer = ::kMostLapsOfARacer;
    static constexpr qsizetype kMostLapRows = kMostRacers * kMostLapsOfARacer;
    /// The most bytes a kept file of such a race takes; a larger file is not read.
    static constexpr qint64 kMostKeptBytes = kMostKeptRaceBytes;

    /// Results read back from a kept file, a piece at a time: every value is checked for its
    /// place as it comes (the layout, the kinds of value, the check sum, a race type and rank
    /// method this program knows, finite numbers, times that are not negative, no row twice, no
    /// more racers and laps than a race holds), so an edited, cut or foreign file gives nothing
    /// and `error` says why. Storing them writes the race's row too when the database has none.
    static std::optional<RaceResults> readKept(QIODevice& in, QString* error);

    /// readKept() over the data of a kept file.
    static std::optional<RaceResults> fromKept(const QJsonObject& kept, QString* error);

    /// The file these results are kept in while the database cannot take them, or empty.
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
    friend class KeptReader;

    /// One row of laps_table and of laps_backup_table, as numbers: a race holds up to a million.
    struct LapRow
    {
        qint64 racerId = 0;
        double lapNumber = 0;
        /// Elapsed race time at the lap's end.
        double lapTime = 0;
        /// Time behind the leader after it.
        double lagTime = 0;
        /// The lap's duration.
        double timeAtLap = 0;
        double lapPlace = 0;
    };

    struct Statement
    {
        QString sql;
        QVariantList params;
        /// As the failure message shows it, with its values in place.
        QString shown;
    };

    /// One summary row written (a racer with laps: racer_id, rank, average_time, best_time,
    /// best_lap, laps_leading) or deleted (a racer without laps: racer_id alone), in slot order.
    struct SummaryEntry
    {
        bool insert = false;
        QStringList values;
    };

    /// A racer of the race as its racer record named it when the race ended.
    struct Racer
    {
        QString id;
        QString name;
        QString transponder;
    };

    /// The failure the database's last error is, with `message`.
    static Failure failureOf(const Database& db, const QString& message);

    /// The summary statements, built from the entries for the race numbered `eventId`.
    QVector<Statement> summaryStatements(qint64 eventId) const;

    /// Within an open transaction: writes the summary rows (or their deletions) and the laps
    /// of the race numbered `eventId` (none for 0), and clears the started-race mark of
    /// `marked` (none for 0).
    std::optional<Failure> writeRows(Database& db, qint64 eventId, qint64 marked) const;

    /// Within storeKept's transaction: whether the race numbered `eventId` holds exactly the
    /// rows of these results (`same`), and whether it holds any (`any`).
    std::optional<Failure> compareStored(Database& db, qint64 eventId, bool& same, bool& any) const;

    /// Within storeKept's transaction: this database's number of each racer with rows, in `ids`
    /// (by number where that racer has the file's name and code, or when `ownDatabase` either of
    /// them; else the racer that has both); the racers it does not hold, as the refusal lists
    /// them, in `missing`.
    std::optional<Failure>
    racerNumbers(Database& db, bool ownDatabase, QHash<QString, QString>& ids, QStringList& missing) const;

    /// These results with each racer's number replaced as `ids` gives it, for a race without
    /// results rows: the deletions of racers without laps, which delete nothing there, go.
    RaceResults withRacerIds(const QHash<QString, QString>& ids) const;

    /// Within storeKept's transaction: sets `name` to this race's name with the first number
    /// after it that no race of the database holds.
    std::optional<Failure> freeName(Database& db, QString& name) const;

    /// Within storeKept's transaction: writes the race's row named `name`, under its own number
    /// while no row or result of the database carries it, else under a new one; sets `eventId`
    /// to the row's number.
    std::optional<Failure> writeRaceRow(Database& db, const QString& name, qint64& eventId) const;

    int m_eventId = 0;
    QString m_eventName;
    bool m_hadLaps = false;
    RaceRow m_raceRow;
    QVector<SummaryEntry> m_summary;
    /// No racer had laps: the race's row and every summary row of it are deleted.
    bool m_deletesRace = false;
    /// Discarded by the director: nothing but the deletion of its row is left to store.
    bool m_discarded = false;
    QVector<LapRow> m_lapRows;
    /// Every racer of the summary entries, in their order.
    QVector<Racer> m_racers;
    /// False for a file of the first format, which named its racers by number alone.
    bool m_racersNamed = true;
    QString m_keptFile;
    /// Read back from a file: the race's row may be missing from the database.
    bool m_fromKept = false;
};
