#pragma once

#include <QObject>

// Stand-in until the theme model lands.
class theme : public QObject
{
    Q_OBJECT

public:
    explicit theme(QObject* parent = nullptr);
};
