/*
 * Check box whose caption shrinks to fit, and whose toggled signal runs onAction whether a click
 * or code caused it.
 */
#include "ui/widgets/CheckBox.h"

#include "ui/widgets/ControlBuilder.h"

CheckBox::CheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] {
        if (onAction) {
            onAction();
        }
    });
}

void CheckBox::setText(const QString& text)
{
    QCheckBox::setText(text);
    ControlBuilder::fitText(*this);
}
