#pragma once

#include <QObject>

// Stand-in until the start-up sequence lands.
class App : public QObject
{
    Q_OBJECT

public:
    explicit App(QObject* parent = nullptr);
};
