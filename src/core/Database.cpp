#include "core/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include <sqlite3.h>
#include <unistd.h>

namespace {

/// How long a statement waits for a database another program holds.
constexpr int kBusyWaitMs = 5000;

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        // Every character as stored: QString::fromUtf8 drops a U+FEFF at a text's start, and a
        // racer's name may begin with one (the second of two racer files joined).
        const auto* const text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int size = sqlite3_column_bytes(stmt, i);
        const QString read = QString::fromUtf8(text, size);
        return QVariant(size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? QChar(0xFEFF) + read : read);
    }
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt, i);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}

/// The lowest format version that may read the file, from its header (offset 19), read through
/// the connection's own file: nothing else may open it. -1 when the file does not begin as an
/// SQLite file.
int readVersionOf(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods) {
        return -1;
    }
    unsigned char header[20] = {};
    static const char kMagic[] = "SQLite format 3";
    if (file->pMethods->xRead(file, header, int(sizeof header), 0) != SQLITE_OK ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return -1;
    }
    return header[19];
}

int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return sqlite3_bind_null(stmt, index);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(
            stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

/// Why this user may not write `path`, or empty text when it may.
QString whyNotWritable(const QString& path)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0) {
        return QString();
    }
    return qt_error_string(errno);
}

bool isPragma(sqlite3_stmt* stmt)
{
    const QByteArray sql = QByteArray(sqlite3_sql(stmt)).trimmed();
    return sql.left(6).toUpper() == "PRAGMA";
}

} // namespace

DatabaseField::DatabaseField(QString name, QVariant value)
    : m_name(std::move(name))
    , m_value(std::move(value))
{}

bool DatabaseField::isNull() const
{
    return !m_value.isValid() || m_value.isNull();
}

