// Race results kept in a file while the database cannot take them: written whole, read back
// only as written, and stored with every row a race end writes, on real database files.
#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "QtPrinters.h"
#include "RaceStoreFixture.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "race/KeptRaces.h"
#include "race/RaceResults.h"
#include "race/StoredResults.h"
#include "race/raceObject.h"

namespace {

/// The entry that the next stat() of it swaps for another (a rename over it) as soon as it has
/// been looked at, while armed: an entry changed between the look at its type and its open. Set
/// before it is armed, so that other threads' looks read them only once whole.
char s_swappedOnLook[4096];
char s_swappedFor[4096];
std::atomic<bool> s_swapArmed = false;

} // namespace

/// stat() as the C library gives it, but for the entry to swap.
extern "C" int stat(const char* __restrict path, struct stat* __restrict status) noexcept
{
    using Stat = int (*)(const char*, struct stat*);
    static const auto real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "stat"));
    const int result = real(path, status);
    if (s_swapArmed.load(std::memory_order_acquire) && std::strcmp(s_swappedOnLook, path) == 0) {
        bool armed = true;
        if (s_swapArmed.compare_exchange_strong(armed, false)) {
            ::rename(s_swappedFor, path);
        }
    }
    return result;
}

namespace {

/// What storeAll says of each kept file, in its order.
QStringList storedMessages(Database& db)
{
    QStringList messages;
    for (const KeptRaces::Outcome& outcome : KeptRaces::storeAll(db)) {
        messages.append(outcome.message);
    }
    return messages;
}

/// Every row a race end writes and the race's own row, without the row ids, as text.
QStringList keptRaceRows(Database& db, const QString& eventName)
{
    QStringList rows;
    const auto id = db.sqlSelect(QStringLiteral("SELECT event_id FROM race_table WHERE event_name==?"), {eventName});
    if (!id || id->eof()) {
        return {QStringLiteral("(no race)")};
    }
    const QVariant event = id->idxField(1).value();
    const auto add = [&](const QString& sql) {
        const auto set = db.sqlSelect(sql, {event});
        if (!set) {
            rows.append(QStringLiteral("error: ") + db.errorMessage());
            return;
        }
        for (; !set->eof(); set->moveNext()) {
            QStringList fields;
            for (int i = 1; i <= set->fieldCount(); ++i) {
                // The type as well as the value: a number stored as text would sort and sum wrong.
                const QVariant value = set->idxField(i).value();
                fields.append(QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString());
            }
            rows.append(fields.join(QLatin1Char('|')));
        }
    };
    add(QStringLiteral("SELECT event_name,race_type,num_laps,time_limit,min_lap_time,count_down_time,round_type,"
                       "date_added,rankmethod FROM race_table WHERE event_id==?"));
    add(QStringLiteral("SELECT racer_id,rank,average_time,best_time,best_lap,laps_leading FROM summary_table "
                       "WHERE event_id==? ORDER BY id"));
    for (const char* table : {"laps_table", "laps_backup_table"}) {
        add(QStringLiteral("SELECT racer_id,lap_number,lap_time,lag_time,time_at_lap,lap_place FROM %1 "
                           "WHERE event_id==? ORDER BY id")
                .arg(QLatin1String(table)));
    }
    return rows;
}

int keptMarks(Database& db)
{
    const auto set = db.sqlSelect(QStringLiteral("SELECT count(*) FROM started_races_table"));
    return set && !set->eof() ? set->idxField(1).integerValue() : -1;
}

QString shown(const QString& file)
{
    return QDir::toNativeSeparators(file);
}

/// The message of a kept race this database does not take.
QString refusal(const QString& eventName, const QString& file, const QString& why)
{
    return "The results of the race \"" + eventName + "\", kept in the file \"" + shown(file) +
           "\" while the database could not take them, are not stored. " + why + " The file is left as it is.";
}

QString storedMessage(const QString& eventName, const QString& file)
{
    return "The results of the race \"" + eventName + "\", kept in the file \"" + shown(file) +
           "\" while the database could not take them, are now stored with every lap.";
}

QByteArray fileBytes(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

/// The bytes this process has read from files so far, as the system counts them.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no /proc/self/io";
        return 0;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return 0;
}

/// While it lives, SQLite connections opened meanwhile sleep through a file system that adds up
/// their sleeps: the waits for a database another program holds.
class CountedSleeps
{
public:
    CountedSleeps()
    {
        s_real = sqlite3_vfs_find(nullptr);
        m_counting = *s_real;
        m_counting.zName = "counted-sleeps";
        m_counting.xSleep = [](sqlite3_vfs*, int microseconds) {
            s_slept += microseconds;
            return s_real->xSleep(s_real, microseconds);
        };
        s_slept = 0;
        sqlite3_vfs_register(&m_counting, 1);
    }

    ~CountedSleeps()
    {
        sqlite3_vfs_unregister(&m_counting);
    }

    CountedSleeps(const CountedSleeps&) = delete;
    CountedSleeps& operator=(const CountedSleeps&) = delete;

    static qint64 microseconds()
    {
        return s_slept;
    }

private:
    sqlite3_vfs m_counting{};
    static inline sqlite3_vfs* s_real = nullptr;
    static inline qint64 s_slept = 0;
};

void writeBytes(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

/// A program folder with a database file whose race "Kill test" began by its count-down (its
/// row and its mark) and ended with racers 1 and 2 on their laps and racer 3 without one.
class KeptRacesTest : public ::testing::Test
{
protected:
    KeptRacesTest()
        : file(folder.filePath(QStringLiteral("BrenmoorDB")))
    {
        {
            SchemaDatabase schema(file);
            addStoreRacers(schema.db());
            Preferences prefs;
            raceObject race(prefs, &schema.db());
            setUp(race);
            QString error;
            EXPECT_TRUE(race.StoreEventToDatabase(&error)) << error.toStdString();
            eventId = race.currentEventID;
            began = race.eventDateAdded;
            schema.db().close();
        }
        results = raceResults();
        QFile::copy(file, folder.filePath(QStringLiteral("begun")));
    }

    static void setUp(raceObject& race)
    {
        fillStoreRace(race, 0);
        race.raceTypeText = QStringLiteral("Lap");
        race.numLaps = 150;
        // A whole number past what an int holds, as a settings field may carry: JSON would
        // write it as 1e+16 and read it back as another text.
        race.timeLimit = 1e16;
        race.minLapTime = 0.35;
        race.roundType = QStringLiteral("Final");
    }

    /// The results of the race begun, as its end takes them, after `change`.
    RaceResults raceResults(const std::function<void(raceObject&)>& change = {}) const
    {
        Preferences prefs;
        raceObject race(prefs, nullptr);
        setUp(race);
        race.currentEventID = eventId;
        race.eventDateAdded = began;
        if (change) {
            change(race);
        }
        return RaceResults::take(race, {0, 1, 2}, QStringLiteral("0.00"));
    }

    /// A file of the race as its end writes it, laid out (with white space, which the check sum
    /// leaves out) so that its closing brace is the last byte of the reader's second 1 MiB read,
    /// and nothing before it reads further ahead: a race name as long as the texts' bound allows,
    /// so that the texts after it are read no further ahead than they are long, white space
    /// among the laps before it, and white space on every line after the race's last setting.
    QByteArray braceAtReadEnd() const
    {
        constexpr qsizetype kRead = qsizetype(1) << 20;
        const auto written = [this](qsizetype nameLength) {
            return raceResults([nameLength](raceObject& race) {
                       race.eventName = QString(nameLength, QLatin1Char('a'));
                       for (int slot = 0; slot < 2; ++slot) {
                           raceCar& racer = *race.M_Slots[slot];
                           for (int lap = kStoreRaceLaps + 1; lap <= 12000; ++lap) {
                               racer.lapCounts.append(lap);
                               racer.lapTimes.append(lap * 21.0);
                               racer.timeAtLap.append(21.0);
                               racer.lagTimes.append(0);
                               racer.lapPlaces.append(slot + 1);
                           }
                       }
                   })
                .keptBytes();
        };
        const auto read = [](QByteArray bytes) {
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            QString why;
            return RaceResults::readKept(in, &why).has_value();
        };
        qsizetype name = 0;
        for (qsizetype step = kRead; step > 0; step /= 2) {
            if (read(written(name + step))) {
                name += step;
            }
        }
        QByteArray bytes = written(name);
        // The race's last setting reads 402 bytes ahead: the bytes after it go further.
        for (qsizetype at = bytes.indexOf("\n", bytes.indexOf("\"time_limit\"")); at >= 0 && at < bytes.size() - 1;
             at = bytes.indexOf("\n", at + 61)) {
            bytes.insert(at + 1, QByteArray(60, ' '));
        }
        bytes.insert(bytes.lastIndexOf('}'), QByteArray(40, ' '));
        qsizetype left = 2 * kRead - 1 - bytes.lastIndexOf('}');
        for (qsizetype at = bytes.indexOf(",\n["); left > 0 && at >= 0; at = bytes.indexOf(",\n[", at + 3)) {
            const qsizetype here = std::min<qsizetype>(left, 60);
            bytes.insert(at + 2, QByteArray(here, ' '));
            left -= here;
        }
        EXPECT_EQ(bytes.lastIndexOf('}'), 2 * kRead - 1);
        EXPECT_TRUE(read(bytes));
        return bytes;
    }

    /// A connection to a copy of the database as the race's count-down left it.
    std::unique_ptr<Database> begun(const QString& name)
    {
        const QString copy = folder.filePath(name);
        QFile::remove(copy);
        QFile::copy(folder.filePath(QStringLiteral("begun")), copy);
        auto db = std::make_unique<Database>();
        db->setDatabaseFile(copy);
        EXPECT_TRUE(db->connect());
        return db;
    }

    std::unique_ptr<Database> open()
    {
        auto db = std::make_unique<Database>();
        db->setDatabaseFile(file);
        EXPECT_TRUE(db->connect());
        return db;
    }

    QString keep(const RaceResults& kept, const QString& databaseFile = QString())
    {
        QString error;
        const QString written = KeptRaces::write(databaseFile.isEmpty() ? file : databaseFile, kept, &error);
        EXPECT_FALSE(written.isEmpty()) << error.toStdString();
        return written;
    }

    /// What a race end stores of `stored` when the database takes it.
    QStringList storedDirectly(const RaceResults& stored)
    {
        auto direct = begun(QStringLiteral("direct"));
        EXPECT_FALSE(stored.store(*direct));
        return keptRaceRows(*direct, QStringLiteral("Kill test"));
    }

    TempProgramFolder folder;
    QString file;
    int eventId = 0;
    QString began;
    RaceResults results;
};

TEST_F(KeptRacesTest, AKeptRaceIsStoredWithEveryRowAsTheRaceEndWouldHaveAndItsFileGoes)
{
    const QStringList expected = storedDirectly(results);
    ASSERT_EQ(expected.size(), 1 + 2 + 2 * 2 * kStoreRaceLaps) << expected.join('\n').toStdString();

    const QString kept = keep(results);
    EXPECT_EQ(QFileInfo(kept).fileName(), "BrenmoorDB-kept-race-1.json");
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    EXPECT_EQ(KeptRaces::eventIds(file), QSet<qint64>{1});

    auto db = open();
    ASSERT_EQ(keptMarks(*db), 1) << "marked in the row's own transaction";
    const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].message, storedMessage("Kill test", kept));
    EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), expected);
    EXPECT_EQ(keptMarks(*db), 0) << "cleared with the rows that settle the race";
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(KeptRaces::storeAll(*db).size(), 0) << "nothing is stored twice";
}

