#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <memory>
#include <random>

class PtyPair;
class QSocketNotifier;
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
};

/// Sends the racers' passings: I-Lap frames into the device end of the pty, or number keys typed
/// on the main window for the Keyboard make. The walk sends them between its steps, so a seed
/// gives the same passings at the same steps.
class RaceFeeder
{
public:
    RaceFeeder(const WalkPlan& plan, PtyPair* line);
    ~RaceFeeder();
    /// One passing of a racer drawn at random.
    void sendPassing();

    int passings() const
    {
        return m_passings;
    }

private:
    /// Reads what the program wrote to the decoder; a reset command restarts its clock.
    void takeCommands();

    const WalkPlan& m_plan;
    PtyPair* m_line;
    std::mt19937_64 m_rng;
    QElapsedTimer m_deviceClock;
    std::unique_ptr<QSocketNotifier> m_commands;
    int m_passings = 0;
};

/// The walk: a fixed number of steps of real input on whatever window a user could reach, each
/// step run from the event loop (also the nested loop of a modal window), the next one queued
/// before the step acts so that a step that opens a modal window does not stop the walk.
class Walker : public QObject
{
public:
    Walker(const WalkPlan& plan, RaceFeeder& feeder, QString dumpFile);

    /// Queues the first step; the walk ends by closing the program's window and the event loop.
    void start();

    bool completed() const
    {
        return m_completed;
    }

    int racesStarted() const
    {
        return m_racesStarted;
    }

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
    void pauseOrResumeRace(QWidget* window);

    QWidget* chooseWindow();
    QList<Control> controlsOf(QWidget* window) const;

    // Real input at a point of a window: it goes to the widget under the point, as a click does.
    void click(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(QWidget* window, QPoint at);
    void drag(QWidget* window, QPoint from, QPoint to);
    void wheel(QWidget* window, QPoint at, int notches);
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
    QString m_dumpFile;
    std::mt19937_64 m_rng;
    int m_step = 0;
    int m_finishingSteps = 0;
    int m_countDownWaits = 0;
    int m_raceFrom = 0;
    int m_raceTo = 0;
    int m_racesStarted = 0;
    bool m_completed = false;
    bool m_closing = false;
    QTimer* m_next;
    QPointer<QWidget> m_lastPopup;
};
