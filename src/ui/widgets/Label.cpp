#include "ui/widgets/Label.h"

#include <QMouseEvent>

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Label::setCaption(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setText(shown);
}

QColor Label::textColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void Label::setTextColor(const QColor& color)
{
    if (textColor() == color) {
        return;
    }
    // A disabled label keeps the style's greyed text.
    QPalette colors = palette();
    colors.setColor(QPalette::Active, QPalette::WindowText, color);
    colors.setColor(QPalette::Inactive, QPalette::WindowText, color);
    setPalette(colors);
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        onMouseDown(at.x(), at.y());
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}
