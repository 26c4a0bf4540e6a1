#include "raceday/RaceControl.h"

#include <QDebug>
#include <QDir>
#include <QSet>
#include <QVariantList>
#include <cmath>

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/SameText.h"
#include "hardware/LapCounterMakes.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/KeptRaces.h"
#include "race/RaceHost.h"
#include "race/RaceResults.h"
#include "race/raceObject.h"
#include "raceday/LapInput.h"
#include "raceday/RaceClock.h"
#include "raceday/TagReaderLink.h"
#include "texts/Translations.h"

namespace {

/// Clears a re-entry flag on every way out of the operation it guards.
class Busy
{
public:
    explicit Busy(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }

    ~Busy()
    {
        m_flag = false;
    }

    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& m_flag;
};

const QString kEol = QStringLiteral("\n");

/// The notice of a wait for the database outlives any one wait.
constexpr int kWaitNoticeSeconds = 30;

} // namespace

int RaceControl::leadingNumber(const QString& text)
{
    int value = 0;
    int i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    for (; i < text.size() && text[i].isDigit() && value < 100000000; ++i) {
        value = value * 10 + text[i].digitValue();
    }
    return value;
}

RaceControl::RaceControl(
    raceObject& race, Preferences& prefs, RaceClock& clock, LapInput& input, Database* db, QObject* parent)
    : QObject(parent)
    , m_race(race)
    , m_prefs(prefs)
    , m_clock(clock)
    , m_input(input)
    , m_db(db)
{
    connect(&m_clock, &RaceClock::raceEndReached, this, &RaceControl::EndTheRace);
    connect(&m_clock, &RaceClock::timeRemainingCue, this, &RaceControl::speakTimeRemaining);
    connect(&m_clock, &RaceClock::rankCue, this, &RaceControl::speakRank);
    connect(&m_clock, &RaceClock::raceClockStarted, &m_input, &LapInput::raceStarted);
    connect(&m_clock, &RaceClock::countDownButton, this, [this](bool pauseOffered) {
        if (pauseOffered) {
            emit startStopButtonChanged(Translations::t_pause(), true);
        } else {
            emit startStopButtonEnabled(false);
        }
    });
}

bool RaceControl::typeIs(const char* type) const
{
    return sameText(m_prefs.hardwareType, type);
}

QString RaceControl::phrase(const char* key) const
{
    return m_prefs.speechText.value(QLatin1String(key));
}

void RaceControl::speak(const QString& text, bool urgent)
{
    GM_RaceHost().robotSpeak(text, urgent);
}

QVector<int> RaceControl::FindActiveIndexes() const
{
    QVector<int> field;
    for (int slot = 0; slot < raceObject::kSlots; ++slot) {
        if (m_race.M_Slots[slot] && m_race.M_Slots[slot]->Active) {
            field.append(slot);
        }
    }
    return field;
}

// ---- Start, pause, resume ----

void RaceControl::startOrStopRace()
{
    if (m_startStopProcessing) {
        return;
    }
    Busy busy(m_startStopProcessing);
    if (m_race.racers.isEmpty()) {
        GM_MsgBox(Translations::t_createracersfirst());
        return;
    }
    if (m_race.state == RaceState::Stopped) {
        // Until the count-down's first tick the state still reads "stopped": a second start
        // would store a second event and leave the first without results.
        if (m_race.countDownTimerActive && !m_race.M_RaceActive) {
            return;
        }
        start();
    } else if (m_race.state == RaceState::Paused) {
        resume();
    } else {
        pause();
    }
}

void RaceControl::prepareLapCounters(bool resuming)
{
    const auto prepare = [resuming](SerialLapCounters* counter) {
        if (resuming) {
            counter->resumeReporting();
        } else {
            counter->initialize();
        }
    };
    if (LapInput::isTagReaderMake(m_prefs.hardwareType)) {
        m_input.tagReader()->initialise();
    } else {
        prepare(m_input.primaryCounter());
    }
    prepare(m_input.secondaryCounter());
}

