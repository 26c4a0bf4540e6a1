#include "ui/widgets/ComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "ui/widgets/KeyText.h"

ComboBox::ComboBox(QWidget* parent)
    : PopupMenu(parent)
{
    setEditable(true);
    setCompleter(nullptr);
    // Keys reach the box or its line edit, depending on which holds the focus.
    installEventFilter(this);
    lineEdit()->installEventFilter(this);
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        if (onChange) {
            onChange();
        }
    });
}

void ComboBox::selectionChanged()
{
    // The value, not the row, is what changes for a combo box (see currentTextChanged).
}

void ComboBox::focusInEvent(QFocusEvent* event)
{
    PopupMenu::focusInEvent(event);
    gotFocus();
}

void ComboBox::gotFocus()
{
    // The box and its line edit both report the focus they take; the hook runs once per entry.
    if (m_focusReported) {
        return;
    }
    m_focusReported = true;
    if (onGotFocus) {
        onGotFocus();
    }
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && onKeyDown) {
        const QString key = typedKeyText(*static_cast<QKeyEvent*>(event));
        if (!key.isEmpty() && onKeyDown(key)) {
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == lineEdit()) {
        gotFocus();
    }
    if (event->type() == QEvent::FocusOut && !hasFocus() && !lineEdit()->hasFocus()) {
        m_focusReported = false;
    }
    return PopupMenu::eventFilter(watched, event);
}
