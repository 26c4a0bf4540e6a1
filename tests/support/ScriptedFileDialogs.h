#pragma once

#include <QString>
#include <QStringList>
#include <deque>

#include "core/FileDialogs.h"

/// Answers file and folder dialogs with queued paths (empty = cancelled) and records their
/// titles; installed as the program's dialogs for its lifetime.
class ScriptedFileDialogs final : public FileDialogs
{
public:
    ScriptedFileDialogs()
    {
        GM_SetFileDialogs(this);
    }

    ~ScriptedFileDialogs() override
    {
        GM_SetFileDialogs(nullptr);
    }

    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    QString openFile(const QString& title, const QString& folder) override
    {
        titles.append(title);
        folders.append(folder);
        return next();
    }

    QString saveFile(const QString& title, const QString& folder, const QString& suggestedName) override
    {
        titles.append(title);
        folders.append(folder);
        suggested.append(suggestedName);
        return next();
    }

    QString chooseFolder(const QString& title) override
    {
        titles.append(title);
        return next();
    }

    std::deque<QString> answers;
    QStringList titles;
    /// The start folders of the file dialogs.
    QStringList folders;
    /// The suggested names of the save dialogs.
    QStringList suggested;

private:
    QString next()
    {
        if (answers.empty()) {
            return QString();
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