bool RaceControl::startStopLocked() const
{
    return LapCounterMake::of(m_prefs.hardwareType).keyboardPauseOnly;
}

void RaceControl::start()
{
    // Results kept back (a full disk, a database another program held) are tried again before
    // a new race begins, saying so while a held database keeps the start waiting. Each race
    // stored now is named before the count-down begins, not over the race screen.
    const std::shared_ptr<TimedNotice> waiting = hasRacesToStore() ? sayWaitForTheDatabase() : nullptr;
    QStringList stored;
    storeKeptBack(true, 0, stored);
    if (waiting) {
        waiting->close();
    }
    for (const QString& text : std::as_const(stored)) {
        GM_MsgBox(text);
    }
    m_race.M_GamePaused = false;
    // Each race speaks its own marks: memories of the last race would silence equal ones.
    M_Announcedtime = 0;
    m_lastRankInterval = 0;
    prepareLapCounters(false);
    if (m_race.eventName.isEmpty()) {
        m_prefs.write(QStringLiteral("autoNameEvent"), true);
    }
    if (m_prefs.readB(QStringLiteral("autoNameEvent"))) {
        emit eventNameWanted();
    }
    if (m_race.countDownTime > 7) {
        emit longCountDownShown();
        if (m_prefs.useAudio) {
            speak(phrase("preparetorace"), true);
        }
    }
    // The editor's transponder scan ends and what the lap input holds from before the start
    // is dropped, so no earlier passing counts in the new race.
    m_input.stopEditorScan();
    m_input.flushLapInput();
    if (m_race.StartRace()) {
        m_clock.startCountDown();
    }
    emit rowSpacingReset();
}

void RaceControl::pause()
{
    m_clock.pause();
    m_race.M_PauseTimePoint = GM_Microseconds();
    m_input.setPaused(true);
    // A make that pauses from the keyboard keeps the button locked, but it shows the pause.
    emit startStopButtonChanged(Translations::t_resume(), !startStopLocked());
    m_race.state = RaceState::Paused;
    emit stopButtonEnabled(false);
}

void RaceControl::resume()
{
    prepareLapCounters(true);
    // The lap marks are race time, which the clock's resume carries on: no mark moves here.
    m_clock.resume();
    m_input.setPaused(false);
    emit startStopButtonChanged(Translations::t_pause(), !startStopLocked());
    m_race.state = RaceState::Started;
    emit stopButtonEnabled(true);
}

// ---- Race end ----

void RaceControl::EndTheRace()
{
    if (!m_race.M_RaceActive || m_endProcessing) {
        return;
    }
    Busy busy(m_endProcessing);
    runRaceEnd();
}

void RaceControl::runRaceEnd()
{
    m_race.M_RaceEnding = false;
    m_race.M_RaceActive = false;
    m_clock.stop();
    m_race.state = RaceState::Stopped;
    emit startStopButtonChanged(Translations::t_startrace(), true);
    m_race.timeRemainingText = Translations::t_finished();
    // Polling stops and the hardware comes to rest; the pause flag stays until the next start.
    const bool paused = m_race.M_GamePaused;
    m_input.raceEnded();
    m_race.M_GamePaused = paused;
    emit raceStopped();
    GM_RaceHost().refreshTimeRemaining();

    const QVector<int> field = FindActiveIndexes();
    for (int slot : field) {
        raceCar& racer = *m_race.M_Slots[slot];
        racer.timeSinceLastCheck = 0;
        racer.raceEnded = false;
        racer.EndingRace = false;
    }
    m_race.timeElapsed = 0;
    m_race.timeRemaining = 0;
    m_race.tempTimeElapsed = 0;
    m_race.tempTimeLimit = 0;
    m_race.M_StartTime = 0;
    if (m_race.RaceType == RaceType::FreePlay) {
        return;
    }
    storeResults(field);
    if (!sameText(m_prefs.relayPort, "None")) {
        m_input.setRelaysToRest();
    }
    if (m_prefs.useAudio) {
        speak(phrase("racecomplete"), true);
    }
    speak(m_race.RankString(), false);
}

