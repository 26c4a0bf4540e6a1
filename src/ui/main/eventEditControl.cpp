#include "ui/main/eventEditControl.h"

eventEditControl::eventEditControl(QWidget* parent)
    : Container(parent)
{}