// A damaged database set aside and replaced by a new one has lost the race's row and the
// club's racers: the race waits in its file, named, until the racers are recovered, and then
// comes back with its row, under its own number while that is free and under a new one otherwise.
TEST_F(KeptRacesTest, AKeptRaceComesBackIntoADatabaseThatLostItsRowOnceItsRacersAreBack)
{
    const QStringList expected = storedDirectly(results);

    for (const bool numberTaken : {false, true}) {
        SCOPED_TRACE(numberTaken ? "its number taken by another race" : "its number free");
        const QString kept = keep(results);
        QFile::remove(file);
        SchemaDatabase fresh(file);
        Database& db = fresh.db();
        if (numberTaken) {
            db.sqlExecute(QStringLiteral("INSERT INTO race_table(event_id,event_name) VALUES (1,'Club Final');"));
            db.commit();
        }
        QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_FALSE(outcomes[0].stored);
        EXPECT_EQ(outcomes[0].message,
                  refusal("Kill test",
                          kept,
                          "It was timed for racers this database does not hold: \"Car 1\" (transponder T1), "
                          "\"Car 2\" (transponder T2). Enter each of them on the racer page with that name and "
                          "transponder code, then start the program again to store the race. A file of another "
                          "club's database belongs beside that database."));
        EXPECT_EQ(selectRows(db, QStringLiteral("SELECT count(*) FROM race_table")),
                  QStringList{numberTaken ? "1" : "0"});
        EXPECT_EQ(selectRows(db, QStringLiteral("SELECT count(*) FROM laps_table")), QStringList{"0"});
        EXPECT_TRUE(QFile::exists(kept));

        addStoreRacers(db);
        outcomes = KeptRaces::storeAll(db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_TRUE(outcomes[0].stored) << outcomes[0].message.toStdString();
        EXPECT_EQ(keptRaceRows(db, QStringLiteral("Kill test")), expected);
        EXPECT_EQ(selectRows(db, QStringLiteral("SELECT event_id, event_name FROM race_table ORDER BY event_id")),
                  numberTaken ? QStringList({"1|Club Final", "2|Kill test"}) : QStringList{"1|Kill test"});
        EXPECT_EQ(KeptRaces::files(file), QStringList());
        db.close();
    }
}

/// The kept file's data with its check sum made again, as a careful hand would after an edit.
QByteArray keptResealed(QJsonObject data)
{
    data.remove(QStringLiteral("check"));
    const QByteArray sum =
        QCryptographicHash::hash(QJsonDocument(data).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
            .toHex();
    data.insert(QStringLiteral("check"), QString::fromLatin1(sum));
    return QJsonDocument(data).toJson();
}

QJsonObject keptEdited(QJsonObject data, const char* array, int index, int column, const QJsonValue& value)
{
    QJsonArray rows = data.value(QLatin1String(array)).toArray();
    if (index >= rows.size()) {
        ADD_FAILURE() << array << " has no row " << index;
        return data;
    }
    QJsonValue row = rows[index];
    if (row.isObject()) {
        QJsonObject entry = row.toObject();
        const QString kind = entry.keys().first();
        QJsonArray values = entry.value(kind).toArray();
        values[column] = value;
        entry[kind] = values;
        rows[index] = entry;
    } else {
        QJsonArray values = row.toArray();
        values[column] = value;
        rows[index] = values;
    }
    data[QLatin1String(array)] = rows;
    return data;
}

QJsonObject keptRaceEdited(QJsonObject data, const char* field, const QJsonValue& value)
{
    QJsonObject race = data.value(QStringLiteral("race")).toObject();
    if (value.isUndefined()) {
        race.remove(QLatin1String(field));
    } else {
        race[QLatin1String(field)] = value;
    }
    data[QStringLiteral("race")] = race;
    return data;
}

/// The data with the first row of `array` once more at its end.
QJsonObject keptRowTwice(QJsonObject data, const char* array)
{
    QJsonArray rows = data.value(QLatin1String(array)).toArray();
    rows.append(rows.first());
    data[QLatin1String(array)] = rows;
    return data;
}

/// The data with `rows` more of the lap rows of `array`, made by `row(n)`.
QJsonObject keptRowsAdded(QJsonObject data, const char* array, int rows, const std::function<QJsonValue(int)>& row)
{
    QJsonArray all = data.value(QLatin1String(array)).toArray();
    for (int n = 0; n < rows; ++n) {
        all.append(row(n));
    }
    data[QLatin1String(array)] = all;
    return data;
}

QJsonArray keptTexts(const QStringList& texts)
{
    return QJsonArray::fromStringList(texts);
}

// Whatever was changed or lost of a kept file, nothing of it reaches the database: it is
// refused with a message that names the file, and left where it is. The check sum catches
// damage, not edits, so a resealed file is held to what a race end writes.
TEST_F(KeptRacesTest, AnEditedOrCutFileIsRefusedAndNothingOfItIsStored)
{
    const QString kept = keep(results);
    const QByteArray whole = fileBytes(kept);
    const QJsonObject data = QJsonDocument::fromJson(whole).object();
    ASSERT_FALSE(data.isEmpty());

    QByteArray laterValue = whole;
    laterValue.replace("\"21\"", "\"1\"");
    // The file is refused for `why`, and named; nothing of it is stored.
    const auto check = [&](const QString& why) {
        // On the database as the race's count-down left it, whatever a case before stored.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(folder.filePath(QStringLiteral("begun")), file));
        auto db = open();
        const QStringList before = keptRaceRows(*db, QStringLiteral("Kill test"));
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_FALSE(outcomes[0].stored);
        EXPECT_TRUE(outcomes[0].message.startsWith("The file \"" + shown(kept) +
                                                   "\" should hold the results of a race that the database could "
                                                   "not take, but it cannot be read back: " +
                                                   why))
            << outcomes[0].message.toStdString();
        EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), before);
        EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM laps_table")), QStringList{"0"});
        EXPECT_TRUE(QFile::exists(kept)) << "left for the director";
        EXPECT_EQ(KeptRaces::eventIds(file), QSet<qint64>{1}) << "still keeps its race from the clean-up";
    };

    const struct
    {
        const char* name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"cut short", whole.left(whole.size() / 2), "it is not whole"},
        {"a value changed", laterValue, "its check sum does not match"},
        {"SQL in a lap value, resealed",
         keptResealed(keptEdited(data, "laps", 3, 2, QStringLiteral("1); DROP TABLE laps_table;--"))),
         "a lap row is not one a race end writes"},
        {"a lap of a racer without a summary row, resealed",
         keptResealed(keptEdited(data, "laps", 0, 0, QStringLiteral("3"))),
         "a lap row is not one a race end writes"},
        {"a summary row with a value too many, resealed",
         keptResealed([&] {
             QJsonObject changed = data;
             QJsonArray summary = changed.value(QStringLiteral("summary")).toArray();
             QJsonObject entry = summary[0].toObject();
             QJsonArray values = entry.value(QStringLiteral("insert")).toArray();
             values.append(QStringLiteral("7"));
             entry[QStringLiteral("insert")] = values;
             summary[0] = entry;
             changed[QStringLiteral("summary")] = summary;
             return changed;
         }()),
         "a summary row is not one a race end writes"},
        {"the race's name taken out, resealed",
         keptResealed(keptRaceEdited(data, "event_name", QJsonValue::Undefined)),
         "its race is not described"},
        {"infinity as a lap time, resealed",
         keptResealed(keptEdited(data, "laps", 3, 2, QStringLiteral("inf"))),
         "it holds a value that is not a finite number (\"inf\")"},
        {"not a number as an average, resealed",
         keptResealed(keptEdited(data, "summary", 1, 2, QStringLiteral("nan"))),
         "it holds a value that is not a finite number (\"nan\")"},
        {"not a number as the time limit, resealed",
         keptResealed(keptRaceEdited(data, "time_limit", QStringLiteral("-nan"))),
         "it holds a value that is not a finite number (\"-nan\")"},
        {"a summary row twice, resealed",
         keptResealed(keptRowTwice(data, "summary")),
         "it holds two summary rows of racer 1"},
        {"a lap twice, resealed", keptResealed(keptRowTwice(data, "laps")), "it holds lap 1 of racer 1 twice"},
        {"a Free Play race, resealed",
         keptResealed(keptRaceEdited(data, "race_type", QStringLiteral("Free Play"))),
         "its race type \"Free Play\" is not one whose results this program stores"},
        {"a racer named who has no summary row, resealed",
         keptResealed(keptEdited(data, "racers", 2, 0, QStringLiteral("9"))),
         "its racers do not go with its summary rows"},
        {"another file of that name", QByteArray("Car 1,150,52:30.00,Club,,\n"), "it is not whole"},
        // Numbers as a race end writes them: finite, times never negative, no longer than its texts.
        {"a lap time of 400 digits, resealed",
         keptResealed(keptEdited(data, "laps", 3, 2, QString(400, '9'))),
         "a lap row is not one a race end writes"},
        {"a time limit of 400 digits, resealed",
         keptResealed(keptRaceEdited(data, "time_limit", QString(400, '9'))),
         "it holds a value that is not a finite number (\"99999999999999999999…\")"},
        {"a negative elapsed time, resealed",
         keptResealed(keptEdited(data, "laps", 3, 2, QStringLiteral("-84"))),
         "it holds a negative time (\"-84\")"},
        {"a negative lap duration, resealed",
         keptResealed(keptEdited(data, "laps", 3, 4, QStringLiteral("-21"))),
         "it holds a negative time (\"-21\")"},
        {"a negative average, resealed",
         keptResealed(keptEdited(data, "summary", 0, 2, QStringLiteral("-21"))),
         "it holds a negative time (\"-21\")"},
        {"a negative best lap time, resealed",
         keptResealed(keptEdited(data, "summary", 1, 3, QStringLiteral("-0.5"))),
         "it holds a negative time (\"-0.5\")"},
        {"a number where a race end writes text, resealed",
         keptResealed(keptEdited(data, "laps", 3, 2, 84.5)),
         "a lap row is not one a race end writes"},
        {"arrays nested in a lap row, resealed",
         keptResealed(keptEdited(data, "laps", 0, 1, QJsonArray{QJsonArray{QJsonArray{}}})),
         "a lap row is not one a race end writes"},
        {"a member the program never writes, resealed",
         keptResealed([&] {
             QJsonObject changed = data;
             changed[QStringLiteral("extra")] = 1;
             return changed;
         }()),
         "it is not laid out as this program writes kept results"},
        // No more than a race holds: 50 racers, the most laps the race engine counts of each.
        {"a racer's lap past the most, resealed",
         keptResealed(keptRowsAdded(data,
                                    "laps",
                                    RaceResults::kMostLapsOfARacer - kStoreRaceLaps + 1,
                                    [](int n) {
                                        const int lap = 1 + (kStoreRaceLaps + n) % int(RaceResults::kMostLapsOfARacer);
                                        return keptTexts({"1", QString::number(lap), "1", "0", "1", "1"});
                                    })),
         "it holds more laps of racer 1 than one racer can run"},
        {"laps of a 51st racer, resealed",
         keptResealed(keptRowsAdded(data,
                                    "laps",
                                    RaceResults::kMostRacers - 1,
                                    [](int n) {
                                        return keptTexts({QString::number(3 + n), "1", "1", "0", "1", "1"});
                                    })),
         "it holds more racers or laps than a race can"},
        {"a 51st summary row, resealed",
         keptResealed(keptRowsAdded(data,
                                    "summary",
                                    RaceResults::kMostRacers - 2,
                                    [](int n) {
                                        return QJsonObject{{"clear", keptTexts({QString::number(4 + n)})}};
                                    })),
         "it holds more racers or laps than a race can"},
        {"a racer with laps not named in the file, resealed",
         keptResealed([&] {
             QJsonObject changed = data;
             QJsonArray racers = changed.value(QStringLiteral("racers")).toArray();
             racers.removeFirst();
             changed[QStringLiteral("racers")] = racers;
             return changed;
         }()),
         "its racers do not go with its summary rows"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(kept, c.bytes);
        check(c.why);
    }
    // What a race end writes and nothing after it: whole numbers where it numbers laps, places
    // and ranks, within a race; white space and texts no longer than its layouts and racers
    // give them.
    const QString notLap = QStringLiteral("a lap row is not one a race end writes");
    const QString notSummary = QStringLiteral("a summary row is not one a race end writes");
    const QString notRace = QStringLiteral("its race is not described as a kept race is");
    const QString notLaidOut = QStringLiteral("it is not laid out as this program writes kept results");
    const QString tooLong = QStringLiteral("its texts are longer than those of any race this program can run");
    const auto spaced = [&whole](const QByteArray& before, qsizetype spaces) {
        QByteArray bytes = whole;
        const qsizetype at = bytes.indexOf(before);
        EXPECT_GE(at, 0) << before.toStdString();
        return bytes.insert(at + before.size(), QByteArray(spaces, ' '));
    };
    // The file's last text: no text after it to meet the bound instead.
    const auto lastText = [this](const QString& code) {
        return raceResults([&code](raceObject& race) { race.M_Slots[2]->UID = code; }).keptBytes();
    };

    const QString past = QString::number(RaceResults::kMostLapsOfARacer + 1);

    const struct
    {
        const char* name;
        QByteArray bytes;
        QString why;
    } written[] = {
        {"a NUL and 27 KB after the end",
         whole + QByteArray(1, '\0') + QByteArray(27 * 1024, 'x'),
         "it is not whole (more follows its end)"},
        {"a second line end after the end", whole + "\n", "it is not whole (more follows its end)"},
        {"a space after the end", whole + " ", "it is not whole (more follows its end)"},
        {"one byte but a line end after the end", whole.chopped(1) + "x", "it is not whole (more follows its end)"},
        {"a byte after the end, the end at the end of a read",
         braceAtReadEnd() + "x",
         "it is not whole (more follows its end)"},
        {"zeros", QByteArray(64 * 1024, '\0'), "it is not whole (\"{\" expected)"},
        {"lap number -7", keptResealed(keptEdited(data, "laps", 3, 1, QStringLiteral("-7"))), notLap},
        {"a lap number of 24 digits",
         keptResealed(keptEdited(data, "laps", 3, 1, QStringLiteral("999999999999999999999999"))),
         notLap},
        {"lap number 0", keptResealed(keptEdited(data, "laps", 0, 1, QStringLiteral("0"))), notLap},
        {"lap number 3.5", keptResealed(keptEdited(data, "laps", 3, 1, QStringLiteral("3.5"))), notLap},
        {"lap number 04", keptResealed(keptEdited(data, "laps", 3, 1, QStringLiteral("04"))), notLap},
        {"a lap past the most", keptResealed(keptEdited(data, "laps", 3, 1, past)), notLap},
        {"place 0", keptResealed(keptEdited(data, "laps", 3, 5, QStringLiteral("0"))), notLap},
        {"place 51", keptResealed(keptEdited(data, "laps", 3, 5, QStringLiteral("51"))), notLap},
        {"rank -1", keptResealed(keptEdited(data, "summary", 0, 1, QStringLiteral("-1"))), notSummary},
        {"rank 0", keptResealed(keptEdited(data, "summary", 0, 1, QStringLiteral("0"))), notSummary},
        {"rank 51", keptResealed(keptEdited(data, "summary", 0, 1, QStringLiteral("51"))), notSummary},
        {"rank 1.5", keptResealed(keptEdited(data, "summary", 0, 1, QStringLiteral("1.5"))), notSummary},
        {"best lap -1", keptResealed(keptEdited(data, "summary", 0, 4, QStringLiteral("-1"))), notSummary},
        {"a best lap past the most", keptResealed(keptEdited(data, "summary", 0, 4, past)), notSummary},
        {"laps led past the most", keptResealed(keptEdited(data, "summary", 0, 5, past)), notSummary},
        {"race number 2,147,483,648",
         keptResealed(keptRaceEdited(data, "event_id", QStringLiteral("2147483648"))),
         notRace},
        {"race number 01", keptResealed(keptRaceEdited(data, "event_id", QStringLiteral("01"))), notRace},
        {"65 white-space bytes between members", spaced(",\n", 64), notLaidOut},
        {"65 white-space bytes in a lap row", spaced("[\"1\",", 65), notLaidOut},
        {"a transponder code of a megabyte of backslashes",
         lastText(QString((1 << 19) + 64, QLatin1Char('\\'))),
         tooLong},
        {"a transponder code of a megabyte", lastText(QString((1 << 20) + 1, QLatin1Char('a'))), tooLong},
    };

    for (const auto& c : written) {
        SCOPED_TRACE(c.name);
        writeBytes(kept, c.bytes);
        check(c.why);
    }
}

