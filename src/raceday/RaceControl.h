#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <memory>
#include <optional>

#include "race/RaceResults.h"

class Database;
class TimedNotice;
class LapInput;
class Preferences;
class RaceClock;
class raceObject;

/// Race control: starts, pauses, resumes and ends a race, stores its results, turns the keys of
/// the main window into passings and commands, decides when the standings and the remaining
/// time are spoken, and acts on double presses on the race-screen rows.
///
/// No widgets: the race state lives in raceObject (state, M_RaceActive, M_GamePaused); the clock
/// and the lap input are driven through their methods; speech goes through GM_RaceHost(). What
/// the window shows in reply (captions, the locked controls, the stored-race list, the results
/// e-mail) it learns from the signals below, which are raised on the caller's turn.
class RaceControl : public QObject
{
    Q_OBJECT

public:
    /// A double press: the second press on the same row and column within this many ticks
    /// (sixtieths of a second, strictly less).
    static constexpr double kDoublePressTicks = 30;

    /// The race-screen row columns that take presses; the race page names its row labels by it.
    enum class RowColumn
    {
        Rank,
        Name,
        Laps,
        LastLap,
        Pace,
        BestLap,
    };
    Q_ENUM(RowColumn)

    /// The results go to `db` (not owned); null stores nothing and reports the race unstored.
    RaceControl(raceObject& race,
                Preferences& prefs,
                RaceClock& clock,
                LapInput& input,
                Database* db,
                QObject* parent = nullptr);

    /// The start/pause/resume command: starts a stopped race, pauses a started one, resumes a
    /// paused one. With no racers it shows t_createracersfirst. A press while the start
    /// count-down has not yet ticked (state still "stopped") does nothing.
    void startOrStopRace();
    /// Ends the running race once, however many requests come; nothing before the count-down
    /// has reached zero. Stores the results unless the race is "Free Play".
    void EndTheRace();
    /// The program closes (the question has been answered Yes, or nobody is there to answer:
    /// `attended` false): a running race is ended and stored as it stands; a race still in its
    /// count-down leaves no stored event behind. Results that cannot be stored are written to
    /// results files beside the database first; storing them again is offered where the cause
    /// may pass (a lock, a full disk), one question at a time. Results in their file go with the
    /// close, which says where they are; only results in no file are offered to be discarded.
    /// Returns whether the program may close: false when such results were kept on a No.
    bool endRaceForClose(bool attended = true);

    /// A key typed on the main window: a passing in a running, unpaused race, then a command
    /// ("r", "s", "p", "e", "q", "m", any letter case) unless the lap-counter type is "Keyboard".
    void keyDown(const QString& key);

    /// The standings at the announcement interval (the race clock's rankCue).
    void speakRank(double time);
    /// The remaining-time marks (the race clock's timeRemainingCue).
    void speakTimeRemaining(double remaining);

    /// Race slots (0 to 49, ascending) that hold an active racer.
    QVector<int> FindActiveIndexes() const;

    /// Writes the summary, laps and backup rows of the racers in the race slots `field` in one
    /// transaction. A race with laps is in a results file of its own beside the database before
    /// the store begins (which the next start stores after a kill), and the file goes once the
    /// rows are in. When the store fails nothing of the race is written and nothing is lost; after the caller's turn a
    /// question says the race is not stored yet and offers to store it again (as often as it fails; not for a damaged
    /// database, where that cannot succeed), and a second one whether to discard it, for each race not stored in turn;
    /// kept results are tried again before the next race starts and when the program closes. A discarded race's row
    /// goes too, its discard kept in a file until then. While a database another program holds keeps the store
    /// waiting, a notice says so. resultsStored is raised once the rows are in. Returns whether a racer had laps.
    bool storeResults(const QVector<int>& field);
    /// An import has moved the database aside with the files of the races kept for it: they are
    /// its own, and nothing of them is stored or asked about in this session any more.
    void databaseReplaced();
    /// Whether an ended race's results still wait to be stored.
    bool hasUnstoredResults() const;
    /// Whether the close has a race to store or to clear away (endRaceForClose): a running race,
    /// one still counting down, results kept back, or the row of a discarded race.
    bool closeStoresRace() const;

    /// A press on a row label at `ticks` (sixtieths of a second): the second press on the same
    /// row and column within kDoublePressTicks removes the racer shown there (place and name as
    /// the row shows them), or on the best-lap column forgets its best lap. Returns whether it
    /// was a double press.
    bool rowPressed(RowColumn column, int row, double ticks, int shownPlace, const QString& shownName);
    /// The place a row's rank text shows: its leading whole number, 0 when it has none.
    static int leadingNumber(const QString& text);
    /// Takes the racer shown with this place and name out of the race, when the race allows it.
    void RemoveRacerRaceScreen(int shownPlace, const QString& shownName);
    /// Forgets the best lap of the racer shown with this place and name, when the race allows it.
    void ResetBestLap(int shownPlace, const QString& shownName);

