#include "core/Globals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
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

QString GM_KeptRacesUserFolder(const QString& databaseFile)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        return QString();
    }
    const QByteArray path = QFileInfo(databaseFile).absoluteFilePath().toUtf8();
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(20));
    return QDir(base).filePath(QStringLiteral("Brenmoor Racing/kept-races/") + key);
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
