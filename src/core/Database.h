#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <utility>

struct sqlite3;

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

    /// Runs one or more statements, each ending in ';'.
    void sqlExecute(const QString& sql, const QVariantList& params = {});
    /// The rows of a query, or null when the statement fails.
    std::unique_ptr<RecordSet> sqlSelect(const QString& sql, const QVariantList& params = {});
    void insertRecord(const QString& table, const DatabaseRecord& record);
    void commit();
    void rollback();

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

private:
    bool open(int flags);
    bool run(const QString& sql, const QVariantList& params, QStringList* columns, QVector<QVector<QVariant>>* rows);
    void setError(int code, const QString& message);
    void clearError();

    QString m_file;
    sqlite3* m_db = nullptr;
    bool m_error = false;
    int m_errorCode = 0;
    QString m_errorMessage;
};

/// Rolls back in its destructor unless committed: one guard per write of several statements.
class DatabaseTransaction
{
public:
    explicit DatabaseTransaction(Database& db)
        : m_db(db)
    {
    }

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
