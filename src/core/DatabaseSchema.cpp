#include "core/DatabaseSchema.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>

#include "core/Database.h"
#include "core/Globals.h"
#include "core/Notifier.h"

namespace {

std::function<void()> s_initialThemeCreator;

struct TableStatement
{
    const char* sql;
    const char* messagePrefix;
};

// The base schema of a new file, in the order it is laid down.
const TableStatement kBaseSchema[] = {
    {"CREATE TABLE event_table (event_id INTEGER PRIMARY KEY, event_name VARCHAR, race_type VARCHAR, "
     "num_laps INTEGER, time_limit FLOAT, min_lap_time FLOAT, count_down_time INTEGER, round_type VARCHAR, "
     "date_added DATETIME, rankmethod VARCHAR, UNIQUE(event_name));",
     "Database Error (event_table):"},
    {"CREATE TABLE racer_table (racer_id INTEGER PRIMARY KEY, name VARCHAR, uid VARCHAR, scale VARCHAR, "
     "chassis VARCHAR, class VARCHAR, make VARCHAR, model VARCHAR, motor VARCHAR, image BLOB, imagepath BLOB, "
     "imagemaskpath BLOB, imagemask BLOB, name_pronounce VARCHAR, rankmethod VARCHAR, UNIQUE(uid));",
     "Database Error (racer_table):"},
    {"CREATE TABLE raceprofile_table (id INTEGER PRIMARY KEY, name VARCHAR, racetype VARCHAR, "
     "numberoflaps INTEGER, timelimit FLOAT, minlaptime FLOAT, countdown INTEGER, roundtype VARCHAR, "
     "timeout INTEGER, lapindication VARCHAR, enablerankannouncement BOOLEAN, rankinterval INTEGER, "
     "autodeleteracers BOOLEAN, staggeredstart BOOLEAN, rankmethod VARCHAR, UNIQUE(name));",
     "Database Error (raceprofile_table):"},
    {"CREATE TABLE event_racer_table (id INTEGER PRIMARY KEY, racer_id INTEGER, event_id INTEGER);",
     "Database Error (event_racer_table):"},
    {"CREATE TABLE laps_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, lap_number INTEGER, "
     "lap_time FLOAT, lag_time FLOAT, time_at_lap FLOAT);",
     "Database Error (laps_table):"},
    {"CREATE TABLE laps_backup_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, "
     "lap_number INTEGER, lap_time FLOAT, lag_time FLOAT, time_at_lap FLOAT);",
     "Database Error (laps_backup_table):"},
    {"CREATE TABLE summary_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, rank INTEGER, "
     "average_time FLOAT, best_lap INTEGER, best_time FLOAT, laps_leading INTEGER);",
     "Database Error (summary_table):"},
    {"CREATE TABLE lu_make (make_id INTEGER PRIMARY KEY, make VARCHAR, UNIQUE(make));", "Database Error (lu_make):"},
    {"CREATE TABLE lu_model (model_id INTEGER PRIMARY KEY, fk_make_id INTEGER, model VARCHAR);",
     "Database Error (lu_model):"},
    {"CREATE TABLE lu_style (style_id INTEGER PRIMARY KEY, fk_model_id INTEGER, style VARCHAR, style_image BLOB, "
     "style_image_mask BLOB);",
     "Database Error (lu_style):"},
    {"CREATE TABLE dbinfo (id INTEGER PRIMARY KEY, version VARCHAR);", "Database Error (dbinfo):"},
};

const char* const kOldRacerColumns = "racer_id INTEGER PRIMARY KEY, name VARCHAR, uid VARCHAR, scale VARCHAR, "
                                     "chassis VARCHAR, class VARCHAR, make VARCHAR, model VARCHAR, motor VARCHAR, "
                                     "image BLOB, imagepath BLOB, imagemaskpath BLOB, imagemask BLOB";

const char* const kThemeTable =
    "CREATE TABLE theme_table (theme_id INTEGER PRIMARY KEY, name VARCHAR, backgroundColor VARCHAR, "
    "backgroundImage BLOB, countdownBeep BLOB, defaultText VARCHAR, editRacers_Button BLOB, editRacers_Mask BLOB, "
    "editRacers_MouseOver BLOB, endingHorn BLOB, generalConfigScreenText VARCHAR, generalConfig_Button BLOB, "
    "generalConfig_Mask BLOB, generalConfig_MouseOver BLOB, lapBeep BLOB, mainScreenText VARCHAR, "
    "main_Button BLOB, main_Mask BLOB, main_MouseOver BLOB, raceConfigScreenText1 VARCHAR, "
    "raceConfigScreenText2 VARCHAR, raceConfigScreenText3 VARCHAR, raceConfig_Button BLOB, raceConfig_Mask BLOB, "
    "raceConfig_MouseOver BLOB, raceScreenText VARCHAR, raceScreen_Button BLOB, raceScreen_Mask BLOB, "
    "raceScreen_MouseOver BLOB, startingHorn BLOB, statisticsScreenText VARCHAR, emptyRacer BLOB, "
    "emptyRacer_Mask BLOB, mainLogo BLOB, mainLogo_Mask BLOB, scaleBackground BOOLEAN, "
    "editRacerScreenText1 VARCHAR, editRacerScreenText2 VARCHAR, statistics_Button BLOB, statistics_Mask BLOB, "
    "statistics_MouseOver BLOB, countdown0 BLOB, countdown1 BLOB, countdown2 BLOB, countdown3 BLOB, "
    "countdown4 BLOB, countdown5 BLOB, countdown10 BLOB, gettingStarted_Button BLOB, gettingStarted_Mask BLOB, "
    "setUp_Button BLOB, setUp_Mask BLOB, startARace_Button BLOB, startARace_Mask BLOB, "
    "advancedTopics_Button BLOB, advancedTopics_Mask BLOB, unique(name));";

/// Lays the base schema into the connected database as one transaction, so that a start that
/// ends half-way leaves a file without tables, which the next start fills afresh. A failed
/// table is reported and the others still come; the version row must land with them.
bool createBaseSchema(Database& db)
{
    DatabaseTransaction transaction(db);
    for (const TableStatement& table : kBaseSchema) {
        db.sqlExecute(QString::fromLatin1(table.sql));
        if (db.error()) {
            const QString message = QString::fromLatin1(table.messagePrefix) + db.errorMessage();
            // A full disk fails every table alike: one message says it.
            const bool storage = db.errorIsStorage();
            if (storage) {
                db.rollback();
            }
            GM_MsgBox(message);
            if (storage) {
                return false;
            }
        }
    }
    DatabaseRecord record;
    record.integerColumn(QStringLiteral("version"), 6);
    db.insertRecord(QStringLiteral("dbinfo"), record);
    if (db.error() || !transaction.commit()) {
        const QString message = db.errorMessage();
        db.rollback();
        GM_MsgBox(QStringLiteral("Database Error (dbinfo):") + message);
        return false;
    }
    return true;
}

/// The number of tables, or -1 when the schema cannot be read.
int tableCount(Database& db)
{
    auto rs = db.sqlSelect(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table';"));
    return rs && !rs->eof() ? rs->idxField(1).integerValue() : -1;
}

/// The number of pages of the connected file, or -1 when it cannot be read.
qint64 pageCount(Database& db)
{
    auto rs = db.sqlSelect(QStringLiteral("PRAGMA page_count;"));
    return rs && !rs->eof() ? rs->idxField(1).int64Value() : -1;
}

/// What the whole-file check made of the connected file.
struct FileCheck
{
    enum Outcome
    {
        /// Every row is readable and the file takes writes (findings that lose nothing, such
        /// as pages never used, are only logged).
        Sound,
        /// Every row is readable, but an index or the list of free pages is damaged: repair
        /// names the statement that rebuilds it from the rows.
        Repairable,
        /// SQLite finds pages or rows it cannot read.
        Damaged,
        /// The check itself could not run (in use, a full disk, an I/O error, an unknown
        /// collation): it says nothing about the file's content.
        Failed,
    };

    Outcome outcome = Sound;
    /// The finding or the failure, as SQLite words it.
    QString reason;
    /// SQLite's code of a failure.
    int code = 0;
    /// For Repairable: "REINDEX" (indexes only) or "VACUUM" (the list of free pages).
    QString repair;
};

/// A finding that leaves every row readable and every write working: a page that no table or
/// index uses holds no rows and is never handed out.
bool losesNoRows(const QString& finding)
{
    return finding.contains(QLatin1String("never used"), Qt::CaseInsensitive);
}

/// An index that does not match its table: the rows are all in the table, and REINDEX builds
/// the index again from them.
bool indexOnly(const QString& finding)
{
    return finding.contains(QLatin1String(" missing from index "), Qt::CaseInsensitive) ||
           finding.startsWith(QLatin1String("wrong # of entries in index "), Qt::CaseInsensitive);
}

/// Damage to the list of free pages: it holds no rows, but every write that needs a page may
/// be handed a broken one and fail. VACUUM writes the file afresh from its rows.
bool freeListOnly(const QString& finding)
{
    return finding.contains(QLatin1String("freelist"), Qt::CaseInsensitive);
}

/// SQLite's check over every page of the connected file. The quick check leaves out the
/// comparison of the indexes with their tables; the full one (fullCheck) makes it too, and is
/// the one that sees an index that lacks a row, which a write meets as damage. Run only where
/// damage is likely: it reads the whole file.
FileCheck checkFile(Database& db, bool fullCheck)
{
    // Read through a memory map for the check alone: page by page through read calls it takes
    // several times as long.
    db.sqlExecute(QStringLiteral("PRAGMA mmap_size = 1073741824;"));
    auto rs =
        db.sqlSelect(fullCheck ? QStringLiteral("PRAGMA integrity_check;") : QStringLiteral("PRAGMA quick_check;"));
    FileCheck check;
    if (!rs) {
        check.outcome = db.errorIsDamage() ? FileCheck::Damaged : FileCheck::Failed;
        check.reason = db.errorMessage();
        check.code = db.errorCode();
    }
    db.sqlExecute(QStringLiteral("PRAGMA mmap_size = 0;"));
    if (!rs) {
        return check;
    }
    QString harmless;
    for (; !rs->eof(); rs->moveNext()) {
        // A row may hold the heading ("*** in database main ***") and the first finding on
        // lines of their own.
        const QStringList lines = rs->idxField(1).stringValue().split(QLatin1Char('\n'));
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1String("***")) ||
                line.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0) {
                continue;
            }
            if (losesNoRows(line)) {
                if (harmless.isEmpty()) {
                    harmless = line;
                }
                continue;
            }
            if (!indexOnly(line) && !freeListOnly(line)) {
                check.outcome = FileCheck::Damaged;
                check.reason = line.left(200);
                return check;
            }
            if (check.outcome == FileCheck::Sound) {
                check.outcome = FileCheck::Repairable;
                check.reason = line.left(200);
            }
            // VACUUM rebuilds the indexes too.
            if (check.repair != QLatin1String("VACUUM")) {
                check.repair = freeListOnly(line) ? QStringLiteral("VACUUM") : QStringLiteral("REINDEX");
            }
        }
    }
    if (check.outcome == FileCheck::Sound && !harmless.isEmpty()) {
        qInfo().noquote() << "The database check found only pages that hold no rows:" << harmless;
    }
    return check;
}

