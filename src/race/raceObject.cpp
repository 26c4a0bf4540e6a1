#include "race/raceObject.h"

raceObject::raceObject(QObject* parent)
    : QObject(parent)
{
}

void raceObject::loadSettings(Preferences&)
{
}
