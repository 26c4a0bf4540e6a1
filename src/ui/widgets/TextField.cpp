/*
 * Extends a line edit so that the KeyDown hook sees every way text enters it: typed keys, the
 * paste shortcut, the context menu's Paste, middle-button selection paste and drops from elsewhere
 * all pass through the hook or keyFiltered before anything is inserted. Each text change refits
 * the font and raises onTextChange. setMask turns the designed mask into a regular-expression
 * validator.
 */
#include "ui/widgets/TextField.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "core/EntryMask.h"
#include "ui/widgets/ControlBuilder.h"
#include "ui/widgets/KeyText.h"

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Text, QColor(0, 0, 0));
    colors.setColor(QPalette::Base, QColor(255, 255, 255));
    setPalette(colors);
    connect(this, &QLineEdit::textChanged, this, [this] {
        ControlBuilder::fitText(*this);
        if (onTextChange) {
            onTextChange();
        }
    });
}

bool TextField::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && ControlBuilder::showWholeText(*this, *static_cast<QHelpEvent*>(event))) {
        return true;
    }
    return QLineEdit::event(event);
}

void TextField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    ControlBuilder::fitText(*this);
}

void TextField::setMask(const QString& mask)
{
    m_mask = mask;
    if (mask.isEmpty()) {
        setValidator(nullptr);
        return;
    }
    // The validator is a child of the field and is destroyed with it.
    setValidator(new QRegularExpressionValidator(QRegularExpression(GM_EntryMaskPattern(mask)), this));
}

QString TextField::keyFiltered(const QString& text) const
{
    if (!onKeyDown) {
        return text;
    }
    QString kept;
    for (const QChar c : text) {
        // Each character is offered to the hook as a one-character text, so "ab" runs the hook
        // twice. A character it returns true for is dropped, and the rest are kept in order.
        if (!onKeyDown(QString(c))) {
            kept += c;
        }
    }
    return kept;
}

void TextField::pasteFiltered(int mode)
{
    if (isReadOnly()) {
        return;
    }
    // The int mode is cast back to a clipboard mode. Like any QLineEdit::insert, this replaces the
    // selected text, even when the filter keeps none of the clipboard's text.
    insert(keyFiltered(QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode))));
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    // A paste is typing many keys at once: the key filter sees each of them.
    if (onKeyDown && event->matches(QKeySequence::Paste)) {
        pasteFiltered(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (onKeyDown) {
        const QString key = typedKeyText(*event);
        // A key the hook returns false for falls through to QLineEdit and is typed as usual.
        if (!key.isEmpty() && onKeyDown(key)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // popup returns at once, so the menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (onKeyDown) {
        // Qt names the standard actions only from 6.5 on; before that the caption tells them.
        const QString pasteCaption = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste") ||
                action->text().section(QLatin1Char('\t'), 0, 0) == pasteCaption) {
                // Dropping every connection of the Paste action removes the line edit's own
                // unfiltered paste, so only the filtered one runs.
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, [this] { pasteFiltered(QClipboard::Clipboard); });
            }
        }
    }
    menu->popup(event->globalPos());
}

void TextField::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection where the system keeps one.
    if (onKeyDown && event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // Clearing the selection first keeps insert from replacing the field's selected text with
        // the pasted one.
        deselect();
        pasteFiltered(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TextField::dropEvent(QDropEvent* event)
{
    // Text moved within the field has passed the filter already.
    if (!onKeyDown || event->source() == this || !event->mimeData()->hasText() || isReadOnly()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // The caret moves to the drop point first, so insert puts the filtered text there and not at
    // the old caret. Focus then follows as it would after a mouse click.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insert(keyFiltered(event->mimeData()->text()));
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}