/// Rebuilds what a check found Repairable from the rows, then checks the whole file again: the
/// file is Sound only when nothing but pages without rows is left. A repair that cannot run for
/// want of space or of the file (a full disk, in use) is Failed and changes nothing; one that
/// SQLite refuses otherwise leaves the file Damaged with the check's finding.
FileCheck repairFile(Database& db, const FileCheck& found)
{
    const bool vacuum = found.repair == QLatin1String("VACUUM");
    bool done = false;
    if (vacuum) {
        done = db.vacuum();
    } else {
        db.sqlExecute(QStringLiteral("REINDEX;"));
        if (!db.error()) {
            db.commit();
        }
        done = !db.error();
    }
    if (!done) {
        FileCheck failed = found;
        const bool storage = db.errorIsStorage() || db.errorIsBusy();
        failed.outcome = storage ? FileCheck::Failed : FileCheck::Damaged;
        failed.code = db.errorCode();
        if (storage) {
            failed.reason = db.errorMessage();
        }
        db.rollback();
        return failed;
    }
    FileCheck after = checkFile(db, true);
    if (after.outcome == FileCheck::Repairable) {
        after.outcome = FileCheck::Damaged;
    }
    if (after.outcome == FileCheck::Sound) {
        qInfo().noquote() << QStringLiteral("The database check found \"%1\" and repaired it (%2); every row is kept.")
                                 .arg(found.reason, found.repair);
    }
    return after;
}

