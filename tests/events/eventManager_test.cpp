/*
 * Tests eventManager against a real database file that each test copies from the schema template.
 * The fixture connects a Database and a manager to that file and wires every manager signal to a
 * slot that logs the signal's name and arguments as one line of text, so each test can compare the
 * raised signals in order with one expectation. Tests read notices the user would see from
 * notes.notices. They check stored rows directly with selectRows. start() may be called again to
 * act as a program restart on the same file; after it, db() refers to a new connection.
 */
#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

#include <gtest/gtest.h>

#include "EventsTestSupport.h"
#include "QtPrinters.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "events/eventManager.h"

namespace {

/// "key=name" per entry, in the list's order.
QStringList texts(const EventItemList& items)
{
    QStringList out;
    for (const auto& [key, name] : items) {
        // The joined text lets a whole list, order included, be compared with one EXPECT_EQ, e.g.
        // {("8","Zoe"),("9","Dario")} gives {"8=Zoe","9=Dario"}.
        out.append(key + QLatin1Char('=') + name);
    }
    return out;
}

// Each test gets a fresh temporary folder and database file, so no rows carry over between tests.
class EventManagerTest : public ::testing::Test
{
protected:
    // The file path must be set before start() runs, since start() connects to it.
    EventManagerTest()
        : m_file(folder.filePath(QStringLiteral("BrenmoorDB")))
    {
        QFile::copy(schemaDatabaseTemplate(), m_file);
        start();
        // The seeded racers have ids 8 to 11, and the tests refer to them by those ids. The
        // profiles are given in mixed letter case so the listing test can check that they are
        // sorted without regard to case.
        db().sqlExecute("INSERT INTO racer_table (racer_id, name, uid) VALUES (8, 'Zoe', '1'), (9, 'Dario', '2'),"
                        "(10, 'Rex', '3'), (11, 'Duncan', '4');"
                        "INSERT INTO raceprofile_table (name) VALUES ('club'), ('Bravo'), ('alpha');");
        // Committing the seed leaves no open transaction, so a later inTransaction() check sees
        // only what the manager leaves behind.
        db().commit();
    }

    /// A new connection and a new manager on the same file, as after a restart of the program.
    void start()
    {
        // The old manager is destroyed before the Database it points at is replaced, so it never
        // holds a pointer to a freed connection.
        manager.reset();
        m_db = std::make_unique<Database>();
        m_db->setDatabaseFile(m_file);
        EXPECT_TRUE(m_db->connect());
        // Because the manager is new, the connections below are made once per manager and no
        // signal is logged twice after a restart.
        manager = std::make_unique<eventManager>();
        manager->initialize(m_db.get());
        eventManager* m = manager.get();
        // There is one slot factory per signal shape. Each slot logs the signal's name and then
        // its arguments, separated by spaces, e.g. classAdded("Stock", "12") logs "classAdded
        // Stock 12".
        const auto name = [this](const char* signal) {
            return [this, signal](const QString& text) { log.append(QLatin1String(signal) + ' ' + text); };
        };
        const auto item = [this](const char* signal) {
            return [this, signal](const QString& a, const QString& b) {
                log.append(QLatin1String(signal) + ' ' + a + ' ' + b);
            };
        };
        const auto racer = [this](const char* signal) {
            // Racer signals log the parent item id first, e.g. "heatRacerAdded 15 8 Zoe".
            return [this, signal](const QString& parent, const QString& id, const QString& racerName) {
                log.append(QLatin1String(signal) + ' ' + parent + ' ' + id + ' ' + racerName);
            };
        };
        QObject::connect(m, &eventManager::eventCreated, name("eventCreated"));
        QObject::connect(m, &eventManager::eventDeleted, name("eventDeleted"));
        QObject::connect(m, &eventManager::eventLoaded, name("eventLoaded"));
        QObject::connect(m, &eventManager::classAdded, item("classAdded"));
        QObject::connect(m, &eventManager::heatRoundAdded, item("heatRoundAdded"));
        QObject::connect(m, &eventManager::heatAdded, item("heatAdded"));
        QObject::connect(m, &eventManager::mainAdded, item("mainAdded"));
        QObject::connect(m, &eventManager::classRacerAdded, racer("classRacerAdded"));
        QObject::connect(m, &eventManager::heatRacerAdded, racer("heatRacerAdded"));
        QObject::connect(m, &eventManager::mainRacerAdded, racer("mainRacerAdded"));
    }

