// Race results kept in a file while the database cannot take them, and their way back.
#include "race/KeptRaces.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/BoundedFile.h"
#include "core/BoundedList.h"
#include "core/Database.h"
#include "core/Globals.h"

namespace KeptRaces {

namespace {

const QString kInfix = QStringLiteral("-kept-race-");
const QString kSuffix = QStringLiteral(".json");
/// A kept file while it is written.
const QString kPart = QStringLiteral(".part");
/// The note a kept file leaves once another database may look for its race (StoredNote): a name
/// of its own, which nothing that looks for kept files takes for one.
const QString kStoredInfix = QStringLiteral("-stored-race-");
/// The most bytes a note holds: two paths and a few names.
constexpr qint64 kMostNoteBytes = 64 * 1024;

/// The database file the kept files are named after.
QFileInfo databaseBeside(const QString& databaseFile)
{
    if (databaseFile.isEmpty() || databaseFile == QLatin1String(":memory:")) {
        return QFileInfo(GM_PathBeside(QStringLiteral("BrenmoorDB")));
    }
    return QFileInfo(databaseFile);
}

/// The folders the kept files of a database lie in: beside it, then its folders in the user's
/// own, for when its own folder cannot take one (a full disk, file rights), the one new files go
/// to first.
QStringList placesOf(const QString& databaseFile)
{
    return QStringList{databaseBeside(databaseFile).absolutePath()} +
           GM_KeptRacesUserFolders(databaseBeside(databaseFile).absoluteFilePath());
}

/// What a kept file's name carries: its race's id (0 for another name) and its place among
/// the files of that id, in the order write() gives them ("<id>.json" 1, "<id>-2.json" 2).
struct KeptName
{
    qint64 id = 0;
    qint64 order = 0;
};

KeptName
nameOf(const QString& databaseName, const QString& fileName, const QString& suffix, const QString& infix = kInfix)
{
    static const QRegularExpression number(QStringLiteral("^([0-9]{1,18})(?:-([0-9]{1,9}))?$"));
    const QString head = databaseName + infix;
    if (!fileName.startsWith(head) || !fileName.endsWith(suffix)) {
        return {};
    }
    const QRegularExpressionMatch match =
        number.match(fileName.mid(head.size(), fileName.size() - head.size() - suffix.size()));
    if (!match.hasMatch()) {
        return {};
    }
    return {match.captured(1).toLongLong(), match.captured(2).isEmpty() ? 1 : match.captured(2).toLongLong()};
}

/// The files named like kept files with `suffix`, oldest first.
QStringList filesEndingIn(const QString& databaseFile, const QString& suffix)
{
    const QString name = databaseBeside(databaseFile).fileName();
    QVector<std::tuple<qint64, qint64, QString>> found;
    for (const QString& place : placesOf(databaseFile)) {
        const QDir folder(place);
        for (const QString& entry :
             folder.entryList({name + kInfix + QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden, QDir::Name)) {
            if (const KeptName kept = nameOf(name, entry, suffix); kept.id != 0) {
                found.append({kept.id, kept.order, folder.filePath(entry)});
            }
        }
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& [id, order, file] : found) {
        out.append(file);
    }
    return out;
}

/// A kept file's name in `folder` for the race `eventId` that neither a kept file nor one being
/// written has in any of the database's places: a race of a database replaced since may carry
/// the same number.
QString freeFile(const QString& databaseFile, qint64 eventId, const QString& folder)
{
    const QString stem = databaseBeside(databaseFile).fileName() + kInfix + QString::number(eventId);
    const QStringList places = placesOf(databaseFile);
    const auto taken = [&places](const QString& name) {
        return std::any_of(places.cbegin(), places.cend(), [&name](const QString& place) {
            const QString file = QDir(place).filePath(name);
            return QFileInfo::exists(file) || QFileInfo::exists(file + kPart);
        });
    };
    QString name = stem + kSuffix;
    for (int n = 2; taken(name); ++n) {
        name = stem + QLatin1Char('-') + QString::number(n) + kSuffix;
    }
    return QDir(folder).filePath(name);
}

/// Makes a rename in the folder last through a power cut.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

/// Renames without replacing a file that appeared meanwhile; the cause on failure.
QString renamed(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to)) {
        return QStringLiteral("a file of that name is there");
    }
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return QString::fromLocal8Bit(strerror(errno));
    }
    return QString();
}

