// Stores the results of a made-up race into a database file, in a child process on a disk that
// fails on purpose: the kill test of the results store runs it and looks at what it leaves.
//
//   RaceStoreChild <database file> <event id> [kill <operation>]
//
// Prints "OPERATIONS <n>" (the file changes the store made) and "STORED" or "FAILED <message>".

#include <QCoreApplication>
#include <QTextStream>
#include <memory>

#include "FaultyDisk.h"
#include "RaceStoreFixture.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "prefs/Preferences.h"
#include "race/RaceResults.h"
#include "race/raceObject.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        return 2;
    }
    // Made before the faulty disk: only the store's own writes are counted and killed.
    RecordingNotifier quiet;
    Preferences prefs;
    FaultyDisk::install();
    Database db;
    db.setDatabaseFile(args[1]);
    if (!db.connect()) {
        return 3;
    }
    raceObject race(prefs, &db);
    fillStoreRace(race, args[2].toInt());
    const RaceResults results = RaceResults::take(race, {0, 1, 2}, QStringLiteral("0.00"));

    const qint64 before = FaultyDisk::operations();
    if (args.size() >= 5 && args[3] == QLatin1String("kill")) {
        FaultyDisk::killAtOperation(before + args[4].toLongLong());
    }
    const std::optional<RaceResults::Failure> failure = results.store(db);
    QTextStream out(stdout);
    out << "OPERATIONS " << FaultyDisk::operations() - before << '\n';
    out << (failure ? QStringLiteral("FAILED ") + failure->message : QStringLiteral("STORED")) << '\n';
    db.close();
    return 0;
}
