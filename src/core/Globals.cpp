#include "core/Globals.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

#include "core/Database.h"

QString G_allowedtext;
Database* G_Database = nullptr;
bool G_Debug = true;

namespace {

QString s_baseFolder;
std::function<void(const QString&)> s_splashLogger;
std::function<void()> s_splashCloser;
std::unique_ptr<Database> s_database;

} // namespace

void GM_SetBaseFolder(const QString& folder)
{
    s_baseFolder = folder;
}

QString GM_BaseFolder()
{
    return s_baseFolder;
}

QString GM_PathBeside(const QString& relative)
{
    return QDir(s_baseFolder).filePath(relative);
}

namespace {

/// The kept-races key of each database file this process opened, by its absolute path.
QHash<QString, QString>& keptRacesKeys()
{
    static QHash<QString, QString> keys;
    return keys;
}

QMutex keptRacesKeysLock;

/// A key as this program makes it: nothing in it can lead a path elsewhere.
bool isKeptRacesKey(const QString& key)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(key).hasMatch();
}

/// The folder of the user's own that holds the kept races' folders; empty when there is none.
QString keptRacesBase()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Brenmoor Racing/kept-races"));
}

/// The key of a database file's path: the name of the folder earlier versions kept its files in.
QString pathKeyOf(const QString& absolutePath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(absolutePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(20));
}

/// The file, beside the folders, that notes each key a database at the path had: a new database
/// in place of a damaged or missing one gets a key of its own, and the races the replaced one
/// kept are still to be stored.
QString keysNoteOf(const QString& base, const QString& absolutePath)
{
    return QDir(base).filePath(pathKeyOf(absolutePath) + QStringLiteral(".keys"));
}

/// The keys noted for the path, oldest first; a line of another form is passed over.
QStringList notedKeys(const QString& note)
{
    QFile file(note);
    QStringList keys;
    // A plain file of a key a line: anything else is no note of this program's (a FIFO would
    // never end the read).
    if (!QFileInfo(note).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) {
        return keys;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (const QString key = QString::fromLatin1(line.trimmed()); isKeptRacesKey(key) && !keys.contains(key)) {
            keys.append(key);
        }
    }
    return keys;
}

/// Notes `key` for the path, when it is new there.
void noteKey(const QString& base, const QString& absolutePath, const QString& key)
{
    const QString note = keysNoteOf(base, absolutePath);
    if (notedKeys(note).contains(key)) {
        return;
    }
    // A key new at a path is its database's, moved there: the path it left no longer reads its
    // folder, so that a database made there later never takes its races.
    const QDir folder(base);
    for (const QString& name : folder.entryList({QStringLiteral("*.keys")}, QDir::Files)) {
        const QString other = folder.filePath(name);
        QStringList keys = notedKeys(other);
        if (other == note || keys.removeAll(key) == 0) {
            continue;
        }
        QSaveFile out(other);
        if (!out.open(QIODevice::WriteOnly) || out.write(keys.join(QLatin1Char('\n')).toLatin1() + '\n') < 0 ||
            !out.commit()) {
            qWarning().noquote() << "Could not take the key of a moved database out of" << other << ":"
                                 << out.errorString();
        }
    }
    QFile file(note);
    if (!QDir().mkpath(base) || !file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(key.toLatin1() + '\n') != key.size() + 1 || !file.flush()) {
        qWarning().noquote() << "Could not note the key of the kept races' folder in" << note << ":"
                             << file.errorString();
    }
}

} // namespace

QStringList GM_KeptRacesUserFolders(const QString& databaseFile)
{
    const QString base = keptRacesBase();
    if (base.isEmpty()) {
        return {};
    }
    const QDir kept(base);
    const QString path = QFileInfo(databaseFile).absoluteFilePath();
    QString key;
    {
        const QMutexLocker lock(&keptRacesKeysLock);
        key = keptRacesKeys().value(path);
    }
    // New files go to the first: the database's own key's folder, or without one the path's.
    // The folder of the path: files kept there by earlier versions are still found.
    const QString pathFolder = kept.filePath(pathKeyOf(path));
    QStringList folders{key.isEmpty() ? pathFolder : kept.filePath(key)};
    for (const QString& noted : notedKeys(keysNoteOf(base, path))) {
        if (noted != key) {
            folders.append(kept.filePath(noted));
        }
    }
    if (!key.isEmpty()) {
        folders.append(pathFolder);
    }
    return folders;
}

