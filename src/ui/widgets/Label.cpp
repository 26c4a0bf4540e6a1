/*
 * Plain-text label that turns carriage returns into line breaks, reruns ControlBuilder::fitText on
 * each text change or resize, and passes left clicks to onMouseDown. One-line text is drawn from a
 * cached QStaticText. The cache is rebuilt when the text differs or a font change clears
 * m_cacheValid, and other labels paint as QLabel does.
 */
#include "ui/widgets/Label.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "ui/widgets/ControlBuilder.h"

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
    // "\r\n" is replaced before a lone "\r" so the pair becomes one line break; the other order
    // would give two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setText(shown);
}

void Label::setText(const QString& text)
{
    if (text == QLabel::text()) {
        return; // the race screen sets the same texts after every passing
    }
    QLabel::setText(text);
    ControlBuilder::fitText(*this);
}

void Label::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // A new size changes the room the text has, so the fit is redone.
    ControlBuilder::fitText(*this);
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

bool Label::event(QEvent* event)
{
    // A tooltip that showWholeText handled is consumed; any other event goes to QLabel.
    if (event->type() == QEvent::ToolTip && ControlBuilder::showWholeText(*this, *static_cast<QHelpEvent*>(event))) {
        return true;
    }
    return QLabel::event(event);
}

void Label::mousePressEvent(QMouseEvent* event)
{
    // Only a left press with a hook set is consumed, and the hook's bool result is not used.
    if (onMouseDown && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        onMouseDown(at.x(), at.y());
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void Label::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The cached static text was prepared in the old font, so the next paint rebuilds it.
        m_cacheValid = false;
    }
    QLabel::changeEvent(event);
}

void Label::paintEvent(QPaintEvent* event)
{
    const QString& shown = text();
    if (wordWrap() || shown.contains(QLatin1Char('\n')) || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    if (!m_cacheValid || m_cachedText != shown) {
        m_cache.setText(shown);
        m_cache.setTextFormat(Qt::PlainText);
        m_cache.prepare(QTransform(), font());
        m_cachedText = shown;
        m_cacheValid = true;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QSizeF size = m_cache.size();
    // visualAlignment swaps left and right in right-to-left layouts. For example, an area 100
    // wide, text 40 wide and AlignHCenter give x = left + 30.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignRight) {
        x = area.right() + 1 - size.width();
    } else if (align & Qt::AlignHCenter) {
        x = area.left() + (area.width() - size.width()) / 2;
    }
    qreal y = area.top();
    if (align & Qt::AlignBottom) {
        y = area.bottom() + 1 - size.height();
    } else if (align & Qt::AlignVCenter) {
        y = area.top() + (area.height() - size.height()) / 2;
    }
    painter.drawStaticText(QPointF(x, y), m_cache);
}
