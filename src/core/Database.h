#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

/// One column value of a record set row, read in the ways the callers need.
class DatabaseField
{
public:
    DatabaseField() = default;
    DatabaseField(QString name, QVariant value);

    const QString& name() const
    {
        return m_name;
    }

    const QVariant& value() const
    {
        return m_value;
    }

    bool isNull() const;
    QString stringValue() const;
    int integerValue() const;
    qint64 int64Value() const;
    double doubleValue() const;
    /// SQLite keeps Booleans as 1/0; older rows may hold "True"/"False".
    bool booleanValue() const;
    QByteArray blobValue() const;

private:
    QString m_name;
    QVariant m_value;
};

/// The rows of one query, read into memory; a cursor moves over them.
class RecordSet
{
public:
    RecordSet(QStringList columns, QVector<QVector<QVariant>> rows);

    bool eof() const
    {
        return m_row >= m_rows.size();
    }

    bool bof() const
    {
        return m_row == 0;
    }

    int recordCount() const
    {
        return int(m_rows.size());
    }

    int fieldCount() const
    {
        return int(m_columns.size());
    }

    void moveNext()
    {
        if (m_row < m_rows.size()) {
            ++m_row;
        }
    }

    void moveFirst()
    {
        m_row = 0;
    }

    void close()
    {
        m_row = m_rows.size();
    }

    /// Column of the current row by name (compared without letter case); a null field past the end.
    DatabaseField field(const QString& name) const;
    /// Column of the current row by index from 1, as the record sets of the platform count.
    DatabaseField idxField(int index) const;

    const QStringList& columns() const
    {
        return m_columns;
    }

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_row = 0;
};

/// Named, typed column values for Database::insertRecord.
class DatabaseRecord
{
public:
    void column(const QString& name, const QString& value)
    {
        m_values.append({name, value});
    }

    void integerColumn(const QString& name, qint64 value)
    {
        m_values.append({name, value});
    }

    void doubleColumn(const QString& name, double value)
    {
        m_values.append({name, value});
    }

    void booleanColumn(const QString& name, bool value)
    {
        m_values.append({name, value ? 1 : 0});
    }

    void blobColumn(const QString& name, const QByteArray& value)
    {
        m_values.append({name, value});
    }

    const QVector<std::pair<QString, QVariant>>& values() const
    {
        return m_values;
    }

private:
    QVector<std::pair<QString, QVariant>> m_values;
};

/// The one connection to the SQLite file.
///
/// Writes collect in a transaction that begins with the first writing statement after a
/// commit or rollback; commit() makes them permanent and rollback() discards all of them.
/// Every value reaches SQL as a bound parameter ('?' placeholders, in order, across all
/// statements of a text). error() and errorMessage() describe the last operation.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString databaseFile() const
    {
        return m_file;
    }

    void setDatabaseFile(const QString& path)
    {
        m_file = path;
    }

    /// Creates the file (failing when it exists) and connects to it.
    bool createDatabaseFile();
    /// Connects to the existing file; fails when it is missing or not a database.
    bool connect();
    void close();

    bool isConnected() const
    {
        return m_db != nullptr;
    }

    /// The code of the last failure (to connect, or of a statement): true when the file is in
    /// use by another program (locked past the wait), not when it is damaged or not a database.
    bool errorIsBusy() const;
    /// True when a constraint refused the last statement's row (a unique column, a trigger): the
    /// file is fine, and other rows may still be written.
    bool errorIsConstraint() const;
    /// True when the last operation failed because the disk (or the database's size limit) is full.
    bool errorIsDiskFull() const;
    /// True when the last failure came from the file or the disk (full, an I/O error, read-only,
    /// cannot be opened) rather than from the statement: later statements would fail alike.
    bool errorIsStorage() const;
    /// True when SQLite found the file damaged or no database at all (SQLITE_CORRUPT,
    /// SQLITE_NOTADB); any other failure says nothing about the file's content.
    bool errorIsDamage() const;

    /// The marker beside a database file that the program's connection leaves when it meets
    /// damage, so that the next start checks the whole file.
    static QString damageMarkerFile(const QString& databaseFile);

    /// Makes this connection leave that marker (the club's database, not copies being checked).
    void setRemembersDamage(bool remembers)
    {
        m_remembersDamage = remembers;
    }

    /// Calls `handler` once, with SQLite's words, the next time this connection meets damage
    /// while it remembers damage; null forgets the handler. For the session after the start-up,
    /// which says it once.
    void setFirstDamageHandler(std::function<void(const QString&)> handler)
    {
        m_firstDamage = std::move(handler);
    }

    /// Makes connect() refuse a file this user may read but not write, one whose folder this
    /// user may not write (its log files could not be made there), or one with a log or index
    /// beside it that this user may not write, before it reads or makes anything: SQLite would
    /// open such a file read-only without a word and fail each write. The error is
    /// SQLITE_READONLY, its message the cause. A file whose header allows reading only is
    /// refused after the first read, which tells it: the error is SQLITE_FORMAT. For the club's
    /// database. (A file whose header allows no reading is refused with SQLITE_FORMAT by every
    /// connection, not called damaged.)
    void setRequiresWriting(bool requiresWriting)
    {
        m_requiresWriting = requiresWriting;
    }

    /// Makes close() leave the file and the -wal and -shm it was opened with as they are: no
    /// checkpoint, no log removed. A -shm, or an empty -wal, that this connection's own open made
    /// is removed, so that only what was found stays. For a file about to be kept aside as damaged.
    void keepFilesAsTheyAreOnClose();

    /// Runs one or more statements, each ending in ';'.
    void sqlExecute(const QString& sql, const QVariantList& params = {});
    /// The rows of a query, or null when the statement fails.
    std::unique_ptr<RecordSet> sqlSelect(const QString& sql, const QVariantList& params = {});
    void insertRecord(const QString& table, const DatabaseRecord& record);
    void commit();
    void rollback();
    /// Rebuilds the file without its unused space. SQLite refuses this inside a transaction, so
    /// pending writes are committed first and the statement runs on its own; false (with
    /// error() and errorMessage()) when either fails.
    bool vacuum();

    bool error() const
    {
        return m_error;
    }

    QString errorMessage() const
    {
        return m_errorMessage;
    }

    int errorCode() const
    {
        return m_errorCode;
    }

    /// Row id of the last insert.
    qint64 lastRowId() const;
    /// True while uncommitted changes exist.
    bool inTransaction() const;
    /// Whether another program holds the file so that a write would wait for it now; asked at
    /// once, without waiting and without touching the last error. False while this connection
    /// writes itself.
    bool heldByAnotherProgram();

