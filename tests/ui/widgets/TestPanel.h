#pragma once

#include <QStringList>

#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

/// A designed widget built from TestPanel.def whose handlers log their calls.
class TestPanel final : public DesignedWidget
{
    Q_OBJECT

public:
    explicit TestPanel(QWidget* parent = nullptr)
        : DesignedWidget(parent)
    {}

    QStringList log;
    /// Keys the field's KeyDown handler swallows.
    QString swallowed = QStringLiteral("x");

private:
#define BRENMOOR_CONTROLS "TestPanel.def"
#include "ui/widgets/ControlDeclarations.inc"
};

/// A table with faults, for the build's problem report.
class BadPanel final : public DesignedWidget
{
    Q_OBJECT

public:
    explicit BadPanel(QWidget* parent = nullptr)
        : DesignedWidget(parent)
    {}

private:
#define BRENMOOR_CONTROLS "BadPanel.def"
#include "ui/widgets/ControlDeclarations.inc"
};
