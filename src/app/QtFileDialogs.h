#pragma once

#include "core/FileDialogs.h"

/// The program's file and folder dialogs: modal QFileDialogs over the active window.
class QtFileDialogs final : public FileDialogs
{
public:
    QString openFile(const QString& title, const QString& folder) override;
    QString saveFile(const QString& title, const QString& folder, const QString& suggestedName) override;
    QString chooseFolder(const QString& title) override;
};
