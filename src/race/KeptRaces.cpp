// Race results kept in a file while the database cannot take them, and their way back.
#include "race/KeptRaces.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "core/Database.h"
#include "core/Globals.h"

namespace KeptRaces {

namespace {

const QString kInfix = QStringLiteral("-kept-race-");
const QString kSuffix = QStringLiteral(".json");

/// The database file the kept files are named after.
QFileInfo databaseBeside(const QString& databaseFile)
{
    if (databaseFile.isEmpty() || databaseFile == QLatin1String(":memory:")) {
        return QFileInfo(GM_PathBeside(QStringLiteral("BrenmoorDB")));
    }
    return QFileInfo(databaseFile);
}

/// The race id a kept file's name carries; 0 for another name.
qint64 idOfName(const QString& databaseName, const QString& fileName)
{
    static const QRegularExpression id(QStringLiteral("^([0-9]{1,18})(-[0-9]+)?\\.json$"));
    if (!fileName.startsWith(databaseName + kInfix)) {
        return 0;
    }
    const QRegularExpressionMatch match = id.match(fileName.mid(databaseName.size() + kInfix.size()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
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

} // namespace

QStringList files(const QString& databaseFile)
{
    const QFileInfo database = databaseBeside(databaseFile);
    const QDir folder = database.absoluteDir();
    const QString name = database.fileName();
    QVector<std::pair<qint64, QString>> found;
    for (const QString& entry :
         folder.entryList({name + kInfix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden, QDir::Name)) {
        if (const qint64 id = idOfName(name, entry)) {
            found.append({id, folder.filePath(entry)});
        }
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& [id, file] : found) {
        out.append(file);
    }
    return out;
}

QString write(const QString& databaseFile, const RaceResults& results, QString* error)
{
    const QFileInfo database = databaseBeside(databaseFile);
    const QDir folder = database.absoluteDir();
    const QString stem = database.fileName() + kInfix + QString::number(results.eventId());
    // Never over another file: a race of a database replaced since may carry the same number.
    QString file = folder.filePath(stem + kSuffix);
    for (int n = 2; QFileInfo::exists(file); ++n) {
        file = folder.filePath(stem + QLatin1Char('-') + QString::number(n) + kSuffix);
    }
    const QByteArray data = QJsonDocument(results.toKept()).toJson(QJsonDocument::Indented);
    const QString part = file + QStringLiteral(".part");
    QFile out(part);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(data) == data.size() &&
                         out.flush() && ::fsync(out.handle()) == 0;
    QString cause = out.errorString();
    out.close();
    const bool renamed =
        written && ::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) == 0;
    if (written && !renamed) {
        cause = QString::fromLocal8Bit(strerror(errno));
    }
    if (!renamed) {
        QFile::remove(part);
        if (error) {
            *error =
                QStringLiteral("The file \"%1\" could not be written: %2").arg(QDir::toNativeSeparators(file), cause);
        }
        return QString();
    }
    syncFolder(folder.absolutePath());
    return file;
}

std::optional<RaceResults> read(const QString& file, QString* error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = in.errorString();
        }
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        if (error) {
            *error = QStringLiteral("it is not whole (%1)").arg(parse.errorString());
        }
        return std::nullopt;
    }
    std::optional<RaceResults> results = RaceResults::fromKept(document.object(), error);
    if (results) {
        results->setKeptFile(file);
    }
    return results;
}

QSet<qint64> eventIds(const QString& databaseFile)
{
    const QString name = databaseBeside(databaseFile).fileName();
    QSet<qint64> ids;
    for (const QString& file : files(databaseFile)) {
        ids.insert(idOfName(name, QFileInfo(file).fileName()));
    }
    return ids;
}

void remove(const QString& file)
{
    if (!file.isEmpty() && !QFile::remove(file) && QFileInfo::exists(file)) {
        qWarning().noquote() << "Could not remove the kept results file" << file;
    }
}

QVector<Outcome> storeAll(Database& db, const QStringList& skip)
{
    QVector<Outcome> outcomes;
    for (const QString& file : files(db.databaseFile())) {
        if (skip.contains(file)) {
            continue;
        }
        Outcome outcome;
        outcome.file = file;
        const QString shown = QDir::toNativeSeparators(file);
        QString why;
        const std::optional<RaceResults> results = read(file, &why);
        if (!results) {
            outcome.message = QStringLiteral("The file \"%1\" should hold the results of a race that the database "
                                             "could not take, but it cannot be read back: %2. Nothing of it is "
                                             "stored, and it is left as it is.")
                                  .arg(shown, why);
            outcomes.append(outcome);
            continue;
        }
        outcome.eventName = results->eventName();
        outcome.hadLaps = results->hadLaps();
        // What the caller left pending is not part of this store.
        db.commit();
        if (const std::optional<RaceResults::Failure> failure = results->store(db)) {
            outcome.message = failure->message + QStringLiteral("\n\n") +
                              QStringLiteral("The results of the race \"%1\" are still kept in the file \"%2\": the "
                                             "program stores them when the database can take them.")
                                  .arg(outcome.eventName, shown);
            outcomes.append(outcome);
            // The races after it meet the same database: each try may wait for one held.
            break;
        }
        remove(file);
        outcome.stored = true;
        outcome.message = QStringLiteral("The results of the race \"%1\", kept in the file \"%2\" while the database "
                                         "could not take them, are now stored with every lap.")
                              .arg(outcome.eventName, shown);
        outcomes.append(outcome);
    }
    return outcomes;
}

} // namespace KeptRaces
