#include "ui/widgets/ComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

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
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { noteUserChoice(); });
}

void ComboBox::selectionChanged()
{
    // The value, not the row, is what changes for a combo box (see currentTextChanged).
}

void ComboBox::replaceRows(const QStringList& rows)
{
    if (rows == rowTexts()) {
        return;
    }
    const QString shown = currentText();
    const QSignalBlocker quiet(this);
    clear();
    addItems(rows);
    setCurrentIndex(findText(shown));
    setCurrentText(shown);
}

void ComboBox::focusInEvent(QFocusEvent* event)
{
    PopupMenu::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason) {
        gotFocus();
    }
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
    // The popup takes the focus while it is open and gives it back as it closes, before the
    // chosen row is set: a refill then would drop that row.
    const auto reason = [event] { return static_cast<QFocusEvent*>(event)->reason(); };
    if (event->type() == QEvent::FocusIn && watched == lineEdit() && reason() != Qt::PopupFocusReason) {
        gotFocus();
    }
    if (event->type() == QEvent::FocusOut && reason() != Qt::PopupFocusReason && !hasFocus() &&
        !lineEdit()->hasFocus()) {
        m_focusReported = false;
    }
    return PopupMenu::eventFilter(watched, event);
}