QString DatabaseField::stringValue() const
{
    if (isNull()) {
        return QString();
    }
    if (m_value.typeId() == QMetaType::Double) {
        // Shortest text that reads back to the same double, in the C locale.
        return QString::number(m_value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    if (m_value.typeId() == QMetaType::QByteArray) {
        return QString::fromUtf8(m_value.toByteArray());
    }
    return m_value.toString();
}

int DatabaseField::integerValue() const
{
    return int(int64Value());
}

qint64 DatabaseField::int64Value() const
{
    if (isNull()) {
        return 0;
    }
    if (m_value.typeId() == QMetaType::LongLong) {
        return m_value.toLongLong();
    }
    if (m_value.typeId() == QMetaType::Double) {
        return qint64(m_value.toDouble());
    }
    // Text reads as its leading number, as SQLite's own cast does.
    const QString text = stringValue().trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) {
        ++end;
    }
    while (end < text.size() && text[end].isDigit()) {
        ++end;
    }
    return text.left(end).toLongLong();
}

double DatabaseField::doubleValue() const
{
    if (isNull()) {
        return 0.0;
    }
    if (m_value.typeId() == QMetaType::Double || m_value.typeId() == QMetaType::LongLong) {
        return m_value.toDouble();
    }
    bool ok = false;
    const double d = stringValue().trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

bool DatabaseField::booleanValue() const
{
    if (isNull()) {
        return false;
    }
    if (m_value.typeId() == QMetaType::LongLong || m_value.typeId() == QMetaType::Double) {
        return m_value.toDouble() != 0.0;
    }
    const QString text = stringValue().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && d != 0.0;
}

QByteArray DatabaseField::blobValue() const
{
    if (isNull()) {
        return QByteArray();
    }
    if (m_value.typeId() == QMetaType::QByteArray) {
        return m_value.toByteArray();
    }
    return stringValue().toUtf8();
}

RecordSet::RecordSet(QStringList columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
{}

DatabaseField RecordSet::field(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) {
            return idxField(i + 1);
        }
    }
    return DatabaseField(name, QVariant());
}

DatabaseField RecordSet::idxField(int index) const
{
    if (index < 1 || index > m_columns.size()) {
        return DatabaseField();
    }
    const QString& name = m_columns[index - 1];
    if (eof()) {
        return DatabaseField(name, QVariant());
    }
    return DatabaseField(name, m_rows[m_row][index - 1]);
}

Database::Database() = default;

Database::~Database()
{
    close();
}

bool Database::open(int flags)
{
    close();
    clearError();
    // The log files this open may make, to be removed again when it fails.
    const QString wal = m_file + QStringLiteral("-wal");
    const QString shm = m_file + QStringLiteral("-shm");
    m_walFound = QFileInfo::exists(wal);
    m_shmFound = QFileInfo::exists(shm);
    m_keepAsFound = false;
    if (m_requiresWriting) {
        // The log files are made beside the file (beside a link's target), at the first read of
        // a file in WAL mode.
        const QString target = QFileInfo(m_file).canonicalFilePath();
        const QString folder = QFileInfo(target.isEmpty() ? m_file : target).absolutePath();
        const QString why = whyNotWritable(folder);
        if (!why.isEmpty()) {
            setError(SQLITE_READONLY,
                     QStringLiteral("this user may not write its folder \"%1\": %2")
                         .arg(QDir::toNativeSeparators(folder), why));
            return false;
        }
        // A log or its index left by a session of another user (one started with sudo): SQLite
        // opens it read-only at the first read, and every write fails from then on.
        const QString base = target.isEmpty() ? m_file : target;
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            const QString beside = base + suffix;
            const QString whyNot = QFileInfo::exists(beside) ? whyNotWritable(beside) : QString();
            if (!whyNot.isEmpty()) {
                setError(SQLITE_READONLY,
                         QStringLiteral("this user may not write \"%1\" beside it: %2")
                             .arg(QDir::toNativeSeparators(beside), whyNot));
                return false;
            }
        }
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_file).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(db);
        return false;
    }
    // SQLite opens a file it may not write read-only, without an error; it has read nothing yet.
    if (m_requiresWriting && (flags & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(db, "main") == 1) {
        const QString why = whyNotWritable(m_file);
        setError(SQLITE_READONLY,
                 QStringLiteral("this user may read it but not write it") +
                     (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    sqlite3_extended_result_codes(m_db, 0);
    // Reading the schema proves the file is a database before anyone relies on it.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (sqlite3_errcode(m_db) == SQLITE_NOTADB && readVersionOf(m_db) > 2) {
            // SQLite calls a file of a newer format "not a database": it is no damage, and must
            // not be kept aside and replaced.
            setError(SQLITE_FORMAT, QStringLiteral("its header does not let this program read it"));
        } else {
            setError(sqlite3_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    } else if (m_requiresWriting && (flags & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(m_db, "main") == 1) {
        // The rights were found sound above: only now, having read the header, does SQLite know
        // that the file's format lets it read but not write (a write version above 2).
        setError(SQLITE_FORMAT, QStringLiteral("its header lets this program read it but not write it"));
    }
    if (m_error) {
        // A damaged file is left exactly as it was found, with its log.
        if (errorIsDamage()) {
            keepFilesAsTheyAreOnClose();
        }
        close();
        // A failed open leaves nothing behind: a disk too full for the log's index leaves an
        // empty log and a stub of the index otherwise. The index holds no data of its own.
        if (!m_walFound && QFileInfo(wal).size() == 0) {
            QFile::remove(wal);
        }
        if (!m_shmFound && !QFileInfo::exists(wal)) {
            QFile::remove(shm);
        }
        return false;
    }
    return true;
}

void Database::keepFilesAsTheyAreOnClose()
{
    if (!m_db) {
        return;
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    m_keepAsFound = true;
}

QString Database::damageMarkerFile(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".check");
}

bool Database::createDatabaseFile()
{
    if (QFileInfo::exists(m_file)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("The database file exists already"));
        return false;
    }
    return open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::connect()
{
    if (!QFileInfo::exists(m_file)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
        return false;
    }
    return open(SQLITE_OPEN_READWRITE);
}

void Database::close()
{
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db)) {
            sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (m_keepAsFound) {
            // Opening a file in WAL mode makes an empty log and its index: they were never part
            // of what was found. The index holds no data of its own.
            const QString wal = m_file + QStringLiteral("-wal");
            if (!m_walFound && QFileInfo::exists(wal) && QFileInfo(wal).size() == 0) {
                QFile::remove(wal);
            }
            if (!m_shmFound) {
                QFile::remove(m_file + QStringLiteral("-shm"));
            }
            m_keepAsFound = false;
        }
    }
}

void Database::setError(int code, const QString& message)
{
    m_error = true;
    m_errorCode = code;
    m_errorMessage = message;
    if (m_remembersDamage && errorIsDamage() && !m_file.isEmpty()) {
        // The next start reads the whole file: a normal start does not, so damage met in a
        // session must be remembered beside the file.
        QFile marker(damageMarkerFile(m_file));
        if (!marker.exists() && marker.open(QIODevice::WriteOnly)) {
            marker.write(message.toUtf8() + '\n');
        }
        if (m_firstDamage) {
            std::exchange(m_firstDamage, nullptr)(message);
        }
    }
}

void Database::clearError()
{
    m_error = false;
    m_errorCode = 0;
    m_errorMessage.clear();
}

bool Database::run(const QString& sql,
                   const QVariantList& params,
                   QStringList* columns,
                   QVector<QVector<QVariant>>* rows)
{
    clearError();
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not connected"));
        return false;
    }
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = text.constData() + text.size();
    int nextParam = 0;
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        // The length counts the closing NUL: without it SQLite copies the whole rest of the
        // text for every statement, which makes a long script quadratic.
        int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail) + 1, &stmt, &tail);
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
            return false;
        }
        if (!stmt) {
            continue; // white space or a comment
        }
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const QVariant value = nextParam < params.size() ? params[nextParam] : QVariant();
            ++nextParam;
            if ((rc = bindValue(stmt, i, value)) != SQLITE_OK) {
                setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
                sqlite3_finalize(stmt);
                return false;
            }
        }
        if (!beginWrite(stmt)) {
            sqlite3_finalize(stmt);
            return false;
        }
        if (columns) {
            columns->clear();
            rows->clear();
            const int n = sqlite3_column_count(stmt);
            for (int i = 0; i < n; ++i) {
                columns->append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            }
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (rows) {
                QVector<QVariant> row;
                const int n = sqlite3_column_count(stmt);
                row.reserve(n);
                for (int i = 0; i < n; ++i) {
                    row.append(columnValue(stmt, i));
                }
                rows->append(std::move(row));
            }
        }
        if (rc != SQLITE_DONE) {
            setError(sqlite3_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_finalize(stmt);
            return false;
        }
        sqlite3_finalize(stmt);
    }
    return true;
}

