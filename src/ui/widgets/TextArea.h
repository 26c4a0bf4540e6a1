#pragma once

#include <QTextEdit>
#include <functional>

#include "ui/widgets/OpenEvent.h"

/// A multi-line text entry: black text on white with a border; a vertical scroll bar when the
/// text needs one, never a horizontal one; takes plain text even when rich text is pasted.
class TextArea : public QTextEdit, public OpenEvent
{
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);

    QString text() const
    {
        return toPlainText();
    }

    void setText(const QString& text)
    {
        setPlainText(text);
    }

    std::function<void()> onTextChange;
};
