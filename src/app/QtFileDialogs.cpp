#include "app/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

QString QtFileDialogs::openFile(const QString& title, const QString& folder)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder);
}

QString QtFileDialogs::saveFile(const QString& title, const QString& folder, const QString& suggestedName)
{
    const QString start = folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start);
}

QString QtFileDialogs::chooseFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title);
}