// Every number a race end writes is stored as it would have been at the race end: a gap to a
// leader by the best lap who ended the lap later is negative, a time limit may be, a racer
// without a best lap has 999, and the lap columns keep their kinds of value.
TEST_F(KeptRacesTest, EveryNumberARaceEndWritesIsStoredAsTheRaceEndWouldHave)
{
    const RaceResults race = raceResults([](raceObject& ended) {
        ended.rankMethod = QStringLiteral("Best Lap");
        ended.timeLimit = -60;
        ended.M_Slots[1]->lagTimes[4] = -1.25;
        ended.M_Slots[0]->best_time = raceCar::kNoBestLap;
        ended.M_Slots[1]->best_time = 2294967295.0;
        ended.M_Slots[1]->timeAtLap[7] = 12345678901234.567;
    });
    const QStringList expected = storedDirectly(race);
    const QString kept = keep(race);
    auto db = open();
    const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].stored) << outcomes[0].message.toStdString();
    EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), expected);
    EXPECT_EQ(
        selectRows(*db,
                   QStringLiteral("SELECT DISTINCT typeof(racer_id),typeof(lap_number),typeof(lap_time),"
                                  "typeof(lag_time),typeof(time_at_lap),typeof(lap_place) FROM laps_backup_table")),
        QStringList{"integer|integer|real|real|real|integer"});
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT lag_time FROM laps_table WHERE lag_time<0")),
              QStringList{"-1.25"});
}

// Every file a race end writes is read back as written and stored as the race end would have
// stored it, at each of the writer's extremes: a racer with the most laps the race engine counts,
// the last its best, every one led, at the last place of a full field; a race type and a rank
// method the lists do not hold (a profile of another version runs under them); texts JSON
// writes in other ways than plain, a U+FEFF first among them, which QJsonDocument drops.
TEST_F(KeptRacesTest, EveryFileARaceEndWritesIsReadBackAsWrittenAtTheWritersExtremes)
{
    const auto units = [](std::initializer_list<char16_t> codes) {
        QString text;
        for (const char16_t code : codes) {
            text += QChar(code);
        }
        return text;
    };

    const struct
    {
        const char* name;
        std::function<void(raceObject&)> change;
    } extremes[] = {
        {"a racer with the most laps",
         [](raceObject& race) {
             raceCar& racer = *race.M_Slots[0];
             for (int lap = kStoreRaceLaps + 1; lap <= raceObject::kMostLaps; ++lap) {
                 racer.lapCounts.append(lap);
                 racer.lapTimes.append(racer.lapTimes.last() + (lap == raceObject::kMostLaps ? 4.5 : 21.0));
                 racer.timeAtLap.append(lap == raceObject::kMostLaps ? 4.5 : 21.0);
                 racer.lagTimes.append(0);
                 racer.lapPlaces.append(RaceResults::kMostRacers);
             }
             racer.best_time = 4.5;
             racer.best_lap = raceObject::kMostLaps;
             racer.lapsLeading = raceObject::kMostLaps;
             racer.currentPlace = RaceResults::kMostRacers;
         }},
        {"a race type and a rank method the lists do not hold",
         [](raceObject& race) {
             race.raceTypeText = QStringLiteral("Drag");
             race.rankMethod = QStringLiteral("Fastest Qualifier");
         }},
        {"texts that begin with U+FEFF",
         [&units](raceObject& race) {
             race.roundType = units({0xFEFF}) + QStringLiteral("Final");
             race.rankMethod = units({0xFEFF});
             race.M_Slots[0]->theName = units({0xFEFF}) + QStringLiteral("Car 1");
             race.M_Slots[1]->UID = units({0xFEFF, 0xFEFF}) + QStringLiteral("T2");
         }},
        {"texts of noncharacters, unpaired surrogates and control characters",
         [&units](raceObject& race) {
             race.roundType = units({0xFFFE, u'\n', 0xFFFF, 0xFDD0, 0x7F, 0x1});
             race.M_Slots[0]->theName = units({0xD800, u'a', 0xDC00, 0xFEFF, 0xDBFF, 0xDFFF});
             race.M_Slots[2]->theName = units({u'\\', u'"', u'/', 0x2028, 0xFEFF});
         }},
    };

    for (const auto& extreme : extremes) {
        SCOPED_TRACE(extreme.name);
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(folder.filePath(QStringLiteral("begun")), file));
        const RaceResults race = raceResults(extreme.change);
        const QString kept = keep(race);
        QString why;
        const std::optional<RaceResults> read = KeptRaces::read(kept, &why);
        if (!read) {
            ADD_FAILURE() << "not read back: " << why.toStdString();
            continue;
        }
        EXPECT_EQ(read->keptBytes(), race.keptBytes()) << "every value read back as written";
        const QStringList expected = storedDirectly(race);
        auto db = open();
        EXPECT_EQ(storedMessages(*db), QStringList{storedMessage("Kill test", kept)});
        EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), expected);
    }
}