/// The first of `base`, `base-2`, `base-3`, ... under which none of the files `suffixes` exists.
QString freeName(const QString& base, const QStringList& suffixes)
{
    QString name = base;
    for (int n = 2;; ++n) {
        const bool taken = std::any_of(suffixes.cbegin(), suffixes.cend(), [&name](const QString& suffix) {
            return QFileInfo::exists(name + suffix) || QFileInfo(name + suffix).isSymLink();
        });
        if (!taken) {
            return name;
        }
        name = base + QLatin1Char('-') + QString::number(n);
    }
}

/// The files that belong to a database file: its log and journal before the file itself.
const QStringList kLogsThenFile = {
    QStringLiteral("-wal"), QStringLiteral("-journal"), QStringLiteral("-shm"), QString()};

/// Renames the files `file` + suffix that exist to `kept` + suffix, in the order given. On a
/// failure, what was moved is moved back, and the result is false.
bool moveFiles(const QString& file, const QString& kept, const QStringList& suffixes)
{
    QVector<std::pair<QString, QString>> moved;
    for (const QString& suffix : suffixes) {
        if (!QFileInfo::exists(file + suffix)) {
            continue;
        }
        if (!QFile::rename(file + suffix, kept + suffix)) {
            for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
                QFile::rename(it->second, it->first);
            }
            return false;
        }
        moved.append({file + suffix, kept + suffix});
    }
    return true;
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

/// Moves a file that is not a usable database, with its log and journal, to a dated name
/// beside it. Returns the new path, or empty text (and everything where it was) on failure.
QString setDamagedFileAside(const QString& file)
{
    const QString kept = freeName(file + QStringLiteral("-damaged-") + stamp(), kLogsThenFile);
    // The logs go first: a start stopped between two moves leaves a file without its log, which
    // is still damaged and kept aside at the next start, and never a log without its file, which
    // SQLite deletes when a new file of that name is made.
    return moveFiles(file, kept, kLogsThenFile) ? kept : QString();
}

/// The log files beside `file`, as a notice names them: what SQLite needs to read it.
QStringList logsBeside(const QString& file)
{
    QStringList logs;
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(file + suffix)) {
            logs.append(QLatin1Char('"') + QDir::toNativeSeparators(file + suffix) + QLatin1Char('"'));
        }
    }
    return logs;
}

/// A log or journal without its database file (a file moved or deleted while the program was
/// closed, or one left with no bytes) would be deleted by SQLite, or played into the new file
/// made under that name: it is kept aside under a dated name first. `state` says what became of
/// the file ("missing", "empty"). False after a notice when it cannot be moved.
bool setLonelyLogsAside(const QString& file, const QString& state)
{
    const QStringList found = logsBeside(file);
    if (found.isEmpty()) {
        return true;
    }
    const QStringList logs = {QStringLiteral("-wal"), QStringLiteral("-journal"), QStringLiteral("-shm")};
    const QString kept = freeName(file + QStringLiteral("-log-") + stamp(), logs);
    if (!moveFiles(file, kept, logs)) {
        GM_MsgBox(QStringLiteral("The database file \"%1\" is %2, but its log %3 is there and could not be "
                                 "moved aside. Nothing was created. Put the database file back, or move the log "
                                 "elsewhere, and start again. Brenmoor Racing ends now.")
                      .arg(QDir::toNativeSeparators(file), state, found.join(QStringLiteral(" and "))));
        return false;
    }
    GM_MsgBox(QStringLiteral("The database file \"%1\" is %2, but its log %3 was there. The log holds the "
                             "latest changes of that file and is kept as %4, and Brenmoor Racing starts with a new, "
                             "empty database. The help pages tell what to do with it (Other tools, \"A damaged "
                             "database\").")
                  .arg(QDir::toNativeSeparators(file),
                       state,
                       found.join(QStringLiteral(" and ")),
                       logsBeside(kept).join(QStringLiteral(" and "))));
    return true;
}

QString cureFor(int code);

/// What an item that is not a regular file is, as a notice names it.
QString kindOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return QStringLiteral("a special file");
    }
    if (S_ISDIR(st.st_mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISFIFO(st.st_mode)) {
        return QStringLiteral("a named pipe");
    }
    if (S_ISSOCK(st.st_mode)) {
        return QStringLiteral("a socket");
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return QStringLiteral("a device");
    }
    return QStringLiteral("a special file");
}

/// Runs the schema history on one connection. Every step works inside its own transaction, so
/// a step either lands whole, with its version row, or leaves the database as it found it; the
/// first step that fails ends the run, and the next start resumes there, so the versions in
/// dbinfo never have a gap.
class Upgrade
{
public:
    explicit Upgrade(Database& db)
        : m_db(db)
    {}

    /// False after a failed step, which has been shown in one notice.
    bool run();

private:
    /// Executes the statements; only the last one's result counts.
    bool execute(const QStringList& statements);
    /// Keeps the step's message and the database's cause, and rolls the step back; false, for
    /// the step to return.
    bool fail(const QString& message);
    /// The one notice of a failed step: its message, the cause, where the file stands, the cure.
    void reportFailure(qint64 version);
    /// Writes the version row and commits; on failure rolls back, keeping the message for the run.
    bool finish(DatabaseTransaction& transaction, int version, const QString& versionMessage);
    bool writeVersion(int version);
    bool tableExists(const QString& table);
    /// Copies racer_table into a fresh racer_table of the given columns through
    /// racer_table_temp; false after the failure is shown.
    bool rebuildRacerTable(const QString& columns);
    /// Brings a database without dbinfo to version 1; false after a failure is shown.
    bool rebuildPath();
    bool simpleStep(int version, const QStringList& statements, const QString& failure, const QString& versionMessage);

