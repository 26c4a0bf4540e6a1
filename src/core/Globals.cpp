#include "core/Globals.h"

#include <QDir>
#include <QFileInfo>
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
