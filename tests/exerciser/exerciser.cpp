// The exerciser: the real program, started as main() starts it on a fresh program folder with the
// built-in theme, driven by a seeded walk of real input (clicks, double clicks, wheel, drags,
// drops and keys on what is visible and enabled) while races take passings from a lap counter. It
// fails on a crash or a sanitizer report, a crash report of the program, an event loop that
// stalls, a modal window opened inside a race-clock tick, a damaged database, a stored race whose
// rows disagree or whose laps, places, gaps, best laps and ranks disagree with the passings the
// walk gave it, a race the program was closed in during its count-down that is still stored, a
// serial port opened other than the walk's own line, and a walk that drove too little: no race
// started, no passings, no race that ended by its own rule and was stored, or too few of the
// windows' controls used. A failure prints the last steps and the command that replays the seed.
//
//   exerciser [--seed N] [--steps N] [--make ilap|keyboard] [--verbose]

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleHints>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <random>

#include <sys/stat.h>

#include "PassingLog.h"
#include "PtyPair.h"
#include "RandomSeams.h"
#include "StepClock.h"
#include "StepLog.h"
#include "StoredRacesCheck.h"
#include "Walker.h"
#include "app/App.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "hardware/ListedPorts.h"
#include "ui/main/mainWindow.h"

#if defined(__SANITIZE_ADDRESS__)
// The same options whoever starts it: leaks of the libraries at exit are not this program's
// faults, an abort (a Qt fatal error) is reported with its stack. Qt's libraries are not
// instrumented, so a use of freed memory inside them is seen only when it crashes: freed memory
// is overwritten with a byte that makes any pointer read from it fault.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:handle_abort=1:print_summary=1:max_free_fill_size=1048576:free_fill_byte=85";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

namespace {

struct Options
{
    WalkPlan plan;
    bool makeGiven = false;
    bool verbose = false;
};

bool s_verbose = false;

/// The least share of the controls seen in the windows that a walk acts on, in percent.
constexpr double kLeastControlShare = 30;

/// Qt's own messages go into the step log (the usual ones from test input are left out).
void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        std::abort();
    }
    if (s_verbose) {
        std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
    }
    static QString last;
    if (message.contains(QLatin1String("not accepted by receiving widget")) ||
        message.startsWith(QLatin1String("This plugin does not support")) || message == last) {
        return;
    }
    last = message;
    StepLog::note(QStringLiteral("    qt: ") + message.left(200));
}

bool parse(int argc, char** argv, Options& options)
{
    options.plan.seed = quint64(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (arg == u"--seed" && !value.isEmpty()) {
            options.plan.seed = value.toULongLong();
            ++i;
        } else if (arg == u"--steps" && !value.isEmpty()) {
            options.plan.steps = value.toInt();
            ++i;
        } else if (arg == u"--make" && (value == u"ilap" || value == u"keyboard")) {
            options.plan.keyboardMake = value == u"keyboard";
            options.makeGiven = true;
            ++i;
        } else if (arg == u"--verbose") {
            options.verbose = true;
        } else {
            std::fprintf(stderr, "usage: %s [--seed N] [--steps N] [--make ilap|keyboard] [--verbose]\n", argv[0]);
            return false;
        }
    }
    if (!options.makeGiven) {
        // Odd seeds race with the Keyboard make, even ones with a decoder on a serial line.
        options.plan.keyboardMake = options.plan.seed % 2 == 1;
    }
    return true;
}

/// The run's own folder, removed at its end. Its name is as wide in every run (the process id in
/// seven digits, not random letters), so that a message box that shows a path in it is laid out
/// alike and a seed's clicks on it land alike.
struct RunFolder
{
    RunFolder()
        : path(QDir::temp().filePath(
              QStringLiteral("brenmoor-exerciser-%1").arg(QCoreApplication::applicationPid(), 7, 10, QLatin1Char('0'))))
    {
        QDir(path).removeRecursively();
        QDir().mkpath(path);
    }

    ~RunFolder()
    {
        QDir(path).removeRecursively();
    }

    QString filePath(const QString& name) const
    {
        return QDir(path).filePath(name);
    }

    const QString path;
};