    bool step6();
    bool step7();
    bool step8();
    bool step11();
    bool step15();
    bool step21();
    /// Installs the built-in theme into an empty theme_table, for a database whose theme step
    /// ran while the theme's file was missing. Checks for the theme, not for a version.
    void installMissingTheme(qint64 version);

    Database& m_db;
    /// The installer ran in this upgrade already (and has said what went wrong, if anything).
    bool m_themeTried = false;
    /// The failed step's own message, and the database's message and code for it.
    QString m_failure;
    QString m_failureCause;
    int m_failureCode = 0;
};

bool Upgrade::execute(const QStringList& statements)
{
    for (const QString& sql : statements) {
        m_db.sqlExecute(sql);
    }
    return !m_db.error();
}

bool Upgrade::fail(const QString& message)
{
    m_failure = message;
    m_failureCause = m_db.error() ? m_db.errorMessage() : QString();
    m_failureCode = m_db.error() ? m_db.errorCode() : 0;
    // Rolled back before the message box, which runs an event loop of its own.
    m_db.rollback();
    return false;
}

void Upgrade::reportFailure(qint64 version)
{
    QString text = m_failure;
    if (!m_failureCause.isEmpty() && !m_failure.contains(m_failureCause)) {
        text += QStringLiteral(" (%1)").arg(m_failureCause);
    }
    const QString file = QDir::toNativeSeparators(m_db.databaseFile());
    const QString state = version > 0 ? QStringLiteral("The database file \"%1\" stays at version %2, as its last "
                                                       "complete upgrade step left it")
                                            .arg(file)
                                            .arg(version)
                                      : QStringLiteral("The database file \"%1\" stays as it was found").arg(file);
    GM_MsgBox(QStringLiteral("%1. %2, and the next start goes on from there. %3 Brenmoor Racing ends now.")
                  .arg(text, state, cureFor(m_failureCode)));
}

bool Upgrade::writeVersion(int version)
{
    DatabaseRecord record;
    record.integerColumn(QStringLiteral("version"), version);
    m_db.insertRecord(QStringLiteral("dbinfo"), record);
    return !m_db.error();
}

bool Upgrade::finish(DatabaseTransaction& transaction, int version, const QString& versionMessage)
{
    if (!writeVersion(version) || !transaction.commit()) {
        return fail(versionMessage);
    }
    return true;
}

bool Upgrade::tableExists(const QString& table)
{
    auto rs =
        m_db.sqlSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;"), {table});
    return rs && !rs->eof();
}

bool Upgrade::simpleStep(int version,
                         const QStringList& statements,
                         const QString& failure,
                         const QString& versionMessage)
{
    DatabaseTransaction transaction(m_db);
    if (!execute(statements)) {
        return fail(failure);
    }
    return finish(transaction, version, versionMessage);
}

bool Upgrade::rebuildRacerTable(const QString& columns)
{
    m_db.sqlExecute(QStringLiteral("CREATE TABLE racer_table_temp (%1);").arg(columns));
    if (m_db.error()) {
        return fail(QStringLiteral("Database Error (racer_table_temp):") + m_db.errorMessage());
    }
    m_db.sqlExecute(QStringLiteral("INSERT INTO racer_table_temp SELECT * FROM racer_table;"));
    if (m_db.error()) {
        return fail(QStringLiteral("Copy of racer table failed"));
    }
    m_db.sqlExecute(QStringLiteral("DROP TABLE racer_table;"));
    if (m_db.error()) {
        return fail(QStringLiteral("Recreation of racer table failed"));
    }
    m_db.sqlExecute(QStringLiteral("CREATE TABLE racer_table (%1);").arg(columns));
    if (m_db.error()) {
        return fail(QStringLiteral("Database Error (racer_table):") + m_db.errorMessage());
    }
    m_db.sqlExecute(QStringLiteral("INSERT INTO racer_table SELECT * FROM racer_table_temp;"));
    if (m_db.error()) {
        return fail(QStringLiteral("Upgrade of Racer table failed"));
    }
    m_db.sqlExecute(QStringLiteral("DROP TABLE racer_table_temp;"));
    if (m_db.error()) {
        return fail(QStringLiteral("Could not drop temporary table"));
    }
    return true;
}

bool Upgrade::rebuildPath()
{
    DatabaseTransaction transaction(m_db);
    // A racer table from before version 1: thirteen columns, uid unique.
    const QString columns = QString::fromLatin1(kOldRacerColumns) + QStringLiteral(", unique(UID)");
    if (!rebuildRacerTable(columns)) {
        return false;
    }
    m_db.sqlExecute(QStringLiteral("ALTER TABLE racer_table ADD name_pronounce VARCHAR;"));
    if (m_db.error()) {
        return fail(QStringLiteral("Could not alter racer table"));
    }
    m_db.sqlExecute(QStringLiteral("CREATE TABLE dbinfo (id INTEGER PRIMARY KEY, version INTEGER);"));
    if (m_db.error()) {
        return fail(QStringLiteral("Database Error (dbinfo):") + m_db.errorMessage());
    }
    // The rebuilt table and its version land together: without the row, the next start would
    // take the rebuilt table for version 0.
    if (!writeVersion(1) || !transaction.commit()) {
        return fail(QStringLiteral("Database Error (dbinfo):") + m_db.errorMessage());
    }
    return true;
}

bool Upgrade::step6()
{
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("ALTER TABLE raceprofile_table ADD rankmethod VARCHAR;"));
    if (m_db.error()) {
        return fail(QStringLiteral("Database upgrade failed, can not add race profile rank method column"));
    }
    m_db.sqlExecute(QStringLiteral("ALTER TABLE event_table ADD rankmethod VARCHAR;"));
    if (m_db.error()) {
        return fail(QStringLiteral("Database upgrade failed, can not add event table rank method column"));
    }
    return finish(transaction, 6, QStringLiteral("Error updating database version table"));
}

