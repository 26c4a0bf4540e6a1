#pragma once

#include <QWidget>

#include "ui/widgets/OpenEvent.h"

/// A composite control's place on a page: a plain widget that holds the composite's own
/// controls and raises Open like the other kinds.
class Container : public QWidget, public OpenEvent
{
    Q_OBJECT

public:
    explicit Container(QWidget* parent = nullptr);
};
