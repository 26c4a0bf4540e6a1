/*
 * Draws a sunken horizontal line that never takes focus.
 */
#include "ui/widgets/Separator.h"

Separator::Separator(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
}
