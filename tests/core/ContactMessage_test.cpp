/*
 * Checks the contact form built from the user's entries and the system information, the counting
 * of stored rows that feeds that information, and the database vacuum that commits pending writes
 * first.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "core/ContactMessage.h"
#include "core/Database.h"

namespace {

// Returns the first value under `name`, or an empty string when the form has no such field.
QString field(const QList<FormField>& fields, const char* name)
{
    for (const FormField& each : fields) {
        if (each.first == QLatin1String(name)) {
            return each.second;
        }
    }
    return {};
}

} // namespace

TEST(ContactMessage, BlankEntriesTakeDefaultsAndTypedOnesGoAsTyped)
{
    struct Case
    {
        ContactEntries entries;
        QString name;
        QString subject;
        QString firstLine;
    };

    // The message is expected to end with these six values, one labelled line each.
    const ContactSystemInfo info{"1.0", "Debian 12", "Oak Hill RC", "AMBrc", "4", "17"};
    for (const Case& c : {
             // Entries that are empty or hold only whitespace take the defaults. Entries with any
             // text are sent untrimmed, so " Laps " keeps its blanks after the subject prefix and
             // its own space.
             Case{{"", "a@b", "", ""}, "No Name", "[BMRContact] No Subject", "No Message"},
             Case{{" \t ", "a@b", "   ", "\n \n"}, "No Name", "[BMRContact] No Subject", "No Message"},
             Case{{" Anna ", "a@b", " Laps ", " Hi"}, " Anna ", "[BMRContact]  Laps ", " Hi"},
         }) {
        const QList<FormField> fields = GM_ContactForm(c.entries, info);
        QStringList names;
        for (const FormField& each : fields) {
            names.append(each.first);
        }
        // The order of the fields is fixed, and _formname comes last.
        EXPECT_EQ(names, (QStringList{"name", "email", "subject", "message", "_formname"}));
        EXPECT_EQ(field(fields, "name"), c.name);
        EXPECT_EQ(field(fields, "subject"), c.subject);
        EXPECT_EQ(field(fields, "_formname"), QStringLiteral("messages/create"));
        EXPECT_EQ(field(fields, "message"),
                  c.firstLine + "\n\nSystem Info\nname: " + c.name +
                      "\nversion: 1.0\nos: Debian 12\nclubName: Oak Hill RC\nlapCounter: AMBrc\nracers: 4\nraces: 17");
    }
}

TEST(ContactMessage, CountsComeFromTheTablesAndAFailedCountStaysEmpty)
{
    TempProgramFolder folder;
    TestDatabase test{folder.filePath("BrenmoorDB")};
    Database& db = test.db();
    db.sqlExecute("CREATE TABLE racer_table (racer_id INTEGER PRIMARY KEY); INSERT INTO racer_table VALUES (1), (2);");
    db.commit();
    ContactSystemInfo info;
    // Each count is stored as text. A table that cannot be counted, such as the missing race table
    // here, leaves its field empty instead of zero.
    GM_CountStoredRows(&db, info);
    EXPECT_EQ(info.racers, QStringLiteral("2"));
    EXPECT_EQ(info.races, QString()) << "no race_table";
}

TEST(DatabaseVacuum, RunsAfterCommittingPendingWritesAndReportsAFailure)
{
    TempProgramFolder folder;
    TestDatabase test{folder.filePath("BrenmoorDB")};
    Database& db = test.db();
    db.sqlExecute("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');");
    // The insert is still pending, so the vacuum is expected to commit it first and end with no
    // transaction open.
    ASSERT_TRUE(db.inTransaction());
    EXPECT_TRUE(db.vacuum()) << db.errorMessage().toStdString();
    EXPECT_FALSE(db.error());
    EXPECT_FALSE(db.inTransaction());
    // With nothing left to roll back, the row must still be there.
    db.rollback();
    auto rows = db.sqlSelect("SELECT v FROM t");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->recordCount(), 1);

    db.close();
    // A closed database makes the vacuum fail and sets the error flag.
    EXPECT_FALSE(db.vacuum());
    EXPECT_TRUE(db.error());
}