bool RaceControl::endRaceForClose(bool attended)
{
    Busy closing(m_closing);
    // A question queued before the close asks nothing in the middle of it.
    ++m_closeRound;
    m_storeTried = false;
    const std::shared_ptr<TimedNotice> waiting = sayWaitForTheDatabase();
    if (m_race.M_RaceActive) {
        EndTheRace();
    } else if (m_race.countDownTimerActive && !m_endProcessing && m_race.RaceType != RaceType::FreePlay) {
        // Set up but not yet running: the stored event would otherwise stay without results.
        Busy busy(m_endProcessing);
        m_clock.stop();
        m_race.countDownTimerActive = false;
        m_race.state = RaceState::Stopped;
        storeResults({});
    }
    // The program ends: results still unstored get their last chance now, not after the loop. A
    // store the race end has just tried is not tried again at once: each try may wait seconds
    // for a database another program holds.
    const std::optional<RaceResults::Failure> failure = m_storeTried ? m_lastFailure : storeUnstored();
    if (waiting) {
        waiting->close();
    }
    // From here the close answers for the kept results: a question the race end queued, or one
    // left open, would ask about results the close stores, keeps in a file or discards.
    ++m_closeRound;
    if (!failure || m_unstored.isEmpty()) {
        return true;
    }
    if (attended) {
        return settleUnstoredForClose(*failure);
    }
    // Nobody is there to answer (a logout, a shutdown): the results are kept in files, which the
    // next start stores.
    for (RaceResults& results : m_unstored) {
        QString error;
        const QString file = keepInFile(results, &error);
        if (file.isEmpty()) {
            qWarning().noquote() << "The results of the race" << results.eventName() << "are lost:" << error;
        } else {
            qWarning().noquote() << "The results of the race" << results.eventName()
                                 << "are not stored; they are kept, with every lap, in the file" << file;
        }
    }
    m_unstored.clear();
    return true;
}

// ---- Results storage ----

bool RaceControl::storeResults(const QVector<int>& field)
{
    m_unstored.append(RaceResults::take(m_race, field, m_prefs.lapTimeFormat));
    const bool hadLaps = m_unstored.last().hadLaps();
    // In its file before the store is tried: the store may wait seconds for a database another
    // program holds, and a kill then would lose the race. The store removes the file.
    if (hadLaps && m_db) {
        QString error;
        keepInFile(m_unstored.last(), &error);
    }
    // The race screen stands still while a held database keeps the store waiting: a notice says
    // why. Not a box, which would wait for an answer inside a clock tick; the close has its own.
    const std::shared_ptr<TimedNotice> waiting = m_closing ? nullptr : sayWaitForTheDatabase();
    // Races kept back earlier and stored now are named, but at a close, which ends the program;
    // this race's own store is the race end's.
    const std::optional<RaceResults::Failure> failure = storeUnstored(!m_closing, m_unstored.last().eventId());
    if (waiting) {
        waiting->close();
    }
    if (failure) {
        // Asked after the caller's turn: the race end may run inside a clock tick. A close in
        // between asks in its place. One box at a time: a box open now (the close question, the
        // notice of damage the store met) is answered first, and the code that asked it goes on.
        GM_WhenNoBoxIsOpen(this, [this, failure = *failure, round = m_closeRound] {
            if (round == m_closeRound) {
                askToStoreAgain(failure);
            }
        });
    }
    return hadLaps;
}

std::optional<RaceResults::Failure> RaceControl::storeUnstored(bool announce, int quietEventId)
{
    QStringList stored;
    const std::optional<RaceResults::Failure> failure = storeKeptBack(announce, quietEventId, stored);
    for (const QString& text : std::as_const(stored)) {
        GM_MsgBoxLater(text);
    }
    return failure;
}

bool RaceControl::hasRacesToStore() const
{
    return m_db &&
           (!m_unstored.isEmpty() || !m_discarded.isEmpty() || !KeptRaces::files(m_db->databaseFile()).isEmpty());
}

