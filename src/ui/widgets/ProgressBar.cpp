/*
 * Makes a 0..100 bar, empty, without text and never focused.
 */
#include "ui/widgets/ProgressBar.h"

ProgressBar::ProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
    setFocusPolicy(Qt::NoFocus);
}
