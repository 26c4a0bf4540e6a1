#include "core/ImportData.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <cstdio>

#include <unistd.h>

#include "core/BoundedFile.h"
#include "core/BoundedList.h"
#include "core/Database.h"
#include "core/FileDialogs.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/PreferencesAccess.h"
#include "texts/Translations.h"

namespace {

const QString kDatabaseName = QStringLiteral("BrenmoorDB");

// Beside the database while it is being replaced; left over only by a crash in between.
const QString kIncomingName = QStringLiteral("BrenmoorDB-import");
const QString kPreviousName = QStringLiteral("BrenmoorDB-previous");
const QStringList kSideFiles = {QStringLiteral("-wal"), QStringLiteral("-shm")};

constexpr QDir::Filters kAllItems = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

std::function<std::optional<bool>(Database&, const QString&)> s_keptRaceHolder;

/// Whether the current database holds the race of the kept file; a file that cannot be told is
/// not taken for its own.
bool heldByCurrentDatabase(const QString& file)
{
    return s_keptRaceHolder && G_Database && G_Database->isConnected() &&
           s_keptRaceHolder(*G_Database, file).value_or(false);
}

QString join(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// Beside an item while it is being replaced; left over only by a crash in between.
const QString kNewSuffix = QStringLiteral(".import-new");
const QString kOldSuffix = QStringLiteral(".import-old");

bool removeFile(const QString& path)
{
    const QFileInfo info(path);
    return !(info.exists() || info.isSymLink()) || QFile::remove(path);
}

/// Removes a file, a link or a folder tree.
bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        return GM_DeleteFolder(path);
    }
    return removeFile(path);
}

/// Removes a database file with its side files.
void removeDatabaseFiles(const QString& path)
{
    removeFile(path);
    for (const QString& suffix : kSideFiles) {
        removeFile(path + suffix);
    }
}

/// Copies a file under a temporary name and renames it over the target, so that a copy that
/// fails (a full disk) leaves the target as it was.
bool copyFileReplacing(const QString& source, const QString& target)
{
    const QString temporary = target + kNewSuffix;
    removeFile(temporary);
    if (!QFile::copy(source, temporary)) {
        removeFile(temporary);
        return false;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        removeFile(temporary);
        return false;
    }
    return true;
}

/// Copies a file or folder tree to `target` (files replacing what is there).
bool copyTree(const QFileInfo& info, const QString& target, QSet<QString>& copiedFolders)
{
    if (!info.isDir()) {
        return copyFileReplacing(info.absoluteFilePath(), target);
    }
    // A link back into a folder that is copied already (or into the copy itself) would
    // otherwise copy without end.
    const QString canonical = info.canonicalFilePath();
    if (copiedFolders.contains(canonical)) {
        return true;
    }
    copiedFolders.insert(canonical);
    if (!QDir().mkpath(target)) {
        return false;
    }
    copiedFolders.insert(QFileInfo(target).canonicalFilePath());

    bool ok = true;
    const QFileInfoList items = QDir(info.absoluteFilePath()).entryInfoList(kAllItems, QDir::NoSort);
    for (const QFileInfo& item : items) {
        ok = copyTree(item, join(target, item.fileName()), copiedFolders) && ok;
    }
    return ok;
}

/// The items an import has replaced so far. Each old item waits under a backup name beside
/// its place until the whole import has landed, so that a failure puts every one back.
class Replacements
{
public:
    /// Copies the source's file or folder under a temporary name beside `target`, then moves
    /// the old item aside and the copy into its place. False, with `target` as it was, when the
    /// copy or a move fails.
    bool replace(const QString& source, const QString& target)
    {
        const QString prepared = target + kNewSuffix;
        removeItem(prepared);
        QSet<QString> copiedFolders;
        if (!copyTree(QFileInfo(QDir::cleanPath(source)), prepared, copiedFolders)) {
            removeItem(prepared);
            return false;
        }
        const QString backup = target + kOldSuffix;
        removeItem(backup);
        const bool hadOld = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
        if (hadOld && !QDir().rename(target, backup)) {
            removeItem(prepared);
            return false;
        }
        if (!QDir().rename(prepared, target)) {
            if (hadOld) {
                QDir().rename(backup, target);
            }
            removeItem(prepared);
            return false;
        }
        m_done.append({target, hadOld ? backup : QString(), false});
        return true;
    }