std::optional<RaceResults::Failure> RaceControl::storeKeptBack(bool announce, int quietEventId, QStringList& stored)
{
    m_storeTried = true;
    m_lastFailure.reset();
    Database* db = m_db;
    // The rows of discarded races go unasked; a failure keeps them for the next try.
    while (db && !m_discarded.isEmpty() && !m_discarded.first().store(*db)) {
        const RaceResults removed = m_discarded.takeFirst();
        KeptRaces::remove(removed.keptFile());
        emit resultsStored(removed.eventName(), removed.hadLaps());
    }
    // Races kept in files while the database could not take them (at an earlier close) are the
    // oldest; a file this session holds the results of is stored with them below.
    if (db) {
        QStringList held;
        for (const RaceResults& results : m_unstored) {
            held.append(results.keptFile());
        }
        for (const RaceResults& results : m_discarded) {
            held.append(results.keptFile());
        }
        for (const KeptRaces::Outcome& outcome : KeptRaces::storeAll(*db, held)) {
            if (outcome.stored) {
                emit resultsStored(outcome.eventName, outcome.hadLaps);
                stored.append(outcome.message);
            }
        }
    }
    // Oldest first: a race kept back by an earlier failure is not overtaken by a later one.
    while (!m_unstored.isEmpty()) {
        if (!db) {
            m_lastFailure = RaceResults::Failure{QStringLiteral("Error storing the race results")};
            return m_lastFailure;
        }
        m_lastFailure = m_unstored.first().store(*db);
        if (m_lastFailure) {
            keepUnstoredInFiles();
            return m_lastFailure;
        }
        const RaceResults results = m_unstored.takeFirst();
        // Stored, they are no longer kept: nothing beside the program says otherwise.
        KeptRaces::removeStored(db->databaseFile(), results);
        if (announce && results.eventId() != quietEventId) {
            stored.append(storedAtLastMessage(results));
        }
        emit resultsStored(results.eventName(), results.hadLaps());
    }
    m_keptOnNo.clear();
    return std::nullopt;
}

void RaceControl::keepUnstoredInFiles()
{
    // Each race the database did not take goes into a file of its own at once, before anything
    // is asked: a kill, a crash or a flat battery from here on loses none of them, and the next
    // start stores them. Where no file can be written (a full disk) they stay in memory, and the
    // questions say so.
    for (RaceResults& results : m_unstored) {
        QString error;
        if (keepInFile(results, &error).isEmpty()) {
            qWarning().noquote() << "The results of the race" << results.eventName()
                                 << "are kept in the program only:" << error;
        }
    }
}

QString RaceControl::storedAtLastMessage(const RaceResults& results)
{
    const QString& kept = results.keptFile();
    return kept.isEmpty()
               ? QStringLiteral("The results of the race \"%1\", kept by the program while the database could not "
                                "take them, are now stored with every lap.")
                     .arg(results.eventName())
               : QStringLiteral("The results of the race \"%1\", kept in the file \"%2\" while the database could "
                                "not take them, are now stored with every lap.")
                     .arg(results.eventName(), QDir::toNativeSeparators(kept));
}

QString RaceControl::storeAgainQuestion(const RaceResults& results, const RaceResults::Failure& failure, bool closing)
{
    QString remedy;
    switch (failure.cause) {
    case RaceResults::Failure::Cause::DiskFull:
        remedy = QStringLiteral("The disk is full: free some disk space, then answer Yes to store them again.");
        break;
    case RaceResults::Failure::Cause::DatabaseBusy:
        remedy = QStringLiteral("Another program is using the database: close it or let it finish, then "
                                "answer Yes to store them again.");
        break;
    case RaceResults::Failure::Cause::Damaged:
    case RaceResults::Failure::Cause::Other:
        remedy = QStringLiteral("Answer Yes to store them again.");
        break;
    }
    const QString& kept = results.keptFile();
    // With no file to hold them (no room anywhere), the director must know what a close costs.
    const QString where =
        kept.isEmpty()
            ? QStringLiteral(" No file could be written to keep them: they are in the running program only, and "
                             "closing it, or its end by any cause, loses them.")
            : QStringLiteral(" They are kept, with every lap, in the file \"%1\".").arg(QDir::toNativeSeparators(kept));
    QString text = failure.message + kEol + kEol +
                   QStringLiteral("The results of the race \"%1\" are not stored yet.").arg(results.eventName()) +
                   where + QLatin1Char(' ') + remedy;
    if (closing && !kept.isEmpty()) {
        text += QStringLiteral(" Answer No to close the program: they stay kept in that file, and the program "
                               "stores them from it when the database can take them, at its next start.");
    }
    if (!closing) {
        text += QStringLiteral(" Answer No to leave them unstored for now: the next question asks whether to "
                               "discard them.");
    }
    return text;
}

