// Whole races fed by devices played on real serial lines (socat pseudo-terminals), through the
// lap input into the race engine, without a window.
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "LapCounterRecords.h"
#include "LapInputFixture.h"

namespace {

using LapInputRace = LapInputFixture;

/// A LapZ record: code of 2 characters, the device time in milliseconds.
QByteArray lapZRecordMs(const char* code, int ms)
{
    return QByteArray("#x") + code + QByteArray::number(ms, 16).rightJustified(6, '0') + "$";
}

QVector<double> lapTimes(const raceCarPtr& racer)
{
    return QVector<double>(racer->lapTimes.begin(), racer->lapTimes.end());
}

// The "CoreSpeedway" reader on the primary port (the window's own link) and a second reader on
// the secondary port (the driver), both answering the inventory requests of the race's polling.
TEST_F(LapInputRace, TagReadersOnBothPortsAnswerThePollsAndRecordLaps)
{
    PtyPair primaryLine;
    PtyPair secondaryLine;
    ASSERT_TRUE(primaryLine.isReady() && secondaryLine.isReady());
    FakeTagReader primaryReader(primaryLine, "07");
    FakeTagReader secondaryReader(secondaryLine, "07");
    const raceCarPtr a = addRacer(1);
    const raceCarPtr b = addRacer(2);
    a->UID = tagCode(kIdA);
    b->UID = tagCode(kIdB).toLower(); // codes match without regard to letter case
    const int storedA = storeRacer(QStringLiteral("Car 1"), tagCode(kIdA), true);

    prefs->hardwareType = QStringLiteral("CoreSpeedway");
    prefs->write(QStringLiteral("comPort"), primaryLine.driverPath());
    prefs->write(QStringLiteral("secondaryComPort"), secondaryLine.driverPath());
    const LapInput::StartupRows rows = input->reopenStoredPorts();
    ASSERT_EQ(rows.primary, primaryLine.driverPath());
    ASSERT_EQ(rows.secondary, secondaryLine.driverPath());
    const auto serve = [&] {
        primaryReader.serve();
        secondaryReader.serve();
    };
    // Both readers were asked for their version when their ports opened.
    ASSERT_TRUE(PtyPair::waitFor([&] {
        serve();
        return primaryReader.count(kVersionRequest) == 1 && secondaryReader.count(kVersionRequest) == 1;
    }));

    // Before the race the editor's scan asks the primary reader once; its tag is looked up.
    QSignalSpy scanned(input.get(), &LapInput::transponderScanned);
    primaryReader.queue = {kIdA};
    input->startEditorScan();
    ASSERT_TRUE(PtyPair::waitFor([&] {
        serve();
        return scanned.count() == 1;
    }));
    EXPECT_EQ(scanned.at(0).at(0).toString(), tagCode(kIdA));
    EXPECT_EQ(scanned.at(0).at(1).toInt(), storedA);
    EXPECT_FALSE(a->Active);

    // The race: every 10 ms both readers are asked; each reports its tag three times, 20 s of
    // program clock apart.
    input->flushLapInput();
    input->raceStarted();
    race().M_StartTime = clock.now;
    primaryReader.queue = {kIdA, kIdA, kIdA};
    secondaryReader.queue = {kIdB, kIdB, kIdB};
    primaryReader.beforeTag = [&] { clock.advanceSeconds(20); };
    secondaryReader.beforeTag = [&] { clock.advanceSeconds(20); };
    ASSERT_TRUE(PtyPair::waitFor(
        [&] {
            serve();
            return a->lapCount == 2 && b->lapCount == 2;
        },
        5000))
        << a->lapCount << " " << b->lapCount;
    EXPECT_EQ(race().activeRacers.size(), 2);
    EXPECT_GE(primaryReader.inventories, 4);
    EXPECT_GE(secondaryReader.inventories, 3);
    // The link silences the primary reader's tag once per read that brought it.
    ASSERT_TRUE(PtyPair::waitFor([&] {
        serve();
        return !primaryReader.silenced.isEmpty();
    }));
    EXPECT_EQ(primaryReader.silenced.count(kIdA), primaryReader.silenced.size());
    EXPECT_EQ(scanned.count(), 1); // race passings never reach the editor

    // Paused: the primary reader's tag is silenced but dropped; the secondary's still counts.
    input->setPaused(true);
    const qsizetype silencedBefore = primaryReader.silenced.size();
    primaryReader.queue = {kIdA};
    secondaryReader.queue = {kIdB};
    ASSERT_TRUE(PtyPair::waitFor([&] {
        serve();
        return primaryReader.silenced.size() > silencedBefore && b->lapCount == 3;
    }));
    EXPECT_EQ(a->lapCount, 2);

    // The race end stops the polling and brings both readers to rest.
    input->raceEnded();
    ASSERT_TRUE(PtyPair::waitFor([&] {
        serve();
        return primaryReader.count(kInitialiseFrame) == 1 && secondaryReader.count(kInitialiseFrame) == 1;
    }));
    const int asked = primaryReader.inventories;
    PtyPair::spin(100);
    serve();
    EXPECT_EQ(primaryReader.inventories, asked);
    settle();
    EXPECT_TRUE(notifier.notices.isEmpty());
}

// Two I-Lap decoders at once, on the primary and the secondary port, with their own times.
TEST_F(LapInputRace, LapCountersOnThePrimaryAndSecondaryPortAtOnce)
{
    PtyPair primaryLine;
    PtyPair secondaryLine;
    ASSERT_TRUE(primaryLine.isReady() && secondaryLine.isReady());
    const raceCarPtr a = addRacer(1);
    const raceCarPtr b = addRacer(2);
    a->UID = QStringLiteral("1234ABC");
    b->UID = QStringLiteral("XYZ0001");

    input->selectHardwareType(QStringLiteral("I-Lap"));
    EXPECT_EQ(prefs->lapTimeFormat, "0.000");
    ASSERT_EQ(input->savePrimaryPort(primaryLine.driverPath()), LapInput::SaveOutcome::Connected);
    ASSERT_EQ(input->saveSecondaryPort(secondaryLine.driverPath()), LapInput::SaveOutcome::Connected);
    primaryLine.drainDevice(50);
    secondaryLine.drainDevice(50);

    input->raceStarted();
    primaryLine.writeDevice(iLapRecord("1234ABC", 1));
    secondaryLine.writeDevice(iLapRecord("XYZ0001", 2));
    primaryLine.writeDevice(iLapRecord("1234ABC", 11.512));
    secondaryLine.writeDevice(iLapRecord("XYZ0001", 12.250) + iLapRecord("XYZ0001", 23.125));
    primaryLine.writeDevice(iLapRecord("1234ABC", 22.001));
    ASSERT_TRUE(PtyPair::waitFor([&] { return a->lapCount == 2 && b->lapCount == 2; }));
    EXPECT_EQ(lapTimes(a), (QVector<double>{11.512, 22.001}));
    EXPECT_EQ(lapTimes(b), (QVector<double>{12.25, 23.125}));

    // Paused: the primary port's passings are dropped, the secondary's count.
    input->setPaused(true);
    primaryLine.writeDevice(iLapRecord("1234ABC", 33));
    secondaryLine.writeDevice(iLapRecord("XYZ0001", 34));
    ASSERT_TRUE(PtyPair::waitFor([&] { return b->lapCount == 3; }));
    PtyPair::spin(100);
    EXPECT_EQ(a->lapCount, 2);

    // After the race nothing counts.
    input->raceEnded();
    secondaryLine.writeDevice(iLapRecord("XYZ0001", 45));
    PtyPair::spin(150);
    EXPECT_EQ(b->lapCount, 3);
}

// A LapZ decoder unplugged mid-race: one notice, the race goes on with the secondary port and
// the keyboard, and saving the port again (the decoder back on the same device) reopens it.
TEST_F(LapInputRace, AnUnpluggedPortIsReportedOnceAndReopenedBySavingIt)
{
    auto primaryLine = std::make_unique<PtyPair>();
    PtyPair secondaryLine;
    ASSERT_TRUE(primaryLine->isReady() && secondaryLine.isReady());
    // The device name the settings keep, pointing at whichever line is plugged in.
    const QString device = folder.filePath(QStringLiteral("ttyLapZ"));
    ASSERT_TRUE(QFile::link(primaryLine->driverPath(), device));

    const raceCarPtr a = addRacer(1);
    const raceCarPtr b = addRacer(2);
    const raceCarPtr c = addRacer(3);
    a->UID = QStringLiteral("07");
    b->UID = QStringLiteral("12");
    input->selectHardwareType(QStringLiteral("LapZ"));
    ASSERT_EQ(input->savePrimaryPort(device), LapInput::SaveOutcome::Connected);
    ASSERT_EQ(input->saveSecondaryPort(secondaryLine.driverPath()), LapInput::SaveOutcome::Connected);
    EXPECT_EQ(primaryLine->readDevice(3), "#S$");
    EXPECT_EQ(secondaryLine.readDevice(3), "#S$");

    input->raceStarted();
    primaryLine->writeDevice(lapZRecordMs("07", 1000) + lapZRecordMs("07", 11000));
    secondaryLine.writeDevice(lapZRecordMs("12", 1500));
    ASSERT_TRUE(PtyPair::waitFor([&] { return a->lapCount == 1 && b->Active; }));

    primaryLine->hangUp();
    ASSERT_TRUE(PtyPair::waitFor([&] { return !input->primaryCounter()->isOpen(); }));
    settle(200);
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices.first().contains(device)) << str(notifier.notices.first());