/// The file's data as QJsonDocument reads it, and whether its check sum holds by QJsonDocument's
/// own compact form: how every file was read before.
std::pair<QJsonObject, bool> readByQt(const QByteArray& bytes)
{
    QJsonObject data = QJsonDocument::fromJson(bytes).object();
    QJsonObject summed = data;
    summed.remove(QStringLiteral("check"));
    const QByteArray sum =
        QCryptographicHash::hash(QJsonDocument(summed).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
            .toHex();
    return {data, !data.isEmpty() && data.value(QStringLiteral("check")).toString().toLatin1() == sum};
}

// The reader that takes a file a piece at a time reads every file as QJsonDocument did: files
// of each version in the layouts they were written in (indented, compact), with names that
// JSON escapes or writes in UTF-8, give the same values and the same verdict on the check sum.
TEST_F(KeptRacesTest, TheReaderAgreesWithQJsonDocumentOnFilesOfEveryVersion)
{
    const RaceResults race = raceResults([](raceObject& ended) {
        ended.eventName = QStringLiteral("Club \"Final\" \\ 1/2 – Zoë 🏁\t");
        ended.roundType = QStringLiteral("Heat\u0001\u007f");
        ended.M_Slots[0]->theName = QStringLiteral("Ann\nOther");
        ended.M_Slots[1]->theName = QStringLiteral("李 四");
        ended.M_Slots[1]->UID = QStringLiteral("T\"2\"");
    });
    const QByteArray written = race.keptBytes();
    const QJsonObject third = QJsonDocument::fromJson(written).object();
    const auto version = [](QJsonObject data, int number) {
        data.remove(QStringLiteral("discarded"));
        if (number == 1) {
            data.remove(QStringLiteral("racers"));
        }
        data[QStringLiteral("version")] = number;
        return data;
    };
    QByteArray changed = written;
    changed.replace("Zo", "Zu");
    // The longest run of white space the reader takes, between members and in a lap row.
    QByteArray spaced = written;
    spaced.insert(spaced.indexOf(",\n") + 2, QByteArray(63, ' '));
    spaced.insert(spaced.indexOf("[\"1\",") + 5, QByteArray(64, '\t'));

    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"as this program writes it", written},
        {"the third version indented", keptResealed(third)},
        {"the second version indented", keptResealed(version(third, 2))},
        {"the first version indented", keptResealed(version(third, 1))},
        {"the second version compact",
         [&] {
             QJsonObject data = version(third, 2);
             data = QJsonDocument::fromJson(keptResealed(data)).object();
             return QJsonDocument(data).toJson(QJsonDocument::Compact);
         }()},
        {"a name changed, not resealed", changed},
        {"64 white-space bytes between members and in a lap row", spaced},
    };

    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const auto [data, sumHolds] = readByQt(f.bytes);
        QByteArray bytes = f.bytes;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QString why;
        const std::optional<RaceResults> read = RaceResults::readKept(in, &why);
        ASSERT_EQ(read.has_value(), sumHolds) << why.toStdString();
        if (!read) {
            EXPECT_EQ(why, "its check sum does not match its contents: it was changed or cut short");
            continue;
        }
        // Read back and written again in the third version: the same data.
        QJsonObject again = QJsonDocument::fromJson(read->keptBytes()).object();
        QJsonObject expected = data;
        for (QJsonObject* one : {&again, &expected}) {
            for (const char* member : {"check", "discarded", "version"}) {
                one->remove(QLatin1String(member));
            }
            if (data.value(QStringLiteral("version")).toInt() == 1) {
                one->remove(QStringLiteral("racers"));
            }
        }
        EXPECT_EQ(again, expected);
        EXPECT_EQ(read->eventName(), race.eventName());
    }
}

// A file larger than the results of any race the program can run is not read at all: a huge
// file named like a kept one would otherwise cost its size in memory at every start.
TEST_F(KeptRacesTest, AFileLargerThanAnyRaceIsRefusedWithoutBeingRead)
{
    const QString kept = folder.filePath(QStringLiteral("BrenmoorDB-kept-race-1.json"));
    constexpr qint64 size = qint64(1536) << 20;
    {
        QFile out(kept);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A hole: the file's size without its bytes on the disk.
        ASSERT_TRUE(out.resize(size));
    }
    auto db = open();
    const qint64 before = bytesRead();
    const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    EXPECT_LT(bytesRead() - before, qint64(1) << 20) << "not read";
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].message,
              QStringLiteral("The file \"%1\" should hold the results of a race that the database could not take, but "
                             "it cannot be read back: it is larger than the results of any race this program can run "
                             "(%2 bytes, at most %3), and is not read. Nothing of it is stored, and it is left as it "
                             "is.")
                  .arg(shown(kept))
                  .arg(size)
                  .arg(RaceResults::kMostKeptBytes));
    EXPECT_TRUE(QFile::exists(kept));
    // The most a race can hold fits well below the bound.
    EXPECT_GT(RaceResults::kMostKeptBytes, qint64(RaceResults::kMostLapRows) * 261);
    EXPECT_LT(RaceResults::kMostKeptBytes, size);
}

// A file refused for what it holds is not read again while it is unchanged (before every race
// of the session it would cost its size each time); changed, it is read again.
TEST_F(KeptRacesTest, ARefusedFileIsNotReadAgainUntilItChanges)
{
    // A race of some 20,000 laps, and one of its values changed in place.
    const RaceResults many = raceResults([](raceObject& race) {
        raceCar& racer = *race.M_Slots[0];
        for (int lap = kStoreRaceLaps + 1; lap <= 20000; ++lap) {
            racer.lapCounts.append(lap);
            racer.lapTimes.append(lap * 21.0);
            racer.timeAtLap.append(21.0);
            racer.lagTimes.append(0);
            racer.lapPlaces.append(1);
        }
    });
    const QString kept = keep(many);
    QByteArray bytes = fileBytes(kept);
    ASSERT_GT(bytes.size(), 512 << 10);
    const qsizetype at = bytes.indexOf("\"21000\"");
    ASSERT_GT(at, 0);
    bytes[at + 1] = '3';
    writeBytes(kept, bytes);
    const QString refused = "its check sum does not match its contents: it was changed or cut short";

    auto db = open();
    for (const char* round : {"first read", "unchanged", "changed back"}) {
        SCOPED_TRACE(round);
        if (QByteArray(round) == "changed back") {
            // Put right by hand a moment later.
            bytes[at + 1] = '2';
            writeBytes(kept, bytes);
            QFile edited(kept);
            ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
            ASSERT_TRUE(edited.setFileTime(QDateTime::currentDateTime().addSecs(1), QFileDevice::FileModificationTime));
        }
        const qint64 before = bytesRead();
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
        const qint64 read = bytesRead() - before;
        ASSERT_EQ(outcomes.size(), 1);
        if (QByteArray(round) == "unchanged") {
            EXPECT_LT(read, qint64(64) << 10);
            EXPECT_TRUE(outcomes[0].message.contains(refused)) << "named each time";
        } else {
            EXPECT_GE(read, bytes.size());
        }
        EXPECT_EQ(outcomes[0].stored, QByteArray(round) == "changed back") << outcomes[0].message.toStdString();
    }
}

// What lies beside the database under a kept file's name but is none (a folder, a link to a
// folder, a name of another form) is named at each store, as a file that cannot be read is;
// names of another database or another ending are none of its business.
TEST_F(KeptRacesTest, EntriesNamedLikeKeptFilesThatAreNoneAreNamed)
{
    const QString kept = keep(results);
    const QDir here(folder.path());
    ASSERT_TRUE(here.mkdir(QStringLiteral("BrenmoorDB-kept-race-2.json")));
    ASSERT_TRUE(here.mkdir(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("elsewhere")),
                            folder.filePath(QStringLiteral("BrenmoorDB-kept-race-3.json"))));
    for (const char* name : {"BrenmoorDB-kept-race-1-x.json",
                             "BrenmoorDB-kept-race-.json",
                             "BrenmoorDB-kept-race-4.json.bak",
                             "OtherDB-kept-race-5.json"}) {
        ASSERT_TRUE(QFile::copy(kept, folder.filePath(QString::fromLatin1(name))));
    }
    EXPECT_EQ(KeptRaces::files(file), QStringList{kept});
    EXPECT_EQ(KeptRaces::eventIds(file), QSet<qint64>{1});

    const QString form = "its name is not of the form this program gives such a file "
                         "(\"BrenmoorDB-kept-race-<race number>.json\")";
    const auto named = [&](const char* name, const QString& why) {
        return "The file \"" + shown(folder.filePath(QString::fromLatin1(name))) +
               "\" should hold the results of a race that the database could not take, but it cannot be read back: " +
               why + ". Nothing of it is stored, and it is left as it is.";
    };
    auto db = open();
    const QStringList messages = storedMessages(*db);
    EXPECT_EQ(messages,
              (QStringList{named("BrenmoorDB-kept-race-.json", form),
                           named("BrenmoorDB-kept-race-1-x.json", form),
                           named("BrenmoorDB-kept-race-2.json", "it is a folder"),
                           named("BrenmoorDB-kept-race-3.json", "it is a folder"),
                           storedMessage("Kill test", kept)}));
}

