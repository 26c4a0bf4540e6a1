#include "app/App.h"

App::App(QObject* parent)
    : QObject(parent)
{
}
