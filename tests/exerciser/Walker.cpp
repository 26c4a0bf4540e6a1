#include "Walker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegion>
#include <QSocketNotifier>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <cmath>

#include <unistd.h>

#include "LapCounterRecords.h"
#include "PassingLog.h"
#include "PtyPair.h"
#include "RandomSeams.h"
#include "StepClock.h"
#include "StepLog.h"
#include "app/App.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/SameText.h"
#include "hardware/DLPIOR4.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"
#include "raceday/RaceClock.h"
#include "raceday/RaceControl.h"
#include "reports/MailQueue.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"
#include "ui/widgets/Canvas.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/PagePanel.h"
#include "ui/widgets/PopupMenu.h"
#include "ui/widgets/Rectangle.h"

namespace {

/// The most keys one step types; a longer text is pasted.
constexpr int kLongestTyped = 40;

const char* const kPageNames[] = {
    "start", "race config", "contact", "edit racers", "race screen", "statistics", "general config", "club events"};

const char* const kNavigation[] = {"mainCButton",
                                   "raceConfigCButton",
                                   "editRacersCButton",
                                   "raceScreenCButton",
                                   "statisticsCButton",
                                   "generalConfigCButton"};

/// The widget's name for the log: its object name, or its class inside the nearest named one.
QString describe(const QWidget* widget)
{
    if (!widget) {
        return QStringLiteral("(nothing)");
    }
    if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_"))) {
        return widget->objectName();
    }
    QString text = QString::fromLatin1(widget->metaObject()->className());
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
            return text + QStringLiteral(" in ") + up->objectName();
        }
    }
    return text;
}

QString pointText(QPoint at)
{
    return QStringLiteral("(%1,%2)").arg(at.x()).arg(at.y());
}

/// The delegate's own style option for a cell, as a click on its check box is tested against.
class OptionMaker : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::initStyleOption;
};

QRect checkBoxOf(const QAbstractItemView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.rect = view.visualRect(index);
    OptionMaker().initStyleOption(&option, index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
}

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           (widget && widget->parentWidget() && qobject_cast<const QTextEdit*>(widget->parentWidget()));
}

} // namespace

// ---- The race feeder ----

RaceFeeder::RaceFeeder(const WalkPlan& plan, PtyPair* line, const StepClock& clock, PassingLog& log)
    : m_plan(plan)
    , m_line(line)
    , m_clock(clock)
    , m_log(log)
    , m_rng(plan.seed * 7919 + 3)
{
    if (m_line && m_line->deviceFd() >= 0) {
        // What the program writes to the decoder is read as it arrives, so the line never fills.
        m_commands = std::make_unique<QSocketNotifier>(m_line->deviceFd(), QSocketNotifier::Read);
        QObject::connect(m_commands.get(), &QSocketNotifier::activated, m_commands.get(), [this] { takeCommands(); });
    }
}

RaceFeeder::~RaceFeeder() = default;

void RaceFeeder::takeCommands()
{
    char bytes[256];
    while (::read(m_line->deviceFd(), bytes, sizeof bytes) > 0) {
    }
}

void RaceFeeder::restartDeviceClock()
{
    m_deviceClockStart = m_clock.microseconds();
}

void RaceFeeder::sendPassing()
{
    const QString code = m_plan.codes[int(m_rng() % quint64(m_plan.codes.size()))];
    if (m_plan.keyboardMake) {
        // A key reaches the window only when no modal window or pop-up holds the input; it goes
        // to the focused control, as a key does, and the log hears it if the control leaves it.
        mainWindow* window = mainWindow::openInstance();
        if (!window || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, code.at(0).toLatin1());
    } else {
        takeCommands();
        // The decoder's clock runs from its restart at the count-down's end, pauses included.
        // Its seconds go out as thousandths, and are logged as sent.
        const double seconds = std::round((m_clock.microseconds() - m_deviceClockStart) / 1e3) / 1e3;
        m_line->writeDevice(iLapRecord(code, seconds));
        const SerialLapCounters* counter = mainWindow::openInstance()->SerialLapCounters1();
        if (counter->isOpen()) {
            m_unheard.append({code, seconds});
        }
    }
    ++m_passings;
}

void RaceFeeder::heard(const QString& code, double seconds)
{
    if (!m_unheard.isEmpty() && m_unheard.first().code.compare(code, Qt::CaseInsensitive) == 0) {
        const Frame frame = m_unheard.takeFirst();
        m_log.passing(frame.code, frame.seconds);
        return;
    }
    // Not a frame of the walk's (another make reads the line): the log takes what was read.
    StepLog::note(QStringLiteral("    the program read a passing \"%1\" at %2 s that the decoder did not send as such")
                      .arg(code.left(40))
                      .arg(seconds / 1e6));
    m_unheard.clear();
    m_log.passing(code, seconds / 1e6);
}

void RaceFeeder::forgetUnheard()
{
    m_unheard.clear();
}

// ---- The walk ----

namespace {

/// A race that runs this many steps without meeting its rule is ended by the walk, as a race
/// director ends a race that has gone on too long; a Free Play race (which has no rule) sooner.
constexpr int kLongestRaceSteps = 320;
constexpr int kLongestFreePlaySteps = 80;

/// The count-down ticks the walk runs without a step before it goes on regardless.
constexpr int kLongestCountDown = 20000;

} // namespace

Walker::Walker(const WalkPlan& plan,
               RaceFeeder& feeder,
               PassingLog& log,
               StepClock& clock,
               RandomNotifier& notifier,
               StepMailCourier& mail,
               QString dumpFile)
    : m_plan(plan)
    , m_feeder(feeder)
    , m_log(log)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_mail(mail)
    , m_dumpFile(std::move(dumpFile))
    , m_rng(plan.seed)
    , m_next(new QTimer(this))
{
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, [this] { step(); });
    // Races start in a stretch of the walk: from somewhere in its first tenth to somewhere in
    // its last fifth, so that the last one has steps left to reach its end.
    m_raceFrom = between(plan.steps / 20, plan.steps / 10);
    m_raceTo = between(plan.steps * 7 / 10, plan.steps * 8 / 10);
    // Now and then the walk ends in a race's count-down: the program closes before the race
    // runs. Drawn from a generator of its own, so the walk's other choices stay as they were.
    std::mt19937_64 ending(plan.seed * 104729 + 7);
    m_closeInCountDown = std::bernoulli_distribution(0.5)(ending);
    m_closeFrom =
        std::uniform_int_distribution<int>(plan.steps * 6 / 10, std::max(plan.steps * 6 / 10, m_raceTo))(ending);
    m_closeAfterTicks = std::uniform_int_distribution<int>(0, 1)(ending);
}

void Walker::start()
{
    mainWindow* window = mainWindow::openInstance();
    if (window && !m_plan.keyboardMake) {
        StepLog::note(
            QStringLiteral("the lap counter's port is %1")
                .arg(window->SerialLapCounters1()->isOpen() ? QStringLiteral("open") : QStringLiteral("closed")));
    }
    if (window) {
        // The race clock ticks on the walk's steps, never on its own timers, and the date that
        // names a race follows the same clock: races named by the wall clock would clash, or not,
        // from run to run.
        window->raceClock()->setManualTicks(true);
        window->raceClock()->seedRandom(quint32(m_plan.seed));
        // The e-mail is answered on the walk's steps too, not on a mail server's time.
        window->emailThread1()->setCourier(&m_mail);
        // A passing sent on the serial line is waited for (socat carries it at no fixed pace), so
        // that it reaches the race at the step that sent it.
        connect(window->SerialLapCounters1(),
                &SerialLapCounters::DetectedUIDs,
                this,
                [this](const QString& code, double time) {
                    ++m_passingsHeard;
                    m_lineQuiet = false;
                    m_feeder.heard(code, time);
                });
        m_log.watchKeys(window);
        const double origin = m_clock.microseconds();
        window->raceConfigPage()->settings().setDateTimeSource([this, origin] {
            return QDateTime(QDate(2026, 1, 1), QTime(12, 0))
                .addMSecs(qint64((m_clock.microseconds() - origin) / 1000));
        });
        connect(window->raceClock(), &RaceClock::raceEndReached, this, [this] { m_endReached = true; });
        connect(window->raceControl(), &RaceControl::raceStopped, this, [this] { ++m_ends; });
        connect(window->raceControl(), &RaceControl::resultsStored, this, [this](const QString& name, bool hadLaps) {
            ++m_figures.stored;
            m_lastStored = hadLaps ? name : QString();
            // Read back at once, before the walk can correct or delete the race.
            const QStringList faults = G_Database ? m_log.checkStored(*G_Database, name) : QStringList();
            if (!faults.isEmpty()) {
                StepLog::fail(QStringLiteral("a stored race disagrees with the passings sent:\n  ") +
                              faults.join(QStringLiteral("\n  ")));
            }
        });
    }
    StepLog::note(QStringLiteral("walk of %1 steps; races start from step %2 to %3")
                      .arg(m_plan.steps)
                      .arg(m_raceFrom)
                      .arg(m_raceTo));
    schedule(0);
}