/// What the kernel tells of a thread of this process: the system call it is in and its state.
QByteArray threadFile(pid_t thread, const char* name)
{
    QFile file(QStringLiteral("/proc/self/task/%1/%2").arg(thread).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Whether the thread sleeps in an open until woken, as one waiting for a FIFO's writer does. A
/// writer's open that finds a reader tells less: an open that does not wait holds the FIFO too,
/// for an fstat, and a loaded machine may stop it there for a while, but never puts it to sleep.
bool waitsInOpen(pid_t thread)
{
    const QByteArray call = threadFile(thread, "syscall");
    const QByteArray status = threadFile(thread, "stat");
    // The state follows the program's name, which ends at the last parenthesis.
    const qsizetype named = status.lastIndexOf(')');
    return call.split(' ').value(0).toLong() == SYS_openat && named >= 0 && status.mid(named + 2, 1) == "S";
}

// A kept file swapped for a FIFO between the look at its type and its open (here at once after
// the look) holds neither the start nor a race's start: it is opened without waiting, looked at
// again once open, and named as what it then is.
TEST_F(KeptRacesTest, AKeptFileSwappedForAFifoAfterItsLookIsNamedWithoutWaiting)
{
    const QString kept = keep(results);
    const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // A start that waits in its open of the FIFO is counted and let go by a writer, so that the
    // test fails rather than hangs; a writer comes now and then as well, should a wait not show.
    const pid_t start = ::gettid();
    ASSERT_FALSE(threadFile(start, "syscall").isEmpty()) << "the system calls of threads cannot be read";
    std::atomic<bool> done = false;
    std::atomic<int> blockedReaders = 0;
    std::thread letGo([&] {
        const QByteArray name = QFile::encodeName(kept);
        for (int look = 1; !done; ++look) {
            const bool waits = waitsInOpen(start);
            blockedReaders += waits ? 1 : 0;
            if (waits || look % 25 == 0) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::snprintf(s_swappedOnLook, sizeof s_swappedOnLook, "%s", QFile::encodeName(kept).constData());
    std::snprintf(s_swappedFor, sizeof s_swappedFor, "%s", fifo.constData());
    s_swapArmed.store(true, std::memory_order_release);
    auto db = open();
    const QStringList messages = storedMessages(*db);
    done = true;
    letGo.join();
    EXPECT_FALSE(s_swapArmed.exchange(false)) << "never looked at";
    EXPECT_EQ(blockedReaders, 0) << "the start waited in its open of the FIFO for a writer";
    EXPECT_EQ(messages,
              QStringList{"The file \"" + shown(kept) +
                          "\" should hold the results of a race that the database could not take, but it cannot be "
                          "read back: it is not a plain file. Nothing of it is stored, and it is left as it is."});
}

// A race kept in the user's folder (its database's folder was full) is found by the database
// itself: moved with its program folder (a disk with room, a stick mounted elsewhere), the
// database still stores it; another database of the same file name never reads it; and a file
// an earlier version kept in the folder of the database's path is still found.
TEST_F(KeptRacesTest, TheUsersFolderOfKeptRacesGoesWithItsDatabaseAndIsItsOwn)
{
    QTemporaryDir root;
    const QString club = QDir(root.path()).filePath(QStringLiteral("club/BrenmoorDB"));
    const QString other = QDir(root.path()).filePath(QStringLiteral("other/BrenmoorDB"));
    const auto opened = [](const QString& path) {
        auto db = std::make_unique<Database>();
        db->setDatabaseFile(path);
        EXPECT_TRUE(db->connect());
        EXPECT_TRUE(GM_EnsureKeptRacesKey(*db));
        return db;
    };
    for (const QString& path : {club, other}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::copy(file, path));
        opened(path);
    }
    const QStringList clubFolders = GM_KeptRacesUserFolders(club);
    ASSERT_EQ(clubFolders.size(), 2);
    // Where a full disk at the race end leaves it.
    const QString kept = keep(results, club);
    ASSERT_TRUE(QDir().mkpath(clubFolders[0]));
    const QString inUsersFolder = QDir(clubFolders[0]).filePath(QFileInfo(kept).fileName());
    ASSERT_TRUE(QFile::rename(kept, inUsersFolder));
    EXPECT_EQ(KeptRaces::files(club), QStringList{inUsersFolder});
    EXPECT_EQ(KeptRaces::files(other), QStringList());
    EXPECT_EQ(KeptRaces::eventIds(other), QSet<qint64>());

    // Kept by an earlier version, in the folder of the other database's path.
    const QString earlier = keep(raceResults([](raceObject& race) { race.currentEventID = 9; }), other);
    const QStringList otherFolders = GM_KeptRacesUserFolders(other);
    ASSERT_TRUE(QDir().mkpath(otherFolders.constLast()));
    const QString inPathFolder = QDir(otherFolders.constLast()).filePath(QFileInfo(earlier).fileName());
    ASSERT_TRUE(QFile::rename(earlier, inPathFolder));
    EXPECT_EQ(KeptRaces::files(other), QStringList{inPathFolder});
    EXPECT_EQ(KeptRaces::files(club), QStringList{inUsersFolder});

    ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("club"), QStringLiteral("moved")));
    GM_ForgetKeptRacesKey(club);
    const QString moved = QDir(root.path()).filePath(QStringLiteral("moved/BrenmoorDB"));
    auto db = opened(moved);
    EXPECT_EQ(KeptRaces::files(moved), QStringList{inUsersFolder});
    const QStringList messages = storedMessages(*db);
    EXPECT_EQ(messages, QStringList{storedMessage("Kill test", inUsersFolder)});
    EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), storedDirectly(results));
    EXPECT_FALSE(QFile::exists(inUsersFolder));
    EXPECT_TRUE(QFile::exists(inPathFolder)) << "another database's file is left alone";
}

// A race kept in the user's folder (a full disk) whose database is then found damaged and
// replaced by a new one at the same path: the new database has a key of its own, yet it still
// finds and stores the race its path's earlier database kept; a database at another path never
// reads it, and a note of another form leads nowhere.
TEST_F(KeptRacesTest, ARaceKeptInTheUsersFolderIsStoredByTheNewDatabaseInPlaceOfItsOwn)
{
    QTemporaryDir root;
    const QString club = QDir(root.path()).filePath(QStringLiteral("club/BrenmoorDB"));
    const QString other = QDir(root.path()).filePath(QStringLiteral("other/BrenmoorDB"));
    const auto replacedBy = [this](const QString& path, const QString& sql) {
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(file, path));
        auto db = std::make_unique<Database>();
        db->setDatabaseFile(path);
        EXPECT_TRUE(db->connect());
        if (!sql.isEmpty()) {
            db->sqlExecute(sql);
            db->commit();
        }
        EXPECT_TRUE(GM_EnsureKeptRacesKey(*db));
        return db;
    };
    for (const QString& path : {club, other}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        replacedBy(path, {});
    }
    const QString keptUnder = GM_KeptRacesUserFolders(club).constFirst();
    const QString kept = keep(results, club);
    ASSERT_TRUE(QDir().mkpath(keptUnder));
    const QString inUsersFolder = QDir(keptUnder).filePath(QFileInfo(kept).fileName());
    ASSERT_TRUE(QFile::rename(kept, inUsersFolder));

    // The new database holds the racers again, entered anew, and none of the races.
    auto db = replacedBy(club, QStringLiteral("DELETE FROM race_table;"));
    EXPECT_EQ(KeptRaces::files(club), QStringList{inUsersFolder});
    EXPECT_EQ(KeptRaces::files(other), QStringList());
    const QStringList messages = storedMessages(*db);
    EXPECT_EQ(messages, QStringList{storedMessage("Kill test", inUsersFolder)});
    EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), storedDirectly(results));
    EXPECT_FALSE(QFile::exists(inUsersFolder));

    const QStringList folders = GM_KeptRacesUserFolders(club);
    ASSERT_EQ(folders.size(), 3) << folders.join(' ').toStdString();
    EXPECT_NE(folders[0], keptUnder) << "new files go to the new database's own folder";
    EXPECT_EQ(folders[1], keptUnder);
    // A line of another form in the note is no folder.
    QFile note(QFileInfo(keptUnder).absolutePath() + QStringLiteral("/") + QFileInfo(folders.constLast()).fileName() +
               QStringLiteral(".keys"));
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write("../../elsewhere\n0123456789ABCDEF0123456789abcdef\n");
    note.close();
    EXPECT_EQ(GM_KeptRacesUserFolders(club), folders);

    // The new database moved elsewhere takes its folder along: one made at the path it left
    // never reads the races it keeps there.
    const QString keptAgain = keep(results, club);
    const QString inItsFolder = QDir(folders[0]).filePath(QFileInfo(keptAgain).fileName());
    ASSERT_TRUE(QDir().mkpath(folders[0]));
    ASSERT_TRUE(QFile::rename(keptAgain, inItsFolder));
    db.reset();
    ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("club"), QStringLiteral("moved")));
    const QString moved = QDir(root.path()).filePath(QStringLiteral("moved/BrenmoorDB"));
    {
        Database movedDb;
        movedDb.setDatabaseFile(moved);
        ASSERT_TRUE(movedDb.connect());
        ASSERT_TRUE(GM_EnsureKeptRacesKey(movedDb));
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(club).absolutePath()));
    replacedBy(club, QStringLiteral("DELETE FROM race_table;"));
    EXPECT_EQ(KeptRaces::files(moved), QStringList{inItsFolder});
    EXPECT_EQ(KeptRaces::files(club), QStringList());
    EXPECT_FALSE(GM_KeptRacesUserFolders(club).contains(folders[0]));
}

// A database that fails a race for a cause of its own (here a trigger) leaves the file for a
// later try, with a message that says so; the race's results are stored once it can.
TEST_F(KeptRacesTest, ARaceTheDatabaseCannotTakeYetStaysInItsFile)
{
    const QString kept = keep(results);
    auto db = open();
    db->sqlExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON laps_backup_table "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"));
    db->commit();
    QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].stored);
    EXPECT_TRUE(outcomes[0].message.contains("refused by the test"));
    EXPECT_TRUE(outcomes[0].message.endsWith("The results of the race \"Kill test\" are still kept in the file \"" +
                                             shown(kept) +
                                             "\": the program stores them when the database can take them."))
        << outcomes[0].message.toStdString();
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM summary_table")), QStringList{"0"});
    EXPECT_EQ(keptMarks(*db), 1);
    EXPECT_TRUE(QFile::exists(kept));

    db->sqlExecute(QStringLiteral("DROP TRIGGER refuse;"));
    db->commit();
    outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].stored);
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM laps_backup_table")),
              QStringList{QString::number(2 * kStoreRaceLaps)});
    EXPECT_FALSE(QFile::exists(kept));
}

