#pragma once

#include <QPushButton>
#include <functional>

/// A button with a caption and a bevel: black caption, no icon, no menu, no keyboard focus.
/// The bevel style is kept as designed (0 small, 3 large); the drawing follows the style.
class BevelButton : public QPushButton
{
    Q_OBJECT

public:
    explicit BevelButton(QWidget* parent = nullptr);

    /// Sets the caption and makes the font smaller while it does not fit (ControlBuilder::fitText).
    void setText(const QString& text);

    int bevelStyle() const
    {
        return m_bevelStyle;
    }

    void setBevelStyle(int style);

    /// Runs when the button is clicked (by the user or by click()).
    std::function<void()> onAction;

private:
    int m_bevelStyle = 0;
};