bool Upgrade::step7()
{
    DatabaseTransaction transaction(m_db);
    const QString failure = QStringLiteral("Database upgrade failed, can not create backup laps table");
    // A new file has the table from its base schema already; only an older one lacks it, and
    // only then are the stored laps copied in.
    if (!tableExists(QStringLiteral("laps_backup_table"))) {
        m_db.sqlExecute(QStringLiteral("CREATE TABLE laps_backup_table (id INTEGER PRIMARY KEY, event_id INTEGER, "
                                       "racer_id INTEGER, lap_number INTEGER, lap_time FLOAT, lag_time FLOAT, "
                                       "time_at_lap FLOAT);"));
        if (m_db.error()) {
            return fail(failure);
        }
        // The upgrade stops at this step when the copy fails: it says why.
        m_db.sqlExecute(QStringLiteral("INSERT INTO laps_backup_table SELECT * FROM laps_table;"));
        if (m_db.error()) {
            return fail(failure);
        }
    }
    return finish(transaction, 7, QStringLiteral("Error creating backup laps table"));
}

bool Upgrade::step8()
{
    DatabaseTransaction transaction(m_db);
    const QString failure = QStringLiteral("Error upgrading to database version 8");
    if (!writeVersion(8)) {
        return fail(failure);
    }
    const QString make = QStringLiteral("Lamborghini");
    // Refused when the make exists already; its models then go to the existing make.
    m_db.sqlExecute(QStringLiteral("INSERT INTO lu_make(make) VALUES (?);"), {make});
    auto rs = m_db.sqlSelect(QStringLiteral("SELECT make_id FROM lu_make WHERE make = ?;"), {make});
    if (rs && !rs->eof()) {
        const qint64 makeId = rs->field(QStringLiteral("make_id")).int64Value();
        rs->close();
        for (const char* model : {"Countach", "Diablo", "Jota", "Murcielago"}) {
            m_db.sqlExecute(QStringLiteral("INSERT INTO lu_model(model, fk_make_id) VALUES (?, ?);"),
                            {QString::fromLatin1(model), makeId});
        }
    }
    if (!transaction.commit()) {
        return fail(failure);
    }
    return true;
}

bool Upgrade::step11()
{
    DatabaseTransaction transaction(m_db);
    const QString failure = QStringLiteral("Database upgrade failed, error creating theme table");
    m_db.sqlExecute(QString::fromLatin1(kThemeTable));
    if (m_db.error()) {
        return fail(failure);
    }
    if (s_initialThemeCreator) {
        // The installer commits on its own; inside the scope its commits wait for this step's,
        // so the table, the built-in theme and the version row land together or not at all.
        // What it throws rolls the whole step back on its way out.
        DatabaseNestedScope scope(m_db);
        s_initialThemeCreator();
        if (!scope.end()) {
            return fail(failure);
        }
        // An installer that stored no theme (its file missing or unreadable) has said why. The
        // step still lands, and so do the steps after it, or the whole session would lack the
        // tables of racers and settings: the theme comes at a later start (installMissingTheme).
        m_themeTried = true;
    }
    return finish(transaction, 11, QStringLiteral("Error updating database version after creating theme table"));
}

bool Upgrade::step15()
{
    DatabaseTransaction transaction(m_db);
    // Dropping UNIQUE(uid) lets racers share a transponder code. The copy goes by position, so
    // a new file's fifteenth column (rankmethod) becomes crystal.
    const QString columns =
        QString::fromLatin1(kOldRacerColumns) + QStringLiteral(", name_pronounce VARCHAR, crystal VARCHAR");
    if (!rebuildRacerTable(columns)) {
        return false;
    }
    if (!execute({QStringLiteral("ALTER TABLE racer_table ADD email VARCHAR;"),
                  QStringLiteral("ALTER TABLE racer_table ADD enabled BOOLEAN;"),
                  QStringLiteral("UPDATE racer_table SET enabled = 1;")})) {
        return fail(QStringLiteral("Could not alter racer table"));
    }
    return finish(transaction, 15, QStringLiteral("Error updating database version table to version 15"));
}

bool Upgrade::step21()
{
    DatabaseTransaction transaction(m_db);
    auto rs = m_db.sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE name == ?;"), {QStringLiteral("none")});
    if (rs && !rs->eof()) {
        m_db.sqlExecute(QStringLiteral("DELETE FROM racer_table WHERE racer_id = ?;"),
                        {rs->field(QStringLiteral("racer_id")).int64Value()});
    }
    if (m_db.error()) {
        return fail(QStringLiteral("Database upgrade failed, remove racer none"));
    }
    return finish(transaction, 21, QStringLiteral("Error updating database version table to version 21"));
}