    // This reference goes stale when start() replaces the connection, so callers must fetch it
    // again rather than keep it.
    Database& db()
    {
        return *m_db;
    }

    /// Creates and loads an event; the log starts empty afterwards.
    void makeCurrent(const QString& eventName)
    {
        // A failed ASSERT here returns only from this helper; the calling test goes on.
        ASSERT_TRUE(manager->createEvent(eventName));
        ASSERT_TRUE(manager->loadEvent(eventName));
        // Clearing the log drops the eventCreated and eventLoaded lines, so a test's log holds
        // only what it does next.
        log.clear();
    }

    /// The id of the item of that name under the current event (any parent), as text.
    QString idOf(const QString& itemName)
    {
        // Items are matched by name under the current event id only, so a "Stock" in another event
        // is never found. A name present twice in this event fails the size check.
        const QStringList ids =
            selectRows(db(),
                       QStringLiteral("SELECT id FROM event_items WHERE event_id = %1 AND name = '%2';")
                           .arg(manager->eventID)
                           .arg(itemName));
        EXPECT_EQ(ids.size(), 1) << itemName.toStdString();
        // value(0) yields an empty string when no row matched, so a later toInt() gives 0.
        return ids.value(0);
    }

    // Holds the database file and is removed with the fixture.
    TempProgramFolder folder;
    // Collects, in order, the notices the tests read back as notes.notices.
    RecordingNotifier notes;
    // One line per raised signal, in the form built by the slots in start().
    QStringList log;
    std::unique_ptr<eventManager> manager;

private:
    QString m_file;
    std::unique_ptr<Database> m_db;
};

TEST_F(EventManagerTest, RaceDirectorBuildsAnEventReloadsItAfterARestartAndDeletesIt)
{
    // Settings set before createEvent are stored with the event and come back from loadEvent after
    // the restart.
    manager->qRounds = 2;
    manager->qNumOfDrivers = 6;
    manager->qRaceProfile = "club";
    manager->qSortingMethod = 1;
    manager->mNumOfDrivers = 10;
    manager->mRaceProfile = "alpha";
    manager->mBumpUps = 2;
    ASSERT_TRUE(manager->createEvent("Summer Cup"));
    ASSERT_TRUE(manager->loadEvent("Summer Cup"));
    manager->addClass("Stock");
    const QString stock = idOf("Stock");
    // Passing 0 asks for the next number, so the two calls make Heat 1 and Heat 2.
    manager->addHeat(idOf("Round 1").toInt(), 0);
    manager->addHeat(idOf("Round 1").toInt(), 0);
    manager->addMain(stock);
    for (const char* racerId : {"8", "9", "10"}) {
        // The name argument is not what gets listed: listClassRacers later shows the racer table's
        // names Zoe, Dario and Rex.
        manager->addClassRacer(racerId, "ignored", stock);
    }
    const QString heat1 = idOf("Heat 1");
    manager->addHeatRacer("8", "Zoe", heat1);
    manager->addMainRacer("9", "Dario", idOf("A Main"));
    EXPECT_TRUE(manager->addRegisteredRacer("10"));
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    EXPECT_FALSE(db().inTransaction());

    // After the restart, every setting checked below can only have come from the stored event
    // through loadEvent.
    start();
    EXPECT_EQ(manager->listOpenEvents(), QStringList{"Summer Cup"});
    log.clear();
    ASSERT_TRUE(manager->loadEvent("Summer Cup"));
    EXPECT_EQ(log, QStringList{"eventLoaded Summer Cup"});
    EXPECT_EQ(manager->name, "Summer Cup");
    EXPECT_EQ(manager->qRounds, 2);
    EXPECT_EQ(manager->qNumOfDrivers, 6);
    EXPECT_EQ(manager->qRaceProfile, "club");
    EXPECT_EQ(manager->qSortingMethod, 1);
    EXPECT_EQ(manager->mNumOfDrivers, 10);
    EXPECT_EQ(manager->mRaceProfile, "alpha");
    EXPECT_EQ(manager->mBumpUps, 2);

    EXPECT_EQ(texts(manager->listClasses()), QStringList{stock + "=Stock"});
    const EventItemList rounds = manager->listHeatRounds(stock);
    EXPECT_EQ(texts(rounds), QStringList({idOf("Round 1") + "=Round 1", idOf("Round 2") + "=Round 2"}));
    // rounds[0] is Round 1, the round both heats were added under.
    EXPECT_EQ(texts(manager->listHeats(rounds[0].first)), QStringList({heat1 + "=Heat 1", idOf("Heat 2") + "=Heat 2"}));
    EXPECT_EQ(texts(manager->listMains(stock)), QStringList{idOf("A Main") + "=A Main"});
    EXPECT_EQ(texts(manager->listClassRacers(stock)), QStringList({"8=Zoe", "9=Dario", "10=Rex"}));
    EXPECT_EQ(texts(manager->listHeatRacers(heat1)), QStringList{"8=Zoe"});
    EXPECT_EQ(texts(manager->listMainRacers(idOf("A Main"))), QStringList{"9=Dario"});
    EXPECT_EQ(texts(manager->listRegisteredRacers()), QStringList{"10=Rex"});

    // A second event keeps its own items; deleting the first takes its items and racers along.
    ASSERT_TRUE(manager->createEvent("Winter Cup"));
    // Winter Cup was created with the settings loaded from Summer Cup, so qRounds is 2. Its class
    // therefore brings two rounds, and the count of 3 items below is Stock plus Round 1 and Round
    // 2.
    ASSERT_TRUE(manager->loadEvent("Winter Cup"));
    manager->addClass("Stock");
    EXPECT_TRUE(manager->addRegisteredRacer("10"));
    log.clear();
    ASSERT_TRUE(manager->deleteEvent("Summer Cup"));
    EXPECT_EQ(log, QStringList{"eventDeleted Summer Cup"});
    EXPECT_EQ(manager->listOpenEvents(), QStringList{"Winter Cup"});
    EXPECT_EQ(selectRows(db(), "SELECT DISTINCT e.name FROM event_items i JOIN event_table e USING (event_id);"),
              QStringList{"Winter Cup"});
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_items;"), QStringList{"3"});
    // The one remaining racer row is Winter Cup's registration of racer 10.
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_racer_table;"), QStringList{"1"});
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
}

TEST_F(EventManagerTest, CreateStoresTheSettingsAndTakesTheIdOfItsOwnInsert)
{
    // With an event already at id 40, the new event must get 41, the id of its own insert.
    db().sqlExecute("INSERT INTO event_table (event_id, name) VALUES (40, 'Old');");
    db().commit();
    manager->qRounds = 3;
    manager->mBumpUps = 1;
    QString idSeenByHandler;
    // The handler reads eventID while eventCreated is raised; it sees 0, so the id is set only
    // after the signal.
    QObject::connect(
        manager.get(), &eventManager::eventCreated, [&] { idSeenByHandler = QString::number(manager->eventID); });

    // Names reach the database as they are: quotes, blanks and SQL text included.
    const QString tricky = " O'Neil's Cup'; DROP TABLE event_items; -- ";
    // createEvent stores the event but does not load it: name stays empty. The row keeps the fresh
    // manager's defaults (sorting 0, 8 drivers, no profiles) beside the qRounds 3 and mBumpUps 1
    // set here.
    ASSERT_TRUE(manager->createEvent(tricky));
    EXPECT_EQ(log, QStringList{"eventCreated " + tricky});
    EXPECT_EQ(idSeenByHandler, "0");
    EXPECT_EQ(manager->eventID, 41);
    EXPECT_EQ(manager->name, "");
    EXPECT_EQ(selectRows(db(),
                         "SELECT event_id, name, open, qSortingMethod, qNumOfDrivers, qRaceProfile, qRounds, "
                         "mNumOfDrivers, mRaceProfile, mBumpUps FROM event_table WHERE event_id = 41;"),
              QStringList{"41|" + tricky + "|1|0|8||3|8||1"});
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_items;"), QStringList{"0"});
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(notes.notices.isEmpty());

    log.clear();
    // Of these three refusals only the duplicate raises a notice; blank names are refused without
    // one.
    EXPECT_FALSE(manager->createEvent(tricky));
    EXPECT_FALSE(manager->createEvent("   "));
    EXPECT_FALSE(manager->createEvent(""));
    EXPECT_EQ(notes.notices, QStringList{"Error, duplicate name"});
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(manager->eventID, 41);
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_table;"), QStringList{"2"});

    // A name is one name whatever its letter case.
    EXPECT_FALSE(manager->createEvent(" o'neil's cup'; DROP TABLE event_items; -- "));
    // The case-folded duplicate is refused with the same notice and adds no row.
    EXPECT_EQ(notes.notices, QStringList({"Error, duplicate name", "Error, duplicate name"}));
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_table;"), QStringList{"2"});
}

TEST_F(EventManagerTest, RefusedInsertRollsBackAndRaisesNothing)
{
    // The trigger aborts only the insert of the name 'Refused', so the later 'Accepted' shows that
    // the connection stays usable after the rollback.
    db().sqlExecute("CREATE TRIGGER refuse AFTER INSERT ON event_table WHEN NEW.name = 'Refused' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    db().commit();
    // A preset eventID shows that a failed create leaves it untouched.
    manager->eventID = 7;
    EXPECT_FALSE(manager->createEvent("Refused"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(manager->eventID, 7);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_table;"), QStringList{"0"});
    // The manager shows nothing of its own: the editor reports a false result.
    EXPECT_TRUE(notes.notices.isEmpty());

    EXPECT_TRUE(manager->createEvent("Accepted"));
    EXPECT_EQ(selectRows(db(), "SELECT name FROM event_table;"), QStringList{"Accepted"});
}

TEST_F(EventManagerTest, LoadingAnUnknownNameChangesNothing)
{
    makeCurrent("Club Night");
    manager->qRounds = 4;
    const int id = manager->eventID;
    // These are an unknown name, a name with quote-laden SQL text, and an empty name; each is
    // refused, and the loaded event and its settings stay as they were.
    for (const char* unknown : {"Nobody", "Club Night' OR '1'='1", ""}) {
        EXPECT_FALSE(manager->loadEvent(unknown)) << unknown;
    }
    EXPECT_EQ(manager->name, "Club Night");
    EXPECT_EQ(manager->eventID, id);
    EXPECT_EQ(manager->qRounds, 4);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(notes.notices.isEmpty());
}

TEST_F(EventManagerTest, SaveWritesTheSettingsOfTheCurrentEventOrCreatesIt)
{
    // With no event loaded there is nothing to save and no row is written.
    EXPECT_FALSE(manager->saveEvent()) << "no event loaded";
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_table;"), QStringList{"0"});

    makeCurrent("Club Night");
    // createEvent moves eventID to Other but leaves name as Club Night. The rows expected below
    // show the settings land on Club Night's row.
    ASSERT_TRUE(manager->createEvent("Other"));
    log.clear();
    manager->qSortingMethod = 1;
    manager->qNumOfDrivers = 5;
    manager->qRaceProfile = "Bravo";
    manager->qRounds = 3;
    manager->mNumOfDrivers = 9;
    manager->mRaceProfile = "club";
    manager->mBumpUps = 4;
    ASSERT_TRUE(manager->saveEvent());
    EXPECT_TRUE(log.isEmpty()) << "an existing event is written, not created again";
    EXPECT_EQ(selectRows(db(),
                         "SELECT name, open, qSortingMethod, qNumOfDrivers, qRaceProfile, qRounds, mNumOfDrivers, "
                         "mRaceProfile, mBumpUps FROM event_table ORDER BY event_id;"),
              QStringList({"Club Night|1|1|5|Bravo|3|9|club|4", "Other|1|0|8||1|8||0"}));

    // The current event was deleted: saving stores it again.
    ASSERT_TRUE(manager->deleteEvent("Club Night"));
    // The loaded event's row was deleted, so the save inserts it again and raises eventCreated.
    log.clear();
    ASSERT_TRUE(manager->saveEvent());
    EXPECT_EQ(log, QStringList{"eventCreated Club Night"});
    EXPECT_EQ(manager->listOpenEvents(), QStringList({"Club Night", "Other"}));
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(EventManagerTest, ListsAreSortedWithoutRegardToCase)
{
    EXPECT_EQ(manager->listOpenEvents(), QStringList{});
    for (const char* name : {"club b", "Club A", "alpha", "Zeta"}) {
        ASSERT_TRUE(manager->createEvent(name));
    }
    EXPECT_EQ(manager->listOpenEvents(), QStringList({"alpha", "Club A", "club b", "Zeta"}));
    // The profile list always begins with "none", followed by the profile table's names sorted
    // without regard to case.
    EXPECT_EQ(manager->listProfiles(), QStringList({"none", "alpha", "Bravo", "club"}));

    db().sqlExecute("DELETE FROM raceprofile_table;");
    db().commit();
    EXPECT_EQ(manager->listProfiles(), QStringList{"none"});
}

TEST_F(EventManagerTest, RefusedDeleteKeepsTheEventWhole)
{
    makeCurrent("Club Night");
    manager->addClass("Stock");
    ASSERT_TRUE(manager->addRegisteredRacer("8"));
    // The trigger aborts every event delete, so the items and racers must stay as well: 2 items
    // (Stock and its one round under the default qRounds) and 1 racer.
    db().sqlExecute("CREATE TRIGGER keep BEFORE DELETE ON event_table BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    db().commit();
    log.clear();
    EXPECT_FALSE(manager->deleteEvent("Club Night"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_items;"), QStringList{"2"});
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_racer_table;"), QStringList{"1"});
    EXPECT_EQ(manager->listOpenEvents(), QStringList{"Club Night"});
}

TEST_F(EventManagerTest, DeleteRefusesABlankNamePassesOverAnUnknownOneAndFindsOneInAnyLetterCase)
{
    makeCurrent("Club Night");
    log.clear();
    EXPECT_FALSE(manager->deleteEvent(""));
    EXPECT_FALSE(manager->deleteEvent("  "));
    // An unknown name deletes nothing and still returns true.
    EXPECT_TRUE(manager->deleteEvent("Nobody")) << "nothing to delete is no failure";
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_table;"), QStringList{"1"});
    // The name is matched in any letter case; the signal carries the stored spelling.
    EXPECT_TRUE(manager->deleteEvent("CLUB NIGHT"));
    EXPECT_EQ(log, QStringList{"eventDeleted Club Night"}) << "raised with the stored name";
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_table;"), QStringList{"0"});
}

TEST_F(EventManagerTest, ClassBringsItsRoundsInOrderWithoutDebuggingBoxes)
{
    makeCurrent("Club Night");
    manager->qRounds = 3;
    manager->addClass("Stock");
    const QString stock = idOf("Stock");
    EXPECT_EQ(log,
              QStringList({"classAdded Stock " + stock,
                           "heatRoundAdded Round 1 " + idOf("Round 1"),
                           "heatRoundAdded Round 2 " + idOf("Round 2"),
                           "heatRoundAdded Round 3 " + idOf("Round 3")}));
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    // Each round is a type 20 row under the class, numbered 1 to 3 in its value column with status
    // 0. The class itself is a type 10 row under the event id with value 0.
    EXPECT_EQ(selectRows(db(),
                         QStringLiteral("SELECT parent_id, type, value, status FROM event_items WHERE parent_id = %1 "
                                        "AND type = 20 ORDER BY id;")
                             .arg(stock)),
              QStringList({stock + "|20|1|0", stock + "|20|2|0", stock + "|20|3|0"}));
    EXPECT_EQ(selectRows(db(), "SELECT parent_id, type, value FROM event_items WHERE name = 'Stock';"),
              QStringList{QString::number(manager->eventID) + "|10|0"});

    // With qRounds at 0, a class comes alone.
    manager->qRounds = 0;
    log.clear();
    manager->addClass("Modified");
    EXPECT_EQ(log, QStringList{"classAdded Modified " + idOf("Modified")});
}

TEST_F(EventManagerTest, AClassTheDiskCannotHoldLeavesNothingOfItself)
{
    // SmallDisk is sized 8 << 20 bytes, i.e. 8 MiB.
    SmallDisk disk(8 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
    }
    const QString file = QDir(disk.path()).filePath("BrenmoorDB");
    ASSERT_TRUE(QFile::copy(schemaDatabaseTemplate(), file));
    Database onDisk;
    onDisk.setDatabaseFile(file);
    ASSERT_TRUE(onDisk.connect());
    eventManager m;
    m.initialize(&onDisk);
    ASSERT_TRUE(m.createEvent("Endurance"));
    ASSERT_TRUE(m.loadEvent("Endurance"));
    QStringList raised;
    QObject::connect(&m, &eventManager::classAdded, [&](const QString& n, const QString&) { raised.append(n); });
    QObject::connect(&m, &eventManager::heatRoundAdded, [&](const QString& n, const QString&) { raised.append(n); });

    // Room for the class and a few rounds, not for 9999 of them.
    ASSERT_TRUE(disk.fill(16 << 10));
    // 9999 rounds run the disk out of space partway through. The single notice, the absence of
    // signals and the zero item rows show the class and its rounds are written as one transaction.
    m.qRounds = 9999;
    m.addClass("Stock");
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notes.notices[0].startsWith("Database Error (event_items):")) << notes.notices[0].toStdString();
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_FALSE(onDisk.inTransaction());
    EXPECT_EQ(selectRows(onDisk, "SELECT count(*) FROM event_items;"), QStringList{"0"});

    // With room again the same class goes in whole.
    ASSERT_TRUE(disk.removeFiller());
    // The notices from the failed attempt are cleared so the next check sees only this attempt's
    // notices.
    notes.notices.clear();
    m.addClass("Stock");
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    // 10000 is the class signal plus one signal for each of its 9999 rounds, and likewise 10000
    // rows.
    EXPECT_EQ(raised.size(), 10000);
    EXPECT_EQ(selectRows(onDisk, "SELECT count(*) FROM event_items;"), QStringList{"10000"});
}

TEST_F(EventManagerTest, NamesMustBeGivenAndUniqueUnderOneParentOfOneEvent)
{
    // The expected notices for one class name, and whether the class and its one round were added.
    struct Case
    {
        const char* name;
        QStringList notices;
        bool added;
    };

    makeCurrent("Club Night");
    // With one round per class, each added class logs two lines.
    manager->qRounds = 1;
    manager->addClass("Stock");
    notes.notices.clear();
    // Item names are unique in exact letter case, so "stock" is accepted beside "Stock", unlike
    // event names. Quotes are kept as given.
    const Case cases[] = {
        {"Stock", {"Please enter a unique name"}, false},
        {"stock", {}, true},
        {"   ", {"Please enter a name"}, false},
        {"", {"Please enter a name"}, false},
        {"Drivers' 'Open'", {}, true},
        {"Drivers' 'Open'", {"Please enter a unique name"}, false},
    };
    for (const Case& c : cases) {
        notes.notices.clear();
        log.clear();
        manager->addClass(c.name);
        EXPECT_EQ(notes.notices, c.notices) << c.name;
        EXPECT_EQ(log.size(), c.added ? 2 : 0) << c.name << ": the class and its round";
    }
    // The three classes are Stock, stock and Drivers' 'Open'.
    EXPECT_EQ(manager->listClasses().size(), 3);

    notes.notices.clear();
    makeCurrent("Other Night");
    // The same class name is allowed again under another event.
    manager->addClass("Stock");
    EXPECT_EQ(texts(manager->listClasses()), QStringList{idOf("Stock") + "=Stock"});
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
}

TEST_F(EventManagerTest, RoundsHeatsAndMainsAreNumberedAfterTheLargest)
{
    makeCurrent("Club Night");
    manager->qRounds = 0;
    manager->addClass("Stock");
    const int stock = idOf("Stock").toInt();
    // 0 means one past the largest number, so the calls give Round 1, then Round 3 as asked, then
    // Round 4 after 3.
    manager->addHeatRound(stock, 0);
    manager->addHeatRound(stock, 3);
    manager->addHeatRound(stock, 0);
    QStringList names;
    for (const auto& [id, name] : manager->listHeatRounds(QString::number(stock))) {
        names.append(name);
    }
    EXPECT_EQ(names, QStringList({"Round 1", "Round 3", "Round 4"}));

    const int round = idOf("Round 1").toInt();
    manager->addHeat(round, 5);
    manager->addHeat(round, 0);
    notes.notices.clear();
    // A number already used under the same round is refused with the unique-name notice.
    manager->addHeat(round, 5);
    EXPECT_EQ(notes.notices, QStringList{"Please enter a unique name"});
    names.clear();
    for (const auto& [id, name] : manager->listHeats(QString::number(round))) {
        names.append(name);
    }
    EXPECT_EQ(names, QStringList({"Heat 5", "Heat 6"}));

    log.clear();
    for (int i = 0; i < 9; ++i) {
        // The first eight mains take the letters A to H, and the ninth falls back to "Main 9".
        manager->addMain(QString::number(stock));
    }
    names.clear();
    for (const auto& [id, name] : manager->listMains(QString::number(stock))) {
        names.append(name);
    }
    EXPECT_EQ(names,
              QStringList({"A Main", "B Main", "C Main", "D Main", "E Main", "F Main", "G Main", "H Main", "Main 9"}));
    EXPECT_EQ(log.first(), "mainAdded A Main " + idOf("A Main"));
    EXPECT_EQ(log.last(), "mainAdded Main 9 " + idOf("Main 9"));
}

TEST_F(EventManagerTest, EachHeatKeepsItsOwnRacersAsMainsDo)
{
    makeCurrent("Club Night");
    manager->qRounds = 1;
    manager->addClass("Stock");
    const int round = idOf("Round 1").toInt();
    manager->addHeat(round, 0);
    manager->addHeat(round, 0);
    const QString heat1 = idOf("Heat 1");
    const QString heat2 = idOf("Heat 2");
    log.clear();
    manager->addHeatRacer("8", "Zoe", heat1);
    manager->addHeatRacer("9", "Dario", heat1);
    manager->addHeatRacer("10", "Rex", heat2);
    EXPECT_EQ(log,
              QStringList({"heatRacerAdded " + heat1 + " 8 Zoe",
                           "heatRacerAdded " + heat1 + " 9 Dario",
                           "heatRacerAdded " + heat2 + " 10 Rex"}));
    EXPECT_EQ(texts(manager->listHeatRacers(heat1)), QStringList({"8=Zoe", "9=Dario"}));
    EXPECT_EQ(texts(manager->listHeatRacers(heat2)), QStringList{"10=Rex"});
    // The round is not a heat, so nothing is listed under it.
    EXPECT_EQ(texts(manager->listHeatRacers(QString::number(round))), QStringList{});

    // One entry per racer under one parent; the same racer may race in several heats.
    log.clear();
    // The same racer under the same heat is refused; under another heat it is accepted.
    manager->addHeatRacer("8", "Zoe", heat1);
    EXPECT_EQ(notes.notices, QStringList{"Please enter a unique name"});
    EXPECT_TRUE(log.isEmpty());
    manager->addHeatRacer("8", "Zoe", heat2);
    // Rex is listed before Zoe, in the order the racers were added, not by racer id.
    EXPECT_EQ(texts(manager->listHeatRacers(heat2)), QStringList({"10=Rex", "8=Zoe"}));
}

TEST_F(EventManagerTest, RacerEntriesShowTheRacersCurrentName)
{
    makeCurrent("Club Night");
    manager->addClass("Stock");
    const QString stock = idOf("Stock");
    manager->addClassRacer("11", "Duncan", stock);
    manager->addClassRacer("99", "Gone", stock);
    // A racer renamed after being entered shows its new name, so the list reads the racer table at
    // listing time.
    db().sqlExecute("UPDATE racer_table SET name = 'Dunc' WHERE racer_id = 11;");
    db().commit();
    // Racer 99 has no row in the racer table, so its entry lists with an empty name.
    EXPECT_EQ(texts(manager->listClassRacers(stock)), QStringList({"11=Dunc", "99="}));
    EXPECT_EQ(manager->getRacerNameCar("8"), "Zoe");
    // Text that is not exactly a racer id yields an empty name.
    EXPECT_EQ(manager->getRacerNameCar("8 OR 1=1"), "");
    EXPECT_EQ(manager->getRacerNameCar(""), "");
}

TEST_F(EventManagerTest, RegisteredRacersAreKeptPerEvent)
{
    makeCurrent("Club Night");
    EXPECT_TRUE(manager->addRegisteredRacer("8"));
    // " 9" is taken as racer 9. A blank id and a second registration of the same racer are
    // refused.
    EXPECT_TRUE(manager->addRegisteredRacer(" 9"));
    EXPECT_FALSE(manager->addRegisteredRacer("8")) << "already registered";
    EXPECT_FALSE(manager->addRegisteredRacer("  "));
    EXPECT_EQ(texts(manager->listRegisteredRacers()), QStringList({"8=Zoe", "9=Dario"}));
    EXPECT_TRUE(manager->deleteRegisteredRacer("8"));
    EXPECT_FALSE(manager->deleteRegisteredRacer(""));
    EXPECT_EQ(texts(manager->listRegisteredRacers()), QStringList{"9=Dario"});

    makeCurrent("Other Night");
    EXPECT_EQ(texts(manager->listRegisteredRacers()), QStringList{});
    // Registrations belong to one event: the new event starts empty, and racer 9 registered in
    // both events makes two rows.
    EXPECT_TRUE(manager->addRegisteredRacer("9"));
    EXPECT_EQ(selectRows(db(), "SELECT count(*) FROM event_racer_table;"), QStringList{"2"});
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(notes.notices.isEmpty());
}

TEST_F(EventManagerTest, MissingItemTableIsReportedAndNothingIsRaised)
{
    makeCurrent("Club Night");
    db().sqlExecute("DROP TABLE event_items;");
    db().commit();
    // Each of the three adds reports its own database error notice and raises no signal.
    manager->addClass("Stock");
    manager->addMain("1");
    manager->addHeat(1, 1);
    ASSERT_EQ(notes.notices.size(), 3);
    for (const QString& notice : notes.notices) {
        EXPECT_TRUE(notice.startsWith("Database Error (event_items):")) << notice.toStdString();
    }
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(manager->listClasses().isEmpty());
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(EventManagerTest, UnboundManagerDoesNothing)
{
    // Without initialize() the manager has no database: every call fails or lists nothing,
    // listProfiles still gives "none", and no signal is raised.
    eventManager unbound;
    QStringList raised;
    QObject::connect(&unbound, &eventManager::classAdded, [&] { raised.append("classAdded"); });
    EXPECT_FALSE(unbound.createEvent("Club Night"));
    EXPECT_FALSE(unbound.loadEvent("Club Night"));
    EXPECT_FALSE(unbound.saveEvent());
    EXPECT_FALSE(unbound.deleteEvent("Club Night"));
    unbound.addClass("Stock");
    unbound.addMain("1");
    EXPECT_TRUE(unbound.listClasses().isEmpty());
    EXPECT_EQ(unbound.listProfiles(), QStringList{"none"});
    EXPECT_TRUE(raised.isEmpty());
}

} // namespace
