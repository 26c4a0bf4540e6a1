#include "ui/widgets/GroupBox.h"

GroupBox::GroupBox(QWidget* parent)
    : QGroupBox(parent)
{}
