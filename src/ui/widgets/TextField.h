#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>

#include "ui/widgets/OpenEvent.h"

/// A one-line text entry: black text on white with a border, unless designed otherwise.
/// TextChange runs for every change of the text, typed or set by code.
class TextField : public QLineEdit, public OpenEvent
{
    Q_OBJECT

public:
    explicit TextField(QWidget* parent = nullptr);

    /// The designed input mask: "9" and "#" a digit, "&" any character, others literal; every
    /// place may stay empty ("9999.99" takes "20.8" and "1"). Limits typing only: text set by
    /// code is taken as it is. The empty mask allows anything.
    QString mask() const
    {
        return m_mask;
    }

    void setMask(const QString& mask);

    /// The designed display format ("#", "#.00"); kept for the handlers that format the field.
    QString format() const
    {
        return m_format;
    }

    void setFormat(const QString& format)
    {
        m_format = format;
    }

    std::function<void()> onTextChange;
    /// A typed key as text (Return is "\r", Backspace "\b"); true swallows it. Keys without
    /// text and the Ctrl/Meta shortcuts never reach it. Pasted or dropped text reaches it one
    /// character at a time, and only the characters it lets through are inserted.
    std::function<bool(const QString& key)> onKeyDown;

    /// The text with every character the KeyDown hook swallows left out (all of it without a hook).
    QString keyFiltered(const QString& text) const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    /// Inserts the clipboard's text (or the selection's) at the caret, filtered like typing.
    void pasteFiltered(int mode);

    QString m_mask;
    QString m_format;
};