/// Writes the data to a new kept file in `folder`; the file, or empty with `error` set.
QString
writeIn(const QString& databaseFile, qint64 eventId, const QString& folder, const QByteArray& data, QString* error)
{
    // Never over another file: a race of a database replaced since may carry the same number.
    const QString file = freeFile(databaseFile, eventId, folder);
    const QString part = file + kPart;
    QFile out(part);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(data) == data.size() &&
                         out.flush() && ::fsync(out.handle()) == 0;
    QString cause = out.errorString();
    out.close();
    const bool moved =
        written && ::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) == 0;
    if (written && !moved) {
        cause = QString::fromLocal8Bit(strerror(errno));
    }
    if (!moved) {
        QFile::remove(part);
        if (error) {
            *error =
                QStringLiteral("The file \"%1\" could not be written: %2").arg(QDir::toNativeSeparators(file), cause);
        }
        return QString();
    }
    syncFolder(folder);
    return file;
}

/// Whether a failed store leaves the database unable to take any race now: the races after
/// it would meet the same, and each try may wait for a held database.
bool endsTheRound(const RaceResults::Failure& failure)
{
    switch (failure.cause) {
    case RaceResults::Failure::Cause::DatabaseBusy:
    case RaceResults::Failure::Cause::DiskFull:
    case RaceResults::Failure::Cause::Damaged:
        return true;
    case RaceResults::Failure::Cause::Other:
        return false;
    }
    return false;
}

/// The message of a file that should hold kept results and cannot be read back.
QString unreadable(const QString& file, const QString& why)
{
    return QStringLiteral("The file \"%1\" should hold the results of a race that the database could not take, but "
                          "it cannot be read back: %2. Nothing of it is stored, and it is left as it is.")
        .arg(QDir::toNativeSeparators(file), why);
}

/// A file that cannot be read back, on one line of a list.
QString unreadableLine(const QString& file, const QString& why)
{
    return QStringLiteral("\"%1\": %2.").arg(QDir::toNativeSeparators(file), why);
}

/// Files named in a message, each in quotes, the first ones of many.
QString quotedFiles(const QStringList& files)
{
    QStringList quoted;
    for (const QString& file : files) {
        quoted.append(QLatin1Char('"') + QDir::toNativeSeparators(file) + QLatin1Char('"'));
    }
    return GM_BoundedInlineList(quoted);
}

/// A whole ".part" file becomes the kept file it was being written as (under a free name);
/// one that is not whole is named, and stays as it is. Those in `named` have been named already.
QVector<Outcome> takeCutWrites(const QString& databaseFile, const QSet<QString>& named)
{
    QVector<Outcome> outcomes;
    for (const QString& part : filesEndingIn(databaseFile, kSuffix + kPart)) {
        if (named.contains(part)) {
            continue;
        }
        const QString shown = QDir::toNativeSeparators(part);
        QString why;
        const std::optional<RaceResults> results = read(part, &why);
        if (!results) {
            Outcome outcome;
            outcome.file = part;
            outcome.refusal = QStringLiteral("\"%1\": it was being written when the program ended, and cannot be "
                                             "read back: %2.")
                                  .arg(shown, why);
            outcome.message = QStringLiteral("The file \"%1\" was being written when the program ended, and cannot be "
                                             "read back: %2. The results of the race it was to hold are not whole in "
                                             "it: nothing of it is stored, and it is left as it is.")
                                  .arg(shown, why);
            outcomes.append(outcome);
            continue;
        }
        // The name it was written for, unless a file took it meanwhile.
        QString file = part.chopped(kPart.size());
        if (QFileInfo::exists(file)) {
            file = freeFile(databaseFile, results->eventId(), QFileInfo(part).absolutePath());
        }
        if (const QString cause = renamed(part, file); !cause.isEmpty()) {
            Outcome outcome;
            outcome.file = part;
            outcome.eventName = results->eventName();
            outcome.hadLaps = results->hadLaps();
            outcome.refusal = QStringLiteral("\"%1\": it holds the whole results of the race \"%2\", but it could not "
                                             "be renamed to \"%3\": %4.")
                                  .arg(shown, results->eventName(), QDir::toNativeSeparators(file), cause);
            outcome.message = QStringLiteral("The file \"%1\" holds the whole results of the race \"%2\", written when "
                                             "the program ended, but it could not be renamed to \"%3\": %4. Nothing "
                                             "of it is stored, and it is left as it is.")
                                  .arg(shown, results->eventName(), QDir::toNativeSeparators(file), cause);
            outcomes.append(outcome);
            continue;
        }
        syncFolder(QFileInfo(file).absolutePath());
    }
    return outcomes;
}