void RaceControl::askToStoreAgain(RaceResults::Failure failure)
{
    // One question at a time: one queued behind an open one would ask about the same results,
    // which the open one may store or discard meanwhile. Races that fail while it asks are asked
    // about by it in turn.
    if (m_askingAboutUnstored) {
        return;
    }
    Busy asking(m_askingAboutUnstored);
    const int round = m_closeRound;
    const auto indexOf = [this](int eventId) -> qsizetype {
        for (qsizetype i = 0; i < m_unstored.size(); ++i) {
            if (m_unstored[i].eventId() == eventId) {
                return i;
            }
        }
        return -1;
    };
    // Each race not stored is asked about in turn, oldest first; one the director has chosen
    // to keep is not asked about again until the next start or the close.
    const auto next = [this]() -> qsizetype {
        for (qsizetype i = 0; i < m_unstored.size(); ++i) {
            if (!m_keptOnNo.contains(m_unstored[i].eventId())) {
                return i;
            }
        }
        return -1;
    };
    for (qsizetype i = next(); i >= 0 && round == m_closeRound; i = next()) {
        const int eventId = m_unstored[i].eventId();
        const QString name = m_unstored[i].eventName();
        // Each box runs the event loop: a close (a logout) may have dealt with the results.
        const auto stillAsked = [&] { return round == m_closeRound && indexOf(eventId) >= 0; };
        const bool damaged = failure.cause == RaceResults::Failure::Cause::Damaged;
        // A damaged database takes them no more than it did: only discarding them is offered.
        if (!damaged) {
            const bool again = GM_Question(
                storeAgainQuestion(m_unstored[i], failure, false), QuestionDefault::No, QuestionIcon::Question);
            if (!stillAsked()) {
                continue;
            }
            if (again) {
                // The older races stored along with it get their one message each; the one asked
                // about has its answer (the question would come back had the store failed).
                const std::optional<RaceResults::Failure> later = storeAgain(true, eventId);
                if (!later) {
                    return;
                }
                failure = *later;
                continue;
            }
        }
        // In their file since the store failed; written now if the disk had no room then.
        QString error;
        const QString file = keepInFile(m_unstored[indexOf(eventId)], &error);
        QString discard = damaged ? failure.message + kEol + kEol +
                                        QStringLiteral("The database is damaged: the results of the race \"%1\" "
                                                       "cannot be stored in it. ")
                                            .arg(name)
                                  : QString();
        discard += QStringLiteral("Discard the results of the race \"%1\"? ").arg(name);
        discard += file.isEmpty() ? QStringLiteral("They are then lost.")
                                  : QStringLiteral("They are then lost, and the file \"%1\" that keeps them with "
                                                   "every lap is removed.")
                                        .arg(QDir::toNativeSeparators(file));
        if (damaged) {
            discard += file.isEmpty() ? QStringLiteral(" Answer No to keep them in the program until it closes.")
                                      : QStringLiteral(" Answer No to keep them in that file: the program stores "
                                                       "them from it when the database can take them.");
        } else {
            discard += file.isEmpty() ? QStringLiteral(" Answer No to keep them: the program stores them again "
                                                       "before the next race starts and when it closes.")
                                      : QStringLiteral(" Answer No to keep them in that file: the program stores "
                                                       "them from it before the next race starts, when it closes "
                                                       "or at its next start.");
        }
        if (file.isEmpty()) {
            discard += kEol + kEol + error;
        }
        const bool discarded = GM_Question(discard, QuestionDefault::No, QuestionIcon::Question);
        if (!stillAsked()) {
            continue;
        }
        if (!discarded) {
            m_keptOnNo.insert(eventId);
            continue;
        }
        // The race's row goes too: a stored race without results would stay in the list. Until
        // the database takes that, the discard is kept in a file of its own, so that a kill
        // leaves the next start no race to call lost; the results' file goes at once, or the
        // next start would store what was discarded.
        const qsizetype at = indexOf(eventId);
        const QString resultsFile = m_unstored[at].keptFile();
        RaceResults dropped = m_unstored.takeAt(at).withoutResults(true);
        QString unkept;
        if (keepInFile(dropped, &unkept).isEmpty()) {
            qWarning().noquote() << "The discard of the race" << name << "is kept in the program only:" << unkept;
        }
        KeptRaces::remove(resultsFile);
        m_discarded.append(dropped);
        // Races kept behind it are tried at once, each named as the start names it.
        const std::optional<RaceResults::Failure> rest = storeUnstored(true);
        if (!rest) {
            return;
        }
        failure = *rest;
    }
}

