/*
 * File helpers for reports: locating the report and logo folders, turning an event name into a
 * folder name, and reading, atomically writing and copying whole files. Each helper reports
 * success by its return value and leaves wording any message to the caller.
 */
#include "reports/ReportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/Globals.h"

ReportPaths ReportPaths::besideProgram()
{
    return {GM_PathBeside(QStringLiteral("reports")), GM_PathBeside(QStringLiteral("club_logo"))};
}

std::optional<QString> reportFolderName(const QString& name)
{
    static const QString kInvalid = QStringLiteral("/\\:*?\"<>|");
    QString folder = name;
    for (QChar& c : folder) {
        // Control characters, DEL and the nine reserved characters each become "-", so "A:B" gives
        // "A-B"; the length never changes.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || kInvalid.contains(c)) {
            c = QLatin1Char('-');
        }
    }
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String("..")) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    // Any failure to open, such as a missing file, gives nothing; a file that opens but is empty
    // gives an empty array.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered: a write the disk refuses fails at once. Buffered, it fails only in commit()'s
    // flush, which Qt 6.4 does not report: an empty file would stand in for the whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        // The error text comes from the save file whatever step failed, and the target keeps its
        // old contents because nothing was committed.
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

bool copyIntoFolder(const QString& file, const QString& folder)
{
    const QFileInfo source(file);
    if (!source.isFile()) {
        return false;
    }
    const QString target = QDir(folder).filePath(source.fileName());
    // Copying a file onto itself would remove the source below, so a source already in the folder
    // counts as copied.
    if (QFileInfo(target).absoluteFilePath() == source.absoluteFilePath()) {
        return true;
    }
    // QFile::copy does not overwrite, so any old target is removed first; a failed copy then
    // leaves no target at all.
    QFile::remove(target);
    return QFile::copy(file, target);
}
