// Pausing and resuming a race fed by a lap counter on a serial line and by the keys: the pause
// counts in no lap, whether the times come from the device's own clock or from the program's.
#include <QByteArray>
#include <ostream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "LapCounterRecords.h"
#include "LapInputFixture.h"
#include "raceday/RaceClock.h"
#include "raceday/RaceControl.h"

namespace {

/// A lap counter on the device end of a pty whose clock runs on the test's fake clock and
/// restarts whenever its reporting command arrives, as the real decoders' clocks do.
class ClockedDevice
{
public:
    ClockedDevice(PtyPair& line, const FakeClock& clock, QByteArray restartCommand)
        : m_line(line)
        , m_clock(clock)
        , m_restart(std::move(restartCommand))
    {}

    /// Reads what the driver sent; each reporting command restarts the clock now.
    void serve()
    {
        char chunk[256];
        ssize_t n = 0;
        while (m_line.deviceFd() >= 0 && (n = ::read(m_line.deviceFd(), chunk, sizeof chunk)) > 0) {
            m_in.append(chunk, n);
        }
        for (qsizetype at = m_in.indexOf(m_restart); !m_restart.isEmpty() && at >= 0; at = m_in.indexOf(m_restart)) {
            m_in.remove(0, at + m_restart.size());
            ++restarts;
            m_zero = m_clock.now;
        }
    }

    /// The device's own time, in seconds since its last restart.
    double seconds() const
    {
        return (m_clock.now - m_zero) / 1e6;
    }

    int restarts = 0;

private:
    PtyPair& m_line;
    const FakeClock& m_clock;
    QByteArray m_restart;
    QByteArray m_in;
    double m_zero = 0;
};

struct MakeCase
{
    const char* make;
    const char* code;
    /// The command on which the device restarts its clock; empty for a make without one.
    QByteArray restart;
    QByteArray (*record)(const QString& code, double seconds);
};

void PrintTo(const MakeCase& c, std::ostream* os)
{
    *os << c.make;
}

QByteArray ambRcRecord(const QString& code, double seconds)
{
    return "\x01@\t01\ta\t" + code.toLatin1() + "\t" + QByteArray::number(seconds, 'f', 3) + "\t001\r\n";
}

QByteArray lapZRecord(const QString& code, double seconds)
{
    const int ms = int(seconds * 1000 + 0.5);
    return "#x" + code.toLatin1() + QByteArray::number(ms, 16).rightJustified(6, '0') + "$";
}

/// A Brenmoor Dio passing: one byte, the car's number; the device gives no time.
QByteArray dioRecord(const QString& code, double /*seconds*/)
{
    return QByteArray(1, char(code.toInt()));
}

const QByteArray kILapReporting = QByteArray::fromHex("01250D0A");
const QByteArray kTrackmateReporting = QByteArray::fromHex("013F2C3230322C302C31312C0D0A");
const QByteArray kLapZStart = QByteArray::fromHex("235324");

class PauseResume : public LapInputFixture, public ::testing::WithParamInterface<MakeCase>
{
protected:
    PauseResume()
        : raceClock(race(), *prefs)
        , control(race(), *prefs, raceClock, *input, &db())
    {
        raceClock.setManualTicks(true);
        prefs->relayPort = QStringLiteral("none");
        race().countDownTime = 2;
        race().eventName = QStringLiteral("Club night");
        race().timeLimit = 45;
    }