bool Database::beginWrite(sqlite3_stmt* stmt)
{
    // Writes gather in one transaction until commit() or rollback(); pragmas stay outside,
    // since the journal mode cannot change inside a transaction.
    if (sqlite3_stmt_readonly(stmt) || !sqlite3_get_autocommit(m_db) || isPragma(stmt)) {
        return true;
    }
    if (m_nestedDepth > 0) {
        // The transaction of an open nested scope has ended (an I/O error ends it):
        // nothing written now could land together with the work before it.
        m_nestedLost = true;
        setError(SQLITE_ABORT, QStringLiteral("The enclosing transaction has ended"));
        return false;
    }
    const int rc = sqlite3_exec(m_db, "BEGIN;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    return true;
}

void Database::sqlExecute(const QString& sql, const QVariantList& params)
{
    run(sql, params, nullptr, nullptr);
}

std::unique_ptr<RecordSet> Database::sqlSelect(const QString& sql, const QVariantList& params)
{
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    if (!run(sql, params, &columns, &rows)) {
        return nullptr;
    }
    return std::make_unique<RecordSet>(std::move(columns), std::move(rows));
}

void Database::insertRecord(const QString& table, const DatabaseRecord& record)
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (const auto& [name, value] : record.values()) {
        names.append(QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                     QLatin1Char('"'));
        marks.append(QStringLiteral("?"));
        params.append(value);
    }
    const QString quotedTable =
        QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
            .arg(quotedTable, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        params,
        nullptr,
        nullptr);
}

void Database::commit()
{
    clearError();
    if (m_nestedDepth > 0) {
        commitNested();
        return;
    }
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        const int rc = sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    }
}

bool Database::vacuum()
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("No database is connected"));
        return false;
    }
    if (m_nestedDepth > 0) {
        setError(SQLITE_MISUSE, QStringLiteral("The database cannot be optimized inside a transaction"));
        return false;
    }
    commit();
    if (m_error) {
        return false;
    }
    return exec("VACUUM;");
}

void Database::rollback()
{
    clearError();
    if (m_nestedDepth > 0) {
        rollbackNested();
        return;
    }
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        const int rc = sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    }
}

bool Database::exec(const char* sql)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not connected"));
        return false;
    }
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    return true;
}

namespace {

// One name serves every depth: SQLite releases and rolls back to the most recent of a name.
const char* const kNestedSavepoint = "SAVEPOINT brenmoor_nested;";
const char* const kReleaseNested = "RELEASE SAVEPOINT brenmoor_nested;";
const char* const kRollbackNested = "ROLLBACK TO SAVEPOINT brenmoor_nested;";

} // namespace

void Database::beginNested()
{
    if (m_nestedDepth++ == 0) {
        m_nestedLost = false;
    }
    if (m_nestedLost || !m_db) {
        m_nestedLost = true;
        return;
    }
    if ((sqlite3_get_autocommit(m_db) && !exec("BEGIN;")) || !exec(kNestedSavepoint)) {
        m_nestedLost = true;
    }
}

bool Database::endNested()
{
    if (m_nestedDepth == 0) {
        return false;
    }
    if (!m_nestedLost && (!m_db || sqlite3_get_autocommit(m_db) || !exec(kReleaseNested))) {
        m_nestedLost = true;
    }
    const bool intact = !m_nestedLost;
    if (--m_nestedDepth == 0) {
        m_nestedLost = false;
    }
    return intact;
}