    secondaryLine.writeDevice(lapZRecordMs("12", 12000));
    ASSERT_TRUE(PtyPair::waitFor([&] { return b->lapCount == 1; }));
    race().CalculateNewRacerValues(c->UID, 0); // a keyboard passing
    EXPECT_TRUE(c->Active);

    // The decoder comes back on the same device name; saving the port reopens it.
    auto replugged = std::make_unique<PtyPair>();
    ASSERT_TRUE(replugged->isReady());
    QFile::remove(device);
    ASSERT_TRUE(QFile::link(replugged->driverPath(), device));
    ASSERT_EQ(input->savePrimaryPort(device), LapInput::SaveOutcome::Connected);
    EXPECT_EQ(replugged->readDevice(3), "#S$");
    replugged->writeDevice(lapZRecordMs("07", 21500));
    ASSERT_TRUE(PtyPair::waitFor([&] { return a->lapCount == 2; }));
    EXPECT_EQ(lapTimes(a), (QVector<double>{11.0, 21.5}));
    settle();
    EXPECT_EQ(notifier.notices.size(), 1);
}

// The "CoreSpeedway i166" reader is polled at most every 21 ms of program clock, and a tag to
// silence takes the place of the next inventory request.
TEST_F(LapInputRace, AnI166ReaderIsPolledAtItsOwnPaceAndSilencedBetweenPolls)
{
    PtyPair line;
    ASSERT_TRUE(line.isReady());
    FakeTagReader reader(line, "09");
    const raceCarPtr a = addRacer(1);
    a->UID = tagCode(kIdA);
    input->selectHardwareType(QStringLiteral("CoreSpeedway i166"));
    ASSERT_EQ(input->savePrimaryPort(line.driverPath()), LapInput::SaveOutcome::Connected);

    input->raceStarted();
    race().M_StartTime = clock.now;
    reader.queue = {kIdA, kIdA, kIdA};
    // The fake clock moves 5 ms per pass, so a poll is due at most every fifth pass.
    int passes = 0;
    ASSERT_TRUE(PtyPair::waitFor(
        [&] {
            clock.now += 5000;
            ++passes;
            reader.serve();
            return a->lapCount == 2 && !reader.silenced.isEmpty();
        },
        5000));
    // A silence request takes the place of a poll: polls and silences together keep the spacing.
    EXPECT_LE(reader.inventories + reader.silenced.size(), passes / 5 + 1);
    EXPECT_EQ(reader.silenced.count(kIdA), reader.silenced.size());
    // The version "09" reply slows a "CoreSpeedway" reader's polling, not this one's.
    EXPECT_EQ(input->trackingPeriod(), LapInput::kSlowTrackPeriodMs);

    input->raceEnded();
    PtyPair::spin(50);
    reader.serve();
    const int asked = reader.inventories;
    clock.advanceSeconds(1);
    PtyPair::spin(100);
    reader.serve();
    EXPECT_EQ(reader.inventories, asked);
}

} // namespace