    /// Moves an item out of the way to `aside`, where it stays when the import stands.
    bool moveAside(const QString& item, const QString& aside)
    {
        if (!QDir().rename(item, aside)) {
            return false;
        }
        m_done.append({item, aside, true});
        return true;
    }

    /// Puts every replaced or moved item back, the last first.
    void restore()
    {
        for (auto it = m_done.crbegin(); it != m_done.crend(); ++it) {
            if (!it->movedAside) {
                removeItem(it->target);
            }
            if (!it->backup.isEmpty() && !QDir().rename(it->backup, it->target)) {
                qWarning().noquote() << "Could not put back" << it->target << "from" << it->backup;
            }
        }
        m_done.clear();
    }

    /// The import stands: the old items go, those moved aside stay where they are.
    void discardBackups()
    {
        for (const Entry& entry : std::as_const(m_done)) {
            if (!entry.backup.isEmpty() && !entry.movedAside) {
                removeItem(entry.backup);
            }
        }
        m_done.clear();
    }

private:
    struct Entry
    {
        QString target;
        /// Empty when the destination had no such item.
        QString backup;
        /// The item was not replaced, only moved to `backup`, and is kept there.
        bool movedAside = false;
    };

    QVector<Entry> m_done;
};

enum class ItemKind
{
    File,
    Folder,
};

/// Replaces the destination's file or folder `name` by the source's when the source has it.
/// False, with the item's name in `failed`, when it could not be put in place.
bool replaceItem(Replacements& replacements,
                 const QString& source,
                 const QString& destination,
                 const QString& name,
                 ItemKind kind,
                 const char* missingMessage,
                 QString* failed)
{
    const QString from = join(source, name);
    const QFileInfo info(from);
    if (kind == ItemKind::Folder ? info.isDir() : info.isFile()) {
        if (!replacements.replace(from, join(destination, name))) {
            *failed = name;
            return false;
        }
    } else if (missingMessage) {
        GM_MsgBox(QString::fromLatin1(missingMessage));
    }
    return true;
}

bool replaceReports(Replacements& replacements, const QString& source, const QString& destination, QString* failed)
{
    const QString target = join(destination, QStringLiteral("reports"));
    QDir().mkpath(target);
    const QString from = join(source, QStringLiteral("reports"));
    if (!QFileInfo(from).isDir()) {
        GM_MsgBox(QStringLiteral("Error, failed to find reports settings"));
        return true;
    }
    for (const char* sheet : {"race.xsl", "racerinventory.xsl", "indent.xsl"}) {
        const QString name = QString::fromLatin1(sheet);
        if (QFileInfo(join(from, name)).isFile() && !replacements.replace(join(from, name), join(target, name))) {
            *failed = QStringLiteral("reports/") + name;
            return false;
        }
    }
    return true;
}