void Database::commitNested()
{
    // Release and begin again: the changes join the enclosing transaction and a later rollback
    // of the inner code goes back only to here.
    if (m_nestedLost || !m_db || sqlite3_get_autocommit(m_db) || !exec(kReleaseNested) || !exec(kNestedSavepoint)) {
        m_nestedLost = true;
        if (!m_error) {
            setError(SQLITE_ABORT, QStringLiteral("The enclosing transaction has ended"));
        }
    }
}

void Database::rollbackNested()
{
    if (m_nestedLost || !m_db || sqlite3_get_autocommit(m_db) || !exec(kRollbackNested)) {
        m_nestedLost = true;
        if (!m_error) {
            setError(SQLITE_ABORT, QStringLiteral("The enclosing transaction has ended"));
        }
    }
}

bool Database::errorIsBusy() const
{
    return m_error && (m_errorCode == SQLITE_BUSY || m_errorCode == SQLITE_LOCKED);
}

bool Database::errorIsConstraint() const
{
    return m_error && m_errorCode == SQLITE_CONSTRAINT;
}

bool Database::errorIsDiskFull() const
{
    return m_error && m_errorCode == SQLITE_FULL;
}

bool Database::errorIsDamage() const
{
    return m_error && (m_errorCode == SQLITE_CORRUPT || m_errorCode == SQLITE_NOTADB);
}

bool Database::errorIsStorage() const
{
    switch (m_errorCode) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return m_error;
    default:
        return false;
    }
}

qint64 Database::lastRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool Database::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

bool Database::heldByAnotherProgram()
{
    if (!m_db || inTransaction()) {
        return false;
    }
    sqlite3_busy_timeout(m_db, 0);
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

DatabaseStatement::DatabaseStatement(Database& db, const QString& sql)
    : m_db(db)
{
    m_db.clearError();
    if (!m_db.m_db) {
        m_db.setError(SQLITE_MISUSE, QStringLiteral("The database is not connected"));
        return;
    }
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db.m_db, text.constData(), int(text.size()) + 1, &m_stmt, nullptr);
    if (rc != SQLITE_OK || !m_stmt) {
        m_db.setError(rc == SQLITE_OK ? SQLITE_MISUSE : rc,
                      rc == SQLITE_OK ? QStringLiteral("No statement to prepare")
                                      : QString::fromUtf8(sqlite3_errmsg(m_db.m_db)));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

DatabaseStatement::~DatabaseStatement()
{
    sqlite3_finalize(m_stmt);
}

bool DatabaseStatement::execute(const QVariantList& params)
{
    if (!m_stmt) {
        if (!m_db.error()) {
            m_db.setError(SQLITE_MISUSE, QStringLiteral("The statement was not prepared"));
        }
        return false;
    }
    m_db.clearError();
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const int rc = bindValue(m_stmt, i, i <= params.size() ? params[i - 1] : QVariant());
        if (rc != SQLITE_OK) {
            m_db.setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db.m_db)));
            return false;
        }
    }
    return step();
}

bool DatabaseStatement::executeNumbers(std::initializer_list<qint64> wholes, std::initializer_list<double> reals)
{
    if (!m_stmt) {
        return execute({});
    }
    m_db.clearError();
    int index = 0;
    int rc = SQLITE_OK;
    for (const qint64 value : wholes) {
        rc = rc == SQLITE_OK ? sqlite3_bind_int64(m_stmt, ++index, value) : rc;
    }
    for (const double value : reals) {
        rc = rc == SQLITE_OK ? sqlite3_bind_double(m_stmt, ++index, value) : rc;
    }
    if (rc != SQLITE_OK) {
        m_db.setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db.m_db)));
        return false;
    }
    return step();
}

bool DatabaseStatement::executeRows(
    qsizetype rows, int wholesPerRow, const qint64* wholes, int realsPerRow, const double* reals)
{
    if (!m_stmt) {
        return execute({});
    }
    m_db.clearError();
    int index = 0;
    int rc = SQLITE_OK;
    for (qsizetype row = 0; row < rows && rc == SQLITE_OK; ++row) {
        for (int i = 0; i < wholesPerRow && rc == SQLITE_OK; ++i) {
            rc = sqlite3_bind_int64(m_stmt, ++index, wholes[row * wholesPerRow + i]);
        }
        for (int i = 0; i < realsPerRow && rc == SQLITE_OK; ++i) {
            rc = sqlite3_bind_double(m_stmt, ++index, reals[row * realsPerRow + i]);
        }
    }
    if (rc != SQLITE_OK) {
        m_db.setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db.m_db)));
        return false;
    }
    return step();
}

bool DatabaseStatement::step()
{
    if (!m_db.beginWrite(m_stmt)) {
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    // Reset at once: a statement left mid-way would hold its lock past the commit.
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE) {
        m_db.setError(sqlite3_errcode(m_db.m_db), QString::fromUtf8(sqlite3_errmsg(m_db.m_db)));
        return false;
    }
    return true;
}