void Walker::schedule(int ms)
{
    // One timer: whichever step last set it, exactly one step is pending.
    m_next->start(ms);
}

raceObject* Walker::race() const
{
    return App::instance()->race();
}

RaceClock* Walker::raceClock() const
{
    const mainWindow* window = mainWindow::openInstance();
    return window ? window->raceClock() : nullptr;
}

WalkFigures Walker::figures() const
{
    WalkFigures figures = m_figures;
    figures.stopped = m_ends - m_figures.endedByRule;
    figures.controlsSeen = int(m_seen.size());
    figures.controlsUsed = int(m_used.size());
    return figures;
}

QString Walker::state() const
{
    const raceObject* r = race();
    QString text;
    if (const mainWindow* window = mainWindow::openInstance()) {
        const int page = window->PagePanel1()->value();
        text = QString::fromLatin1(page >= 0 && page < 8 ? kPageNames[page] : "?");
    }
    if (r && r->countDownTimerActive) {
        text += QStringLiteral(", counting down");
    } else if (r && r->M_RaceActive) {
        text += r->M_GamePaused ? QStringLiteral(", race paused") : QStringLiteral(", race running");
        int laps = 0;
        for (const auto& racer : r->M_Slots) {
            laps = racer ? std::max(laps, racer->lapCount) : laps;
        }
        text += QStringLiteral(" (%1 racers in, leader's lap %2)").arg(r->activeRacers.size()).arg(laps);
    }
    return text;
}

void Walker::note(const QString& action)
{
    StepLog::note(QStringLiteral("#%1 [%2] ").arg(m_step).arg(state()) + action);
}

void Walker::tick(void (RaceClock::*action)())
{
    RaceClock* clock = raceClock();
    if (!clock) {
        return;
    }
    // A window's own event loop opened inside the tick would run the next steps in it: the
    // next step finds the flag still set.
    g_inRaceTick = true;
    m_endReached = false;
    const int ends = m_ends;
    m_lastStored.clear();
    (clock->*action)();
    g_inRaceTick = false;
    m_log.follow();
    if (m_endReached && m_ends > ends) {
        ++m_figures.endedByRule;
        note(QStringLiteral("the race ended by its rule"));
        if (!m_lastStored.isEmpty()) {
            ++m_figures.storedByRule;
            const QStringList faults = m_log.checkEndedByRule();
            if (!faults.isEmpty()) {
                StepLog::fail(faults.join(QStringLiteral("\n  ")));
            }
            // Read back at once: the walk may delete the race later.
            const std::unique_ptr<RecordSet> laps =
                G_Database
                    ? G_Database->sqlSelect(QStringLiteral("SELECT COUNT(*) AS laps FROM laps_table JOIN race_table "
                                                           "USING (event_id) WHERE event_name = ?;"),
                                            {m_lastStored})
                    : nullptr;
            if (!laps || laps->eof() || laps->field(QStringLiteral("laps")).value().toInt() < 1) {
                m_figures.unstoredRaces.append(m_lastStored);
            }
        }
    }
}

bool Walker::endInCountDown()
{
    const RaceClock* clock = raceClock();
    const raceObject* r = race();
    // Not before a race has ended by its rule: a walk that ends early still has to meet the floors.
    if (!m_closeInCountDown || m_endingInCountDown || m_step < m_closeFrom || m_figures.storedByRule < 1 || !clock ||
        !r || !clock->countDownTimerOn() || m_countDownWaits < m_closeAfterTicks) {
        return false;
    }
    m_endingInCountDown = true;
    if (r->RaceType != RaceType::FreePlay) {
        // A free-play race stores no race row; any other was stored when it was set up.
        m_figures.countDownClosedEvent = r->currentEventID;
        m_figures.countDownClosedRace = r->eventName;
    }
    note(QStringLiteral("the walk ends in the count-down of \"%1\" (event %2): the program closes before the race "
                        "runs")
             .arg(r->eventName.left(80))
             .arg(r->currentEventID));
    return true;
}

bool Walker::runCountDown()
{
    RaceClock* clock = raceClock();
    if (!clock || !clock->countDownTimerOn()) {
        return false;
    }
    // One count-down period of the step clock, and its tick.
    m_clock.advance(clock->countDownInterval());
    const raceObject* r = race();
    tick(&RaceClock::countDownTimer_Action);
    if (r && r->M_RaceActive) {
        m_feeder.restartDeviceClock();
    }
    return true;
}

void Walker::runRaceClock()
{
    RaceClock* clock = raceClock();
    if (!clock) {
        return;
    }
    const double now = m_clock.microseconds();
    if (!clock->endCountDownTimerOn()) {
        m_endCountDownDue = -1;
    } else if (m_endCountDownDue < 0) {
        m_endCountDownDue = now + RaceClock::kEndingTickMs * 1000.0;
    } else if (now >= m_endCountDownDue) {
        m_endCountDownDue = now + RaceClock::kEndingTickMs * 1000.0;
        tick(&RaceClock::endCountDownTimer_Action);
    }
    if (clock->raceTimerOn()) {
        tick(&RaceClock::raceTimer_Action);
    }
}

void Walker::watchRace()
{
    const raceObject* r = race();
    const bool racing = r && (r->countDownTimerActive || r->M_RaceActive);
    const bool paused = racing && r->M_GamePaused;
    if (racing && !m_wasRacing) {
        note(QStringLiteral("a race starts: \"%1\"").arg(r->eventName.left(80)));
        ++m_figures.racesStarted;
        m_raceSteps = 0;
    }
    if (paused && !m_wasPaused) {
        ++m_figures.paused;
    }
    m_raceSteps = racing ? m_raceSteps + 1 : 0;
    m_wasRacing = racing;
    m_wasPaused = paused;
}

