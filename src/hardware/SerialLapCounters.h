#pragma once

#include <QObject>

// Stand-in until the lap-counter driver lands.
class SerialLapCounters : public QObject
{
    Q_OBJECT

public:
    explicit SerialLapCounters(QObject* parent = nullptr);
};
