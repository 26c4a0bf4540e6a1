#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <memory>
#include <random>

class PassingLog;
class PtyPair;
class QAbstractItemView;
class QSocketNotifier;
class RaceClock;
class StepClock;
class RandomNotifier;
class StepMailCourier;
class QTimer;
class QWidget;
class raceObject;

/// What a run walks with: its seed, its length and the lap counter of its race.
struct WalkPlan
{
    quint64 seed = 1;
    int steps = 1500;
    /// True: the Keyboard make, passings typed on the window; false: an I-Lap decoder (a make
    /// that sends its own device time) on a pseudo-terminal.
    bool keyboardMake = false;
    /// The racers' transponder codes, as stored (the keys of the Keyboard make).
    QStringList codes;
    /// The port the I-Lap decoder is on.
    QString port;

    /// The lap counter's make as the settings name it.
    QString make() const
    {
        return keyboardMake ? QStringLiteral("Keyboard") : QStringLiteral("I-Lap");
    }
};

/// Sends the racers' passings: I-Lap frames into the device end of the pty, or number keys
/// pressed for the Keyboard make (they go where a key goes, to the focused control, and are
/// passings only when it leaves them to the window). The walk sends them between its steps, so
/// a seed gives the same passings at the same steps. Each passing that reaches the program goes
/// into the log.
class RaceFeeder
{
public:
    RaceFeeder(const WalkPlan& plan, PtyPair* line, const StepClock& clock, PassingLog& log);
    ~RaceFeeder();
    /// One passing of a racer drawn at random.
    void sendPassing();
    /// The program read a passing from the decoder: the oldest frame sent and not yet read.
    void heard(const QString& code, double seconds);
    /// Frames sent that the program will not read (its port is closed or another make's).
    void forgetUnheard();
    /// The decoder's clock restarts, as the program commands at the end of the count-down. Told
    /// by the walk, which runs that count-down: the command itself comes through socat at no
    /// fixed step.
    void restartDeviceClock();

    int passings() const
    {
        return m_passings;
    }

private:
    /// Reads what the program wrote to the decoder; a reset command restarts its clock.
    void takeCommands();

    struct Frame
    {
        QString code;
        double seconds;
    };

    const WalkPlan& m_plan;
    PtyPair* m_line;
    const StepClock& m_clock;
    PassingLog& m_log;
    std::mt19937_64 m_rng;
    /// Frames written to the line and not yet read by the program, oldest first.
    QList<Frame> m_unheard;
    /// The step clock when the decoder's clock last restarted.
    double m_deviceClockStart = 0;
    std::unique_ptr<QSocketNotifier> m_commands;
    int m_passings = 0;
};

/// What a walk did, printed at its end; a walk that falls below the floors fails.
struct WalkFigures
{
    int racesStarted = 0;
    /// Ended by the race type's own rule (lap or time limit), and of those stored with laps.
    int endedByRule = 0;
    int storedByRule = 0;
    /// Ended otherwise: the end button, a key, a close.
    int stopped = 0;
    int paused = 0;
    /// Results stored (with laps or without).
    int stored = 0;
    int controlsSeen = 0;
    int controlsUsed = 0;
    /// The races ended by their rule and reported stored with laps, whose laps the database did
    /// not hold when read back.
    QStringList unstoredRaces;
    /// The race whose count-down the walk ended in, closing the program (event 0: none).
    qint64 countDownClosedEvent = 0;
    QString countDownClosedRace;
};

/// The walk: a fixed number of steps of real input on whatever window a user could reach, each
/// step run from the event loop (also the nested loop of a modal window), the next one queued
/// before the step acts so that a step that opens a modal window does not stop the walk.
///
/// The race clock runs on the walk's steps: its ticks are fired by the walk on a step clock that
/// moves a fixed amount a step, so that a seed replays step for step.
class Walker : public QObject
{
public:
    /// Each step moves the step clock this much.
    static constexpr int kStepMs = 500;

    Walker(const WalkPlan& plan,
           RaceFeeder& feeder,
           PassingLog& log,
           StepClock& clock,
           RandomNotifier& notifier,
           StepMailCourier& mail,
           QString dumpFile);

    /// Queues the first step; the walk ends by closing the program's window and the event loop.
    void start();

    bool completed() const
    {
        return m_completed;
    }

    /// The figures so far; the controls are counted over every window the walk acted in.
    WalkFigures figures() const;

private:
    enum class Kind
    {
        Button,
        Combo,
        TextField,
        TextArea,
        List,
        Heading,
        Slider,
        Tabs,
        SpinBox,
        Canvas,
        Label,
    };

    struct Control
    {
        QWidget* widget;
        Kind kind;
        int weight;
    };