/// Copies the source database beside the current one and proves that it opens; the copy is
/// made self-contained (no write-ahead log beside it). Empty text on success, else the reason.
QString prepareIncomingDatabase(const QString& source, const QString& incoming)
{
    removeDatabaseFiles(incoming);
    if (!QFile::copy(source, incoming)) {
        return QStringLiteral("the database could not be copied");
    }
    // Changes of the other installation that are still in its write-ahead log belong to it.
    if (QFileInfo(source + QStringLiteral("-wal")).isFile() &&
        !QFile::copy(source + QStringLiteral("-wal"), incoming + QStringLiteral("-wal"))) {
        return QStringLiteral("the database log could not be copied");
    }

    Database check;
    check.setDatabaseFile(incoming);
    if (!check.connect()) {
        return QStringLiteral("the copied file is not a database (%1)").arg(check.errorMessage());
    }
    const auto result = check.sqlSelect(QStringLiteral("PRAGMA quick_check;"));
    if (!result || result->recordCount() < 1 ||
        result->idxField(1).stringValue().compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) {
        return QStringLiteral("the copied database is damaged");
    }
    // The key of the source's own folder for kept races: the copy is another database, which
    // must never read the source's kept files. It gets a key of its own at its first start.
    check.sqlExecute(QStringLiteral("DROP TABLE IF EXISTS kept_races_folder_table;"));
    check.commit();
    if (check.error()) {
        return QStringLiteral("the copied database could not be prepared (%1)").arg(check.errorMessage());
    }
    check.sqlExecute(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    check.close();
    if (QFileInfo::exists(incoming + QStringLiteral("-wal"))) {
        return QStringLiteral("the copied database could not be completed");
    }
    removeFile(incoming + QStringLiteral("-shm"));
    return QString();
}

/// Moves a closed database file with its log; on a failure, what was moved goes back.
bool moveDatabaseFiles(const QString& from, const QString& to)
{
    // The log first: a file is never left where its log is not.
    const QString log = QStringLiteral("-wal");
    const bool hasLog = QFileInfo::exists(from + log);
    if (hasLog && !QFile::rename(from + log, to + log)) {
        return false;
    }
    if (!QFile::rename(from, to)) {
        if (hasLog) {
            QFile::rename(to + log, from + log);
        }
        return false;
    }
    removeFile(from + QStringLiteral("-shm"));
    return true;
}

/// Puts the prepared database in place of the current one, keeping the current one until the
/// new one is there. G_Database is closed on success; on failure it is connected again.
QString swapDatabase(const QString& incoming, const QString& current, const QString& previous)
{
    const bool wasConnected = G_Database && G_Database->isConnected();
    if (G_Database) {
        G_Database->close();
    }
    auto restore = [&]() {
        if (!QFileInfo::exists(current) && QFileInfo::exists(previous)) {
            QFile::rename(previous, current);
            for (const QString& suffix : kSideFiles) {
                if (QFileInfo::exists(previous + suffix)) {
                    QFile::rename(previous + suffix, current + suffix);
                }
            }
        }
        if (G_Database && wasConnected) {
            G_Database->connect();
        }
    };

    removeDatabaseFiles(previous);
    // Side files of the current database go with it: a log left in place would be replayed
    // into the new file.
    const QStringList names = QStringList{QString()} + kSideFiles;
    for (const QString& suffix : names) {
        if (QFileInfo::exists(current + suffix) && !QFile::rename(current + suffix, previous + suffix)) {
            restore();
            return QStringLiteral("the current database could not be moved aside");
        }
    }
    if (!QFile::rename(incoming, current)) {
        restore();
        return QStringLiteral("the copied database could not be put in place");
    }
    return QString();
}

// A race's results that the database could not take lie beside it in a file named after it
// ("BrenmoorDB-kept-race-<event id>[-n].json") until it takes them; a write cut short by a kill
// leaves the file under a ".part" name. The files belong to that database's races and racers.
const QString kPartSuffix = QStringLiteral(".part");

/// The names of the kept-race files in a folder, in name order: with `everyKind`, also the
/// folders, links and system entries under such a name.
QStringList keptRaceFiles(const QString& folder, bool everyKind = false)
{
    QStringList names;
    const QDir dir(folder);
    const QDir::Filters kinds = everyKind ? kAllItems : QDir::Files | QDir::Hidden | QDir::System;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("BrenmoorDB-kept-race-*")}, kinds, QDir::Name)) {
        static const QRegularExpression kept(
            QStringLiteral("^BrenmoorDB-kept-race-[0-9]{1,18}(-[0-9]+)?\\.json(\\.part)?$"));
        if (kept.match(info.fileName()).hasMatch()) {
            names.append(info.fileName());
        }
    }
    return names;
}

