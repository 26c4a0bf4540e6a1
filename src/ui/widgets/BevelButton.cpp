/*
 * Makes a push button that never takes keyboard focus or acts as a default button, draws its
 * caption black when active or inactive, and passes each click to onAction.
 */
#include "ui/widgets/BevelButton.h"

#include "ui/widgets/ControlBuilder.h"

BevelButton::BevelButton(QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    QPalette colors = palette();
    colors.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 0));
    colors.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 0));
    setPalette(colors);
    connect(this, &QPushButton::clicked, this, [this] {
        if (onAction) {
            onAction();
        }
    });
}

void BevelButton::setBevelStyle(int style)
{
    m_bevelStyle = style;
}

void BevelButton::setText(const QString& text)
{
    QPushButton::setText(text);
    // This runs after the base setText, so fitText measures the new caption.
    ControlBuilder::fitText(*this);
}