    /// The last remaining-time mark spoken (hundredths of a second); 0 at each race start.
    int M_Announcedtime = 0;

signals:
    /// The start/stop button's caption and whether it is enabled.
    void startStopButtonChanged(const QString& caption, bool enabled);
    /// Whether the start/stop button is enabled; its caption stays.
    void startStopButtonEnabled(bool enabled);
    /// Whether the end button is enabled.
    void stopButtonEnabled(bool enabled);
    /// A long count-down (over 7 s) begins: the count-down canvas shows Countdown_10.
    void longCountDownShown();
    /// The event is to be named from the race-name field, the round type and the time.
    void eventNameWanted();
    /// The rows are laid out again with the stored spacing (raised at every start).
    void rowSpacingReset();
    /// The race has stopped: unlock the in-race controls and redraw the race screen.
    void raceStopped();
    /// The results of `eventName` are stored; the stored-race list is refreshed. `hadLaps`
    /// says whether the results e-mail is due.
    void resultsStored(const QString& eventName, bool hadLaps);
    /// The key "m": show the club-event page.
    void clubEventPageRequested();

private:
    void start();
    void pause();
    void resume();
    /// Sends the start-of-race requests of the configured make; a resume sends none that would
    /// restart a device's clock.
    void prepareLapCounters(bool resuming);
    /// The make pauses from the keyboard only: the start/stop button stays locked in the race.
    bool startStopLocked() const;
    /// The slot of the racer a row shows, or -1; only when the race allows row actions.
    int shownRacerSlot(int shownPlace, const QString& shownName) const;
    QString phrase(const char* key) const;
    void speak(const QString& text, bool urgent);
    bool typeIs(const char* type) const;
    void runRaceEnd();
    /// Stores the results kept back, if any; why not when that fails (also kept in m_lastFailure),
    /// and then every race still unstored is in its own file. With `announce` each race stored
    /// from those kept back is named in a message, but the one numbered `quietEventId`.
    std::optional<RaceResults::Failure> storeUnstored(bool announce = false, int quietEventId = 0);
    /// storeUnstored's work; the messages naming the races stored go into `stored` for the
    /// caller to show (with every kept file stored, whatever `announce` says).
    std::optional<RaceResults::Failure> storeKeptBack(bool announce, int quietEventId, QStringList& stored);
    /// Whether a store would have any race to write: kept back, discarded, or in a kept file.
    bool hasRacesToStore() const;
    /// Writes each race not stored yet to its own file, where it is in none.
    void keepUnstoredInFiles();
    /// Says that the results kept back are stored at last.
    static QString storedAtLastMessage(const RaceResults& results);
    /// Asks, after `failure`, whether to store the kept results again (as often as that fails)
    /// or else to discard them; kept on a No to both. Does nothing while another of these
    /// questions is open or once the close has dealt with the results.
    void askToStoreAgain(RaceResults::Failure failure);
    /// The close's questions about the results kept back after `failure` (endRaceForClose).
    bool settleUnstoredForClose(RaceResults::Failure failure);
    /// The question offering to store kept `results` again after `failure`; `closing` says what
    /// a No then does.
    static QString storeAgainQuestion(const RaceResults& results, const RaceResults::Failure& failure, bool closing);
    /// Says on the screen that the program waits for the database while another program holds
    /// it; null when nothing holds it. The caller closes the notice after its wait.
    std::shared_ptr<TimedNotice> sayWaitForTheDatabase();
    /// Stores the kept results again on a director's Yes, saying so while it waits; with
    /// `announce` each race stored is named, but the one numbered `quietEventId`.
    std::optional<RaceResults::Failure> storeAgain(bool announce, int quietEventId);
    /// Writes the results kept back to a results file beside the database (or in the user's own
    /// folder when the database's has no room), once; the file's path (kept in the results), or
    /// empty with `error` set when it cannot be written anywhere.
    QString keepInFile(RaceResults& results, QString* error);

    raceObject& m_race;
    Preferences& m_prefs;
    RaceClock& m_clock;
    LapInput& m_input;
    Database* m_db = nullptr;
    /// Ended races whose results are not stored yet (the store failed), oldest first.
    QVector<RaceResults> m_unstored;
    /// Races whose kept results were discarded and whose rows are still to be deleted.
    QVector<RaceResults> m_discarded;
    /// Why the last store of the kept results failed, and whether one was tried since the flag
    /// was cleared (a close after a race end that just failed waits for the database once).
    std::optional<RaceResults::Failure> m_lastFailure;
    bool m_storeTried = false;
    /// A question about kept results is open: another would ask about the same results.
    bool m_askingAboutUnstored = false;
    /// The races the director chose to keep on a No, not asked about again in this session
    /// but at the close.
    QSet<int> m_keptOnNo;
    /// Counts the closes: a question queued or open before one asks nothing more, as the close
    /// has asked or decided in its place.
    int m_closeRound = 0;

    /// The close is ending and storing the race.
    bool m_closing = false;
    bool m_startStopProcessing = false;
    bool m_endProcessing = false;
    /// Index of the last standings interval spoken; 0 at each race start.
    int m_lastRankInterval = 0;

    struct Press
    {
        double ticks = 0;
        int row = -1;
    };

    std::array<Press, 6> m_presses{};
};