bool RaceControl::settleUnstoredForClose(RaceResults::Failure failure)
{
    Busy asking(m_askingAboutUnstored);
    // Kept results the director has been asked about at this close, and left in their files.
    QSet<int> leftInFiles;
    const auto next = [&]() -> qsizetype {
        for (qsizetype i = 0; i < m_unstored.size(); ++i) {
            if (!leftInFiles.contains(m_unstored[i].eventId())) {
                return i;
            }
        }
        return -1;
    };
    for (qsizetype i = next(); i >= 0; i = next()) {
        // Whatever is answered, the results are in a file first, and the question says where.
        QString error;
        const QString file = keepInFile(m_unstored[i], &error);
        const int eventId = m_unstored[i].eventId();
        const QString name = m_unstored[i].eventName();
        const bool damaged = failure.cause == RaceResults::Failure::Cause::Damaged;
        // Storing again is offered where the cause may pass (a lock let go, room made); a damaged
        // database takes them no more than it did.
        if (!damaged) {
            if (GM_Question(
                    storeAgainQuestion(m_unstored[i], failure, true), QuestionDefault::No, QuestionIcon::Question)) {
                const std::optional<RaceResults::Failure> again = storeAgain(false, 0);
                if (again) {
                    failure = *again;
                }
                continue;
            }
        }
        if (!file.isEmpty()) {
            if (damaged) {
                GM_MsgBox(failure.message + kEol + kEol +
                          QStringLiteral("The database is damaged: the results of the race \"%1\" cannot be stored "
                                         "in it. They are kept, with every lap, in the file \"%2\", and the "
                                         "program stores them from it when the database can take them, at a "
                                         "later start.")
                              .arg(name, QDir::toNativeSeparators(file)));
            }
            leftInFiles.insert(eventId);
            continue;
        }
        // In no file, they would be lost with the program.
        QString discard = damaged ? failure.message + kEol + kEol +
                                        QStringLiteral("The database is damaged: the results of the race \"%1\" "
                                                       "cannot be stored in it. ")
                                            .arg(name)
                                  : QString();
        discard +=
            QStringLiteral("Discard the results of the race \"%1\"? They are in no file and are then lost. ").arg(name);
        discard += damaged ? QStringLiteral("Answer No to keep the program open.")
                           : QStringLiteral("Answer No to keep the program open: it stores them again before the "
                                            "next race starts and when it closes.");
        discard += kEol + kEol + error;
        if (!GM_Question(discard, QuestionDefault::No, QuestionIcon::Question)) {
            return false;
        }
        // Its row goes too if a later store of this close gets through.
        m_discarded.append(m_unstored.takeAt(i).withoutResults());
    }
    // What is left is kept in its file, which the questions named.
    m_unstored.clear();
    return true;
}

