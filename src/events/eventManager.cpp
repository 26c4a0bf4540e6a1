#include "events/eventManager.h"

eventManager::eventManager(QObject* parent)
    : QObject(parent)
{
}
