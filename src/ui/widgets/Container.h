#pragma once

#include <QSize>
#include <QWidget>

#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/OpenEvent.h"

/// A composite control's place on a page: a widget that holds the composite's own controls and
/// raises Open like the other kinds. A composite with a control table of its own overrides
/// controlTable(), builds it with buildControls(QPoint(0, 0)) and sets its designed size, from
/// which its edge-locked controls keep their distances when it is resized.
class Container : public DesignedWidget, public OpenEvent
{
    Q_OBJECT

public:
    explicit Container(QWidget* parent = nullptr);

    std::span<const ControlSpec> controlTable() const override
    {
        return {};
    }

    QSize designedSize() const
    {
        return m_designedSize;
    }

    void setDesignedSize(QSize size)
    {
        m_designedSize = size;
    }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize m_designedSize;
};