QString RaceControl::keepInFile(RaceResults& results, QString* error)
{
    if (!results.keptFile().isEmpty()) {
        return results.keptFile();
    }
    // Every row the race end writes, and the race's own row, in a file the program reads back
    // and stores once the database can take them.
    const QString file = KeptRaces::write(m_db ? m_db->databaseFile() : QString(), results, error);
    if (file.isEmpty()) {
        return QString();
    }
    results.setKeptFile(file);
    return file;
}

std::shared_ptr<TimedNotice> RaceControl::sayWaitForTheDatabase()
{
    if (!m_db || !m_db->heldByAnotherProgram()) {
        return nullptr;
    }
    // On the screen before the wait holds the event loop: the answered box goes with it.
    std::shared_ptr<TimedNotice> notice =
        GM_TimedNotice(QStringLiteral("Another program is using the database: waiting up to 5 seconds for it to "
                                      "let go, to store the race results…"),
                       kWaitNoticeSeconds);
    notice->show();
    return notice;
}

std::optional<RaceResults::Failure> RaceControl::storeAgain(bool announce, int quietEventId)
{
    const std::shared_ptr<TimedNotice> waiting = sayWaitForTheDatabase();
    const std::optional<RaceResults::Failure> failure = storeUnstored(announce, quietEventId);
    if (waiting) {
        waiting->close();
    }
    return failure;
}

void RaceControl::databaseReplaced()
{
    m_unstored.clear();
    m_discarded.clear();
    m_keptOnNo.clear();
    // A question queued about them asks nothing.
    ++m_closeRound;
}

bool RaceControl::hasUnstoredResults() const
{
    return !m_unstored.isEmpty();
}

bool RaceControl::closeStoresRace() const
{
    return m_race.M_RaceActive || m_race.countDownTimerActive || !m_unstored.isEmpty() || !m_discarded.isEmpty();
}

// ---- Keys ----

void RaceControl::keyDown(const QString& key)
{
    if (G_Debug && m_race.M_RaceActive && !m_race.M_GamePaused) {
        m_race.CalculateNewRacerValues(key, 0);
        if (!m_prefs.readB(QStringLiteral("disableLiveGraphing"))) {
            GM_RaceHost().AnimateStatisticScreen();
        }
    }
    if (typeIs("Keyboard")) {
        return;
    }
    const QString command = key.toLower();
    if (command == u"r") {
        speak(m_race.LiveRankString(), false);
    } else if (command == u"s") {
        if (m_race.M_RaceActive) {
            EndTheRace();
        } else {
            startOrStopRace();
        }
    } else if (command == u"p") {
        startOrStopRace();
    } else if (command == u"e") {
        EndTheRace();
    } else if (command == u"q") {
        speak(QStringLiteral(" "), true);
    } else if (command == u"m") {
        emit clubEventPageRequested();
    }
}

// ---- Spoken announcements ----

void RaceControl::speakRank(double time)
{
    const int interval = m_prefs.readI(QStringLiteral("rankAnnInterval"));
    if (!m_prefs.readB(QStringLiteral("rankAnnoucements")) || interval < 1 || time < 55 || !m_prefs.useAudio) {
        return;
    }
    const bool lapRace = m_race.RaceType == RaceType::Lap;
    const double h = std::trunc(lapRace ? (time + 3) * 100 : ((m_race.timeLimit - time) - 3) * 100);
    const double length = interval * 6000.0;
    const double n = std::trunc(h / length);
    const double d = n * length - h;
    if (d < -10 || d > 10 || h == m_race.timeLimit * 100 || int(n) == m_lastRankInterval) {
        return;
    }
    m_lastRankInterval = int(n);
    speak(m_race.LiveRankString(), false);
}