QString tooLarge(qint64 size)
{
    return QStringLiteral("it is larger than the results of any race this program can run (%1 bytes, at most %2), "
                          "and is not read")
        .arg(size)
        .arg(RaceResults::kMostKeptBytes);
}

/// A file as it was when it was read: the same place, size, times and first bytes (with its
/// check sum) are the same file, unchanged.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    QByteArray head;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& status, QFile& in)
{
    constexpr qint64 kSecond = 1000000000;
    return {quint64(status.st_dev),
            quint64(status.st_ino),
            qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * kSecond + status.st_mtim.tv_nsec,
            qint64(status.st_ctim.tv_sec) * kSecond + status.st_ctim.tv_nsec,
            in.read(128)};
}

/// The files refused in this session, as they were, and why.
struct Refused
{
    FileStamp stamp;
    QString why;
};

QMutex refusedLock;

QHash<QString, Refused>& refusedFiles()
{
    static QHash<QString, Refused> files;
    return files;
}

/// Why the file was refused, when it was and is unchanged since.
std::optional<QString> refusedBefore(const QString& file, const FileStamp& stamp)
{
    const QMutexLocker lock(&refusedLock);
    const auto found = refusedFiles().constFind(file);
    if (found == refusedFiles().cend() || !(found->stamp == stamp)) {
        return std::nullopt;
    }
    return found->why;
}

/// Remembers a refused file (`why`), or forgets one that was read.
void remember(const QString& file, const FileStamp& stamp, const QString& why)
{
    const QMutexLocker lock(&refusedLock);
    if (why.isEmpty()) {
        refusedFiles().remove(file);
    } else {
        refusedFiles().insert(file, {stamp, why});
    }
}

/// Entries in the database's places named like kept files that are none (a folder, a link to
/// one or to a device, a name of another form): they are named, as a file that cannot be read
/// is, and are not read.
QVector<Outcome> notKeptFiles(const QString& databaseFile)
{
    const QString name = databaseBeside(databaseFile).fileName();
    QVector<Outcome> outcomes;
    for (const QString& place : placesOf(databaseFile)) {
        const QDir folder(place);
        for (const QString& suffix : {kSuffix, kSuffix + kPart}) {
            for (const QFileInfo& entry :
                 folder.entryInfoList({name + kInfix + QLatin1Char('*') + suffix},
                                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name)) {
                const bool named = nameOf(name, entry.fileName(), suffix).id != 0;
                if (named && entry.isFile()) {
                    continue;
                }
                const QString why = entry.isDir() ? QStringLiteral("it is a folder")
                                    : !named      ? QStringLiteral("its name is not of the form this program gives "
                                                                   "such a file (\"%1%2<race number>%3\")")
                                                   .arg(name, kInfix, kSuffix)
                                             : QStringLiteral("it is not a plain file");
                Outcome outcome;
                outcome.file = folder.filePath(entry.fileName());
                outcome.refusal = unreadableLine(outcome.file, why);
                outcome.message = unreadable(outcome.file, why);
                outcomes.append(outcome);
            }
        }
    }
    return outcomes;
}

/// The folder of the database's own key in the user's folder, which every copy of the database
/// reads; empty when it has no key.
QString ownUserFolder(const QString& databaseFile)
{
    const QString path = databaseBeside(databaseFile).absoluteFilePath();
    return GM_KeptRacesKeyOf(path).isEmpty() ? QString() : GM_KeptRacesUserFolders(path).value(0);
}