// A file the database must not take (a racer it does not hold) keeps no other kept race from
// being stored, and is named each time until it is dealt with; files go oldest first, the
// files of one number in the order they were written.
TEST_F(KeptRacesTest, EachKeptFileIsStoredOnItsOwnOldestFirstAndARefusedOneIsNamedEachTime)
{
    // A race of another club's database, kept as its race 1.
    const QString refused = keep(raceResults([](raceObject& race) {
        race.eventName = QStringLiteral("Other club");
        race.eventDateAdded = QStringLiteral("2019-05-04 14:00:00");
        race.M_Slots[0]->theName = QStringLiteral("Ann Other");
        race.M_Slots[0]->UID = QStringLiteral("A99");
    }));
    // Then a race "Heat 2" of that database kept under the same number, and a copy of its file.
    const QString heat2 = keep(raceResults([](raceObject& race) {
        race.eventName = QStringLiteral("Heat 2");
        race.eventDateAdded = QStringLiteral("2019-05-04 15:00:00");
    }));
    const QString copy = folder.filePath(QStringLiteral("BrenmoorDB-kept-race-1-10.json"));
    ASSERT_TRUE(QFile::copy(heat2, copy));
    ASSERT_EQ(QFileInfo(refused).fileName(), "BrenmoorDB-kept-race-1.json");
    ASSERT_EQ(QFileInfo(heat2).fileName(), "BrenmoorDB-kept-race-1-2.json");
    EXPECT_EQ(KeptRaces::files(file), (QStringList{refused, heat2, copy}));

    auto db = open();
    const QString otherRace = refusal("Other club",
                                      refused,
                                      "It was timed for racers this database does not hold: \"Ann Other\" (transponder "
                                      "A99). Enter each of them on the racer page with that name and transponder "
                                      "code, then start the program again to store the race. A file of another club's "
                                      "database belongs beside that database.");
    QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_EQ(outcomes[0].file, refused);
    EXPECT_FALSE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].message, otherRace);
    EXPECT_EQ(outcomes[1].file, heat2);
    EXPECT_TRUE(outcomes[1].stored);
    EXPECT_EQ(outcomes[1].message, storedMessage("Heat 2", heat2));
    // The copy holds the race just stored.
    EXPECT_EQ(outcomes[2].file, copy);
    EXPECT_FALSE(outcomes[2].stored);
    EXPECT_EQ(outcomes[2].message, QString());
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT event_id, event_name FROM race_table ORDER BY event_id")),
              (QStringList{"1|Kill test", "2|Heat 2"}));
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM laps_table WHERE event_id=2")),
              QStringList{QString::number(2 * kStoreRaceLaps)});

    outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1) << "named again";
    EXPECT_EQ(outcomes[0].message, otherRace);
    EXPECT_EQ(KeptRaces::files(file), QStringList{refused});
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM summary_table WHERE event_id=1")), QStringList{"0"});
}

// Only a database that cannot take writes now (here held by another program) ends the round:
// the races after it would each wait for it in vain. Its message names the files that wait.
TEST_F(KeptRacesTest, ADatabaseHeldByAnotherProgramEndsTheRoundAndTheFilesThatWaitAreNamed)
{
    const QString first = keep(results);
    const QString second = keep(raceResults([](raceObject& race) {
        race.eventName = QStringLiteral("Heat 2");
        race.eventDateAdded = QStringLiteral("2019-05-04 15:00:00");
    }));
    // Many more wait: the message names the first of them and counts the rest.
    for (int id = 10; id <= 20; ++id) {
        keep(raceResults([id](raceObject& race) {
            race.currentEventID = id;
            race.eventName = QStringLiteral("Heat %1").arg(id);
            race.eventDateAdded = QStringLiteral("2019-05-04 16:%1:00").arg(id);
        }));
    }
    const CountedSleeps sleeps;
    auto db = open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closeOther(other, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

    QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    // The busy wait of one write: five seconds of sleeps.
    EXPECT_GT(CountedSleeps::microseconds(), 4000000) << "it waited";
    EXPECT_LE(CountedSleeps::microseconds(), 5000000) << "one wait for the database, not one for each file";
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].stored);
    const QString& message = outcomes[0].message;
    const QString still = "The results of the race \"Kill test\" are still kept in the file \"" + shown(first) +
                          "\": the program stores them when the database can take them. The results kept in the "
                          "files \"" +
                          shown(second) + "\", \"";
    EXPECT_TRUE(message.contains(still)) << message.toStdString();
    EXPECT_TRUE(message.endsWith("\" and 2 more wait with them.")) << message.toStdString();
    EXPECT_EQ(message.mid(message.indexOf(still)).count("-kept-race-"), 1 + 10) << message.toStdString();

    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 13);
    for (const KeptRaces::Outcome& outcome : std::as_const(outcomes)) {
        EXPECT_TRUE(outcome.stored) << outcome.message.toStdString();
    }
    EXPECT_EQ(KeptRaces::files(file), QStringList());
}

// A crash between the commit of a kept race and the removal of its file leaves the file beside
// the race it holds: the next store recognises its rows and removes the file without a word. A
// file whose rows differ from the stored race's is kept and named: neither is lost.
TEST_F(KeptRacesTest, AFileStoredAlreadyGoesSilentlyAndOneThatDiffersIsKeptAndNamed)
{
    auto db = open();
    ASSERT_FALSE(results.store(*db));
    const QStringList stored = keptRaceRows(*db, QStringLiteral("Kill test"));

    const QString same = keep(results);
    QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].message, QString());
    EXPECT_FALSE(QFile::exists(same));
    EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), stored);

    const QString differs = keep(raceResults([](raceObject& race) { race.M_Slots[1]->timeAtLap[5] += 0.25; }));
    outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].message,
              refusal("Kill test",
                      differs,
                      "The database holds this race already, with results other than those in the file. The "
                      "stored results stay as they are: delete the file if they are the right ones."));
    EXPECT_TRUE(QFile::exists(differs));
    EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), stored);
}

// The race stored from its file under a new number (its own was taken) is the same race: a
// crash before the file went, and the advice to rename followed, store it no second time.
TEST_F(KeptRacesTest, TheRenameAdviceNeverStoresAKeptRaceTwice)
{
    const QString kept = keep(results);
    const QByteArray bytes = fileBytes(kept);
    QFile::remove(file);
    SchemaDatabase fresh(file);
    Database& db = fresh.db();
    addStoreRacers(db);
    db.sqlExecute(QStringLiteral("INSERT INTO race_table(event_id,event_name) VALUES (1,'Club Final');"));
    db.commit();
    ASSERT_TRUE(KeptRaces::storeAll(db).value(0).stored);
    const QStringList stored = keptRaceRows(db, QStringLiteral("Kill test"));
    const QStringList races = selectRows(db, QStringLiteral("SELECT event_id, event_name FROM race_table"));
    ASSERT_EQ(races, (QStringList{"1|Club Final", "2|Kill test"}));

    // The crash left the file; and the race renamed afterwards, as the old advice said.
    for (const char* renamed : {"", "Kill test, renamed"}) {
        SCOPED_TRACE(renamed);
        if (*renamed) {
            db.sqlExecute(QStringLiteral("UPDATE race_table SET event_name=? WHERE event_id=2;"),
                          {QString::fromUtf8(renamed)});
            db.commit();
        }
        writeBytes(kept, bytes);
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_FALSE(outcomes[0].stored);
        EXPECT_EQ(outcomes[0].message, QString());
        EXPECT_FALSE(QFile::exists(kept));
        EXPECT_EQ(selectRows(db, QStringLiteral("SELECT count(*) FROM race_table")), QStringList{"2"});
        EXPECT_EQ(selectRows(db, QStringLiteral("SELECT count(*) FROM laps_backup_table")),
                  QStringList{QString::number(2 * kStoreRaceLaps)});
    }
    db.sqlExecute(QStringLiteral("UPDATE race_table SET event_name='Kill test' WHERE event_id=2;"));
    db.commit();
    EXPECT_EQ(keptRaceRows(db, QStringLiteral("Kill test")), stored);
    db.close();
}

// A race the director discarded, whose row the database could not delete then, is kept as a
// race without results marked discarded: the next store deletes its row without a word.
TEST_F(KeptRacesTest, ADiscardedRaceKeptInItsFileLosesItsRowWithoutAMessage)
{
    const QString kept = keep(results.withoutResults(true));
    auto db = open();
    const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].stored);
    EXPECT_FALSE(outcomes[0].hadLaps);
    EXPECT_EQ(outcomes[0].message, QString());
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM race_table")), QStringList{"0"});
    EXPECT_EQ(keptMarks(*db), 0);
    EXPECT_FALSE(QFile::exists(kept));

    // Kept again (a crash before the file went), and its name taken by a later race since.
    const QString again = keep(results.withoutResults(true));
    db->sqlExecute(QStringLiteral("INSERT INTO race_table(event_name,date_added) VALUES ('Kill test','2030-01-01');"));
    db->commit();
    const QVector<KeptRaces::Outcome> later = KeptRaces::storeAll(*db);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].message, QString());
    EXPECT_FALSE(QFile::exists(again));
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM race_table")), QStringList{"1"});
}