void RaceControl::speakTimeRemaining(double remaining)
{
    const QString minute = QStringLiteral(" ") + phrase("minuteremaining");
    const QString minutes = QStringLiteral(" ") + phrase("minutesremaining");
    const QString seconds = QStringLiteral(" ") + phrase("secondsremaining");
    const QString hour = phrase("hourremaining") + QStringLiteral(" ");
    const QString hours = QStringLiteral(" ") + phrase("hoursremaining");
    const QString hourAnd = QStringLiteral(" ") + phrase("hourandremaining") + QStringLiteral(" ");
    const QString hoursAnd = QStringLiteral(" ") + phrase("hoursandremaining") + QStringLiteral(" ");
    const auto whole = [](double x) { return QString::number(std::llround(x)); };

    double t = std::trunc(remaining * 100);
    const double k = std::trunc(t / 60000);
    const double d = k * 60000 - t;
    const bool onMark = d >= -10 && d <= 10;
    QString text;
    if (k == 0) {
        if (t >= 2990 && t <= 3010) {
            text = whole(30) + seconds;
            t = 3000;
        } else if (t >= 5990 && t <= 6010) {
            text = minute;
            t = 6000;
        } else if (t >= 11990 && t <= 12010) {
            text = whole(2) + minutes;
            t = 12000;
        } else if (t >= 29990 && t <= 30010) {
            text = whole(5) + minutes;
            t = 30000;
        }
    } else if (k >= 1 && k <= 5 && onMark) {
        text = whole(t / 6000) + minutes;
        t = k * 60000;
    } else if (k == 6 && onMark) {
        text = hour;
        t = k * 60000;
    } else if (k >= 7 && k <= 11 && onMark) {
        text = hourAnd + whole(t / 6000 - 60) + minutes;
        t = k * 60000;
    } else if (k >= 12 && onMark) {
        const double h = std::floor(k / 6);
        const double m = std::trunc(t / 6000 - h * 60);
        text = m == 0 ? whole(h) + hours : whole(h) + hoursAnd + whole(t / 6000 - h * 60) + minutes;
        t = k * 60000;
    }
    if (text.isEmpty() || t == m_race.timeLimit * 100 || t == M_Announcedtime) {
        return;
    }
    M_Announcedtime = int(t);
    speak(text, true);
}

// ---- Row actions ----

bool RaceControl::rowPressed(RowColumn column, int row, double ticks, int shownPlace, const QString& shownName)
{
    Press& last = m_presses[std::size_t(column)];
    // Both presses of a double press must land on the same row: a press on one row and one on
    // the next must not take out the second row's racer.
    if (last.row == row && ticks - last.ticks < kDoublePressTicks) {
        last = Press{};
        if (column == RowColumn::BestLap) {
            ResetBestLap(shownPlace, shownName);
        } else {
            RemoveRacerRaceScreen(shownPlace, shownName);
        }
        return true;
    }
    last = Press{ticks, row};
    return false;
}

int RaceControl::shownRacerSlot(int shownPlace, const QString& shownName) const
{
    const bool allowed =
        m_race.RaceType == RaceType::FreePlay || (sameText(m_race.roundType, "Practice") && m_race.M_RaceActive);
    if (!allowed) {
        return -1;
    }
    for (int slot : FindActiveIndexes()) {
        const raceCar& racer = *m_race.M_Slots[slot];
        if (racer.currentPlace == shownPlace && sameText(racer.theName, shownName)) {
            return slot;
        }
    }
    return -1;
}

void RaceControl::RemoveRacerRaceScreen(int shownPlace, const QString& shownName)
{
    const int slot = shownRacerSlot(shownPlace, shownName);
    if (slot >= 0) {
        GM_RaceHost().resetRaceRows();
        m_race.RemoveRacerSlot(slot);
    }
}

void RaceControl::ResetBestLap(int shownPlace, const QString& shownName)
{
    const int slot = shownRacerSlot(shownPlace, shownName);
    if (slot < 0) {
        return;
    }
    raceCar& racer = *m_race.M_Slots[slot];
    racer.best_time = raceCar::kNoBestLap;
    m_race.ResetBestLap(racer.RacerID);
    GM_RaceHost().resetRaceRows();
    GM_RaceHost().AnimateRaceScreen();
}