    RaceClock raceClock;
    RaceControl control;
};

// The device's car shares the race with two racers timed by the keys: one from the start, one
// first seen after a resume. Every lap is measured in race time, whatever clock timed it: no
// pause counts in a lap, and a late racer's first lap runs from the race start.
TEST_P(PauseResume, ThePauseCountsInNoLapWhateverClockTimedThePassing)
{
    const MakeCase& c = GetParam();
    PtyPair line;
    ASSERT_TRUE(line.isReady()) << str(line.errorText());
    ClockedDevice device(line, clock, c.restart);
    const raceCarPtr car = addRacer(1);
    car->UID = QString::fromLatin1(c.code);
    const raceCarPtr keyed = addRacer(2);
    keyed->UID = QStringLiteral("x");
    const raceCarPtr late = addRacer(3);
    late->UID = QStringLiteral("y");
    for (const raceCarPtr& racer : {car, keyed, late}) {
        storeRacer(racer->theName, racer->UID, true);
    }

    input->selectHardwareType(QString::fromLatin1(c.make));
    ASSERT_EQ(input->savePrimaryPort(line.driverPath()), LapInput::SaveOutcome::Connected);
    raceClock.setDevices(nullptr, input->primaryCounter(), input->secondaryCounter());

    control.startOrStopRace();
    for (int i = 0; i < 10 && !race().M_RaceActive; ++i) {
        clock.now += 1e6;
        raceClock.countDownTimer_Action();
    }
    ASSERT_TRUE(race().M_RaceActive);
    const double start = race().M_StartTime;
    // Opening, the race start and the count-down's end each restart a device that has a clock.
    const int restartsAtStart = c.restart.isEmpty() ? 0 : 3;
    ASSERT_TRUE(PtyPair::waitFor([&] {
        device.serve();
        return device.restarts == restartsAtStart;
    })) << device.restarts;
    if (!c.restart.isEmpty()) {
        ASSERT_EQ(device.seconds(), 0.0);
    }

    double paused = 0;
    const auto at = [&](double raceSeconds) { clock.now = start + (raceSeconds + paused) * 1e6; };
    // The car passes `raceSeconds` into the race (pauses not counted).
    const auto passAt = [&](double raceSeconds) {
        at(raceSeconds);
        const int laps = car->lapCount;
        const bool joined = car->Active;
        line.writeDevice(c.record(car->UID, device.seconds()));
        return PtyPair::waitFor([&] { return car->lapCount > laps || car->Active != joined; });
    };
    const auto keyAt = [&](const raceCarPtr& racer, double raceSeconds) {
        at(raceSeconds);
        control.keyDown(racer->UID);
    };
    const auto pauseFor = [&](double atRaceSeconds, double seconds) {
        at(atRaceSeconds);
        control.keyDown(QStringLiteral("p"));
        EXPECT_EQ(race().state, RaceState::Paused);
        // The device goes on reporting and the keys are pressed; the passings are dropped.
        clock.now += seconds / 2 * 1e6;
        line.writeDevice(c.record(car->UID, device.seconds()));
        control.keyDown(keyed->UID);
        PtyPair::spin(100);
        clock.now += seconds / 2 * 1e6;
        paused += seconds;
        control.keyDown(QStringLiteral("p"));
        EXPECT_EQ(race().state, RaceState::Started);
    };

    ASSERT_TRUE(passAt(1));
    keyAt(keyed, 2);
    keyAt(keyed, 9);
    ASSERT_TRUE(passAt(11));
    keyAt(keyed, 19);
    ASSERT_TRUE(passAt(21));
    // 12 s into the car's lap, a 22 s pause; the car passes 3 s after the resume: a 15 s lap.
    pauseFor(33, 22);
    keyAt(late, 34);
    EXPECT_TRUE(late->Active);
    ASSERT_TRUE(passAt(36));
    keyAt(keyed, 38);
    keyAt(late, 39);
    pauseFor(40, 5);
    keyAt(late, 46);
    keyAt(keyed, 47);
    if (!c.restart.isEmpty()) {
        // Device times decide the end of a timed race, on the race's time base.
        EXPECT_FALSE(car->raceEnded) << "the pause ended a 45 s race at 36 s";
        ASSERT_TRUE(passAt(48));
        EXPECT_TRUE(car->raceEnded) << "the first lap past 45 s ends the car's race";
    } else {
        ASSERT_TRUE(passAt(48));
    }

    // The resumes sent the device nothing that restarts its clock.
    PtyPair::spin(50);
    device.serve();
    EXPECT_EQ(device.restarts, restartsAtStart);

    control.EndTheRace();
    const auto storedLaps = [&](const raceCarPtr& racer) {
        const auto rows =
            db().sqlSelect(QStringLiteral("SELECT time_at_lap FROM laps_table WHERE racer_id = ? ORDER BY lap_number"),
                           {racer->RacerID});
        QVector<double> stored;
        for (; rows && !rows->eof(); rows->moveNext()) {
            stored.append(rows->field(QStringLiteral("time_at_lap")).doubleValue());
        }
        return stored;
    };
    EXPECT_EQ(storedLaps(car), (QVector<double>{11, 10, 15, 12}));
    EXPECT_EQ(storedLaps(keyed), (QVector<double>{9, 10, 19, 9}));
    EXPECT_EQ(storedLaps(late), (QVector<double>{39, 7}));
    settle();
    EXPECT_TRUE(notifier.notices.isEmpty()) << str(notifier.notices.join('|'));
}

INSTANTIATE_TEST_SUITE_P(Makes,
                         PauseResume,
                         ::testing::Values(MakeCase{"I-Lap", "CAR0001", kILapReporting, &iLapRecord},
                                           MakeCase{"AMBrc", "4711", kTrackmateReporting, &ambRcRecord},
                                           MakeCase{"LapZ", "07", kLapZStart, &lapZRecord},
                                           MakeCase{"Brenmoor Dio", "7", {}, &dioRecord}),
                         [](const ::testing::TestParamInfo<MakeCase>& info) {
                             QString name = QString::fromLatin1(info.param.make);
                             name.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

} // namespace