void Walker::step()
{
    if (m_completed) {
        return;
    }
    // The race's pauses are seen at the clock they happened at, before it moves on.
    m_log.follow();
    if (g_inRaceTick) {
        StepLog::fail(QStringLiteral("a window's own event loop ran inside a race-clock tick: the walk's next step "
                                     "ran in it (a modal window opened by the tick)"));
    }
    if (QFile::exists(m_dumpFile)) {
        QFile dump(m_dumpFile);
        dump.open(QIODevice::ReadOnly);
        StepLog::fail(QStringLiteral("the program wrote a crash report:\n") + QString::fromUtf8(dump.read(1500)));
    }
    if (m_step >= m_plan.steps || m_endingInCountDown) {
        finishStep();
        return;
    }
    if (clickAnimating() && ++m_clickWaits <= 100) {
        // A message box takes a button's letter (Y, N) as an animated click, which lands 100 ms
        // of wall time later: the walk waits for it, so that it lands at the same step.
        schedule(10);
        return;
    }
    m_clickWaits = 0;
    if (closedLoopPending() && ++m_loopWaits <= 100) {
        // A modal window closed, and its own event loop has not returned yet: what its caller
        // does next must not land before or after this step by chance.
        schedule(0);
        return;
    }
    m_loopWaits = 0;
    if (!m_lineQuiet && m_passingsHeard < m_passingsSent) {
        if (++m_lineWaits <= 100) {
            schedule(10);
            return;
        }
        // The line carries nothing to the program (its port is closed or another one): no more
        // waiting until a passing comes through again.
        note(QStringLiteral("(no passing came through the serial line for 1 s)"));
        m_lineQuiet = true;
        m_feeder.forgetUnheard();
    }
    m_lineWaits = 0;
    m_passingsSent = m_passingsHeard;
    // The walk waits for the count-down, a tick at a time on the step clock, so that the race
    // starts at the same step in every replay.
    if (m_countDownWaits < kLongestCountDown && endInCountDown()) {
        finishStep();
        return;
    }
    if (m_countDownWaits < kLongestCountDown && runCountDown()) {
        ++m_countDownWaits;
        schedule(0);
        return;
    }
    m_countDownWaits = 0;
    ++m_step;
    m_clock.advance(kStepMs);
    m_notifier.tickNotices(kStepMs);
    // Queued first: the step may open a modal window, whose loop runs the next steps.
    schedule(0);
    runRaceClock();
    watchRace();
    int delay = 0;
    const raceObject* r = race();
    const bool racing = r && r->M_RaceActive;
    if (racing && !r->M_GamePaused && chance(0.6)) {
        const int before = m_feeder.passings();
        m_feeder.sendPassing();
        // A key is a passing at once: the racer it let in is seen in the race before the step acts.
        m_log.follow();
        if (!m_plan.keyboardMake && m_feeder.passings() > before &&
            mainWindow::openInstance()->SerialLapCounters1()->isOpen()) {
            // Heard on a later pass of the event loop: the next step waits for it.
            m_passingsSent = m_passingsHeard + 1;
        }
    }
    if (racing && chance(0.02)) {
        // The walk stops for a while.
        delay = between(100, 800);
    }
    schedule(delay);
    if (delay > 0) {
        note(QStringLiteral("(the walk pauses %1 ms after this step)").arg(delay));
    }

    if (m_mail.step([this](const QString& what) { note(what); })) {
        // The mail server's answer is the step's event.
    } else if (QWidget* popup = QApplication::activePopupWidget()) {
        actOnPopup(popup);
    } else {
        actOnWindow();
    }
    // A best lap forgotten on the race screen is seen before the next passing comes.
    m_log.follow();
    checkOwnPorts();
    // A pop-up list ignores the release of a click for a double-click time after it opens, so
    // a user's next click comes later than that.
    QWidget* popup = QApplication::activePopupWidget();
    if (popup && popup != m_lastPopup) {
        schedule(QApplication::doubleClickInterval() + 50);
    }
    m_lastPopup = popup;
}

void Walker::checkOwnPorts() const
{
    const mainWindow* window = mainWindow::openInstance();
    if (!window) {
        return;
    }
    const auto own = [this](const QString& name) {
        return !m_plan.port.isEmpty() && (name == m_plan.port || name == QFileInfo(m_plan.port).fileName());
    };
    QStringList opened;
    for (const SerialLapCounters* counter : {window->SerialLapCounters1(), window->SerialLapCounters2()}) {
        if (counter && counter->isOpen() && !own(counter->portName())) {
            opened.append(counter->portName());
        }
    }
    if (const DLPIOR4* relays = window->relayBoard(); relays && relays->isOpen() && !own(relays->portName())) {
        opened.append(relays->portName());
    }
    if (!opened.isEmpty()) {
        StepLog::fail(QStringLiteral("the walk opened a serial port other than its own line: ") +
                      opened.join(QStringLiteral(", ")));
    }
}

bool Walker::closedLoopPending() const
{
    // Each modal window and pop-up that runs its own loop adds one to the loop level.
    int open = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && (top->isModal() || top->windowType() == Qt::Popup)) {
            ++open;
        }
    }
    return QThread::currentThread()->loopLevel() - 1 > open;
}

bool Walker::clickAnimating() const
{
    // Between steps no mouse button is held: a button shown pressed is one an animated click
    // holds down.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !qobject_cast<QDialog*>(top)) {
            continue;
        }
        const QList<QAbstractButton*> buttons = top->findChildren<QAbstractButton*>();
        if (std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) { return b->isDown(); })) {
            return true;
        }
    }
    return false;
}

void Walker::actOnWindow()
{
    const raceObject* r = race();
    const bool racing = r && (r->M_RaceActive || r->countDownTimerActive);
    QWidget* window = chooseWindow();
    if (!window) {
        note(QStringLiteral("no window to act on"));
        return;
    }
    if (QApplication::activeWindow() != window) {
        // The window a user works in is the active one, as a click makes it. A notice that
        // closes itself on the wall clock must not leave another window active for a number of
        // steps that differs from run to run.
        QApplication::setActiveWindow(window);
    }
    if (qobject_cast<QMessageBox*>(window) && chance(0.7)) {
        answerMessageBox(window);
        return;
    }
    const bool main = window == mainWindow::openInstance();
    const bool inRaceStretch = m_step >= m_raceFrom && m_step <= m_raceTo;
    if (inRaceStretch && !racing && main && chance(0.2)) {
        startRace(window);
        return;
    }
    if (racing && main &&
        m_raceSteps > (r->RaceType == RaceType::FreePlay ? kLongestFreePlaySteps : kLongestRaceSteps) && chance(0.3)) {
        endLongRace(window);
        return;
    }
    if (main && static_cast<mainWindow*>(window)->PagePanel1()->value() == mainWindow::kStatisticsPage &&
        chance(0.25)) {
        correctStoredRace(window);
        return;
    }
    if (!main && chance(0.25) && chooseAndConfirm(window)) {
        return;
    }
    if (!main && chance(0.15) && clickOtherTab(window)) {
        return;
    }
    // The club events are reached by their key, a passing during a race; a director sets up the
    // evening's event mostly before the first race, and stays at it a while.
    const bool onClubEvents =
        main && static_cast<mainWindow*>(window)->PagePanel1()->value() == mainWindow::kClubEventsPage;
    if (main && !racing && chance(onClubEvents ? 0.7 : m_step < m_raceFrom ? 0.1 : 0.03)) {
        workClubEvents(window);
        return;
    }
    if (racing && r->M_RaceActive && main && chance(r->M_GamePaused ? 0.15 : 0.02)) {
        pauseOrResumeRace(window);
        return;
    }
    act(window);
}

bool Walker::clickRow(QWidget* window, QAbstractItemView* view)
{
    if (!view || !view->isVisible() || !view->isEnabled() || !view->model()) {
        return false;
    }
    QList<QModelIndex> rows;
    const QRect shown = view->viewport()->rect();
    const int columns = view->model()->columnCount(view->rootIndex());
    for (int row = 0; row < std::min(view->model()->rowCount(view->rootIndex()), 400); ++row) {
        // The row's first cell that shows: a list may hide its first column (an id) at width 0.
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = view->model()->index(row, column, view->rootIndex());
            if (view->visualRect(index).intersects(shown)) {
                rows.append(index);
                break;
            }
        }
    }
    if (rows.isEmpty()) {
        return false;
    }
    const QModelIndex index = pick(rows);
    const QPoint at = pointIn(view->viewport(), view->visualRect(index));
    if (at.x() < 0) {
        return false;
    }
    note(QStringLiteral("click row %1 '%2' of %3 at %4")
             .arg(index.row())
             .arg(index.data().toString().left(40), describe(view), pointText(at)));
    QPointer<QWidget> watched = view;
    click(window, at);
    return watched && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void Walker::correctStoredRace(QWidget* window)
{
    // A correction of a stored race on a real selection: a race, one of its racers, a lap, then
    // merge, split, delete or reassign.
    StatisticsPage& page = *static_cast<mainWindow*>(window)->statisticsPage();
    if (!clickRow(window, page.ListBox_ST_Events()) || !clickRow(window, page.ListBox_ST_Racers())) {
        return;
    }
    QWidget* const buttons[] = {page.PushButton_ST_Merge(),
                                page.PushButton_ST_Split(),
                                page.BevelButton_ST_DeleteRacer(),
                                page.BevelButton_ST_ReassignRacer()};
    QWidget* button = buttons[between(0, 3)];
    if (button == page.PushButton_ST_Merge() || button == page.PushButton_ST_Split()) {
        if (!clickRow(window, page.ListBox_ST_IndividualRacerTable())) {
            return;
        }
    }
    if (button->isVisible() && button->isEnabled()) {
        const QPoint at = pointIn(button);
        note(QStringLiteral("click %1 at %2 (on that selection)").arg(describe(button), pointText(at)));
        const QPointer<QWidget> reassign = button == page.BevelButton_ST_ReassignRacer() ? button : nullptr;
        click(window, at);
        // The reassign window it opens: a racer to take the results, then OK.
        const QList<QWidget*> windows = topWindows();
        if (reassign && !QApplication::activeModalWidget() && !windows.isEmpty() && windows.last() != window) {
            chooseAndConfirm(windows.last());
        }
    }
}

