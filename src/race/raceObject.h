#pragma once

#include <QObject>

class Preferences;

// Stand-in until the race engine lands.
class raceObject : public QObject
{
    Q_OBJECT

public:
    explicit raceObject(QObject* parent = nullptr);
    /// Copies the race settings from the stored preferences (called by the preferences constructor).
    void loadSettings(Preferences& prefs);
};
