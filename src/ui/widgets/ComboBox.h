#pragma once

#include <functional>

#include "ui/widgets/PopupMenu.h"

/// A drop-down list with an editable text, without automatic completion. Change runs when the
/// value (the text) changes, by typing, by choosing a row or by code.
class ComboBox : public PopupMenu
{
    Q_OBJECT

public:
    explicit ComboBox(QWidget* parent = nullptr);

    /// Runs when the box takes the keyboard focus from another control; the focus coming back
    /// when the box's own popup closes is no new focus.
    std::function<void()> onGotFocus;
    /// A typed key as text (Return is "\r"); true swallows it. Keys without text and the
    /// Ctrl/Meta shortcuts never reach it.
    std::function<bool(const QString& key)> onKeyDown;

    /// Replaces the rows, keeping the text the box shows (and its row, when still listed);
    /// Change does not run.
    void replaceRows(const QStringList& rows) override;

protected:
    void selectionChanged() override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void gotFocus();

    bool m_focusReported = false;
};
