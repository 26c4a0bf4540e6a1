#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/Database.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"

/// What the end of the process releases after a start-up: its windows, the preferences and the
/// database connection.
inline void endProgram()
{
    // Only windows without a parent are deleted here: a window that has one (a combo box's popup,
    // a dialog) goes with it, and deleting it first would leave its owner a dangling pointer.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->parentWidget() == nullptr) {
            windows.append(widget);
        }
    }
    for (const QPointer<QWidget>& widget : windows) {
        delete widget.data();
    }
    delete G_Preferences;
    G_Preferences = nullptr;
    if (G_Database) {
        G_Database->close();
    }
}
