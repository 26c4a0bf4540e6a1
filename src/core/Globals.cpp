#include "core/Globals.h"

#include <QDir>

QString G_allowedtext;
Database* G_Database = nullptr;
bool G_Debug = false;

namespace {

QString s_baseFolder;
std::function<void(const QString&)> s_splashLogger;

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