/// Leaves in the kept file's place the note that this database stored its race.
void leaveStoredNote(const QString& databaseFile, const QString& file, const RaceResults& results, const QString& as)
{
    const QString path = databaseBeside(databaseFile).absoluteFilePath();
    const QJsonObject note{{QStringLiteral("database"), path},
                           {QStringLiteral("key"), GM_KeptRacesKeyOf(path)},
                           {QStringLiteral("event_id"), qint64(results.eventId())},
                           {QStringLiteral("date_added"), results.raceRow().dateAdded},
                           {QStringLiteral("event_name"), results.eventName()},
                           {QStringLiteral("stored_as"), as.isEmpty() ? results.eventName() : as}};
    const QFileInfo kept(file);
    const QString name =
        kept.dir().filePath(databaseBeside(databaseFile).fileName() + kStoredInfix +
                            kept.fileName().mid(databaseBeside(databaseFile).fileName().size() + kInfix.size()));
    QSaveFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(note).toJson()) < 0 || !out.commit()) {
        qWarning().noquote() << "Could not leave the note of a stored kept race in" << name << ":" << out.errorString();
        return;
    }
    syncFolder(QFileInfo(name).absolutePath());
}

/// A note as leaveStoredNote wrote it; nothing for an entry that is none (a FIFO is never waited
/// on, a large file never read).
std::optional<StoredNote> readNote(const QString& file)
{
    const BoundedFile opened = GM_OpenBoundedFile(file, kMostNoteBytes);
    if (opened.kind != BoundedFileKind::Plain) {
        return std::nullopt;
    }
    QFile in;
    if (!in.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return std::nullopt;
    }
    const QJsonObject note = QJsonDocument::fromJson(in.read(kMostNoteBytes)).object();
    StoredNote out{note.value(QStringLiteral("database")).toString(),
                   note.value(QStringLiteral("key")).toString(),
                   note.value(QStringLiteral("event_id")).toInteger(),
                   note.value(QStringLiteral("date_added")).toString(),
                   note.value(QStringLiteral("event_name")).toString(),
                   note.value(QStringLiteral("stored_as")).toString()};
    if (out.database.isEmpty() || out.eventId == 0) {
        return std::nullopt;
    }
    return out;
}

} // namespace