bool Walker::chooseAndConfirm(QWidget* window)
{
    // A window with a list and an OK button (the reassign window, the racer choice): a row, then OK.
    auto* ok = window->findChild<QAbstractButton*>(QStringLiteral("PushButton_OK"));
    auto* view = window->findChild<QAbstractItemView*>();
    if (!ok || !view || !clickRow(window, view) || !ok->isVisible() || !ok->isEnabled()) {
        return false;
    }
    const QPoint at = pointIn(ok);
    note(QStringLiteral("click PushButton_OK of %1 at %2 (with that row)").arg(describe(window), pointText(at)));
    click(window, at);
    return true;
}

void Walker::answerMessageBox(QWidget* box)
{
    static const QList<QPair<int, const char*>> keys = {
        {Qt::Key_Return, "Return"},
        {Qt::Key_Escape, "Escape"},
        {Qt::Key_Space, "Space"},
        {Qt::Key_Y, "Y"},
        {Qt::Key_N, "N"},
    };
    const auto [code, name] = pick(keys);
    QWidget* target =
        QApplication::focusWidget() && QApplication::focusWidget()->window() == box ? QApplication::focusWidget() : box;
    note(QStringLiteral("key %1 posted to the message box \"%2\" (on %3)")
             .arg(QLatin1String(name), static_cast<QMessageBox*>(box)->text().left(80).simplified(), describe(target)));
    const QString text = code == Qt::Key_Y ? QStringLiteral("y") : code == Qt::Key_N ? QStringLiteral("n") : QString();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, text));
}

void Walker::finishStep()
{
    // The walk is over: close what is open, innermost first, then the program as a logout does.
    if (++m_finishingSteps > 300) {
        StepLog::fail(QStringLiteral("the windows could not be closed after the walk"));
    }
    schedule(20);
    if (QWidget* popup = QApplication::activePopupWidget()) {
        note(QStringLiteral("end: Escape on the pop-up ") + describe(popup));
        key(popup, Qt::Key_Escape);
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        note(QStringLiteral("end: closing the modal window ") + describe(modal));
        modal->close();
        return;
    }
    mainWindow* main = mainWindow::openInstance();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != main && top->isVisible() && !(top->windowType() == Qt::Popup)) {
            note(QStringLiteral("end: closing the window ") + describe(top));
            top->close();
            return;
        }
    }
    if (m_closing) {
        // The close waits for the e-mails it sends: the server answers on the walk's steps still.
        m_mail.step([this](const QString& what) { note(what); });
        return;
    }
    m_closing = true;
    m_completed = true;
    note(QStringLiteral("end: the program closes (as on a logout)"));
    if (main) {
        main->closeUnasked();
    }
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
}

QWidget* Walker::chooseWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    mainWindow* main = mainWindow::openInstance();
    // Windows with nothing to use but their texts (a notice that closes itself on the wall
    // clock) are left out, so that they change no choice of the walk.
    const auto usable = [this](QWidget* top) {
        const QList<Control> controls = controlsOf(top);
        return std::any_of(
            controls.begin(), controls.end(), [](const Control& control) { return control.kind != Kind::Label; });
    };
    QList<QWidget*> others;
    for (QWidget* top : topWindows()) {
        if (top != main && top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip &&
            top->windowType() != Qt::SplashScreen && usable(top)) {
            others.append(top);
        }
    }
    if (!others.isEmpty() && chance(0.35)) {
        return pick(others);
    }
    return main && main->isVisible() ? main : nullptr;
}

QList<QWidget*> Walker::topWindows()
{
    // Qt lists its windows in the order of a hash of their addresses, which differs from run to
    // run: the walk keeps them in the order it first saw them, new ones of a step by their names.
    QList<QWidget*> fresh;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !m_windows.contains(top)) {
            fresh.append(top);
        }
    }
    const auto name = [](const QWidget* w) {
        return QString::fromLatin1(w->metaObject()->className()) + w->objectName() + w->windowTitle();
    };
    std::stable_sort(fresh.begin(), fresh.end(), [&](const QWidget* a, const QWidget* b) { return name(a) < name(b); });
    m_windows.removeAll(nullptr);
    for (QWidget* top : fresh) {
        m_windows.append(top);
    }
    QList<QWidget*> shown;
    for (const QPointer<QWidget>& top : std::as_const(m_windows)) {
        if (top && top->isVisible()) {
            shown.append(top);
        }
    }
    return shown;
}

QList<Walker::Control> Walker::controlsOf(QWidget* window) const
{
    QList<Control> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() ||
            widget->visibleRegion().isEmpty()) {
            continue;
        }
        if (qobject_cast<QHeaderView*>(widget)) {
            controls.append({widget, Kind::Heading, 1});
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (!qobject_cast<QComboBox*>(view->parentWidget())) {
                controls.append({widget, Kind::List, 4});
            }
        } else if (qobject_cast<QComboBox*>(widget)) {
            controls.append({widget, Kind::Combo, 2});
        } else if (qobject_cast<QAbstractButton*>(widget)) {
            controls.append({widget, Kind::Button, 2});
        } else if (qobject_cast<QLineEdit*>(widget)) {
            if (!qobject_cast<QComboBox*>(widget->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) {
                controls.append({widget, Kind::TextField, 2});
            }
        } else if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
            controls.append({widget, Kind::TextArea, 1});
        } else if (qobject_cast<QAbstractSlider*>(widget)) {
            controls.append({widget, Kind::Slider, 1});
        } else if (qobject_cast<QTabBar*>(widget)) {
            controls.append({widget, Kind::Tabs, 1});
        } else if (qobject_cast<QAbstractSpinBox*>(widget)) {
            controls.append({widget, Kind::SpinBox, 1});
        } else if (qobject_cast<Canvas*>(widget)) {
            controls.append({widget, Kind::Canvas, 1});
        } else if (qobject_cast<Label*>(widget) || qobject_cast<Rectangle*>(widget)) {
            // Texts and colour fields that answer a press: the race-screen rows, the racer's
            // colour, the contact page.
            controls.append({widget, Kind::Label, 1});
        }
    }
    return controls;
}

QPoint Walker::pointIn(QWidget* widget, const QRect& part)
{
    QRegion region = widget->visibleRegion();
    if (part.isValid()) {
        region &= part;
    }
    if (region.isEmpty()) {
        return QPoint(-1, -1);
    }
    QList<QRect> rects(region.begin(), region.end());
    const QRect rect = pick(rects);
    const QPoint local(rect.left() + between(0, rect.width() - 1), rect.top() + between(0, rect.height() - 1));
    return widget->mapTo(widget->window(), local);
}

// ---- Input ----

namespace {

/// The widget a click at a point of a window reaches, and the point in its coordinates.
QWidget* receiverAt(QWidget* window, QPoint at, QPoint* local)
{
    QWidget* hit = window->childAt(at);
    if (!hit) {
        hit = window;
    }
    *local = hit->mapFrom(window, at);
    return hit;
}

} // namespace

void Walker::click(QWidget* window, QPoint at, Qt::MouseButton button)
{
    QPoint local;
    QPointer<QWidget> hit = receiverAt(window, at, &local);
    QTest::mousePress(hit, button, {}, local);
    if (hit) {
        QTest::mouseRelease(hit, button, {}, local);
    }
}

void Walker::doubleClick(QWidget* window, QPoint at)
{
    QPoint local;
    QPointer<QWidget> hit = receiverAt(window, at, &local);
    QTest::mousePress(hit, Qt::LeftButton, {}, local);
    if (hit) {
        QTest::mouseRelease(hit, Qt::LeftButton, {}, local);
    }
    if (hit) {
        QTest::mouseDClick(hit, Qt::LeftButton, {}, local);
    }
    if (hit) {
        QTest::mouseRelease(hit, Qt::LeftButton, {}, local);
    }
}