// Files of every version this program wrote are read (a race without laps of the second
// version is not taken for a discarded one); a later version, or a discarded race that holds
// results, is not.
TEST_F(KeptRacesTest, EveryVersionOfTheFileIsReadAndNoOther)
{
    const QString kept = keep(results);
    const QJsonObject data = QJsonDocument::fromJson(fileBytes(kept)).object();
    ASSERT_EQ(data.value(QStringLiteral("version")).toInt(), 3);
    const auto changed = [](QJsonObject object, const char* key, const QJsonValue& value) {
        if (value.isUndefined()) {
            object.remove(QLatin1String(key));
        } else {
            object[QLatin1String(key)] = value;
        }
        return object;
    };
    const QJsonObject second = changed(data, "discarded", QJsonValue::Undefined);
    const QJsonObject withoutLaps =
        QJsonDocument::fromJson(fileBytes(keep(results.withoutResults(), folder.filePath("other")))).object();
    const QString refused = "it is of a version this program does not read";

    const struct
    {
        const char* name;
        QJsonObject data;
        /// Empty when it is stored.
        QString why;
    } cases[] = {
        {"the third version", data, {}},
        {"the second version", changed(second, "version", 2), {}},
        {"the first version", changed(changed(second, "racers", QJsonValue::Undefined), "version", 1), {}},
        {"a race without laps of the second version",
         changed(changed(withoutLaps, "discarded", QJsonValue::Undefined), "version", 2),
         {}},
        {"a fourth version", changed(data, "version", 4), refused},
        {"no version", changed(data, "version", QJsonValue::Undefined), refused},
        {"the third version without its mark", second, "its race is not described as a kept race is"},
        {"a discarded race with results",
         changed(data, "discarded", true),
         "its rows do not go together as a race end writes them"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(kept, keptResealed(c.data));
        auto db = begun(QStringLiteral("BrenmoorDB"));
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_EQ(outcomes[0].stored, c.why.isEmpty()) << outcomes[0].message.toStdString();
        if (c.why.isEmpty()) {
            EXPECT_EQ(outcomes[0].message.isEmpty(), false) << "a race stored or removed is named";
        } else {
            EXPECT_TRUE(outcomes[0].message.contains("cannot be read back: " + c.why))
                << outcomes[0].message.toStdString();
        }
        db->close();
    }
}

// A kept race is stored against the racers it was timed for: in the database it was written by
// (the race's own row is there) by number while that racer keeps its name or its code; a racer
// this database holds under another number (the club entered again after a recovery, in another
// order) by name and transponder code, letter case aside, never by its name alone. Two racers of
// the file never come to one. Only a racer found neither way refuses the file, which then says
// what to do on the racer page; a file of the first format names numbers only.
TEST_F(KeptRacesTest, AKeptRaceIsStoredAgainstTheRacersItWasTimedForWhateverTheirNumbersNow)
{
    const QString kept = keep(results);
    const QJsonObject data = QJsonDocument::fromJson(fileBytes(kept)).object();
    const QJsonObject firstFormat = [&] {
        QJsonObject old = data;
        old.remove(QStringLiteral("racers"));
        old[QStringLiteral("version")] = 1;
        return old;
    }();
    const QJsonObject otherClub = keptEdited(
        keptEdited(data, "racers", 0, 1, QStringLiteral("Ann Other")), "racers", 0, 2, QStringLiteral("A99"));
    const QJsonObject twoOfOne =
        keptEdited(keptEdited(data, "racers", 1, 1, QStringLiteral("Car 1")), "racers", 1, 2, QStringLiteral("T1"));
    const QJsonObject sameNames = keptEdited(data, "racers", 1, 1, QStringLiteral("Car 1"));
    const QJsonObject noCodes = keptEdited(keptEdited(data, "racers", 0, 2, QString()), "racers", 1, 2, QString());
    const QString enter = ". Enter each of them on the racer page with that name and transponder code, then start "
                          "the program again to store the race. A file of another club's database belongs beside "
                          "that database.";
    const QString byNumber = ". The file names its racers by number alone, so only the database it was written by "
                             "can take it: a file of another club's database belongs beside that database.";
    // A new database in place of a damaged one: the race's row is not there.
    const char* rowGone = "DELETE FROM race_table; DELETE FROM started_races_table;";

    const struct
    {
        const char* name;
        QJsonObject data;
        QString change;
        /// The racer numbers the laps are stored under, in the file's order; empty when refused.
        QStringList stored;
        QString refusal;
    } cases[] = {
        {"its own database, a racer renamed since",
         data,
         "UPDATE racer_table SET name='Bo' WHERE racer_id=1;",
         {"1", "2"},
         {}},
        {"its own database, a racer given another code since",
         data,
         "UPDATE racer_table SET uid='B7' WHERE racer_id=1;",
         {"1", "2"},
         {}},
        {"its own database, two racers that exchanged names and codes since",
         data,
         "UPDATE racer_table SET name='x', uid='x' WHERE racer_id=1; UPDATE racer_table SET name='Car 1', uid='T1' "
         "WHERE racer_id=2; UPDATE racer_table SET name='Car 2', uid='T2' WHERE racer_id=1;",
         {"2", "1"},
         {}},
        {"its own database, two racers without codes that exchanged names since",
         noCodes,
         "UPDATE racer_table SET name='x', uid=NULL WHERE racer_id=1; UPDATE racer_table SET name='Car 1', uid=NULL "
         "WHERE racer_id=2; UPDATE racer_table SET name='Car 2' WHERE racer_id=1;",
         {"2", "1"},
         {}},
        {"its own database, a racer without a code renamed since",
         noCodes,
         "UPDATE racer_table SET uid=NULL WHERE racer_id IN (1,2); UPDATE racer_table SET name='Bo' WHERE racer_id=1;",
         {"1", "2"},
         {}},
        {"its own database, a racer renamed since whose name and code another racer now has",
         data,
         "UPDATE racer_table SET name='Bo' WHERE racer_id=1; INSERT INTO racer_table(racer_id,name,uid) VALUES "
         "(7,'Car 1','T1');",
         {"7", "2"},
         {}},
        {"its own database, two racers of one name that exchanged codes since",
         sameNames,
         "UPDATE racer_table SET uid='x' WHERE racer_id=1; UPDATE racer_table SET name='Car 1', uid='T1' WHERE "
         "racer_id=2; UPDATE racer_table SET uid='T2' WHERE racer_id=1;",
         {"2", "1"},
         {}},
        {"its own database, a racer renamed and given another code since, no racer with both",
         data,
         "UPDATE racer_table SET name='Bo', uid='B7' WHERE racer_id=1;",
         {},
         "\"Car 1\" (transponder T1)" + enter},
        {"its own database, a disabled racer that kept its name and code, an enabled one of both since",
         data,
         "UPDATE racer_table SET enabled=0 WHERE racer_id=1; INSERT INTO racer_table(racer_id,name,uid,enabled) "
         "VALUES (9,'Car 1','T1',1);",
         {"1", "2"},
         {}},
        {"its own database, two racers of one name, one's code now under the other's number",
         sameNames,
         "UPDATE racer_table SET uid='T2' WHERE racer_id=1; UPDATE racer_table SET uid='T9' WHERE racer_id=2;",
         {},
         "\"Car 1\" (transponder T1)" + enter},
        {"its own database, a racer renamed and its code cleared since",
         data,
         "UPDATE racer_table SET name='Bo', uid=NULL WHERE racer_id=1;",
         {},
         "\"Car 1\" (transponder T1)" + enter},
        {"its own database, a racer without a code renamed and given one since",
         noCodes,
         "UPDATE racer_table SET uid=NULL WHERE racer_id=2; UPDATE racer_table SET name='Bo', uid='B7' WHERE "
         "racer_id=1;",
         {},
         "\"Car 1\" (no transponder)" + enter},
        {"its own database, two racers of the file that one racer here has both of",
         twoOfOne,
         "UPDATE racer_table SET name='Bo', uid='B7' WHERE racer_id=1; UPDATE racer_table SET name='Car 1', uid='T1' "
         "WHERE racer_id=3;",
         {},
         "\"Car 1\" (transponder T1)" + enter},
        {"its own database, a racer deleted and entered again since",
         data,
         "DELETE FROM racer_table WHERE racer_id=2; INSERT INTO racer_table(racer_id,name,uid) VALUES (12,'Car "
         "2','t2');",
         {"1", "12"},
         {}},
        {"its own database, a racer without laps missing",
         data,
         "DELETE FROM racer_table WHERE racer_id=3;",
         {"1", "2"},
         {}},
        {"the club entered again under new numbers",
         data,
         QString::fromUtf8(rowGone) + "DELETE FROM racer_table; INSERT INTO racer_table(racer_id,name,uid) VALUES "
                                      "(4,'Car 2','T2'),(5,'CAR 1','t1');",
         {"5", "4"},
         {}},
        {"another racer under its number, itself under another",
         data,
         QString::fromUtf8(rowGone) +
             "UPDATE racer_table SET name='Bo' WHERE racer_id=1; INSERT INTO "
             "racer_table(racer_id,name,uid,enabled) VALUES (8,'Car 1','T1',0),(9,'car 1','T1',1);",
         {"9", "2"},
         {}},
        {"another club's racer", otherClub, QString::fromUtf8(rowGone), {}, "\"Ann Other\" (transponder A99)" + enter},
        {"two racers of the file that are one racer here",
         twoOfOne,
         QString::fromUtf8(rowGone),
         {},
         "\"Car 1\" (transponder T1)" + enter},
        {"a racer renamed in a database that is not the file's",
         data,
         QString::fromUtf8(rowGone) + "UPDATE racer_table SET name='Bo' WHERE racer_id=1;",
         {},
         "\"Car 1\" (transponder T1)" + enter},
        {"a racer given another code in a database that is not the file's",
         data,
         QString::fromUtf8(rowGone) + "UPDATE racer_table SET uid='B7' WHERE racer_id=1;",
         {},
         "\"Car 1\" (transponder T1)" + enter},
        {"a racer without a code renamed in a database that is not the file's",
         noCodes,
         QString::fromUtf8(rowGone) + "UPDATE racer_table SET uid=NULL WHERE racer_id IN (1,2); UPDATE racer_table "
                                      "SET name='Bo' WHERE racer_id=1;",
         {},
         "\"Car 1\" (no transponder)" + enter},
        {"a first-format file in its own database", firstFormat, {}, {"1", "2"}, {}},
        {"a first-format file in a database that is not its own",
         firstFormat,
         QString::fromUtf8(rowGone),
         {},
         "racer 1, racer 2" + byNumber},
        {"a first-format file, a racer missing",
         firstFormat,
         "DELETE FROM racer_table WHERE racer_id=2;",
         {},
         "racer 2" + byNumber},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(kept, keptResealed(c.data));
        auto db = begun(QStringLiteral("BrenmoorDB"));
        db->sqlExecute(c.change);
        ASSERT_FALSE(db->error()) << db->errorMessage().toStdString();
        db->commit();
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_EQ(outcomes[0].stored, !c.stored.isEmpty()) << outcomes[0].message.toStdString();
        if (c.stored.isEmpty()) {
            EXPECT_EQ(outcomes[0].message,
                      refusal("Kill test", kept, "It was timed for racers this database does not hold: " + c.refusal));
            EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM summary_table")), QStringList{"0"});
            EXPECT_TRUE(QFile::exists(kept));
        } else {
            EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT racer_id FROM summary_table ORDER BY id")), c.stored);
            const QString perRacer = QString::number(kStoreRaceLaps);
            for (const char* table : {"laps_table", "laps_backup_table"}) {
                EXPECT_EQ(
                    selectRows(*db,
                               QStringLiteral("SELECT racer_id, count(*) FROM %1 GROUP BY racer_id ORDER BY min(id)")
                                   .arg(QLatin1String(table))),
                    QStringList({c.stored[0] + "|" + perRacer, c.stored[1] + "|" + perRacer}))
                    << table;
            }
            EXPECT_FALSE(QFile::exists(kept));
        }
        db->close();
    }
}

// A race's number is above every number the database has used: a deleted race leaves its
// backup laps under its number, and a kept race of that number would be compared with them, or
// its laps mixed with a later race's by a recovery. A text in a number column hides no number,
// a kept file counts only once it is stored, and a number at the top of what a race can carry
// keeps no race from starting: the next is the first free one above every other race.
TEST_F(KeptRacesTest, ARaceNeverTakesANumberTheDatabaseHasUsed)
{
    const QString database = folder.filePath(QStringLiteral("numbers"));
    const auto fileBeside = [&database](const char* suffix, const QByteArray& bytes = "{}") {
        writeBytes(database + QString::fromLatin1(suffix), bytes);
    };
    const auto rows = [](const char* sql) {
        return [sql](Database& db) {
            db.sqlExecute(QLatin1String(sql));
            ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
            db.commit();
        };
    };

    const struct
    {
        const char* name;
        std::function<void(Database&)> before;
        int expected;
    } cases[] = {
        {"the newest race deleted on the statistics page",
         [this](Database& db) {
             ASSERT_FALSE(results.store(db));
             QString error;
             ASSERT_TRUE(StoredResults::deleteEvent(db, QStringLiteral("1"), &error)) << error.toStdString();
         },
         2},
        {"laps left under higher numbers by an older program",
         rows("INSERT INTO laps_table(event_id) VALUES (5);"
              "INSERT INTO laps_backup_table(event_id) VALUES (4), ('not a number');"),
         6},
        {"a text above the highest number of the backup",
         rows("INSERT INTO laps_backup_table(event_id) VALUES (9), ('abc'), (3.5), (-4);"),
         10},
        {"a kept file beside the database, not stored", [&](Database&) { fileBeside("-kept-race-7.json"); }, 2},
        {"a kept file cut short by a kill", [&](Database&) { fileBeside("-kept-race-11.json.part"); }, 2},
        {"kept files under the next numbers, passed over",
         [&](Database&) {
             fileBeside("-kept-race-2.json", QByteArray());
             fileBeside("-kept-race-3.json.part");
         },
         4},
        {"an empty file named as a race at the top",
         [&](Database&) { fileBeside("-kept-race-2147483647.json", QByteArray()); },
         2},
        {"backup laps at the top, and a number past it",
         rows("INSERT INTO laps_table(event_id) VALUES (5);"
              "INSERT INTO laps_backup_table(event_id) VALUES (2147483647), (3000000000), ('abc');"),
         6},
        {"a free number just below the used ones at the top, a race below it",
         rows("INSERT INTO race_table(event_id,event_name) VALUES (4,'Heat 4'), (2147483643,'Below'), "
              "(2147483645,'Block'), (2147483647,'Top');"
              "INSERT INTO laps_backup_table(event_id) VALUES (2147483646);"),
         2147483644},
        {"the top numbers used down to a gap, an older race deleted below",
         rows("INSERT INTO race_table(event_id,event_name) VALUES (4,'Heat 4'), (2147483647,'Top');"
              "INSERT INTO laps_table(event_id) VALUES (2147483646);"
              "INSERT INTO laps_backup_table(event_id) VALUES (2147483645);"),
         5},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = begun(QStringLiteral("numbers"));
        c.before(*db);
        Preferences prefs;
        raceObject race(prefs, db.get());
        setUp(race);
        race.eventName = QStringLiteral("Next race");
        QString error;
        ASSERT_TRUE(race.StoreEventToDatabase(&error)) << error.toStdString();
        EXPECT_EQ(race.currentEventID, c.expected);
        EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT event_id FROM race_table WHERE event_name='Next race'")),
                  QStringList{QString::number(c.expected)});
        EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT max(event_id) FROM started_races_table")),
                  QStringList{QString::number(c.expected)})
            << "marked as begun under its number";
        db->close();
        for (const QString& kept : QDir(folder.path()).entryList({QStringLiteral("numbers-kept-race-*")})) {
            QFile::remove(folder.filePath(kept));
        }
    }
}