QVector<StoredNote> notesOfOthers(const QString& databaseFile)
{
    const QFileInfo database = databaseBeside(databaseFile);
    const QString path = database.absoluteFilePath();
    const QString key = GM_KeptRacesKeyOf(path);
    const QString name = database.fileName();
    QVector<StoredNote> notes;
    for (const QString& place : placesOf(databaseFile)) {
        const QDir folder(place);
        for (const QString& entry : folder.entryList(
                 {name + kStoredInfix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden, QDir::Name)) {
            if (nameOf(name, entry, kSuffix, kStoredInfix).id == 0) {
                continue;
            }
            const std::optional<StoredNote> note = readNote(folder.filePath(entry));
            if (note && !(note->database == path && note->key == key)) {
                notes.append(*note);
            }
        }
    }
    return notes;
}

QStringList files(const QString& databaseFile)
{
    return filesEndingIn(databaseFile, kSuffix);
}

QString write(const QString& databaseFile, const RaceResults& results, QString* error)
{
    const QByteArray data = results.keptBytes();
    const QStringList places = placesOf(databaseFile);
    QString beside;
    QString file = writeIn(databaseFile, results.eventId(), places[0], data, &beside);
    // A database's folder without room (a full disk) still leaves the user's own folder, which
    // the next start reads too: the results are then not in the running program alone.
    QString second;
    if (file.isEmpty() && places.size() > 1) {
        if (QDir().mkpath(places[1])) {
            file = writeIn(databaseFile, results.eventId(), places[1], data, &second);
        } else {
            second = QStringLiteral("The folder \"%1\" could not be made").arg(QDir::toNativeSeparators(places[1]));
        }
    }
    if (file.isEmpty() && error) {
        *error = second.isEmpty() ? beside : beside + QStringLiteral(". ") + second;
    }
    return file;
}

std::optional<RaceResults> read(const QString& file, QString* error)
{
    const auto refuse = [error](const QString& why) -> std::optional<RaceResults> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    // Not read at all when larger than any race: a huge file named like a kept one would cost
    // its size in memory, and many seconds, at every start and before every race. Opened as the
    // import opens one: an entry swapped for a FIFO meanwhile would hold the start for ever.
    const BoundedFile opened = GM_OpenBoundedFile(file, RaceResults::kMostKeptBytes);
    switch (opened.kind) {
    case BoundedFileKind::Plain:
        break;
    case BoundedFileKind::NotFound:
    case BoundedFileKind::NotOpened:
        return refuse(QString::fromLocal8Bit(strerror(opened.error)));
    case BoundedFileKind::Folder:
        return refuse(QStringLiteral("it is a folder"));
    case BoundedFileKind::NotPlain:
        return refuse(QStringLiteral("it is not a plain file"));
    case BoundedFileKind::TooLarge:
        return refuse(tooLarge(opened.status.st_size));
    }
    const struct stat& status = opened.status;
    QFile in;
    // Read in large pieces straight into the reader's buffer.
    if (!in.open(opened.fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return refuse(in.errorString());
    }
    // A file refused once is not read again while it is as it was.
    const FileStamp stamp = stampOf(status, in);
    if (const std::optional<QString> why = refusedBefore(file, stamp)) {
        return refuse(*why);
    }
    in.seek(0);
    QString why;
    std::optional<RaceResults> results = RaceResults::readKept(in, &why);
    remember(file, stamp, results ? QString() : why);
    if (!results) {
        return refuse(why);
    }
    results->setKeptFile(file);
    return results;
}

QSet<qint64> eventIds(const QString& databaseFile)
{
    const QString name = databaseBeside(databaseFile).fileName();
    QSet<qint64> ids;
    for (const QString& suffix : {kSuffix, kSuffix + kPart}) {
        for (const QString& file : filesEndingIn(databaseFile, suffix)) {
            ids.insert(nameOf(name, QFileInfo(file).fileName(), suffix).id);
        }
    }
    return ids;
}

std::optional<bool> heldBy(Database& db, const QString& file)
{
    const std::optional<RaceResults> results = read(file, nullptr);
    if (!results) {
        return std::nullopt;
    }
    return GM_HoldsRace(db, results->eventId(), results->raceRow().dateAdded);
}

QSet<qint64> heldInFiles(Database& db, const QSet<qint64>& numbers)
{
    const QString name = databaseBeside(db.databaseFile()).fileName();
    QSet<qint64> held;
    for (const QString& suffix : {kSuffix, kSuffix + kPart}) {
        for (const QString& file : filesEndingIn(db.databaseFile(), suffix)) {
            const qint64 named = nameOf(name, QFileInfo(file).fileName(), suffix).id;
            if (!numbers.contains(named) || held.contains(named)) {
                continue;
            }
            // A ".part" file still here was cut short: what it held cannot be told.
            if (suffix != kSuffix || heldBy(db, file).value_or(true)) {
                held.insert(named);
            }
        }
    }
    return held;
}

void remove(const QString& file)
{
    if (!file.isEmpty() && !QFile::remove(file) && QFileInfo::exists(file)) {
        qWarning().noquote() << "Could not remove the kept results file" << file;
    }
}

void removeStored(const QString& databaseFile, const RaceResults& results)
{
    const QString& file = results.keptFile();
    if (file.isEmpty()) {
        return;
    }
    if (QDir(QFileInfo(file).absolutePath()) != QDir(databaseBeside(databaseFile).absolutePath())) {
        leaveStoredNote(databaseFile, file, results, results.eventName());
    }
    remove(file);
}

QVector<Outcome> storeAll(Database& db, const QStringList& skip)
{
    QVector<Outcome> outcomes = notKeptFiles(db.databaseFile());
    // Each entry is named once: one named as no kept file is not read as one too.
    QSet<QString> named;
    for (const Outcome& outcome : std::as_const(outcomes)) {
        named.insert(outcome.file);
    }
    outcomes += takeCutWrites(db.databaseFile(), named);
    const QDir beside(databaseBeside(db.databaseFile()).absolutePath());
    const QString ownFolder = ownUserFolder(db.databaseFile());
    QStringList waiting = files(db.databaseFile());
    waiting.removeIf([&skip, &named](const QString& file) { return skip.contains(file) || named.contains(file); });
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        const QString& file = waiting[i];
        Outcome outcome;
        outcome.file = file;
        const QString shown = QDir::toNativeSeparators(file);
        QString why;
        const std::optional<RaceResults> results = read(file, &why);
        if (!results) {
            outcome.refusal = unreadableLine(file, why);
            outcome.message = unreadable(file, why);
            outcomes.append(outcome);
            continue;
        }
        outcome.eventName = results->eventName();
        outcome.hadLaps = results->hadLaps();
        // What the caller left pending is not part of this store.
        db.commit();
        const QDir place(QFileInfo(file).absolutePath());
        // Every copy of the database reads the folder of its key: the race goes to the copy that ran it.
        const RaceResults::KeptStore kept = results->storeKept(db, !ownFolder.isEmpty() && place == QDir(ownFolder));
        switch (kept.result) {
        case RaceResults::KeptStore::Result::NotHeld:
            continue;
        case RaceResults::KeptStore::Result::Stored:
            // Another copy that holds the race, or the database a recovery brings back in place of
            // this one, then finds where its results went.
            if (place != beside || kept.rowWritten) {
                leaveStoredNote(db.databaseFile(), file, *results, kept.storedAs);
            }
            remove(file);
            outcome.stored = true;
            // The director discarded it: the deletion of its row is nothing to tell.
            outcome.message =
                results->discarded() ? QString()
                : !outcome.hadLaps
                    ? QStringLiteral("The race \"%1\", kept in the file \"%2\" while the database could not take "
                                     "it, had no laps: it is removed from the stored races, as a race without laps "
                                     "is.")
                          .arg(outcome.eventName, shown)
                : kept.nameTaken
                    ? QStringLiteral("The results of the race \"%1\", kept in the file \"%2\" while the database "
                                     "could not take them, are now stored with every lap, as the race \"%3\": the "
                                     "database holds another race named \"%1\".")
                          .arg(outcome.eventName, shown, kept.storedAs)
                : kept.storedAs != outcome.eventName
                    ? QStringLiteral("The results of the race \"%1\", kept in the file \"%2\" while the database "
                                     "could not take them, are now stored with every lap, under the name \"%3\" "
                                     "the race was given since.")
                          .arg(outcome.eventName, shown, kept.storedAs)
                    : QStringLiteral("The results of the race \"%1\", kept in the file \"%2\" while the database "
                                     "could not take them, are now stored with every lap.")
                          .arg(outcome.eventName, shown);
            // The race as the database names it: its e-mail and the statistics page find it so.
            outcome.eventName = kept.storedAs;
            break;
        case RaceResults::KeptStore::Result::StoredAlready:
            // Stored before the file could go (a crash after the commit): nothing more to say.
            if (place != beside) {
                leaveStoredNote(db.databaseFile(), file, *results, QString());
            }
            remove(file);
            break;
        case RaceResults::KeptStore::Result::Refused:
            outcome.refusal = QStringLiteral("\"%1\": the results of the race \"%2\" in it are not stored. %3")
                                  .arg(shown, outcome.eventName, kept.refusal);
            outcome.message = QStringLiteral("The results of the race \"%1\", kept in the file \"%2\" while the "
                                             "database could not take them, are not stored. %3 The file is left as "
                                             "it is.")
                                  .arg(outcome.eventName, shown, kept.refusal);
            break;
        case RaceResults::KeptStore::Result::Failed:
            outcome.message = kept.failure.message + QStringLiteral("\n\n") +
                              QStringLiteral("The results of the race \"%1\" are still kept in the file \"%2\": the "
                                             "program stores them when the database can take them.")
                                  .arg(outcome.eventName, shown);
            if (endsTheRound(kept.failure)) {
                const QStringList rest = waiting.mid(i + 1);
                if (!rest.isEmpty()) {
                    outcome.message += (rest.size() == 1 ? QStringLiteral(" The results kept in the file %1 wait "
                                                                          "with them.")
                                                         : QStringLiteral(" The results kept in the files %1 wait "
                                                                          "with them."))
                                           .arg(quotedFiles(rest));
                }
                outcomes.append(outcome);
                return outcomes;
            }
            break;
        }
        outcomes.append(outcome);
    }
    return outcomes;
}

} // namespace KeptRaces