void Walker::drag(QWidget* window, QPoint from, QPoint to)
{
    QPoint local;
    QPointer<QWidget> hit = receiverAt(window, from, &local);
    QTest::mousePress(hit, Qt::LeftButton, {}, local);
    // The widget that took the press gets the moves and the release, as the pointer's grab does.
    const QPoint shift = to - from;
    for (int i = 1; i <= 4 && hit; ++i) {
        QTest::mouseMove(hit, local + shift * i / 4);
    }
    if (hit) {
        QTest::mouseRelease(hit, Qt::LeftButton, {}, local + shift);
    }
}

void Walker::dropText(QWidget* window, QPoint at, const QString& text)
{
    // A drag from another program: it enters, moves over the point and drops there.
    QPoint local;
    QPointer<QWidget> hit = receiverAt(window, at, &local);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &enter);
    if (!hit || !enter.isAccepted()) {
        return;
    }
    QDragMoveEvent move(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &move);
    if (!hit || !move.isAccepted()) {
        if (hit) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(hit, &leave);
        }
        return;
    }
    QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &drop);
}

void Walker::wheel(QWidget* window, QPoint at, int notches)
{
    QPoint local;
    QWidget* hit = receiverAt(window, at, &local);
    QWheelEvent event(local,
                      hit->mapToGlobal(QPointF(local)),
                      QPoint(),
                      QPoint(0, 120 * notches),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(hit, &event);
}

void Walker::typeText(QWidget* target, const QString& text)
{
    QPointer<QWidget> to = target;
    for (const QChar c : text) {
        if (!to) {
            return;
        }
        if (c.unicode() < 128 && c.isPrint()) {
            QTest::keyClick(to, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void Walker::key(QWidget* target, int code, const QString& text)
{
    if (text.isEmpty()) {
        QTest::keyClick(target, Qt::Key(code));
    } else {
        QTest::keyClick(target, text.at(0).toLatin1());
    }
}

// ---- Actions ----

void Walker::act(QWidget* window)
{
    const bool main = window == mainWindow::openInstance();
    const int roll = between(0, 99);
    if (main && roll < 16) {
        navigate(window);
    } else if (roll < (main ? 24 : 10)) {
        pressKey(window);
    } else if (!main && roll < 14) {
        note(QStringLiteral("closes the window ") + describe(window));
        window->close();
    } else if (roll < (main ? 26 : 16)) {
        const QPoint at = pointIn(window);
        note(QStringLiteral("wheel on ") + describe(window->childAt(at)) + QStringLiteral(" at ") + pointText(at));
        wheel(window, at, chance(0.5) ? 1 : -2);
    } else {
        actOnControl(window);
    }
}

void Walker::navigate(QWidget* window)
{
    // The racer page, where a list of racers with their Enabled boxes waits, comes up most.
    const char* name = chance(0.4) ? "editRacersCButton" : kNavigation[between(0, 5)];
    auto* button = window->findChild<QWidget*>(QString::fromLatin1(name));
    if (!button || !button->isVisible() || !button->isEnabled()) {
        note(QStringLiteral("navigation %1 is locked").arg(QLatin1String(name)));
        return;
    }
    const QPoint at = pointIn(button);
    note(QStringLiteral("click navigation %1 at %2").arg(QLatin1String(name), pointText(at)));
    click(window, at);
}

void Walker::pressKey(QWidget* window)
{
    QWidget* focus = window->focusWidget();
    QWidget* target = focus && focus->window() == window ? focus : window;
    static const QList<QPair<int, const char*>> keys = {
        {Qt::Key_Escape, "Escape"},
        {Qt::Key_Return, "Return"},
        {Qt::Key_Tab, "Tab"},
        {Qt::Key_Backtab, "Backtab"},
        {Qt::Key_Space, "Space"},
        {Qt::Key_Up, "Up"},
        {Qt::Key_Down, "Down"},
        {Qt::Key_Delete, "Delete"},
        {Qt::Key_Backspace, "Backspace"},
        {Qt::Key_PageDown, "PageDown"},
        {Qt::Key_Home, "Home"},
    };
    if (chance(0.5)) {
        // The race keys and the number keys (the Keyboard make's passings).
        const QString keysText = QStringLiteral("sperqm0123456789");
        const QString text(keysText.at(between(0, int(keysText.size()) - 1)));
        note(QStringLiteral("key '%1' on ").arg(text) + describe(target));
        key(target, 0, text);
    } else {
        const auto [code, name] = pick(keys);
        note(QStringLiteral("key %1 on ").arg(QLatin1String(name)) + describe(target));
        key(target, code);
    }
}

bool Walker::clickNavigation(QWidget* window, QWidget* navigation, const QString& why)
{
    if (!navigation->isVisible() || !navigation->isEnabled()) {
        return false;
    }
    const QPoint at = pointIn(navigation);
    note(QStringLiteral("click navigation %1 at %2 (%3)").arg(navigation->objectName(), pointText(at), why));
    click(window, at);
    return true;
}

bool Walker::lapCounterAsPlanned() const
{
    if (G_Preferences->hardwareType != m_plan.make()) {
        return false;
    }
    const SerialLapCounters* counter = mainWindow::openInstance()->SerialLapCounters1();
    return m_plan.keyboardMake || (counter->isOpen() && counter->hardwaretype == m_plan.make());
}

bool Walker::wheelMakeTo(QWidget* window, const QString& make)
{
    QComboBox* makes = static_cast<mainWindow*>(window)->generalConfigPage()->PopupMenu1_GC_HWType();
    const int wanted = makes->findText(make);
    for (int turns = 0;
         turns < 30 && wanted >= 0 && makes->isVisible() && makes->isEnabled() && makes->currentIndex() != wanted;
         ++turns) {
        const QPoint at = pointIn(makes);
        note(QStringLiteral("wheel on PopupMenu1_GC_HWType at %1 (towards %2)").arg(pointText(at), make));
        wheel(window, at, makes->currentIndex() > wanted ? 1 : -1);
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return false;
        }
    }
    return true;
}

void Walker::restoreLapCounter(QWidget* window)
{
    auto* main = static_cast<mainWindow*>(window);
    if (main->PagePanel1()->value() != mainWindow::kGeneralConfigPage) {
        clickNavigation(window, main->generalConfigCButton(), QStringLiteral("to set the lap counter back"));
        return;
    }
    GeneralConfigPage& page = *main->generalConfigPage();
    if (!wheelMakeTo(window, m_plan.make()) || m_plan.keyboardMake) {
        return;
    }
    // The decoder's port, typed into the port box as a director types a port the system does
    // not list, then opened with the make.
    QComboBox* ports = page.selectDevicePopUpMenu();
    QPointer<QLineEdit> field = ports->lineEdit();
    if (field && field->isVisible() && field->isEnabled() && ports->currentText() != m_plan.port) {
        const QPoint at = pointIn(field);
        note(QStringLiteral("click selectDevicePopUpMenu at %1 and type the decoder's port").arg(pointText(at)));
        click(window, at);
        if (!field || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return;
        }
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, m_plan.port);
        QTest::keyClick(field, Qt::Key_Return);
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return;
        }
    }
    QWidget* open = page.openButton();
    if (open->isVisible() && open->isEnabled()) {
        const QPoint at = pointIn(open);
        note(QStringLiteral("click openButton at %1 (the decoder's port, with its make)").arg(pointText(at)));
        click(window, at);
    }
}

QString Walker::missingRacerCode() const
{
    const raceObject* r = race();
    if (!r) {
        return {};
    }
    QStringList missing;
    for (const QString& code : m_plan.codes) {
        const bool carried = std::any_of(r->racers.begin(), r->racers.end(), [&code](const raceCarPtr& racer) {
            return racer && racer->Enabled && racer->UID.compare(code, Qt::CaseInsensitive) == 0;
        });
        if (!carried) {
            missing.append(code);
        }
    }
    return m_plan.codes.size() - missing.size() < 2 ? missing.value(0) : QString();
}

void Walker::restoreRacer(QWidget* window, const QString& code)
{
    auto* main = static_cast<mainWindow*>(window);
    if (main->PagePanel1()->value() != mainWindow::kEditRacersPage) {
        clickNavigation(window, main->editRacersCButton(), QStringLiteral("to put a racer back"));
        return;
    }
    EditRacersPage& page = *main->editRacersPage();
    const auto blocked = [] { return QApplication::activeModalWidget() || QApplication::activePopupWidget(); };
    QWidget* create = page.createNewRacerButton();
    if (!create->isVisible() || !create->isEnabled()) {
        return;
    }
    note(QStringLiteral("click createNewRacerButton, then name, code %1, enabled and save (the racer of a code the "
                        "passings are sent for)")
             .arg(code));
    click(window, pointIn(create));
    const QPointer<QLineEdit> name = page.nameField();
    const QPointer<QComboBox> codes = page.uidField();
    if (blocked() || !name || !codes || !codes->lineEdit() || !name->isEnabled() || !codes->isEnabled()) {
        return;
    }
    click(window, pointIn(name));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    typeText(name, QStringLiteral("Racer ") + code);
    if (blocked() || !codes) {
        return;
    }
    click(window, pointIn(codes->lineEdit()));
    if (blocked() || !codes || !codes->lineEdit()) {
        return;
    }
    QTest::keyClick(codes->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    typeText(codes->lineEdit(), code);
    QAbstractButton* enabled = page.CheckBox_ER_Enabled();
    if (blocked() || !enabled->isVisible() || !enabled->isEnabled()) {
        return;
    }
    if (!enabled->isChecked()) {
        click(window, pointIn(enabled));
    }
    QWidget* save = page.saveButton();
    if (!blocked() && save->isVisible() && save->isEnabled()) {
        click(window, pointIn(save));
    }
}

void Walker::startRace(QWidget* window)
{
    auto* main = static_cast<mainWindow*>(window);
    if (!lapCounterAsPlanned()) {
        // The walk may have picked another make or port: the race would hear none of its
        // passings.
        restoreLapCounter(window);
        return;
    }
    if (const QString code = missingRacerCode(); !code.isEmpty()) {
        // Nor would it with the racers of the plan's codes deleted, disabled or given others.
        restoreRacer(window, code);
        return;
    }
    if (main->PagePanel1()->value() != mainWindow::kRaceConfigPage) {
        // Every start the walk makes goes by the configuration page, where it bounds the race.
        clickNavigation(window, main->raceConfigCButton(), QStringLiteral("to start a race"));
        return;
    }
    // The director sets a short race before starting it: the walk may have typed anything into
    // these fields before, and a count-down or time limit left long would park the run.
    RaceConfigPage& config = *main->raceConfigPage();
    // Mostly a race with an end rule; now and then Free Play, which the walk ends itself.
    static const QList<int> kinds = {1, 1, 1, 1, 0, 0, 2, 2, 3, 4};
    const int kind = pick(kinds);
    QComboBox* type = config.raceTypePopUpBox();
    for (int turns = 0; turns < 6 && type->isVisible() && type->isEnabled() && type->currentIndex() != kind; ++turns) {
        const QPoint at = pointIn(type);
        note(QStringLiteral("wheel on raceTypePopUpBox at %1 (towards race type %2)").arg(pointText(at)).arg(kind));
        wheel(window, at, type->currentIndex() > kind ? 1 : -1);
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return;
        }
    }
    const QList<QPair<QLineEdit*, QString>> fields = {
        {config.countDownTimeField(), QString::number(between(1, 3))},
        {config.lapsField(), QString::number(between(3, 5))},
        // Half the races without a least lap time, where a passing read twice is two laps. It is
        // pasted: typed, its first key "0" alone reads as the default of 1.
        {config.minLapTimeField(), chance(0.5) ? QStringLiteral("0.00") : QStringLiteral("1")},
        {config.timeLimitField(), QStringLiteral("1")},
        {config.timeOutField(), QString::number(between(3, 12))},
    };
    for (const auto& [field, value] : fields) {
        if (!field->isVisible() || !field->isEnabled()) {
            continue;
        }
        const QPoint at = pointIn(field);
        const bool paste = value == u"0.00";
        note(QStringLiteral("click %1 at %2 and %3 \"%4\" over it")
                 .arg(describe(field), pointText(at), paste ? QStringLiteral("paste") : QStringLiteral("type"), value));
        QPointer<QLineEdit> typed = field;
        click(window, at);
        if (!typed || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return;
        }
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        if (paste && typed) {
            QGuiApplication::clipboard()->setText(value);
            QTest::keyClick(typed, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeText(typed, value);
        }
        if (!typed || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return;
        }
        if (typed->isEnabled() && typed->text().toDouble() != value.toDouble()) {
            // The field did not take the bound: no start with what it holds.
            note(QStringLiteral("%1 holds \"%2\": no start").arg(describe(field), typed->text().left(40)));
            return;
        }
    }
    QWidget* button = config.startRaceButton();
    if (button && button->isVisible() && button->isEnabled()) {
        const QPoint at = pointIn(button);
        note(QStringLiteral("click %1 to start a race at %2").arg(describe(button), pointText(at)));
        click(window, at);
    }
}

void Walker::endLongRace(QWidget* window)
{
    auto* main = static_cast<mainWindow*>(window);
    QWidget* button = main->raceScreenPage()->stopRaceButton();
    if (main->PagePanel1()->value() == mainWindow::kRaceScreenPage && button->isVisible() && button->isEnabled()) {
        const QPoint at = pointIn(button);
        note(QStringLiteral("click stopRaceButton at %1 (the race has gone on %2 steps)")
                 .arg(pointText(at))
                 .arg(m_raceSteps));
        click(window, at);
        return;
    }
    clickNavigation(window, main->raceScreenCButton(), QStringLiteral("to end a long race"));
}

void Walker::pauseOrResumeRace(QWidget* window)
{
    auto* main = static_cast<mainWindow*>(window);
    QWidget* button = main->raceScreenPage()->startStopButton();
    if (main->PagePanel1()->value() == mainWindow::kRaceScreenPage && button->isVisible() && button->isEnabled()) {
        const QPoint at = pointIn(button);
        note(QStringLiteral("click startStopButton (pause or resume) at ") + pointText(at));
        click(window, at);
        return;
    }
    // The Keyboard make takes its keys as passings: only the race screen's button pauses.
    if ((m_plan.keyboardMake || chance(0.5)) &&
        clickNavigation(window, main->raceScreenCButton(), QStringLiteral("to pause or resume"))) {
        return;
    }
    QWidget* focus = window->focusWidget();
    QWidget* target = focus && focus->window() == window && !isTextInput(focus) ? focus : window;
    note(QStringLiteral("key 'p' (pause or resume) on ") + describe(target));
    key(target, 0, QStringLiteral("p"));
}

bool Walker::clickOtherTab(QWidget* window)
{
    QList<QPair<QTabBar*, int>> tabs;
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (!bar->isVisible() || !bar->isEnabled()) {
            continue;
        }
        for (int tab = 0; tab < bar->count(); ++tab) {
            if (tab != bar->currentIndex() && bar->isTabEnabled(tab)) {
                tabs.append({bar, tab});
            }
        }
    }
    if (tabs.isEmpty()) {
        return false;
    }
    const auto [bar, tab] = pick(tabs);
    const QPoint at = pointIn(bar, bar->tabRect(tab));
    if (at.x() < 0) {
        return false;
    }
    note(QStringLiteral("click tab %1 '%2' of %3 at %4").arg(tab).arg(bar->tabText(tab), describe(bar), pointText(at)));
    click(window, at);
    return true;
}

void Walker::workClubEvents(QWidget* window)
{
    auto* main = static_cast<mainWindow*>(window);
    if (main->PagePanel1()->value() != mainWindow::kClubEventsPage) {
        if (sameText(G_Preferences->hardwareType, "Keyboard")) {
            // With the Keyboard make every key is a passing and none a command: the director
            // sets another make first (a start sets the planned one back).
            if (main->PagePanel1()->value() != mainWindow::kGeneralConfigPage &&
                !clickNavigation(window, main->generalConfigCButton(), QStringLiteral("to reach the club events"))) {
                return;
            }
            if (!wheelMakeTo(window, QStringLiteral("I-Lap")) || sameText(G_Preferences->hardwareType, "Keyboard")) {
                return;
            }
        }
        QWidget* focus = window->focusWidget();
        QWidget* target = focus && focus->window() == window && !isTextInput(focus) ? focus : window;
        note(QStringLiteral("key 'm' (the club events) on ") + describe(target));
        key(target, 0, QStringLiteral("m"));
        return;
    }
    auto* tree = window->findChild<QWidget*>(QStringLiteral("emControlTree1"));
    auto* rows = tree ? tree->findChild<QAbstractItemView*>(QStringLiteral("emListbox")) : nullptr;
    if (!rows) {
        return;
    }
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : tree->findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(QLatin1String("PushButton")) && button->isVisible() &&
            button->isEnabled()) {
            buttons.append(button);
        }
    }
    auto* events = window->findChild<QComboBox*>(QStringLiteral("PopupMenu_EM_Events"));
    auto* create = window->findChild<QAbstractButton*>(QStringLiteral("PushButton_EM_CreateEvent"));
    if (buttons.isEmpty() && events && events->lineEdit() && create && events->isVisible() && events->isEnabled()) {
        // No event loaded: one made, as a director names the evening's event.
        const QString name = QStringLiteral("Club night %1").arg(between(1, 9));
        note(QStringLiteral("type the event name \"%1\" and click PushButton_EM_CreateEvent").arg(name));
        const QPointer<QLineEdit> field = events->lineEdit();
        click(window, pointIn(field));
        if (!field || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            return;
        }
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        typeText(field, name);
        if (create->isVisible() && create->isEnabled() && !QApplication::activeModalWidget() &&
            !QApplication::activePopupWidget()) {
            click(window, pointIn(create));
        }
        return;
    }
    // A row of the tree at any depth (a folder opens with a double click), then a button.
    QList<QModelIndex> shown;
    const QRect area = rows->viewport()->rect();
    for (int y = 2; y < area.height(); y += 6) {
        const QModelIndex index = rows->indexAt(QPoint(area.width() / 2, y));
        if (index.isValid() && !shown.contains(index.siblingAtColumn(0))) {
            shown.append(index.siblingAtColumn(0));
        }
    }
    if (!shown.isEmpty() && (buttons.isEmpty() || chance(0.6))) {
        // Deeper rows come up more (a class's racers and heats lie under it), and a closed
        // folder is mostly opened.
        QList<QModelIndex> weighted;
        for (const QModelIndex& row : std::as_const(shown)) {
            weighted.append(row);
            for (QModelIndex up = row.parent(); up.isValid(); up = up.parent()) {
                weighted.append(row);
            }
        }
        const QModelIndex index = pick(weighted);
        const QPoint at = pointIn(rows->viewport(), rows->visualRect(index));
        if (at.x() < 0) {
            return;
        }
        const auto* folders = qobject_cast<const QTreeView*>(rows);
        const bool closed = folders && rows->model()->hasChildren(index) && !folders->isExpanded(index);
        const bool open = chance(closed ? 0.7 : 0.2);
        note(QStringLiteral("%1 the event tree's row '%2' at %3")
                 .arg(open ? QStringLiteral("double-click") : QStringLiteral("click"),
                      index.data().toString().left(40),
                      pointText(at)));
        if (open) {
            doubleClick(window, at);
        } else {
            click(window, at);
        }
        // Mostly a button for that row at once: its captions follow the row chosen.
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || chance(0.3)) {
            return;
        }
        buttons.clear();
        for (QAbstractButton* button : tree->findChildren<QAbstractButton*>()) {
            if (button->objectName().startsWith(QLatin1String("PushButton")) && button->isVisible() &&
                button->isEnabled()) {
                buttons.append(button);
            }
        }
    }
    if (!buttons.isEmpty()) {
        QAbstractButton* button = pick(buttons);
        const QPoint at = pointIn(button);
        note(QStringLiteral("click the event tree's button %1 '%2' at %3")
                 .arg(button->objectName(), button->text(), pointText(at)));
        click(window, at);
    }
}

