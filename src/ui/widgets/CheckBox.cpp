#include "ui/widgets/CheckBox.h"

CheckBox::CheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] {
        if (onAction) {
            onAction();
        }
    });
}
