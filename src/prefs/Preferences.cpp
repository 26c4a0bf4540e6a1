#include "prefs/Preferences.h"

#include "race/raceObject.h"

Preferences* G_Preferences = nullptr;

Preferences::Preferences(QObject* parent)
    : QObject(parent)
    , theRaceObject(std::make_unique<raceObject>())
{
    theRaceObject->loadSettings(*this);
}

Preferences::~Preferences() = default;
