#include "ui/widgets/KeyText.h"

#include <QKeyEvent>

#include "core/AllowedTextFilter.h"

QString typedKeyText(const QKeyEvent& event)
{
    // Shortcuts and the focus and escape keys stay with the control; everything else reads as
    // the key filter reads it.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return {};
    }
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return {};
    default:
        return AllowedTextFilter::keyText(event);
    }
}