    void step();
    void schedule(int ms);
    void finishStep();
    void actOnWindow();
    void act(QWidget* window);
    void actOnPopup(QWidget* popup);
    void actOnControl(QWidget* window);
    void actOnList(QWidget* list);
    void navigate(QWidget* window);
    void pressKey(QWidget* window);
    void startRace(QWidget* window);
    /// Clicks a navigation button of the main window, for the reason given; false when it
    /// cannot be clicked.
    bool clickNavigation(QWidget* window, QWidget* navigation, const QString& why);
    /// True while the lap counter is set up as the walk's passings need it.
    bool lapCounterAsPlanned() const;
    /// Wheels the lap counter's make on the general configuration page towards `make`; false
    /// when the wheel opened a modal window or a pop-up.
    bool wheelMakeTo(QWidget* window, const QString& make);
    /// One step back to the planned lap counter on the general configuration page.
    void restoreLapCounter(QWidget* window);
    /// A code of the plan that no enabled racer carries while fewer than two carry one (the
    /// walk deletes, disables and recodes racers), or nothing.
    QString missingRacerCode() const;
    /// One step back to a racer with that code: a new racer on the racer page, saved enabled.
    void restoreRacer(QWidget* window, const QString& code);
    void pauseOrResumeRace(QWidget* window);
    /// The club events: to their page by its key (under the Keyboard make, which takes no key as a
    /// command, after setting another make), an event made when none is loaded, then a row
    /// of the event's tree and one of its buttons (which ask for a class name in the prompt
    /// window, or for racers in the racer picker).
    void workClubEvents(QWidget* window);
    /// Clicks a tab other than the shown one of a tab bar of the window; false when it has none.
    bool clickOtherTab(QWidget* window);
    void endLongRace(QWidget* window);
    /// Clicks a row of the list drawn at random; false when there is none, or the click opened
    /// a modal window or a pop-up.
    bool clickRow(QWidget* window, QAbstractItemView* view);
    void correctStoredRace(QWidget* window);
    /// A row of the window's list, then its OK button; false when the window has no such pair.
    bool chooseAndConfirm(QWidget* window);
    /// Answers a message box with a key posted to it, as a user's key press arrives.
    void answerMessageBox(QWidget* box);

    /// Fails the walk when the program holds a serial port other than the walk's own line.
    void checkOwnPorts() const;
    /// True while the loop of a modal window that has closed has not returned yet.
    bool closedLoopPending() const;
    /// True while a button of a dialog is held down by an animated click.
    bool clickAnimating() const;
    /// Runs the race clock's due ticks on the step clock; false when a count-down tick ran (the
    /// walk waits for the count-down without taking a step).
    bool runCountDown();
    /// Ends the walk in the count-down now, when this walk ends in one and its time has come.
    bool endInCountDown();
    void runRaceClock();
    void tick(void (RaceClock::*action)());
    /// Notes race starts and pauses from the race's state.
    void watchRace();
    RaceClock* raceClock() const;

    QWidget* chooseWindow();
    /// The visible top-level windows in the order the walk first saw them.
    QList<QWidget*> topWindows();
    QList<Control> controlsOf(QWidget* window) const;

    // Real input at a point of a window: it goes to the widget under the point, as a click does.
    void click(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(QWidget* window, QPoint at);
    void drag(QWidget* window, QPoint from, QPoint to);
    void wheel(QWidget* window, QPoint at, int notches);
    void dropText(QWidget* window, QPoint at, const QString& text);
    void typeText(QWidget* target, const QString& text);
    void key(QWidget* target, int key, const QString& text = QString());
    /// A point inside what is visible of the widget, in its window's coordinates (or an invalid
    /// point when nothing of it is visible).
    QPoint pointIn(QWidget* widget, const QRect& part = QRect());

    void note(const QString& action);
    QString state() const;
    raceObject* race() const;

    template <class T> T pick(const QList<T>& list)
    {
        return list[int(m_rng() % quint64(list.size()))];
    }

    bool chance(double p)
    {
        return std::bernoulli_distribution(p)(m_rng);
    }

    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_rng);
    }

    const WalkPlan& m_plan;
    RaceFeeder& m_feeder;
    PassingLog& m_log;
    StepClock& m_clock;
    RandomNotifier& m_notifier;
    StepMailCourier& m_mail;
    QString m_dumpFile;
    std::mt19937_64 m_rng;
    int m_step = 0;
    int m_finishingSteps = 0;
    int m_countDownWaits = 0;
    int m_raceFrom = 0;
    int m_raceTo = 0;
    WalkFigures m_figures;
    QSet<QString> m_seen;
    QSet<QString> m_used;
    bool m_wasRacing = false;
    bool m_wasPaused = false;
    int m_raceSteps = 0;
    bool m_endReached = false;
    int m_ends = 0;
    QString m_lastStored;
    double m_endCountDownDue = -1;
    int m_passingsHeard = 0;
    int m_passingsSent = 0;
    int m_lineWaits = 0;
    int m_clickWaits = 0;
    int m_loopWaits = 0;
    bool m_lineQuiet = false;
    bool m_completed = false;
    bool m_closing = false;
    /// This walk ends in a race's count-down, from step m_closeFrom on, once that many of its
    /// ticks have run.
    bool m_closeInCountDown = false;
    int m_closeFrom = 0;
    int m_closeAfterTicks = 0;
    bool m_endingInCountDown = false;
    QTimer* m_next;
    QPointer<QWidget> m_lastPopup;
    QList<QPointer<QWidget>> m_windows;
};