QString GM_KeptRacesKeyOf(const QString& databaseFile)
{
    const QMutexLocker lock(&keptRacesKeysLock);
    return keptRacesKeys().value(QFileInfo(databaseFile).absoluteFilePath());
}

bool GM_EnsureKeptRacesKey(Database& db)
{
    // What the caller left pending is not part of this.
    db.commit();
    db.sqlExecute(QStringLiteral("CREATE TABLE IF NOT EXISTS kept_races_folder_table (folder_key TEXT NOT NULL);"));
    QString key;
    if (!db.error()) {
        const auto rows =
            db.sqlSelect(QStringLiteral("SELECT folder_key FROM kept_races_folder_table ORDER BY rowid;"));
        for (; rows && !rows->eof() && key.isEmpty(); rows->moveNext()) {
            if (const QString stored = rows->idxField(1).stringValue(); isKeptRacesKey(stored)) {
                key = stored;
            }
        }
    }
    if (!db.error() && key.isEmpty()) {
        const QString made = QString::fromLatin1(
            QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
            QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0'));
        db.sqlExecute(QStringLiteral("INSERT INTO kept_races_folder_table (folder_key) VALUES (?);"), {made});
        if (!db.error()) {
            db.commit();
        }
        if (!db.error()) {
            key = made;
        }
    }
    if (key.isEmpty()) {
        qWarning().noquote() << "Could not read or store the key of the kept races' folder:" << db.errorMessage();
        db.rollback();
        return false;
    }
    db.commit();
    const QString path = QFileInfo(db.databaseFile()).absoluteFilePath();
    const QMutexLocker lock(&keptRacesKeysLock);
    if (const QString base = keptRacesBase(); !base.isEmpty()) {
        noteKey(base, path, key);
    }
    keptRacesKeys().insert(path, key);
    return true;
}

std::optional<bool> GM_HoldsRace(Database& db, qint64 eventId, const QString& began)
{
    // Compared as the row reads back, as the kept file wrote it: a start's text is no number.
    const auto rows = db.sqlSelect(QStringLiteral("SELECT date_added FROM race_table WHERE event_id==?;"), {eventId});
    if (!rows) {
        return std::nullopt;
    }
    for (; !rows->eof(); rows->moveNext()) {
        if (rows->idxField(1).stringValue() == began) {
            return true;
        }
    }
    return false;
}

void GM_ForgetKeptRacesKey(const QString& databaseFile)
{
    const QString path = QFileInfo(databaseFile).absoluteFilePath();
    const QMutexLocker lock(&keptRacesKeysLock);
    keptRacesKeys().remove(path);
    // The database that takes the path is no follower of the replaced one: it reads none of
    // their folders.
    if (const QString base = keptRacesBase(); !base.isEmpty()) {
        const QString note = keysNoteOf(base, path);
        if (QFileInfo::exists(note) && !QFile::remove(note)) {
            qWarning().noquote() << "Could not remove the note of the kept races' folders" << note;
        }
    }
}

void GM_LogToSplash(const QString& text)
{
    if (s_splashLogger) {
        s_splashLogger(text);
    }
}

void GM_SetSplashLogger(std::function<void(const QString&)> logger)
{
    s_splashLogger = std::move(logger);
}

void GM_CloseSplash()
{
    if (s_splashCloser) {
        s_splashCloser();
    }
}

void GM_SetSplashCloser(std::function<void()> closer)
{
    s_splashCloser = std::move(closer);
}

QString GM_AllowedTextSet()
{
    QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.");
    for (const char16_t byte : {u'\x08', u'\x1d', u'\x1e', u'\x1f', u'\x1c', u'\x7f'}) {
        text.append(QChar(byte));
    }
    return text;
}

bool GM_PrepareDatabase()
{
    s_database = std::make_unique<Database>();
    G_Database = s_database.get();
    const QString file = GM_PathBeside(QStringLiteral("BrenmoorDB"));
    G_Database->setDatabaseFile(file);
    // The program's work is writing: a file it may only read is refused at the start.
    G_Database->setRequiresWriting(true);
    return QFileInfo::exists(file);
}