void Walker::actOnPopup(QWidget* popup)
{
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
        QList<QAction*> actions;
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                actions.append(action);
            }
        }
        if (!actions.isEmpty() && chance(0.8)) {
            QAction* action = pick(actions);
            const QPoint at = menu->actionGeometry(action).center();
            note(QStringLiteral("click menu item '%1' at %2").arg(action->text(), pointText(at)));
            click(menu, at);
            return;
        }
    } else if (auto* view = popup->findChild<QAbstractItemView*>()) {
        QList<QModelIndex> rows;
        const QRect shown = view->viewport()->rect();
        const auto* listView = qobject_cast<QListView*>(view);
        const int column = listView ? listView->modelColumn() : 0;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()) && row < 500; ++row) {
            const QModelIndex index = view->model()->index(row, column, view->rootIndex());
            if ((index.flags() & Qt::ItemIsEnabled) && view->visualRect(index).intersects(shown)) {
                rows.append(index);
            }
        }
        const int roll = between(0, 99);
        if (!rows.isEmpty() && roll < 75) {
            const QModelIndex index = pick(rows);
            const QPoint at = pointIn(view->viewport(), view->visualRect(index));
            note(QStringLiteral("click row %1 '%2' of the pop-up list at %3")
                     .arg(index.row())
                     .arg(index.data().toString().left(40), pointText(at)));
            if (at.x() >= 0) {
                click(popup, at);
            }
            return;
        }
        if (roll < 85) {
            const QPoint at = pointIn(view->viewport());
            note(QStringLiteral("wheel on the pop-up list"));
            wheel(popup, at, chance(0.5) ? -1 : 1);
            return;
        }
        if (roll < 92) {
            note(QStringLiteral("keys Down, Return on the pop-up list"));
            QPointer<QWidget> target = view;
            key(view, Qt::Key_Down);
            if (target) {
                key(view, Qt::Key_Return);
            }
            return;
        }
    }
    note(QStringLiteral("key Escape on the pop-up ") + describe(popup));
    key(popup, Qt::Key_Escape);
}