private:
    friend class DatabaseNestedScope;
    friend class DatabaseStatement;

    bool open(int flags);
    /// Runs one statement of the connection's own (no parameters, no rows).
    bool exec(const char* sql);
    void beginNested();
    /// False when the enclosing transaction ended inside the scope.
    bool endNested();
    void commitNested();
    void rollbackNested();
    bool run(const QString& sql, const QVariantList& params, QStringList* columns, QVector<QVector<QVariant>>* rows);
    /// Opens the transaction a writing statement joins; false (with the error set) when it cannot.
    bool beginWrite(sqlite3_stmt* stmt);
    void setError(int code, const QString& message);
    void clearError();

    QString m_file;
    sqlite3* m_db = nullptr;
    bool m_error = false;
    int m_errorCode = 0;
    QString m_errorMessage;
    /// Open DatabaseNestedScope objects, and whether the transaction they live in has ended.
    int m_nestedDepth = 0;
    bool m_nestedLost = false;
    bool m_remembersDamage = false;
    std::function<void(const QString&)> m_firstDamage;
    /// Whether the -wal and the -shm existed before the open, and whether close() keeps them.
    bool m_walFound = false;
    bool m_shmFound = false;
    bool m_keepAsFound = false;
    bool m_requiresWriting = false;
};

/// One statement prepared once and run for many rows of the same shape (a write of thousands
/// of rows would otherwise parse the same text thousands of times). Like sqlExecute, a write
/// joins the open transaction or begins one; the statement must not outlive the connection.
class DatabaseStatement
{
public:
    /// Prepares `sql` (one statement); on failure the database's error() tells why.
    DatabaseStatement(Database& db, const QString& sql);
    ~DatabaseStatement();
    DatabaseStatement(const DatabaseStatement&) = delete;
    DatabaseStatement& operator=(const DatabaseStatement&) = delete;

    /// Runs the statement with `params` bound in order (missing ones are null); false, with
    /// the database's error() and errorMessage(), when it fails.
    bool execute(const QVariantList& params);

    /// Runs the statement with the whole numbers and then the real ones bound in order, without
    /// a QVariant for each: a large write binds millions.
    bool executeNumbers(std::initializer_list<qint64> wholes, std::initializer_list<double> reals);

    /// Runs a statement of `rows` rows of values, each row `wholesPerRow` whole numbers (from
    /// `wholes`) and then `realsPerRow` real ones (from `reals`), bound in order: one statement
    /// for many rows costs less than a statement for each.
    bool executeRows(qsizetype rows, int wholesPerRow, const qint64* wholes, int realsPerRow, const double* reals);

private:
    /// Runs the bound statement.
    bool step();

    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

/// Rolls back in its destructor unless committed: one guard per write of several statements.
class DatabaseTransaction
{
public:
    explicit DatabaseTransaction(Database& db)
        : m_db(db)
    {}

    ~DatabaseTransaction()
    {
        if (!m_done) {
            m_db.rollback();
        }
    }

    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    /// Commits; false when the commit failed (the destructor then rolls back).
    bool commit()
    {
        m_db.commit();
        m_done = !m_db.error();
        return m_done;
    }

    void dismiss()
    {
        m_done = true;
    }

private:
    Database& m_db;
    bool m_done = false;
};

/// Lets code that commits and rolls back on its own (the built-in theme's installer) run inside
/// a transaction of its caller, so that its rows and the caller's land together or not at all.
/// While the scope lives, commit() hands the changes to the enclosing transaction instead of
/// making them permanent, and rollback() undoes only what came since the scope began or was
/// last committed. Opens a transaction when none is open; the caller still commits or rolls
/// back the whole.
class DatabaseNestedScope
{
public:
    explicit DatabaseNestedScope(Database& db)
        : m_db(db)
    {
        m_db.beginNested();
    }

    ~DatabaseNestedScope()
    {
        end();
    }

    DatabaseNestedScope(const DatabaseNestedScope&) = delete;
    DatabaseNestedScope& operator=(const DatabaseNestedScope&) = delete;

    /// Ends the scope; false when the enclosing transaction did not survive it (SQLite ends a
    /// transaction after some I/O errors, a full disk among them), so nothing of it may be
    /// committed.
    bool end()
    {
        if (!m_ended) {
            m_ended = true;
            m_intact = m_db.endNested();
        }
        return m_intact;
    }

private:
    Database& m_db;
    bool m_ended = false;
    bool m_intact = false;
};
