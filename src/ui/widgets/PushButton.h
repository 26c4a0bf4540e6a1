#pragma once

#include <QPushButton>
#include <functional>

#include "ui/widgets/OpenEvent.h"

/// A push button; neither the default nor the cancel button, so Return and Escape never press it.
class PushButton : public QPushButton, public OpenEvent
{
    Q_OBJECT

public:
    explicit PushButton(QWidget* parent = nullptr);

    /// Sets the caption and makes the font smaller while it does not fit (ControlBuilder::fitText).
    void setText(const QString& text);

    /// Runs when the button is clicked (by the user or by click()).
    std::function<void()> onAction;
};
