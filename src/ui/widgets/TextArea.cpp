/*
 * Sets up a plain-text editor that wraps at its width and moves focus on Tab instead of typing a
 * tab. Its colours are fixed black on white, and every text change is forwarded to onTextChange.
 */
#include "ui/widgets/TextArea.h"

TextArea::TextArea(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, QColor(0, 0, 0));
    colors.setColor(QPalette::Base, QColor(255, 255, 255));
    setPalette(colors);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (onTextChange) {
            onTextChange();
        }
    });
}
