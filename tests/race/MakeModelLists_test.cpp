/*
 * Checks the make and model lookup lists against the database that RaceFixture supplies, using the
 * fixture's notifier to queue yes/no answers and to record the questions and notices it receives.
 * The typed add paths, addMake and addModel, return an AddResult and ask before writing anything.
 * The editor paths, insertMake, insertModel, deleteMake and deleteModel, return a bool and ask
 * nothing. Row counts are read straight from the tables, so those checks do not depend on the
 * class under test.
 */
#include "RaceFixture.h"
#include "race/MakeModelLists.h"

namespace {

class MakeModelListsTest : public RaceFixture
{
protected:
    // Built on the fixture's database, so each test starts from its rows; the first test shows
    // them as one make with four models.
    MakeModelLists lists{db()};

    // The table name is appended to the SQL text as is, so only fixed table names belong here; the
    // result is the integer in column n.
    int count(const char* table)
    {
        return db().sqlSelect(QStringLiteral("SELECT count(*) AS n FROM ") + table)->field("n").integerValue();
    }
};

TEST_F(MakeModelListsTest, ANewDatabaseOffersTheUpgradesMakeAndModels)
{
    EXPECT_EQ(lists.makes(), QStringList{"Lamborghini"});
    EXPECT_EQ(lists.models("Lamborghini"), (QStringList{"Countach", "Diablo", "Jota", "Murcielago"}));
    EXPECT_TRUE(lists.models("lamborghini").isEmpty()) << "the table tells letter case apart";
    EXPECT_TRUE(lists.models("none").isEmpty());
}

TEST_F(MakeModelListsTest, TypedMakesAreAskedForBeforeAnythingIsWritten)
{
    // Each queued answer replies to one question; false declines, and the checks below show that
    // no row and no transaction followed.
    notifier.answers = {false};
    EXPECT_EQ(lists.addMake("Ferrari"), MakeModelLists::AddResult::Declined);
    EXPECT_EQ(notifier.questions, QStringList{"Do you want to insert Ferrari into the database?"});
    EXPECT_FALSE(db().inTransaction()) << "nothing was written before the question";
    EXPECT_EQ(count("lu_make"), 1);

    notifier.answers = {true};
    // A name with apostrophes is stored and read back unchanged, as the next line checks.
    EXPECT_EQ(lists.addMake("O'Brien's"), MakeModelLists::AddResult::Added);
    EXPECT_EQ(lists.makes(), (QStringList{"Lamborghini", "O'Brien's"}));
    // The notices list holds exactly one entry afterwards, so the earlier declined and accepted
    // adds posted none.
    EXPECT_EQ(lists.addMake("O'Brien's"), MakeModelLists::AddResult::Duplicate);
    EXPECT_EQ(notifier.notices, QStringList{"Error, duplicate name"});
    EXPECT_EQ(lists.addMake(""), MakeModelLists::AddResult::Ignored);
}

TEST_F(MakeModelListsTest, AModelUnderAnUnknownMakeIsInvalidAndWritesNothing)
{
    // Covers an absent make, an empty one, "none" and an apostrophe in the name; each gives
    // InvalidMake, one notice and no question.
    const QString makes[] = {"Ferrari", "", "none", "Lambo's"};
    for (const QString& make : makes) {
        // Cleared on each pass so the checks below see only this iteration's notice and questions.
        notifier.notices.clear();
        notifier.questions.clear();
        EXPECT_EQ(lists.addModel(make, "Testa"), MakeModelLists::AddResult::InvalidMake) << make.toStdString();
        EXPECT_EQ(notifier.notices, QStringList{"Invalid Make"});
        EXPECT_TRUE(notifier.questions.isEmpty());
    }
    EXPECT_EQ(count("lu_model"), 4);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(MakeModelListsTest, TypedModelsBelongToTheirMake)
{
    // No answer is queued here: a duplicate model is reported without any question being asked.
    EXPECT_EQ(lists.addModel("Lamborghini", "Diablo"), MakeModelLists::AddResult::Duplicate);
    EXPECT_EQ(notifier.notices, QStringList{"Error, duplicate model"});
    notifier.answers = {true};
    EXPECT_EQ(lists.addModel("Lamborghini", "Urraco '73"), MakeModelLists::AddResult::Added);
    EXPECT_EQ(lists.models("Lamborghini").last(), "Urraco '73");
}

TEST_F(MakeModelListsTest, TheEditorDeletesAMakeWithItsModelsButNeverNone)
{
    ASSERT_TRUE(lists.insertMake("Ferrari"));
    // The same model name may sit under a second make.
    ASSERT_TRUE(lists.insertModel("Ferrari", "Diablo"));
    EXPECT_FALSE(lists.insertMake("Ferrari"));
    EXPECT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices[0].startsWith("Error inserting record, duplicate entry"));

    ASSERT_TRUE(lists.insertMake("none"));
    // The make is stored as "none", yet the upper-case name is still refused, so the refusal
    // ignores letter case.
    EXPECT_FALSE(lists.deleteMake("NONE"));
    EXPECT_TRUE(lists.makes().contains("none"));

    // Afterwards only one row is left in lu_model, so the four Lamborghini models went with their
    // make.
    ASSERT_TRUE(lists.deleteMake("Lamborghini"));
    EXPECT_EQ(lists.makes(), (QStringList{"Ferrari", "none"}));
    EXPECT_EQ(count("lu_model"), 1) << "Ferrari's Diablo stays";
    ASSERT_TRUE(lists.deleteModel("Ferrari", "Diablo"));
    EXPECT_EQ(count("lu_model"), 0);
}

} // namespace
