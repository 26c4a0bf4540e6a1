/*
 * Clears both default flags so Return never presses the button, forwards every click to onAction,
 * and refits the font on each caption change.
 */
#include "ui/widgets/PushButton.h"

#include "ui/widgets/ControlBuilder.h"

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

void PushButton::setText(const QString& text)
{
    QPushButton::setText(text);
    ControlBuilder::fitText(*this);
}
