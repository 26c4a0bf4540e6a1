#pragma once

#include <QColor>
#include <QLabel>
#include <QStaticText>
#include <functional>

#include "ui/widgets/OpenEvent.h"

/// Static text: transparent, plain text (never rich text), aligned left and top unless designed
/// otherwise, one line unless multi-line. A carriage return in the text breaks the line.
class Label : public QLabel, public OpenEvent
{
    Q_OBJECT

public:
    explicit Label(QWidget* parent = nullptr);

    /// Sets the text; "\r" is taken as a line break.
    void setCaption(const QString& text);
    /// Sets the text and, for a designed label, makes its font smaller while the text does not
    /// fit (ControlBuilder::fitText).
    void setText(const QString& text);

    /// The colour of the text while enabled; a disabled label draws it greyed.
    QColor textColor() const;
    void setTextColor(const QColor& color);

    /// Member index within a control array; -1 for a single control.
    int index() const
    {
        return m_index;
    }

    void setIndex(int index)
    {
        m_index = index;
    }

    /// x and y of the click in the label's own pixels; the result is ignored (no drag follows).
    std::function<bool(int x, int y)> onMouseDown;

protected:
    /// A text cut even in the smallest font shows whole as the tooltip, before the designed help.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// One-line labels draw a cached static text: the race screen repaints hundreds of them
    /// after every passing.
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_index = -1;
    QStaticText m_cache;
    QString m_cachedText;
    bool m_cacheValid = false;
};
