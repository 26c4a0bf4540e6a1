#pragma once

#include <QObject>

// Stand-in until club events land.
class eventManager : public QObject
{
    Q_OBJECT

public:
    explicit eventManager(QObject* parent = nullptr);
};
