#pragma once

#include <QObject>
#include <QString>

#include "events/eventManager.h"

/// Passes seven of the club-event manager's notices on, unchanged, to the controls that show
/// them: event created and deleted to the editor, event loaded to the editor and then the tree,
/// class, heat, main and qualifying round added to the tree. The manager raises them inside the
/// change, so the controls see them in the order they happened. The other notices (event saved,
/// racer entries added) reach neither control. A control that has no operation for a notice is
/// passed over. `context` ends the forwarding when it goes.
template <class Editor, class Tree>
void connectClubEventNotices(eventManager& manager, Editor& editor, Tree& tree, QObject* context)
{
    if constexpr (requires(Editor& e, const QString& name) { e.eventCreated(name); }) {
        QObject::connect(&manager, &eventManager::eventCreated, context, [&editor](const QString& name) {
            editor.eventCreated(name);
        });
    }
    if constexpr (requires(Editor& e, const QString& name) { e.eventDeleted(name); }) {
        QObject::connect(&manager, &eventManager::eventDeleted, context, [&editor](const QString& name) {
            editor.eventDeleted(name);
        });
    }
    QObject::connect(&manager, &eventManager::eventLoaded, context, [&editor, &tree](const QString& name) {
        if constexpr (requires { editor.eventLoaded(name); }) {
            editor.eventLoaded(name);
        }
        if constexpr (requires { tree.eventLoaded(name); }) {
            tree.eventLoaded(name);
        }
    });
    if constexpr (requires(Tree& t, const QString& s) { t.classAdded(s, s); }) {
        QObject::connect(&manager, &eventManager::classAdded, context, [&tree](const QString& name, const QString& id) {
            tree.classAdded(name, id);
        });
    }
    if constexpr (requires(Tree& t, const QString& s) { t.heatAdded(s, s); }) {
        QObject::connect(&manager, &eventManager::heatAdded, context, [&tree](const QString& name, const QString& id) {
            tree.heatAdded(name, id);
        });
    }
    if constexpr (requires(Tree& t, const QString& s) { t.mainAdded(s, s); }) {
        QObject::connect(&manager, &eventManager::mainAdded, context, [&tree](const QString& name, const QString& id) {
            tree.mainAdded(name, id);
        });
    }
    if constexpr (requires(Tree& t, const QString& s) { t.heatRoundAdded(s, s); }) {
        QObject::connect(&manager,
                         &eventManager::heatRoundAdded,
                         context,
                         [&tree](const QString& name, const QString& id) { tree.heatRoundAdded(name, id); });
    }
}
