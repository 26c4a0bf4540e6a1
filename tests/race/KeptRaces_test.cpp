// Race results kept in a file while the database cannot take them: written whole, read back
// only as written, and stored with every row a race end writes, on real database files.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "RaceStoreFixture.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "prefs/Preferences.h"
#include "race/KeptRaces.h"
#include "race/RaceResults.h"
#include "race/StoredResults.h"
#include "race/raceObject.h"

namespace {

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
            Preferences prefs;
            raceObject race(prefs, &schema.db());
            fillStoreRace(race, 0);
            race.raceTypeText = QStringLiteral("Lap");
            race.numLaps = 150;
            // A whole number past what an int holds, as a settings field may carry: JSON would
            // write it as 1e+16 and read it back as another text.
            race.timeLimit = 1e16;
            race.minLapTime = 0.35;
            race.roundType = QStringLiteral("Final");
            QString error;
            EXPECT_TRUE(race.StoreEventToDatabase(&error)) << error.toStdString();
            results = RaceResults::take(race, {0, 1, 2}, QStringLiteral("0.00"));
            schema.db().close();
        }
        QFile::copy(file, folder.filePath(QStringLiteral("begun")));
    }

    /// A connection to a copy of the database as the race's count-down left it.
    std::unique_ptr<Database> begun(const QString& name)
    {
        const QString copy = folder.filePath(name);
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

    TempProgramFolder folder;
    QString file;
    RaceResults results;
};

TEST_F(KeptRacesTest, AKeptRaceIsStoredWithEveryRowAsTheRaceEndWouldHaveAndItsFileGoes)
{
    // What the race end stores when the database takes it.
    auto direct = begun(QStringLiteral("direct"));
    ASSERT_FALSE(results.store(*direct));
    const QStringList expected = keptRaceRows(*direct, QStringLiteral("Kill test"));
    ASSERT_EQ(expected.size(), 1 + 2 + 2 * 2 * kStoreRaceLaps) << expected.join('\n').toStdString();
    EXPECT_EQ(keptMarks(*direct), 0);

    QString error;
    const QString kept = KeptRaces::write(file, results, &error);
    ASSERT_FALSE(kept.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(kept).fileName(), "BrenmoorDB-kept-race-1.json");
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    EXPECT_EQ(KeptRaces::eventIds(file), QSet<qint64>{1});

    auto db = open();
    ASSERT_EQ(keptMarks(*db), 1) << "marked in the row's own transaction";
    const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].stored);
    EXPECT_EQ(outcomes[0].message,
              "The results of the race \"Kill test\", kept in the file \"" + QDir::toNativeSeparators(kept) +
                  "\" while the database could not take them, are now stored with every lap.");
    EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), expected);
    EXPECT_EQ(keptMarks(*db), 0) << "cleared with the rows that settle the race";
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(KeptRaces::storeAll(*db).size(), 0) << "nothing is stored twice";
}

// A damaged database set aside and replaced by a new one has lost the race's row: the race comes
// back with it, under its own number while that is free and under a new one otherwise.
TEST_F(KeptRacesTest, AKeptRaceComesBackIntoADatabaseThatLostItsRow)
{
    auto direct = begun(QStringLiteral("direct"));
    ASSERT_FALSE(results.store(*direct));
    const QStringList expected = keptRaceRows(*direct, QStringLiteral("Kill test"));

    for (const bool numberTaken : {false, true}) {
        SCOPED_TRACE(numberTaken ? "its number taken by another race" : "its number free");
        QString error;
        ASSERT_FALSE(KeptRaces::write(file, results, &error).isEmpty()) << error.toStdString();
        QFile::remove(file);
        SchemaDatabase fresh(file);
        Database& db = fresh.db();
        if (numberTaken) {
            db.sqlExecute(QStringLiteral("INSERT INTO race_table(event_id,event_name) VALUES (1,'Club Final');"));
            db.commit();
        }
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_TRUE(outcomes[0].stored) << outcomes[0].message.toStdString();
        EXPECT_EQ(keptRaceRows(db, QStringLiteral("Kill test")), expected);
        const auto ids = db.sqlSelect(QStringLiteral("SELECT group_concat(event_id || ' ' || event_name, ', ') FROM "
                                                     "(SELECT * FROM race_table ORDER BY event_id)"));
        ASSERT_TRUE(ids && !ids->eof());
        EXPECT_EQ(ids->idxField(1).stringValue(), numberTaken ? "1 Club Final, 2 Kill test" : "1 Kill test");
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

// Whatever was changed or lost of a kept file, nothing of it reaches the database: it is
// refused with a message that names the file, and left where it is.
TEST_F(KeptRacesTest, AnEditedOrCutFileIsRefusedAndNothingOfItIsStored)
{
    QString error;
    const QString kept = KeptRaces::write(file, results, &error);
    ASSERT_FALSE(kept.isEmpty()) << error.toStdString();
    QFile in(kept);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    in.close();
    const QJsonObject data = QJsonDocument::fromJson(whole).object();
    ASSERT_FALSE(data.isEmpty());

    QByteArray laterValue = whole;
    laterValue.replace("\"21\"", "\"1\"");

    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* why;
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
         keptResealed([&] {
             QJsonObject changed = data;
             QJsonObject race = changed.value(QStringLiteral("race")).toObject();
             race.remove(QStringLiteral("event_name"));
             changed[QStringLiteral("race")] = race;
             return changed;
         }()),
         "its race is not described"},
        {"another file of that name", QByteArray("Car 1,150,52:30.00,Club,,\n"), "it is not whole"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile out(kept);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        auto db = open();
        const QStringList before = keptRaceRows(*db, QStringLiteral("Kill test"));
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_FALSE(outcomes[0].stored);
        EXPECT_TRUE(outcomes[0].message.startsWith("The file \"" + QDir::toNativeSeparators(kept) +
                                                   "\" should hold the results of a race that the database could "
                                                   "not take, but it cannot be read back: " +
                                                   QLatin1String(c.why)))
            << outcomes[0].message.toStdString();
        EXPECT_EQ(keptRaceRows(*db, QStringLiteral("Kill test")), before);
        EXPECT_EQ(selectRows(*db, QStringLiteral("SELECT count(*) FROM laps_table")), QStringList{"0"});
        EXPECT_TRUE(QFile::exists(kept)) << "left for the director";
        EXPECT_EQ(KeptRaces::eventIds(file), QSet<qint64>{1}) << "still keeps its race from the clean-up";
    }
}

// A database that cannot take the race (held by another program) leaves the file for a later
// start, with a message that says so; the race's results are stored once it can.
TEST_F(KeptRacesTest, ARaceTheDatabaseCannotTakeYetStaysInItsFile)
{
    QString error;
    const QString kept = KeptRaces::write(file, results, &error);
    ASSERT_FALSE(kept.isEmpty()) << error.toStdString();
    auto db = open();
    db->sqlExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON laps_backup_table "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"));
    db->commit();
    QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(*db);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].stored);
    EXPECT_TRUE(outcomes[0].message.contains("refused by the test"));
    EXPECT_TRUE(outcomes[0].message.endsWith("The results of the race \"Kill test\" are still kept in the file \"" +
                                             QDir::toNativeSeparators(kept) +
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

} // namespace
