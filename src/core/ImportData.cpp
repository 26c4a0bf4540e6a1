#include "core/ImportData.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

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

QString join(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

bool removeFile(const QString& path)
{
    const QFileInfo info(path);
    return !(info.exists() || info.isSymLink()) || QFile::remove(path);
}

/// Removes a database file with its side files.
void removeDatabaseFiles(const QString& path)
{
    removeFile(path);
    for (const QString& suffix : kSideFiles) {
        removeFile(path + suffix);
    }
}

bool copyFileReplacing(const QString& source, const QString& target)
{
    return removeFile(target) && QFile::copy(source, target);
}

bool copyInto(const QString& source, const QString& destination, QSet<QString>& copiedFolders)
{
    const QFileInfo info(QDir::cleanPath(source));
    const QString target = join(destination, info.fileName());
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
        ok = copyInto(item.absoluteFilePath(), target, copiedFolders) && ok;
    }
    return ok;
}

/// Copies the file `name` of the source into the destination when the source has it.
void replaceFile(const QString& source, const QString& destination, const QString& name, const char* missingMessage)
{
    const QString from = join(source, name);
    if (QFileInfo(from).isFile()) {
        copyFileReplacing(from, join(destination, name));
    } else if (missingMessage) {
        GM_MsgBox(QString::fromLatin1(missingMessage));
    }
}

/// Replaces the destination's folder `name` by the source's when the source has it.
void replaceFolder(const QString& source, const QString& destination, const QString& name, const char* missingMessage)
{
    const QString from = join(source, name);
    if (QFileInfo(from).isDir()) {
        GM_DeleteFolder(join(destination, name));
        GM_CopyFileorFolder(from, destination);
    } else if (missingMessage) {
        GM_MsgBox(QString::fromLatin1(missingMessage));
    }
}

void replaceReports(const QString& source, const QString& destination)
{
    const QString target = join(destination, QStringLiteral("reports"));
    QDir().mkpath(target);
    const QString from = join(source, QStringLiteral("reports"));
    if (!QFileInfo(from).isDir()) {
        GM_MsgBox(QStringLiteral("Error, failed to find reports settings"));
        return;
    }
    for (const char* sheet : {"race.xsl", "racerinventory.xsl", "indent.xsl"}) {
        const QString name = QString::fromLatin1(sheet);
        if (QFileInfo(join(from, name)).isFile()) {
            copyFileReplacing(join(from, name), join(target, name));
        }
    }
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
    check.sqlExecute(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    check.close();
    if (QFileInfo::exists(incoming + QStringLiteral("-wal"))) {
        return QStringLiteral("the copied database could not be completed");
    }
    removeFile(incoming + QStringLiteral("-shm"));
    return QString();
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
    removeDatabaseFiles(previous);
    return QString();
}

} // namespace

bool GM_CopyFileorFolder(const QString& source, const QString& destination)
{
    QSet<QString> copiedFolders;
    return copyInto(source, destination, copiedFolders);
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
    if (!GM_Question(Translations::t_overwritecurrentfolderdata())) {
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

    replaceFile(source, destination, QStringLiteral("preferences.xml"), nullptr);
    replaceFile(source, destination, QStringLiteral("raceparts.xml"), "Error, failed to find raceparts");
    replaceFile(source, destination, QStringLiteral("crystals.xml"), "Error, failed to find crystals");
    replaceFile(source, destination, QStringLiteral("theme.xml"), nullptr);
    replaceFolder(source, destination, QStringLiteral("club_logo"), "Error, failed to find club logo");
    replaceReports(source, destination);
    replaceFolder(source, destination, QStringLiteral("theme"), "Error, failed to find theme");
    replaceFile(source, destination, QStringLiteral("language.xml"), nullptr);
    replaceFolder(source, destination, QStringLiteral("translations"), nullptr);

    const QString current = join(destination, kDatabaseName);
    const QString incoming = join(destination, kIncomingName);
    QString failure = prepareIncomingDatabase(sourceDatabase, incoming);
    if (failure.isEmpty()) {
        failure = swapDatabase(incoming, current, join(destination, kPreviousName));
    }
    if (!failure.isEmpty()) {
        removeDatabaseFiles(incoming);
        GM_MsgBox(QStringLiteral("Error, failed to import database: %1. The current database is kept.").arg(failure));
        return false;
    }

    if (PreferencesAccess* prefs = GM_PreferencesAccess(); prefs && prefs->available()) {
        prefs->readPreferences();
    }
    return true;
}