bool Upgrade::run()
{
    GM_LogToSplash(QStringLiteral("Upgrading Database"));
    // Whatever the caller left open belongs to the caller, not to the first step.
    m_db.commit();

    qint64 current = 0;
    auto probe = m_db.sqlSelect(QStringLiteral("SELECT version FROM dbinfo;"));
    if (!probe || m_db.error()) {
        probe.reset();
        // A file without any table is no older database but one whose creation failed: there
        // is nothing to rebuild.
        if (tableCount(m_db) == 0) {
            return true;
        }
        if (!rebuildPath()) {
            reportFailure(0);
            return false;
        }
        // The numbered steps follow at once: the preferences and the theme that the window and
        // the preferences object read in this start need their tables now.
        current = 1;
    } else {
        // Text and integer rows alike count as numbers: "10" is above "9".
        for (; !probe->eof(); probe->moveNext()) {
            current = std::max(current, probe->field(QStringLiteral("version")).int64Value());
        }
        probe.reset();
    }

    const auto addColumn = [](const char* table, const char* column) {
        return QStringLiteral("ALTER TABLE %1 ADD %2;").arg(QLatin1String(table), QLatin1String(column));
    };
    const QString versionTable = QStringLiteral("Error updating database version table");
    const auto versionTableTo = [](int v) {
        return QStringLiteral("Error updating database version table to version %1").arg(v);
    };

    const std::pair<int, std::function<bool()>> steps[] = {
        {2,
         [&] {
             return simpleStep(2,
                               {addColumn("racer_table", "crystal VARCHAR")},
                               QStringLiteral("Database upgrade failed, can not add crystals column"),
                               versionTable);
         }},
        {3,
         [&] {
             return simpleStep(
                 3,
                 {QStringLiteral("CREATE TABLE raceprofile_table (id INTEGER PRIMARY KEY, name VARCHAR, "
                                 "racetype VARCHAR, numberoflaps INTEGER, timelimit FLOAT, minlaptime FLOAT, "
                                 "countdown INTEGER, roundtype VARCHAR, timeout INTEGER, lapindication VARCHAR, "
                                 "enablerankannouncement BOOLEAN, rankinterval INTEGER, "
                                 "autodeleteracers BOOLEAN, UNIQUE(name));")},
                 QStringLiteral("Database upgrade failed, can not add raceprofiletable"),
                 versionTable);
         }},
        {4,
         [&] {
             return simpleStep(4,
                               {addColumn("summary_table", "laps_leading INTEGER")},
                               QStringLiteral("Database upgrade failed, can not add laps_leading column"),
                               versionTable);
         }},
        {5,
         [&] {
             return simpleStep(
                 5,
                 {addColumn("raceprofile_table", "staggeredstart BOOLEAN")},
                 QStringLiteral("Database upgrade failed, can not add race profile staggered start column"),
                 versionTable);
         }},
        {6, [&] { return step6(); }},
        {7, [&] { return step7(); }},
        {8, [&] { return step8(); }},
        {9,
         [&] {
             return simpleStep(
                 9,
                 {addColumn("laps_table", "lap_place INTEGER"), addColumn("laps_backup_table", "lap_place INTEGER")},
                 QStringLiteral("Database upgrade failed, can not add lapplaces column"),
                 versionTable);
         }},
        {10,
         [&] {
             return simpleStep(10,
                               {addColumn("raceprofile_table", "endcountdown INTEGER")},
                               QStringLiteral("Database upgrade failed, can not add ending count down column"),
                               QStringLiteral("Error updating race profile table"));
         }},
        {11, [&] { return step11(); }},
        {12,
         [&] {
             return simpleStep(12,
                               {addColumn("raceprofile_table", "endinghorn BOOLEAN"),
                                addColumn("raceprofile_table", "countdowntype VARCHAR"),
                                addColumn("raceprofile_table", "rankchangeannouncement VARCHAR")},
                               QStringLiteral("Database upgrade failed, can not add race profile columns"),
                               versionTableTo(12));
         }},
        {13,
         [&] {
             return simpleStep(
                 13,
                 {addColumn("raceprofile_table", "bestlapannouncement VARCHAR")},
                 QStringLiteral("Database upgrade failed, can not add race profile column bestlapannouncement"),
                 versionTableTo(13));
         }},
        {14,
         [&] {
             return simpleStep(14,
                               {QStringLiteral("ALTER TABLE event_table RENAME TO race_table;"),
                                QStringLiteral("ALTER TABLE event_racer_table RENAME TO race_racer_table;")},
                               QStringLiteral("Database upgrade failed, can not rename event_table"),
                               versionTableTo(14));
         }},
        {15, [&] { return step15(); }},
        {16,
         [&] {
             return simpleStep(16,
                               {QStringLiteral("CREATE INDEX index_name ON theme_table (name);")},
                               QStringLiteral("Database upgrade failed, can not create theme index"),
                               versionTableTo(16));
         }},
        {17,
         [&] {
             return simpleStep(17,
                               {addColumn("racer_table", "hidden BOOLEAN DEFAULT 0"),
                                QStringLiteral("UPDATE racer_table SET hidden = 0;")},
                               QStringLiteral("Database upgrade failed, can not add racer hidden column"),
                               versionTableTo(17));
         }},
        {18,
         [&] {
             return simpleStep(18,
                               {addColumn("racer_table", "color VARCHAR DEFAULT '184,184,184'"),
                                QStringLiteral("UPDATE racer_table SET color = '184,184,184';")},
                               QStringLiteral("Database upgrade failed, can not add racer color column"),
                               versionTableTo(18));
         }},
        {19,
         [&] {
             return simpleStep(19,
                               {QStringLiteral("CREATE TABLE preferences_table (id INTEGER PRIMARY KEY, name VARCHAR, "
                                               "value VARCHAR, UNIQUE(name));")},
                               QStringLiteral("Database upgrade failed, can not add preferences table"),
                               versionTableTo(19));
         }},
        {20,
         [&] {
             return simpleStep(20,
                               {addColumn("theme_table", "version INTEGER"),
                                addColumn("theme_table", "topic_Button BLOB"),
                                addColumn("theme_table", "topic_Mask BLOB"),
                                addColumn("theme_table", "navigation_Button BLOB"),
                                addColumn("theme_table", "navigation_Mask BLOB"),
                                addColumn("theme_table", "navigation_MouseOver BLOB"),
                                addColumn("theme_table", "topicText VARCHAR"),
                                addColumn("theme_table", "topicOffsetX INTEGER"),
                                addColumn("theme_table", "topicOffsetY INTEGER"),
                                addColumn("theme_table", "navigationText VARCHAR"),
                                addColumn("theme_table", "navigationOffsetX INTEGER"),
                                addColumn("theme_table", "navigationOffsetY INTEGER"),
                                QStringLiteral("UPDATE theme_table SET version = 1;")},
                               QStringLiteral("Database upgrade failed, can not add theme fields"),
                               versionTableTo(20));
         }},
        {21, [&] { return step21(); }},
        {22,
         [&] {
             return simpleStep(22,
                               {QStringLiteral("UPDATE theme_table SET name = 'Brenmoor' WHERE name = 'default';")},
                               QStringLiteral("Database upgrade failed, can not name the default theme Brenmoor"),
                               versionTableTo(22));
         }},
        {23,
         [&] {
             return simpleStep(23,
                               {QStringLiteral("CREATE TABLE event_table (event_id INTEGER PRIMARY KEY, name VARCHAR, "
                                               "open BOOLEAN, qSortingMethod INTEGER, qNumOfDrivers INTEGER, "
                                               "qRaceProfile VARCHAR, qRounds INTEGER, mNumOfDrivers INTEGER, "
                                               "mRaceProfile VARCHAR, mBumpUps INTEGER, unique(name));")},
                               QStringLiteral("Database upgrade failed, could not create event management table"),
                               versionTableTo(23));
         }},
        {24,
         [&] {
             return simpleStep(24,
                               {QStringLiteral("CREATE TABLE event_items (id INTEGER PRIMARY KEY, parent_id INTEGER, "
                                               "event_id INTEGER, name VARCHAR, type INTEGER, value INTEGER, "
                                               "status INTEGER);")},
                               QStringLiteral("Database upgrade failed, could not create event item table"),
                               versionTableTo(24));
         }},
        {25,
         [&] {
             return simpleStep(
                 25,
                 {QStringLiteral("CREATE TABLE event_racer_table (id INTEGER PRIMARY KEY, racer_id INTEGER, "
                                 "event_id INTEGER);")},
                 QStringLiteral("Database upgrade failed, could not create event racer table"),
                 versionTableTo(25));
         }},
    };
    // A later step must not land after a failed one: the highest version would pass over the
    // failed step for good.
    for (const auto& [version, step] : steps) {
        if (current >= version) {
            continue;
        }
        if (!step()) {
            // The window would open on tables and columns the program lacks: the start ends.
            reportFailure(current);
            return false;
        }
        current = version;
    }
    m_db.commit();
    if (!m_themeTried) {
        installMissingTheme(current);
    }
    return true;
}

