#include "ui/widgets/Container.h"

#include <QResizeEvent>

Container::Container(QWidget* parent)
    : DesignedWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Container::resizeEvent(QResizeEvent* event)
{
    DesignedWidget::resizeEvent(event);
    if (m_designedSize.isValid()) {
        // The locks measure from the window's designed size; the container's stands in for it.
        applyEdgeLocks(event->size() - m_designedSize + kDesignedWindowSize);
    }
}