// A database of an older program gave a deleted race's number to the next race: the deleted
// race's backup laps under that number are not this race's results, and keep its kept file
// neither from being stored into its row nor from a row of its own under a new number.
TEST_F(KeptRacesTest, AKeptRaceIsRecognisedByItsOwnRowsNeverByADeletedRacesBackupLaps)
{
    const RaceResults heat2 = raceResults([](raceObject& race) {
        race.eventName = QStringLiteral("Heat 2");
        race.eventDateAdded = QStringLiteral("2026-12-10 20:00:00");
        race.M_Slots[0]->timeAtLap[0] += 1;
    });
    for (const bool rowThere : {true, false}) {
        SCOPED_TRACE(rowThere ? "its row written by the count-down under the deleted race's number"
                              : "its row gone with the database it was written by");
        auto db = begun(QStringLiteral("BrenmoorDB"));
        ASSERT_FALSE(results.store(*db));
        ASSERT_TRUE(StoredResults::deleteEvent(*db, QStringLiteral("1")));
        if (rowThere) {
            db->sqlExecute(QStringLiteral("INSERT INTO race_table(event_id,event_name,date_added) VALUES "
                                          "(1,'Heat 2','2026-12-10 20:00:00'); INSERT INTO started_races_table "
                                          "VALUES (1);"));
            db->commit();
        }
        const QString kept = keep(heat2);
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_TRUE(outcomes[0].stored) << outcomes[0].message.toStdString();
        EXPECT_EQ(outcomes[0].message, storedMessage("Heat 2", kept));
        const QString number = rowThere ? QStringLiteral("1") : QStringLiteral("2");
        EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT event_id, event_name FROM race_table")),
                  QStringList{number + "|Heat 2"});
        EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT event_id, count(*) FROM laps_table GROUP BY event_id")),
                  QStringList{number + "|" + QString::number(2 * kStoreRaceLaps)});
        EXPECT_EQ(keptMarks(*db), 0);
        EXPECT_EQ(KeptRaces::storeAll(*db).size(), 0) << "stored once";
        db->close();
    }
}

// Another race holds the kept race's name (a race of a database replaced since, or one named
// alike later): the kept race is stored under its name with the first number after it that is
// free, and its message says so; a file left by a crash after that store is not stored again.
TEST_F(KeptRacesTest, AKeptRaceWhoseNameAnotherRaceHoldsIsStoredUnderANumberedName)
{
    auto db = open();
    const auto keptAt = [this](const char* began) {
        return keep(raceResults([began](raceObject& race) { race.eventDateAdded = QString::fromLatin1(began); }));
    };
    const QString first = keptAt("2019-05-04 14:00:00");
    const QByteArray firstBytes = fileBytes(first);
    QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].eventName, "Kill test (2)") << "the name its e-mail and the statistics page find";
    EXPECT_EQ(outcomes[0].message,
              "The results of the race \"Kill test\", kept in the file \"" + shown(first) +
                  "\" while the database could not take them, are now stored with every lap, as the race \"Kill "
                  "test (2)\": the database holds another race named \"Kill test\".");

    const QString second = keptAt("2018-05-04 14:00:00");
    outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].eventName, "Kill test (3)");

    writeBytes(first, firstBytes);
    outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].message, QString()) << "stored already";
    EXPECT_EQ(
        selectRows(*db, QStringLiteral("SELECT event_id, event_name, date_added FROM race_table ORDER BY event_id")),
        QStringList(
            {"1|Kill test|" + began, "2|Kill test (2)|2019-05-04 14:00:00", "3|Kill test (3)|2018-05-04 14:00:00"}));
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM laps_backup_table")),
              QStringList{QString::number(2 * 2 * kStoreRaceLaps)});
    EXPECT_EQ(KeptRaces::files(file), QStringList());
}

// The race's own row (its number and start time) under another name is this race renamed (on
// the statistics page, or by other means): it takes the kept results once, under its new name,
// and never a second copy of them. A race of another name and number begun at the same time is
// this race only when it holds the same rows.
TEST_F(KeptRacesTest, ARaceRenamedSinceItsFileWasKeptIsStoredOnceUnderItsNewName)
{
    const RaceResults otherLap = raceResults([](raceObject& race) { race.M_Slots[1]->timeAtLap[5] += 0.25; });
    const RaceResults otherRace = raceResults([](raceObject& race) {
        race.currentEventID = 5;
        race.eventName = QStringLiteral("Other");
        race.M_Slots[0]->timeAtLap[0] += 1;
    });
    const QString rename = QStringLiteral("UPDATE race_table SET event_name='Final' WHERE event_id=1;");

    const struct
    {
        const char* name;
        QString before;
        bool storedFirst;
        const RaceResults* file;
        /// The message, after the file's name; empty for none.
        QString message;
        QStringList races;
    } cases[] = {
        {"renamed before its results were stored",
         rename,
         false,
         &results,
         "\" while the database could not take them, are now stored with every lap, under the name \"Final\" the "
         "race was given since.",
         {"1|Final: 300 laps"}},
        {"renamed after they were stored, the file left by a crash", rename, true, &results, {}, {"1|Final: 300 laps"}},
        {"renamed after they were stored, the file differing by one lap",
         rename,
         true,
         &otherLap,
         "\" while the database could not take them, are not stored. The database holds this race already, with "
         "results other than those in the file. The stored results stay as they are: delete the file if they are "
         "the right ones. The file is left as it is.",
         {"1|Final: 300 laps"}},
        {"another race begun at the same time, its row gone",
         "DELETE FROM race_table; INSERT INTO race_table(event_id,event_name,date_added) VALUES (5,'Other','" + began +
             "');",
         false,
         &results,
         "\" while the database could not take them, are now stored with every lap.",
         {"1|Kill test: 300 laps", "5|Other: 300 laps"}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = begun(QStringLiteral("BrenmoorDB"));
        if (c.storedFirst) {
            ASSERT_FALSE(results.store(*db));
        }
        db->sqlExecute(c.before);
        ASSERT_FALSE(db->error()) << db->errorMessage().toStdString();
        db->commit();
        if (c.races.size() == 2) {
            ASSERT_FALSE(otherRace.store(*db));
        }
        const QString kept = keep(*c.file);
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_EQ(outcomes[0].message,
                  c.message.isEmpty()
                      ? QString()
                      : "The results of the race \"Kill test\", kept in the file \"" + shown(kept) + c.message);
        EXPECT_EQ(selectRows(*db,
                             QStringLiteral("SELECT event_id || '|' || event_name || ': ' || (SELECT count(*) FROM "
                                            "laps_table l WHERE l.event_id=r.event_id) || ' laps' FROM race_table r "
                                            "ORDER BY event_id")),
                  c.races);
        EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM laps_backup_table")),
                  QStringList{QString::number(c.races.size() * 2 * kStoreRaceLaps)});
        db->close();
        QFile::remove(kept);
    }
}

// A kill between the write of a kept file and its rename leaves a ".part" file: whole, it is
// stored as the kept file it was to be; cut short, it is named and left as it is. Either way
// its race is not taken for one lost in the crash.
TEST_F(KeptRacesTest, AKeptFileLeftByAKillBeforeItsRenameIsStoredWhenWholeAndNamedWhenNot)
{
    const QString kept = keep(results);
    const QString part = kept + QStringLiteral(".part");
    const QByteArray whole = fileBytes(kept);
    ASSERT_TRUE(QFile::rename(kept, part));
    EXPECT_EQ(KeptRaces::files(file), QStringList());
    EXPECT_EQ(KeptRaces::eventIds(file), QSet<qint64>{1});

    auto db = open();
    QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].message, storedMessage("Kill test", kept));
    EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM laps_backup_table")),
              QStringList{QString::number(2 * kStoreRaceLaps)});
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(kept));

    // Cut short by the kill: the race it was to hold is not in it whole.
    db->close();
    auto begunAgain = begun(QStringLiteral("BrenmoorDB"));
    writeBytes(part, whole.left(whole.size() / 3));
    EXPECT_EQ(KeptRaces::eventIds(file), QSet<qint64>{1});
    const StoredResults::LostRaces lost = StoredResults::removeRacesLostInACrash(*begunAgain);
    EXPECT_EQ(lost.names, QStringList()) << "its row stays";
    outcomes = KeptRaces::storeAll(*begunAgain);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].stored);
    EXPECT_TRUE(outcomes[0].message.startsWith("The file \"" + shown(part) +
                                               "\" was being written when the program ended, and cannot be read "
                                               "back: it is not whole ("))
        << outcomes[0].message.toStdString();
    EXPECT_TRUE(outcomes[0].message.endsWith("The results of the race it was to hold are not whole in it: nothing of "
                                             "it is stored, and it is left as it is."))
        << outcomes[0].message.toStdString();
    EXPECT_TRUE(QFile::exists(part));
    EXPECT_EQ(selectRows(*begunAgain, QStringLiteral("SELECT event_name FROM race_table")), QStringList{"Kill test"});
}

} // namespace
