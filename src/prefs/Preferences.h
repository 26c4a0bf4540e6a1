#pragma once

#include <QObject>

#include <memory>

class raceObject;

// Stand-in until the preferences land.
class Preferences : public QObject
{
    Q_OBJECT

public:
    explicit Preferences(QObject* parent = nullptr);
    ~Preferences() override;

    std::unique_ptr<raceObject> theRaceObject;
};

extern Preferences* G_Preferences;
