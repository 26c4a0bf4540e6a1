/*
 * Picks a colour with QColorDialog over the active window; a cancel gives nullopt, not an invalid
 * colour.
 */
#include "app/QtColorDialogs.h"

#include <QApplication>
#include <QColorDialog>

std::optional<QColor> QtColorDialogs::pickColor(const QString& prompt, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, QApplication::activeWindow(), prompt);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return chosen;
}
