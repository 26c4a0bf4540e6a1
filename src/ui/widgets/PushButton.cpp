#include "ui/widgets/PushButton.h"

PushButton::PushButton(QWidget* parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (onAction) {
            onAction();
        }
    });
}