void Walker::actOnControl(QWidget* window)
{
    const QList<Control> controls = controlsOf(window);
    int total = 0;
    for (const Control& control : controls) {
        total += control.weight;
    }
    if (total == 0) {
        note(QStringLiteral("nothing to use in ") + describe(window));
        return;
    }
    const QString windowName = QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('/');
    for (const Control& control : controls) {
        m_seen.insert(windowName + describe(control.widget));
    }
    const auto choose = [&] {
        int roll = between(0, total - 1);
        for (const Control& control : controls) {
            if (roll < control.weight) {
                return &control;
            }
            roll -= control.weight;
        }
        return &controls.front();
    };
    const Control* chosen = choose();
    // A director seldom ends a race by hand: the end button, among the race screen's few
    // controls, would otherwise end most races before their rule does.
    const mainWindow* main = mainWindow::openInstance();
    const raceObject* r = race();
    if (main && r && r->M_RaceActive && chosen->widget == main->raceScreenPage()->stopRaceButton() && chance(0.75)) {
        chosen = choose();
    }
    QWidget* widget = chosen->widget;
    const QString name = describe(widget);
    m_used.insert(windowName + name);
    switch (chosen->kind) {
    case Kind::Label: {
        const QPoint at = pointIn(widget);
        if (chance(0.4)) {
            note(QStringLiteral("double-click %1 at %2").arg(name, pointText(at)));
            doubleClick(window, at);
        } else {
            note(QStringLiteral("click %1 at %2").arg(name, pointText(at)));
            click(window, at);
        }
        return;
    }
    case Kind::List:
        actOnList(widget);
        return;
    case Kind::Heading: {
        auto* heading = static_cast<QHeaderView*>(widget);
        QList<int> sections;
        for (int i = 0; i < heading->count(); ++i) {
            if (!heading->isSectionHidden(i) && heading->sectionSize(i) > 4) {
                sections.append(i);
            }
        }
        if (sections.isEmpty()) {
            break;
        }
        const int section = pick(sections);
        const QRect rect(
            heading->sectionViewportPosition(section), 0, heading->sectionSize(section), heading->height());
        const int roll2 = between(0, 9);
        if (roll2 < 7) {
            const QPoint at = pointIn(heading->viewport(), rect.adjusted(4, 0, -4, 0));
            note(QStringLiteral("click heading %1 of %2 at %3").arg(section).arg(name, pointText(at)));
            if (at.x() >= 0) {
                click(window, at);
            }
        } else if (roll2 < 8) {
            const QPoint at = pointIn(heading->viewport(), rect.adjusted(4, 0, -4, 0));
            note(QStringLiteral("double-click heading %1 of %2 at %3").arg(section).arg(name, pointText(at)));
            if (at.x() >= 0) {
                doubleClick(window, at);
            }
        } else {
            // The edge between two headings: a drag resizes the column.
            const QPoint edge = heading->viewport()->mapTo(window, QPoint(rect.right() - 1, rect.center().y()));
            const QPoint to = edge + QPoint(between(-60, 60), 0);
            note(QStringLiteral("drag the edge of heading %1 of %2 from %3 to %4")
                     .arg(section)
                     .arg(name, pointText(edge), pointText(to)));
            drag(window, edge, to);
        }
        return;
    }
    case Kind::Combo: {
        auto* combo = static_cast<QComboBox*>(widget);
        const QPoint at = pointIn(widget);
        const int roll2 = between(0, 9);
        if (combo->isEditable() && roll2 < 4) {
            const QString text = randomText(m_rng).left(kLongestTyped);
            note(QStringLiteral("click %1 at %2 and type \"%3\"").arg(name, pointText(at), text.left(60)));
            QPointer<QComboBox> box = combo;
            click(window, at);
            if (box && box->lineEdit() && !QApplication::activePopupWidget()) {
                typeText(box->lineEdit(), text);
                if (box && box->lineEdit() && chance(0.5)) {
                    key(box->lineEdit(), Qt::Key_Return);
                }
            }
        } else if (roll2 < 8) {
            note(QStringLiteral("click %1 at %2 (opens its list)").arg(name, pointText(at)));
            click(window, at);
        } else {
            note(QStringLiteral("wheel on %1 at %2").arg(name, pointText(at)));
            wheel(window, at, chance(0.5) ? 1 : -1);
        }
        return;
    }
    case Kind::TextField:
    case Kind::TextArea:
    case Kind::SpinBox: {
        const QPoint at = pointIn(widget);
        const QString text = chosen->kind == Kind::SpinBox ? QString::number(between(-5, 500)) : randomText(m_rng);
        const int roll2 = between(0, 9);
        if (roll2 == 0) {
            note(QStringLiteral("right-click %1 at %2 (its menu)").arg(name, pointText(at)));
            click(window, at, Qt::RightButton);
            return;
        }
        if (roll2 == 1 && chosen->kind != Kind::SpinBox) {
            note(QStringLiteral("drop the text \"%1\" on %2 at %3").arg(text.left(80), name, pointText(at)));
            dropText(window, at, text);
            return;
        }
        QPointer<QWidget> field = widget;
        note(QStringLiteral("click %1 at %2 and %3 \"%4\"")
                 .arg(name,
                      pointText(at),
                      text.size() > kLongestTyped ? QStringLiteral("paste") : QStringLiteral("type"))
                 .arg(text.left(80)));
        click(window, at);
        if (!field || (QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget() != window)) {
            return;
        }
        QWidget* focus = window->focusWidget();
        QWidget* target = focus && focus->window() == window ? focus : field.data();
        QPointer<QWidget> typed = target;
        if (roll2 < 4) {
            // Replace what is there: select all, then type.
            QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        }
        if (typed && text.size() > kLongestTyped) {
            // A long text comes by the clipboard, as a user pastes it: typed key by key it would
            // hold the event loop for seconds, which no typist does.
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(typed, Qt::Key_V, Qt::ControlModifier);
        } else if (typed) {
            typeText(typed, text);
        }
        if (typed && chance(0.3)) {
            key(typed, chance(0.7) ? Qt::Key_Return : Qt::Key_Tab);
        }
        return;
    }
    case Kind::Slider: {
        const QPoint at = pointIn(widget);
        const int roll2 = between(0, 9);
        if (roll2 < 4) {
            note(QStringLiteral("click %1 at %2").arg(name, pointText(at)));
            click(window, at);
        } else if (roll2 < 7) {
            const QPoint to = pointIn(widget);
            note(QStringLiteral("drag %1 from %2 to %3").arg(name, pointText(at), pointText(to)));
            drag(window, at, to);
        } else {
            note(QStringLiteral("wheel on %1 at %2").arg(name, pointText(at)));
            wheel(window, at, chance(0.5) ? -1 : 1);
        }
        return;
    }
    case Kind::Tabs: {
        auto* tabs = static_cast<QTabBar*>(widget);
        const int tab = between(0, tabs->count() - 1);
        const QPoint at = pointIn(widget, tabs->tabRect(tab));
        note(QStringLiteral("click tab %1 of %2 at %3").arg(tab).arg(name, pointText(at)));
        if (at.x() >= 0) {
            click(window, at);
        }
        return;
    }
    case Kind::Canvas:
    case Kind::Button: {
        const QPoint at = pointIn(widget);
        const int roll2 = between(0, 19);
        if (roll2 == 0) {
            note(QStringLiteral("double-click %1 at %2").arg(name, pointText(at)));
            doubleClick(window, at);
        } else if (roll2 == 1 && chosen->kind == Kind::Canvas) {
            const QPoint to = pointIn(widget);
            note(QStringLiteral("drag on %1 from %2 to %3").arg(name, pointText(at), pointText(to)));
            drag(window, at, to);
        } else {
            note(QStringLiteral("click %1 at %2").arg(name, pointText(at)));
            click(window, at);
        }
        return;
    }
    }
    note(QStringLiteral("nothing to do on ") + name);
}

