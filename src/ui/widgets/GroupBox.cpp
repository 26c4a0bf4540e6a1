/*
 * Sets the title through QGroupBox, then runs ControlBuilder::fitText on the box.
 */
#include "ui/widgets/GroupBox.h"

#include "ui/widgets/ControlBuilder.h"

GroupBox::GroupBox(QWidget* parent)
    : QGroupBox(parent)
{}

void GroupBox::setTitle(const QString& text)
{
    QGroupBox::setTitle(text);
    ControlBuilder::fitText(*this);
}