void Upgrade::installMissingTheme(qint64 version)
{
    if (!s_initialThemeCreator || !tableExists(QStringLiteral("theme_table"))) {
        return;
    }
    const auto themeCount = [this] {
        auto rs = m_db.sqlSelect(QStringLiteral("SELECT count(*) FROM theme_table;"));
        return rs && !rs->eof() ? rs->idxField(1).integerValue() : -1;
    };
    if (themeCount() != 0) {
        return;
    }
    DatabaseTransaction transaction(m_db);
    {
        DatabaseNestedScope scope(m_db);
        s_initialThemeCreator();
        if (!scope.end()) {
            m_db.rollback();
            return;
        }
    }
    if (themeCount() < 1) {
        // Its file is still missing: the installer has said so.
        m_db.rollback();
        return;
    }
    // The step that names the built-in theme has run before the theme came.
    if (version >= 22) {
        m_db.sqlExecute(QStringLiteral("UPDATE theme_table SET name = 'Brenmoor' WHERE name = 'default';"));
    }
    if (m_db.error() || !transaction.commit()) {
        const QString message = m_db.errorMessage();
        m_db.rollback();
        GM_MsgBox(QStringLiteral("Error creating default theme in database") +
                  (message.isEmpty() ? QString() : QStringLiteral(": ") + message));
    }
}

/// What a user can do about a failure to open or check the file that is not damage.
QString cureFor(int code)
{
    switch (code) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
        return QStringLiteral("Free space on its drive (a full drive fails this way too) and make sure the drive "
                              "works, then start again.");
    case SQLITE_READONLY:
        return QStringLiteral("Change the file rights so that this user may read and write the file, the files "
                              "beside it whose names begin with \"BrenmoorDB\", and its folder (or start Brenmoor "
                              "Racing as the user who owns them), and make sure its drive is not mounted read-only; "
                              "then start again.");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Make sure its drive is mounted and writable, and that this user may read and write "
                              "the file, the files beside it whose names begin with \"BrenmoorDB\", and its folder; "
                              "then start again.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("It is in use by another program: start again once that program has closed the file.");
    case SQLITE_FORMAT:
        return QStringLiteral("It was written by a newer version of Brenmoor Racing or of SQLite: start it with that "
                              "version, or put back a copy of the file saved earlier.");
    default:
        return QStringLiteral("It may have been written by a newer version of Brenmoor Racing: start it with that "
                              "version, or put back a copy of the file saved earlier.");
    }
}

/// Ends the start over a failure that is not damage: the file stays where it is, and nothing
/// new is made in its place.
bool endWithoutChange(const QString& file, const QString& what, const QString& reason, int code)
{
    GM_MsgBox(QStringLiteral("The database file \"%1\" could not be %2 (%3). Nothing was moved or created. %4 "
                             "Brenmoor Racing ends now.")
                  .arg(file, what, reason, cureFor(code)));
    return false;
}

} // namespace

void GM_SetInitialThemeCreator(std::function<void()> creator)
{
    s_initialThemeCreator = std::move(creator);
}

bool GM_CreateDatabaseAndTables()
{
    GM_LogToSplash(QStringLiteral("Creating Database"));
    if (!G_Database) {
        return false;
    }
    Database& db = *G_Database;
    if (!db.createDatabaseFile()) {
        GM_MsgBox(QStringLiteral("Error, could not create database file.  Perhaps no 'File'"));
        return false;
    }
    if (!db.isConnected()) {
        GM_MsgBox(QStringLiteral("Error Creating Database.  File could not be linked!"));
        return false;
    }
    return createBaseSchema(db);
}