void Walker::actOnList(QWidget* widget)
{
    auto* view = static_cast<QAbstractItemView*>(widget);
    QWidget* window = view->window();
    const QString name = describe(view);
    QAbstractItemModel* model = view->model();
    QWidget* viewport = view->viewport();
    const QRect shown = viewport->rect();
    QList<QModelIndex> cells;
    QList<QModelIndex> checkCells;
    if (model) {
        const int rows = std::min(model->rowCount(view->rootIndex()), 400);
        const int columns = model->columnCount(view->rootIndex());
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                if (!view->visualRect(index).intersects(shown)) {
                    continue;
                }
                cells.append(index);
                if ((index.flags() & Qt::ItemIsUserCheckable) && (index.flags() & Qt::ItemIsEnabled) &&
                    index.data(Qt::CheckStateRole).isValid()) {
                    checkCells.append(index);
                }
            }
        }
    }
    const int roll = between(0, 99);
    if (!checkCells.isEmpty() && roll < 45) {
        // A check box in a cell: the user clicks the box itself.
        const QModelIndex index = pick(checkCells);
        const QRect box = checkBoxOf(*view, index);
        const QPoint at = viewport->mapTo(window, box.center());
        note(QStringLiteral("click the check box of row %1 column %2 of %3 at %4 (was %5)")
                 .arg(index.row())
                 .arg(index.column())
                 .arg(name, pointText(at))
                 .arg(index.data(Qt::CheckStateRole).toInt()));
        click(window, at);
        return;
    }
    if (!cells.isEmpty() && roll < 80) {
        const QModelIndex index = pick(cells);
        const QPoint at = pointIn(viewport, view->visualRect(index));
        if (at.x() < 0) {
            return;
        }
        if (chance(0.2)) {
            note(QStringLiteral("double-click row %1 column %2 of %3 at %4")
                     .arg(index.row())
                     .arg(index.column())
                     .arg(name, pointText(at)));
            doubleClick(window, at);
        } else {
            note(QStringLiteral("click row %1 column %2 of %3 at %4")
                     .arg(index.row())
                     .arg(index.column())
                     .arg(name, pointText(at)));
            click(window, at);
        }
        return;
    }
    const QPoint at = pointIn(viewport);
    if (at.x() < 0) {
        return;
    }
    if (roll < 88) {
        note(QStringLiteral("wheel on %1 at %2").arg(name, pointText(at)));
        wheel(window, at, chance(0.5) ? -1 : 1);
    } else if (roll < 94) {
        const QPoint to = pointIn(viewport);
        note(QStringLiteral("drag in %1 from %2 to %3").arg(name, pointText(at), pointText(to)));
        drag(window, at, to);
    } else {
        note(QStringLiteral("click the empty part of %1 at %2").arg(name, pointText(at)));
        click(window, at);
    }
}
