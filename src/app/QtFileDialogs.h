#pragma once

#include "core/FileDialogs.h"

/// The program's file and folder dialogs: modal QFileDialogs over the active window.
///
/// They are Qt's own dialogs with an icon provider that tells a file's kind by its name alone:
/// the stock provider (and a desktop's native dialog) opens files to read their first bytes, and
/// opening and closing the database file drops every POSIX lock that SQLite holds on it.
class QtFileDialogs final : public FileDialogs
{
public:
    QString openFile(const QString& title, const QString& folder) override;
    QString openPicture(const QString& title, const QString& folder) override;
    QString saveFile(const QString& title, const QString& folder, const QString& suggestedName) override;
    QString chooseFolder(const QString& title) override;
};