/// What a kept-race file of an imported folder is, as far as the import takes it.
enum class KeptFileKind
{
    Plain,
    /// A folder, a FIFO, a device, a socket, or a link to none of a plain file.
    NotPlain,
    /// More than any race's results fill.
    TooLarge,
};

/// Opens a kept-race file for reading when it is a plain file within the bound, a link to one
/// included; -1 otherwise, with why in `kind` (Plain for a file that could not be opened).
int openKeptFile(const QString& path, KeptFileKind* kind)
{
    const BoundedFile file = GM_OpenBoundedFile(path, kMostKeptRaceBytes);
    switch (file.kind) {
    case BoundedFileKind::Plain:
    case BoundedFileKind::NotOpened:
        *kind = KeptFileKind::Plain;
        break;
    case BoundedFileKind::NotFound:
    case BoundedFileKind::Folder:
    case BoundedFileKind::NotPlain:
        *kind = KeptFileKind::NotPlain;
        break;
    case BoundedFileKind::TooLarge:
        *kind = KeptFileKind::TooLarge;
        break;
    }
    return file.fd;
}

/// Whether a file left under a ".part" name was written to its end: one cut short by a kill
/// or a power cut is no whole JSON object.
bool isWholePart(QFile& file)
{
    // The rest is read a piece at a time: an object whose brackets all close, with nothing
    // after it, was written to its end.
    qint64 depth = 0;
    bool began = false;
    bool ended = false;
    bool inText = false;
    bool escaped = false;
    for (QByteArray chunk = file.read(1 << 20); !chunk.isEmpty(); chunk = file.read(1 << 20)) {
        for (const char c : std::as_const(chunk)) {
            if (inText) {
                inText = escaped || c != '"';
                escaped = !escaped && c == '\\';
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                continue;
            } else if (ended || (!began && c != '{')) {
                return false;
            } else if (c == '"') {
                inText = true;
            } else if (c == '{' || c == '[') {
                began = true;
                ++depth;
            } else if (c == '}' || c == ']') {
                ended = --depth == 0;
            }
        }
    }
    return ended && !inText;
}

/// Copies an open kept-race file to `target`, no more than the bound: false when it could not
/// be written, or grew past the bound while it was read.
bool copyKeptFile(QFile& source, const QString& target, KeptFileKind* kind)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    qint64 total = 0;
    for (QByteArray chunk = source.read(1 << 20); !chunk.isEmpty(); chunk = source.read(1 << 20)) {
        total += chunk.size();
        if (total > kMostKeptRaceBytes) {
            *kind = KeptFileKind::TooLarge;
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            return false;
        }
    }
    return source.error() == QFileDevice::NoError && out.flush();
}

/// `base`, or `base-2`, `base-3`, ... : the first name under which nothing exists yet.
QString freeName(const QString& base)
{
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) {
        name = base + QLatin1Char('-') + QString::number(n);
    }
    return name;
}

/// The paths in quotes, the first ones of many: a folder of thousands of odd entries still gives
/// a box that fits on the screen, as the start's does.
QString quotedList(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& path : paths) {
        quoted.append(QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"'));
    }
    return GM_BoundedInlineList(quoted);
}

} // namespace

bool GM_CopyFileorFolder(const QString& source, const QString& destination)
{
    const QFileInfo info(QDir::cleanPath(source));
    QSet<QString> copiedFolders;
    return copyTree(info, join(destination, info.fileName()), copiedFolders);
}