bool GM_OpenDatabase(bool checkWholeFile, const QString& damageMetAgain)
{
    const bool exists = GM_PrepareDatabase();
    Database& db = *G_Database;
    db.setRemembersDamage(true);
    const QString path = db.databaseFile();
    const QString file = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!exists && info.isSymLink()) {
        // A link whose drive is not mounted: a new file made through it would hide the club's
        // database once the drive is back.
        GM_MsgBox(QStringLiteral("The database file \"%1\" is a link to \"%2\", which is missing. Nothing was created. "
                                 "Mount the drive that holds it (or put the file back) and start again. Brenmoor "
                                 "Racing ends now.")
                      .arg(file, QDir::toNativeSeparators(info.symLinkTarget())));
        return false;
    }
    // Without a database nothing of the program works: a file that cannot be made (a folder
    // that cannot be written, a full disk) ends the start after its message.
    if (!exists) {
        return setLonelyLogsAside(path, QStringLiteral("missing")) && GM_CreateDatabaseAndTables();
    }
    if (!info.isFile()) {
        // SQLite's own words for these ("unable to open database file", "disk I/O error") would
        // send the user to the wrong cure.
        GM_MsgBox(
            QStringLiteral("The database file \"%1\" could not be opened (it is %2, not a regular file). Nothing was "
                           "moved or created. Move or rename it, put the database file \"BrenmoorDB\" in its "
                           "place if you have one, and start again (without one, Brenmoor Racing makes a new, "
                           "empty database). Brenmoor Racing ends now.")
                .arg(file, kindOf(path)));
        return false;
    }
    if (info.size() == 0 && QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        // SQLite deletes the log of a file of no pages at the first read. A rollback journal
        // beside such a file holds the pages as they were before a change, and it had none.
        if (!setLonelyLogsAside(path, QStringLiteral("empty"))) {
            return false;
        }
    }
    QString reason;
    if (!damageMetAgain.isEmpty()) {
        // Met after the file was checked or repaired in this start: nothing more is read.
        reason = damageMetAgain;
    } else if (db.connect()) {
        const QString marker = Database::damageMarkerFile(path);
        const bool damageMet = QFileInfo::exists(marker);
        FileCheck check;
        if (tableCount(db) == 0) {
            // Left by a first start that ended before its schema was committed: nothing in it.
            // A file of more pages than its schema's own has lost its list of tables, not its
            // rows.
            const qint64 pages = pageCount(db);
            if (pages >= 0 && pages <= 1) {
                GM_LogToSplash(QStringLiteral("Creating Database"));
                return createBaseSchema(db);
            }
            check.outcome = FileCheck::Damaged;
            check.reason = QStringLiteral("its list of tables is empty, yet it holds %1 pages").arg(pages);
        } else if (!checkWholeFile && !damageMet) {
            return true;
        } else {
            // Where a connection met damage, the check must see what it met.
            check = checkFile(db, damageMet);
            if (check.outcome == FileCheck::Repairable) {
                check = repairFile(db, check);
            }
        }
        switch (check.outcome) {
        case FileCheck::Sound:
            QFile::remove(marker);
            return true;
        case FileCheck::Failed:
            db.close();
            return endWithoutChange(file,
                                    check.repair.isEmpty() ? QStringLiteral("checked") : QStringLiteral("repaired"),
                                    check.reason,
                                    check.code);
        case FileCheck::Repairable:
        case FileCheck::Damaged:
            break;
        }
        reason = check.reason;
        // Closed before it is moved, without playing its log into it: nothing more may reach
        // the file.
        db.keepFilesAsTheyAreOnClose();
        db.close();
    } else if (!db.errorIsDamage()) {
        return endWithoutChange(file, QStringLiteral("opened"), db.errorMessage(), db.errorCode());
    } else {
        reason = db.errorMessage();
    }
    const QString kept = setDamagedFileAside(path);
    if (kept.isEmpty()) {
        GM_MsgBox(QStringLiteral("The database file \"%1\" is damaged (%2) and could not be moved aside. "
                                 "Brenmoor Racing ends now; move the file elsewhere and start again.")
                      .arg(file, reason));
        return false;
    }
    // The new file starts without the old one's reminder.
    QFile::remove(Database::damageMarkerFile(path));
    const QStringList logs = logsBeside(kept);
    GM_MsgBox(QStringLiteral("The database file \"%1\" is damaged (%2). It is kept as \"%3\"%4, and Brenmoor Racing "
                             "starts with a new, empty database. The help pages tell how to recover its racers and "
                             "races (Other tools, \"A damaged database\").")
                  .arg(file,
                       reason,
                       QDir::toNativeSeparators(kept),
                       logs.isEmpty() ? QString()
                                      : QStringLiteral(" with the log %1 that was beside it (keep them together)")
                                            .arg(logs.join(QStringLiteral(" and ")))));
    return GM_CreateDatabaseAndTables();
}

void GM_SetStoredConnectionSettings()
{
    // Setting the stored cache size writes page 1 even when the value is unchanged.
    const auto cacheSize = G_Database->sqlSelect(QStringLiteral("PRAGMA default_cache_size;"));
    if (!cacheSize || cacheSize->eof() || cacheSize->idxField(1).int64Value() != 65536) {
        G_Database->sqlExecute(QStringLiteral("PRAGMA default_cache_size = 65536;"));
    }
    G_Database->sqlExecute(QStringLiteral("PRAGMA journal_mode=WAL;"));
    G_Database->commit();
}

bool GM_UpgradeDatabase()
{
    if (!G_Database) {
        GM_LogToSplash(QStringLiteral("Upgrading Database"));
        return true;
    }
    return Upgrade(*G_Database).run();
}

void GM_EnsureQueryIndexes(Database& db)
{
    // Outside the numbered steps: an index changes no table or column, so a file keeps working
    // with older programs, and a file that lacks one (an older or half-upgraded one) gets it here.
    // Not summary_table: an index there would hand its rows out in racer order, and the
    // racers' order of a race is the stored order of their summary rows. The backup's index
    // gives a new race its number without reading the club's every lap.
    for (const char* sql : {"CREATE INDEX IF NOT EXISTS laps_table_event_racer ON laps_table (event_id,racer_id);",
                            "CREATE INDEX IF NOT EXISTS laps_backup_table_event ON laps_backup_table (event_id);"}) {
        db.sqlExecute(QLatin1String(sql));
        if (db.error()) {
            // A table still missing (an upgrade that stopped early) gets its index at a later start.
            db.rollback();
            continue;
        }
        db.commit();
    }
}
