/*
 * Tests the Database wrapper against a real database file in a temporary program folder, with a
 * fresh fixture for each test. They check that bound values reach the table unchanged and that any
 * write opens a transaction that commit keeps and rollback drops. They also check that error() and
 * errorMessage() describe only the latest statement, and how DatabaseStatement,
 * DatabaseTransaction and DatabaseNestedScope join or end the open transaction. The last test
 * connects without the fixture, so it can check that a missing or non-database file is refused.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Database.h"

namespace {

// Members are built in declaration order, so the folder exists before TestDatabase places its file
// in it, and db binds to that database only once it is built.
class DatabaseTest : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    TestDatabase test{folder.filePath("BrenmoorDB")};
    Database& db = test.db();
};

TEST_F(DatabaseTest, BoundValuesAreStoredVerbatim)
{
    db.sqlExecute("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR, n INTEGER, d FLOAT, b BOOLEAN);");
    ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
    const QString hostile = "O'Brien'); DROP TABLE t;--";
    // The four values bind to the placeholders by position, so the quotes and statement separators
    // in hostile are stored as plain text and the table survives.
    db.sqlExecute("INSERT INTO t (name, n, d, b) VALUES (?, ?, ?, ?);", {hostile, 42, 12.5, true});
    ASSERT_FALSE(db.error());
    db.commit();

    auto rs = db.sqlSelect("SELECT * FROM t WHERE name = ?;", {hostile});
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 1);
    // Field lookup ignores case here: "NAME" finds the name column.
    EXPECT_EQ(rs->field("NAME").stringValue(), hostile);
    EXPECT_EQ(rs->field("n").integerValue(), 42);
    // The float comes back as text "12.5" through stringValue.
    EXPECT_EQ(rs->field("d").stringValue(), "12.5");
    EXPECT_TRUE(rs->field("b").booleanValue());
    // idxField counts from 1: id is column 1 and name is column 2.
    EXPECT_EQ(rs->idxField(2).name(), "name");
    rs->moveNext();
    // Moving past the only row sets eof.
    EXPECT_TRUE(rs->eof());
}

TEST_F(DatabaseTest, RollbackDiscardsEverythingSinceCommit)
{
    // One sqlExecute call can run several statements separated by semicolons.
    db.sqlExecute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);");
    db.commit();
    // Any write after a commit opens a new transaction without an explicit begin, as inTransaction
    // shows below.
    db.sqlExecute("INSERT INTO t VALUES (2); INSERT INTO t VALUES (3);");
    DatabaseRecord record;
    record.integerColumn("v", 4);
    // insertRecord joins the same open transaction as plain SQL writes do.
    db.insertRecord("t", record);
    EXPECT_TRUE(db.inTransaction());
    db.rollback();
    auto rs = db.sqlSelect("SELECT count(*) AS c FROM t;");
    ASSERT_TRUE(rs);
    // Only the committed row 1 remains: 2 and 3 from SQL and 4 from insertRecord are all dropped.
    EXPECT_EQ(rs->field("c").integerValue(), 1);
}

// A statement prepared once takes new values on each run, joins the open transaction (a
// rollback discards its rows) and reports a refused row and a statement that cannot be prepared.
TEST_F(DatabaseTest, APreparedStatementRunsOncePerRowInTheOpenTransaction)
{
    db.sqlExecute("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR NOT NULL); INSERT INTO t VALUES (1, 'kept');");
    db.commit();
    {
        // The statement lives in an inner block so it is gone before the rollback and the second
        // prepare below.
        DatabaseStatement insert(db, "INSERT INTO t (id, name) VALUES (?, ?);");
        ASSERT_FALSE(db.error());
        const QString hostile = "O'Brien'); DROP TABLE t;--";
        EXPECT_TRUE(insert.execute({2, hostile}));
        EXPECT_TRUE(db.inTransaction());
        EXPECT_TRUE(insert.execute({3, "three"}));
        // Id 3 repeats the primary key, so the row is refused, and the message names the UNIQUE
        // constraint.
        EXPECT_FALSE(insert.execute({3, "again"}));
        EXPECT_TRUE(db.errorMessage().contains("UNIQUE")) << db.errorMessage().toStdString();
        // One value for two placeholders leaves name null, which NOT NULL refuses.
        EXPECT_FALSE(insert.execute({4})) << "a missing value is null";
        EXPECT_TRUE(insert.execute({4, "four"})) << "a failed row leaves the statement usable";
        EXPECT_FALSE(db.error());
        auto rs = db.sqlSelect("SELECT name FROM t WHERE id = 2;");
        ASSERT_TRUE(rs && !rs->eof());
        EXPECT_EQ(rs->field("name").stringValue(), hostile);
    }
    // Rows 2, 3 and 4 were never committed, so the count falls back to the single row "kept".
    db.rollback();
    auto rs = db.sqlSelect("SELECT count(*) AS c FROM t;");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->field("c").integerValue(), 1);

    // Preparing against a missing table fails in the constructor and sets the error at once.
    // Execute on such a statement still returns false and keeps the error set.
    DatabaseStatement broken(db, "INSERT INTO missing VALUES (?);");
    EXPECT_TRUE(db.error());
    EXPECT_TRUE(db.errorMessage().contains("no such table")) << db.errorMessage().toStdString();
    EXPECT_FALSE(broken.execute({1}));
    EXPECT_TRUE(db.error());
}

TEST_F(DatabaseTest, ErrorDescribesTheLastStatement)
{
    // A failed select returns nullptr rather than an empty result.
    EXPECT_EQ(db.sqlSelect("SELECT * FROM missing;"), nullptr);
    EXPECT_TRUE(db.error());
    EXPECT_TRUE(db.errorMessage().contains("no such table")) << db.errorMessage().toStdString();
    auto rs = db.sqlSelect("SELECT 1 AS one;");
    ASSERT_TRUE(rs);
    // A statement that succeeds clears the error left by the one before it.
    EXPECT_FALSE(db.error());
    EXPECT_EQ(rs->field("one").integerValue(), 1);
}

TEST_F(DatabaseTest, UniqueViolationReportsUnique)
{
    db.sqlExecute("CREATE TABLE t (name VARCHAR, UNIQUE(name));");
    db.sqlExecute("INSERT INTO t VALUES (?);", {"a"});
    db.sqlExecute("INSERT INTO t VALUES (?);", {"a"});
    ASSERT_TRUE(db.error());
    EXPECT_TRUE(db.errorMessage().contains("unique", Qt::CaseInsensitive));
}

TEST_F(DatabaseTest, PragmasWorkBeforeAnyWrite)
{
    auto rs = db.sqlSelect("PRAGMA journal_mode=WAL;");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->idxField(1).stringValue(), "wal");
}

/// The values of t, in order, as one text ("1,2").
QString valuesOf(Database& db)
{
    // The inner ORDER BY fixes the order that group_concat joins in. An empty table yields NULL,
    // which the tests read as an empty text. On failure the text starts with "error: ", so the
    // mismatch shows the reason.
    auto rs = db.sqlSelect("SELECT group_concat(v) AS v FROM (SELECT v FROM t ORDER BY v);");
    return rs ? rs->field("v").stringValue() : "error: " + db.errorMessage();
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    db.sqlExecute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);");
    db.commit();

    // The transaction object rolls back in its destructor unless commit ran, so the early return
    // discards both rows.
    const auto write = [&](int value, bool commit) {
        DatabaseTransaction transaction(db);
        db.sqlExecute("INSERT INTO t VALUES (?); INSERT INTO t VALUES (?);", {value, value + 1});
        if (!commit) {
            return; // an early return
        }
        transaction.commit();
    };
    write(10, false);
    EXPECT_EQ(valuesOf(db), "1");
    EXPECT_FALSE(db.inTransaction());

    // An exception leaving the block unwinds the transaction, which rolls back value 20.
    EXPECT_THROW(
        {
            DatabaseTransaction transaction(db);
            db.sqlExecute("INSERT INTO t VALUES (20);");
            throw std::runtime_error("step failed");
        },
        std::runtime_error);
    EXPECT_EQ(valuesOf(db), "1");
    EXPECT_FALSE(db.inTransaction());

    // Committed, value 30 and value + 1 = 31 join the existing 1.
    write(30, true);
    EXPECT_EQ(valuesOf(db), "1,30,31");
}

TEST_F(DatabaseTest, NestedScopeKeepsInnerCommitsForTheEnclosingTransaction)
{
    db.sqlExecute("CREATE TABLE t (v INTEGER);");
    db.commit();

    {
        DatabaseTransaction outer(db);
        db.sqlExecute("INSERT INTO t VALUES (1);");
        // From here, a commit keeps rows only inside the outer transaction, and a rollback goes
        // back only to the last such commit.
        DatabaseNestedScope scope(db);
        // Code that commits on its own: its commit keeps the rows for the caller...
        db.sqlExecute("INSERT INTO t VALUES (2);");
        db.commit();
        EXPECT_FALSE(db.error());
        // ...and its rollback undoes only what came after that commit.
        db.sqlExecute("INSERT INTO t VALUES (3);");
        db.rollback();
        EXPECT_EQ(valuesOf(db), "1,2");
        // end() returns true because the enclosing transaction is still open. The outer
        // transaction is then destroyed without commit, which drops rows 1 and 2.
        EXPECT_TRUE(scope.end());
        // The caller gives up: nothing of it lands, the inner commit included.
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(valuesOf(db), "");

    {
        DatabaseTransaction outer(db);
        {
            // This scope is destroyed without end(). Its commit still holds row 4 for the outer
            // transaction, which later commits 4 and 5 together.
            DatabaseNestedScope scope(db);
            db.sqlExecute("INSERT INTO t VALUES (4);");
            db.commit();
        }
        db.sqlExecute("INSERT INTO t VALUES (5);");
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(valuesOf(db), "4,5");
}

TEST_F(DatabaseTest, NestedScopeReportsATransactionThatEndedInsideIt)
{
    db.sqlExecute("CREATE TABLE t (v INTEGER);");
    db.commit();
    DatabaseTransaction outer(db);
    DatabaseNestedScope scope(db);
    db.sqlExecute("INSERT INTO t VALUES (1);");
    // What SQLite does after some I/O errors: the whole transaction ends.
    db.sqlExecute("ROLLBACK;");
    db.sqlExecute("INSERT INTO t VALUES (2);");
    EXPECT_TRUE(db.error()) << "a write outside the enclosing transaction is refused";
    db.commit();
    EXPECT_TRUE(db.error());
    // end() reports false because the enclosing transaction ended inside the scope, and no row of
    // either insert remains.
    EXPECT_FALSE(scope.end());
    EXPECT_EQ(valuesOf(db), "");
}

// This test builds a Database by hand, so nothing is connected yet. Connecting to a missing path
// fails and creates no file, and 4096 bytes of one letter are not a database.
TEST(DatabaseConnect, MissingOrBrokenFileFailsToConnect)
{
    TempProgramFolder folder;
    Database db;
    db.setDatabaseFile(folder.filePath("none"));
    EXPECT_FALSE(db.connect());
    db.setDatabaseFile(folder.writeFile("junk", QByteArray(4096, 'x')));
    EXPECT_FALSE(db.connect());
    EXPECT_TRUE(db.error());
}

} // namespace