bool GM_DeleteFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        return true;
    }
    const QFileInfo root(folder);
    if (!root.exists() && !root.isSymLink()) {
        return true;
    }
    // Depth first with an explicit stack: a folder goes back on the stack until it is empty.
    QVector<QString> stack{root.absoluteFilePath()};
    while (!stack.isEmpty()) {
        const QString path = stack.takeLast();
        const QFileInfo item(path);
        if (item.isSymLink() || !item.isDir()) {
            if (!QFile::remove(path)) {
                qWarning().noquote() << "Could not delete" << path;
                return false;
            }
            continue;
        }
        const QFileInfoList children = QDir(path).entryInfoList(kAllItems, QDir::NoSort);
        if (children.isEmpty()) {
            if (!QDir().rmdir(path)) {
                qWarning().noquote() << "Could not delete" << path;
                return false;
            }
            continue;
        }
        stack.append(path);
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if (it->isDir() && !it->isSymLink()) {
                stack.append(it->absoluteFilePath());
            } else if (!QFile::remove(it->absoluteFilePath())) {
                // The folder could never become empty: give up instead of coming back to it.
                qWarning().noquote() << "Could not delete" << it->absoluteFilePath();
                return false;
            }
        }
    }
    return true;
}

bool GM_ImportData()
{
    const QString destination = GM_BaseFolder();

    const QString source = GM_ChooseFolder(Translations::t_selectimportfolder());
    if (source.isEmpty()) {
        return false;
    }
    const QFileInfo sourceInfo(QDir::cleanPath(source));
    const QFileInfo destinationInfo(QDir::cleanPath(destination));
    if (sourceInfo.absoluteFilePath().compare(destinationInfo.absoluteFilePath(), Qt::CaseInsensitive) == 0 ||
        (!sourceInfo.canonicalFilePath().isEmpty() &&
         sourceInfo.canonicalFilePath() == destinationInfo.canonicalFilePath())) {
        GM_MsgBox(Translations::t_choosedifferentdestination());
        return false;
    }
    if (!GM_Question(Translations::t_overwritecurrentfolderdata(), QuestionDefault::No, QuestionIcon::Question)) {
        return false;
    }
    if (!QFileInfo(join(source, QStringLiteral("preferences.xml"))).isFile()) {
        GM_MsgBox(QStringLiteral("Error, failed to find preferences"));
        return false;
    }
    // Checked before anything changes, so a source without a database leaves this one whole.
    const QString sourceDatabase = join(source, kDatabaseName);
    if (!QFileInfo(sourceDatabase).isFile()) {
        GM_MsgBox(QStringLiteral("Error, failed to find database"));
        return false;
    }

    // The database is proved first: a source whose database is damaged changes nothing.
    const QString current = join(destination, kDatabaseName);
    const QString incoming = join(destination, kIncomingName);
    const QString failure = prepareIncomingDatabase(sourceDatabase, incoming);
    if (!failure.isEmpty()) {
        removeDatabaseFiles(incoming);
        GM_MsgBox(QStringLiteral("Error, failed to import database: %1. The current data is kept.").arg(failure));
        return false;
    }

    // Each item is copied beside its place and renamed over it, the old one kept aside until
    // the end: a copy that fails (a full disk) puts back whatever was replaced before it.
    Replacements replacements;
    QString failed;
    const auto item = [&](const char* name, ItemKind kind, const char* missingMessage) {
        return replaceItem(replacements, source, destination, QString::fromLatin1(name), kind, missingMessage, &failed);
    };
    bool ok = item("preferences.xml", ItemKind::File, nullptr) &&
              item("raceparts.xml", ItemKind::File, "Error, failed to find raceparts") &&
              item("crystals.xml", ItemKind::File, "Error, failed to find crystals") &&
              item("theme.xml", ItemKind::File, nullptr) &&
              item("club_logo", ItemKind::Folder, "Error, failed to find club logo") &&
              replaceReports(replacements, source, destination, &failed) &&
              item("theme", ItemKind::Folder, "Error, failed to find theme") &&
              item("language.xml", ItemKind::File, nullptr) && item("translations", ItemKind::Folder, nullptr);
    QString refusal;
    if (!ok) {
        refusal = QStringLiteral("Error, failed to import \"%1\": it could not be copied (is the disk full?). "
                                 "The current data is kept.")
                      .arg(failed);
    }

    // Race results the current database could not take belong to its races and racers: they
    // would be stored into the imported one. They hold results, so they are moved into a folder
    // of their own, the replaced database joins them there, and the director is told.
    const QString setAside =
        freeName(join(destination,
                      QStringLiteral("BrenmoorDB-replaced-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // Those its own folder had no room for lie in the user's folder of that database; they go
    // into a folder of their own inside, as their names may be those of the ones beside it.
    QStringList movedAside;
    const QString userAside = join(setAside, QStringLiteral("from the user's folder"));
    QList<std::pair<QString, QString>> ownKept;
    if (ok) {
        for (const QString& name : keptRaceFiles(destination)) {
            ownKept.append({join(destination, name), join(setAside, name)});
        }
        // Each of the user's folders of that database into one of its own. The folder of its
        // key is read by every copy of it: of that one only the races it ran.
        const QStringList userFolders = GM_KeptRacesUserFolders(current);
        const bool sharedFirst = !GM_KeptRacesKeyOf(current).isEmpty();
        for (qsizetype i = 0; i < userFolders.size(); ++i) {
            const QString aside = i == 0 ? userAside : userAside + QStringLiteral(" %1").arg(i + 1);
            for (const QString& name : keptRaceFiles(userFolders[i])) {
                const QString file = join(userFolders[i], name);
                if (i == 0 && sharedFirst && !heldByCurrentDatabase(file)) {
                    continue;
                }
                ownKept.append({file, join(aside, name)});
            }
        }
    }
    for (const auto& [from, to] : std::as_const(ownKept)) {
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !replacements.moveAside(from, to)) {
            ok = false;
            refusal = QStringLiteral("Error, failed to import: the file \"%1\", which holds race results the current "
                                     "database could not take, could not be moved aside. The current data is kept.")
                          .arg(QDir::toNativeSeparators(from));
            break;
        }
        movedAside.append(from);
    }

    // The source's kept races come along with its database: each is copied beside its place
    // now and renamed into it only once the database is there, so that no start ever finds
    // them beside the database they do not belong to. A ".part" file written whole is a race
    // kept at the moment of a kill; one cut short holds nothing that can be read back.
    // Only plain files within the bound are taken: nothing else under such a name holds a race
    // a race end wrote, and a FIFO or a device would never end the copy.
    QStringList incomingKept;
    QStringList cutShort;
    QStringList notPlain;
    QStringList tooLarge;
    const QStringList sourceKept = ok ? keptRaceFiles(source, true) : QStringList();
    for (const QString& name : sourceKept) {
        const QString from = join(source, name);
        KeptFileKind kind = KeptFileKind::Plain;
        const int fd = openKeptFile(from, &kind);
        if (fd < 0 && kind != KeptFileKind::Plain) {
            (kind == KeptFileKind::TooLarge ? tooLarge : notPlain).append(from);
            continue;
        }
        QFile file;
        const bool opened = fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (fd >= 0 && !opened) {
            ::close(fd);
        }
        if (opened && name.endsWith(kPartSuffix) && (!isWholePart(file) || !file.seek(0))) {
            cutShort.append(from);
            continue;
        }
        const QString prepared = join(destination, name) + kNewSuffix;
        removeFile(prepared);
        if (!opened || !copyKeptFile(file, prepared, &kind)) {
            removeFile(prepared);
            if (kind == KeptFileKind::TooLarge) {
                tooLarge.append(from);
                continue;
            }
            ok = false;
            refusal = QStringLiteral("Error, failed to import \"%1\": it could not be copied (is the disk full?). "
                                     "The current data is kept.")
                          .arg(name);
            break;
        }
        incomingKept.append(name);
    }

    const QString previous = join(destination, kPreviousName);
    if (ok) {
        const QString databaseFailure = swapDatabase(incoming, current, previous);
        if (!databaseFailure.isEmpty()) {
            ok = false;
            refusal =
                QStringLiteral("Error, failed to import database: %1. The current data is kept.").arg(databaseFailure);
        }
    }
    if (!ok) {
        replacements.restore();
        for (const QString& name : std::as_const(incomingKept)) {
            removeFile(join(destination, name) + kNewSuffix);
        }
        QDir().rmdir(setAside);
        removeDatabaseFiles(incoming);
        GM_MsgBox(refusal);
        return false;
    }
    replacements.discardBackups();
    // The file now holds the imported database, whose key the next start reads.
    GM_ForgetKeptRacesKey(current);

    QStringList notPlaced;
    for (const QString& name : std::as_const(incomingKept)) {
        const QString target = join(destination, name);
        if (::rename(QFile::encodeName(target + kNewSuffix).constData(), QFile::encodeName(target).constData()) != 0) {
            removeFile(target + kNewSuffix);
            notPlaced.append(join(source, name));
        }
    }

    QString replacedDatabase;
    if (!movedAside.isEmpty()) {
        // The kept results and the database they belong to stay together.
        replacedDatabase = join(setAside, kDatabaseName);
        if (!moveDatabaseFiles(previous, replacedDatabase)) {
            replacedDatabase = previous;
        }
    } else {
        removeDatabaseFiles(previous);
    }

    if (PreferencesAccess* prefs = GM_PreferencesAccess(); prefs && prefs->available()) {
        prefs->readPreferences();
    }

    QStringList told;
    if (!movedAside.isEmpty()) {
        const QString withDatabase = replacedDatabase == join(setAside, kDatabaseName)
                                         ? QStringLiteral("together with the replaced database")
                                         : QStringLiteral("and the replaced database is kept as \"%1\"")
                                               .arg(QDir::toNativeSeparators(replacedDatabase));
        told.append(QStringLiteral("Race results that the replaced database could not take were kept in the files %1. "
                                   "They belong to the races and racers of that database, not to the imported ones, "
                                   "so they are not stored into the imported database. Nothing of them is lost: "
                                   "they are now in the folder \"%2\", %3.")
                        .arg(quotedList(movedAside), QDir::toNativeSeparators(setAside), withDatabase));
    }
    if (!cutShort.isEmpty()) {
        told.append(QStringLiteral("Race results of the imported folder that were cut short while they were written, "
                                   "and cannot be read back, are not brought along: %1.")
                        .arg(quotedList(cutShort)));
    }
    if (!notPlain.isEmpty()) {
        told.append(QStringLiteral("Entries of the imported folder named as kept race results that are no plain "
                                   "files (folders, links to none, FIFOs, devices or sockets) are not brought along: "
                                   "%1.")
                        .arg(quotedList(notPlain)));
    }
    if (!tooLarge.isEmpty()) {
        told.append(QStringLiteral("Files of the imported folder named as kept race results that are larger than "
                                   "any race's results are not brought along: %1.")
                        .arg(quotedList(tooLarge)));
    }
    if (!notPlaced.isEmpty()) {
        told.append(QStringLiteral("Race results of the imported folder could not be put beside the new database: %1. "
                                   "Copy them into the folder \"%2\" before the program starts again.")
                        .arg(quotedList(notPlaced), QDir::toNativeSeparators(destination)));
    }
    if (!told.isEmpty()) {
        GM_MsgBox(told.join(QStringLiteral("\n\n")));
    }
    return true;
}

void GM_SetKeptRaceHolder(std::function<std::optional<bool>(Database& db, const QString& file)> holder)
{
    s_keptRaceHolder = std::move(holder);
}