/// The files that lie beside the program, copied into the fresh program folder.
void copyData(const QString& programFolder)
{
    const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
    QDirIterator files(data.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = QDir(programFolder).filePath(data.relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}

/// The database a first start leaves, with what a club sets up before its first race night:
/// the lap counter, a short lap race and a few racers (names a user may well type).
void prepareDatabase(const WalkPlan& plan, const QString& port)
{
    G_allowedtext = GM_AllowedTextSet();
    if (!GM_OpenDatabase()) {
        StepLog::fail(QStringLiteral("the first start could not make its database"));
    }
    GM_UpgradeDatabase();
    const QList<QPair<QString, QString>> settings = {
        {QStringLiteral("hardwareType"), plan.make()},
        {QStringLiteral("comPort"), plan.keyboardMake ? QStringLiteral("none") : port},
        {QStringLiteral("raceType"), QStringLiteral("Lap")},
        {QStringLiteral("numLaps"), QStringLiteral("6")},
        {QStringLiteral("minLapTime"), plan.keyboardMake ? QStringLiteral("0") : QStringLiteral("1")},
        {QStringLiteral("countDownTime"), QStringLiteral("1")},
        {QStringLiteral("timeOut"), QStringLiteral("600")},
        {QStringLiteral("roundType"), QStringLiteral("Practice")},
        {QStringLiteral("useAudio"), QStringLiteral("FALSE")},
        {QStringLiteral("checkForUpdates"), QStringLiteral("FALSE")},
        {QStringLiteral("windowMaximize"), QStringLiteral("FALSE")},
        {QStringLiteral("windowWidth"), QStringLiteral("1024")},
        {QStringLiteral("windowHeight"), QStringLiteral("768")},
    };
    for (const auto& [name, value] : settings) {
        G_Database->sqlExecute(QStringLiteral("DELETE FROM preferences_table WHERE name=?;"), {name});
        G_Database->sqlExecute(QStringLiteral("INSERT INTO preferences_table(name, value) VALUES (?, ?);"),
                               {name, value});
    }
    static const QStringList names = {QStringLiteral("Ann O'Neil"),
                                      QStringLiteral("<b>Bo</b> & Co"),
                                      QStringLiteral("Zoë \"Z\" Ström"),
                                      QStringLiteral("Dave"),
                                      QStringLiteral("Eve")};
    for (int i = 0; i < plan.codes.size(); ++i) {
        G_Database->sqlExecute(
            QStringLiteral("INSERT INTO racer_table(racer_id, name, uid, enabled) VALUES (?, ?, ?, 1);"),
            {i + 1, names[i % names.size()], plan.codes[i]});
    }
    G_Database->commit();
    if (G_Database->error()) {
        StepLog::fail(QStringLiteral("the first start's settings could not be stored: ") + G_Database->errorMessage());
    }
    G_Database->close();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        return 2;
    }
    WalkPlan& plan = options.plan;
    s_verbose = options.verbose;
    StepLog::setEcho(options.verbose);
    // An I-Lap decoder sends codes of exactly 7 characters: "CAR1000" to "CAR5000" (a pattern
    // "CAR%1000" would read as the place-marker %10 and give 6).
    for (int i = 1; i <= 5; ++i) {
        plan.codes.append(plan.keyboardMake ? QString::number(i) : QStringLiteral("CAR%1").arg(i * 1000));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A runtime folder of its own: the single-instance guard of another run is not this one's.
    const RunFolder root;
    const QString programFolder = root.filePath(QStringLiteral("program"));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(programFolder);
    QDir().mkpath(runtime);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("HOME", root.path.toLocal8Bit());
    // Temporary files, the pty's links among them, go inside the run's folder, which every end of
    // the run removes.
    qputenv("TMPDIR", root.path.toLocal8Bit());

    const QString replay = QStringLiteral("%1 --seed %2 --steps %3 --make %4")
                               .arg(QString::fromLocal8Bit(argv[0]))
                               .arg(plan.seed)
                               .arg(plan.steps)
                               .arg(plan.keyboardMake ? QStringLiteral("keyboard") : QStringLiteral("ilap"));
    StepLog::setReplay(replay);
    std::printf("exerciser: seed %llu, %d steps, lap counter %s\nreplay: %s\n",
                static_cast<unsigned long long>(plan.seed),
                plan.steps,
                plan.keyboardMake ? "Keyboard" : "I-Lap on a pty",
                replay.toLocal8Bit().constData());
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    StepLog::installCrashHooks();
    qInstallMessageHandler(onQtMessage);
    copyData(programFolder);

    App app(argc, argv);
    // A quick hand's double-click time: a pop-up list takes clicks that much after it opens.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(150);
    // The program's seams answered at random: nobody is there to press a message box's button.
    RandomNotifier notifier(plan.seed * 31 + 1);
    RandomFileDialogs dialogs(plan.seed * 31 + 2, programFolder, root.filePath(QStringLiteral("user files")));
    RandomColorDialogs colours(plan.seed * 31 + 3);
    LoggingUrlOpener urls;
    StepMailCourier mail(plan.seed * 31 + 4);
    GM_SetNotifier(&notifier);
    GM_SetFileDialogs(&dialogs);
    GM_SetColorDialogs(&colours);
    GM_SetUrlOpener(&urls);
    GM_SetBaseFolder(programFolder);

    std::unique_ptr<PtyPair> line;
    if (!plan.keyboardMake) {
        line = std::make_unique<PtyPair>();
        if (!line->isReady()) {
            StepLog::fail(QStringLiteral("no pty pair: ") + line->errorText());
        }
    }
    StepLog::setCleanup(line ? line->socatPid() : 0, root.path);
    plan.port = line ? line->driverPath() : QString();
    // The system lists only the walk's own line, whatever ports the machine has: a walk never
    // picks or opens a port another program may hold, and replays alike on every machine.
    GM_SetPortLister([port = plan.port] {
        return port.isEmpty() ? QList<ListedPort>() : QList<ListedPort>{{port, port}};
    });
    prepareDatabase(plan, plan.port);

    StepClock stepClock;
    PassingLog passings(stepClock);
    RaceFeeder feeder(plan, line.get(), stepClock, passings);
    Walker walker(
        plan, feeder, passings, stepClock, notifier, mail, QDir(programFolder).filePath(QStringLiteral("dump.txt")));
    StepLog::note(QStringLiteral("start-up"));
    // As main() does: the start-up sequence runs once the event loop is ready.
    QTimer::singleShot(0, &app, [&app, &walker, &stepClock] {
        app.Event_Open();
        mainWindow* window = mainWindow::openInstance();
        if (!window || !window->windowOpened) {
            StepLog::fail(QStringLiteral("the main window did not open"));
        }
        // From here the program's clock moves with the walk's steps, from where it stands.
        stepClock.setNow(GM_Microseconds());
        GM_SetClock(&stepClock);
        StepLog::startHeartbeat();
        walker.start();
    });
    const int status = app.exec();
    StepLog::stopHeartbeat();
    if (!walker.completed()) {
        StepLog::fail(QStringLiteral("the program ended (status %1) before the walk was done").arg(status));
    }
    StepLog::note(QStringLiteral("checks of the database"));
    if (G_Database) {
        G_Database->close();
    }
    const StoredRacesReport report = checkStoredRaces(QDir(programFolder).filePath(QStringLiteral("BrenmoorDB")));
    const WalkFigures figures = walker.figures();
    long long worstWall = 0;
    long long worstCpu = 0;
    StepLog::worstGap(&worstWall, &worstCpu);
    const double share = figures.controlsSeen > 0 ? 100.0 * figures.controlsUsed / figures.controlsSeen : 0;
    std::printf(
        "exerciser: seed %llu: %d steps in %.0f s; controls used %d of %d (%.0f%%); races started %d, ended by "
        "rule %d (stored %d), stopped %d, paused %d, stored %d; %d passings sent, %d for a racer in a running race; %d "
        "stored races checked against them (the places and gaps of %d laps in %d of them); %d e-mails answered; "
        "database: %d races, %d summary rows, %d lap rows; "
        "%s; longest event-loop gap "
        "%lld ms (%lld ms busy)\n",
        static_cast<unsigned long long>(plan.seed),
        plan.steps,
        double(clock.elapsed()) / 1000,
        figures.controlsUsed,
        figures.controlsSeen,
        share,
        figures.racesStarted,
        figures.endedByRule,
        figures.storedByRule,
        figures.stopped,
        figures.paused,
        figures.stored,
        feeder.passings(),
        passings.counted(),
        passings.checkedRaces(),
        passings.rankedLaps(),
        passings.rankedRaces(),
        mail.answered(),
        report.races,
        report.summaryRows,
        report.lapRows,
        figures.countDownClosedEvent > 0 ? "closed in a race's count-down" : "closed after the walk",
        worstWall,
        worstCpu);
    std::fflush(stdout);
    QStringList faults = report.faults;
    // The floors: a walk that drives nothing proves nothing.
    if (figures.racesStarted < 1) {
        faults.append(QStringLiteral("the walk started no race"));
    }
    if (passings.counted() < 10) {
        faults.append(
            QStringLiteral("%1 passings for a racer reached a running race (fewer than 10)").arg(passings.counted()));
    }
    if (figures.storedByRule < 1) {
        faults.append(QStringLiteral("no race ended by its own rule (lap or time limit) and was stored with laps"));
    }
    if (share < kLeastControlShare) {
        faults.append(QStringLiteral("the walk used %1% of the controls it saw (fewer than %2%)")
                          .arg(share, 0, 'f', 0)
                          .arg(kLeastControlShare));
    }
    if (figures.countDownClosedEvent > 0) {
        // Closed before it ran, the race leaves nothing: the close stores it without results,
        // which removes it.
        const QStringList left =
            tablesHoldingRace(QDir(programFolder).filePath(QStringLiteral("BrenmoorDB")), figures.countDownClosedEvent);
        if (!left.isEmpty()) {
            faults.append(QStringLiteral("the race \"%1\" (event %2), closed in its count-down, is still in the "
                                         "database (%3): a close before the race runs removes it")
                              .arg(figures.countDownClosedRace.left(80))
                              .arg(figures.countDownClosedEvent)
                              .arg(left.join(QStringLiteral(", "))));
        }
    }
    for (const QString& name : figures.unstoredRaces) {
        faults.append(
            QStringLiteral("the race \"%1\" ended by its rule, was reported stored, and has no laps in the database")
                .arg(name.left(80)));
    }
    if (!faults.isEmpty()) {
        StepLog::fail(QStringLiteral("after the walk:\n  ") + faults.join(QStringLiteral("\n  ")));
    }
    std::printf("exerciser: seed %llu passed\n", static_cast<unsigned long long>(plan.seed));
    std::fflush(stdout);
    return 0;
}
