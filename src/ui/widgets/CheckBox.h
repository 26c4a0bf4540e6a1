#pragma once

#include <QCheckBox>
#include <functional>

/// A check box without a caption of its own (the label beside it names it).
class CheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);

    /// Sets the caption and makes the font smaller while it does not fit (ControlBuilder::fitText).
    void setText(const QString& text);

    /// Runs when the value changes, by a click or by code.
    std::function<void()> onAction;
};
