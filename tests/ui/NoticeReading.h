#pragma once

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QString>

#include "ui/main/messageWindow.h"
#include "ui/widgets/ControlBuilder.h"

/// True when the picture holds text-dark pixels.
inline bool hasDarkPixels(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 100) {
                return true;
            }
        }
    }
    return false;
}

/// True when no text-dark pixel lies in the picture's outer columns: a line too long for the
/// window runs into both of them.
inline bool clearAtTheSides(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        if (qGray(picture.pixel(0, y)) < 100 || qGray(picture.pixel(picture.width() - 1, y)) < 100) {
            return false;
        }
    }
    return true;
}

/// Empty when the notice's label draws its whole text inside the window, as the label's own font
/// lays it out (every line, every character: nothing cut or elided), in no font smaller than a
/// label's smallest; else what is wrong.
inline QString whyNotReadWhole(const messageWindow& window)
{
    const Label& label = *window.Label_Message();
    const QString& text = label.text();
    if (!ControlBuilder::wholeTextIfCut(label).isEmpty()) {
        return QStringLiteral("the label cuts its text");
    }
    if (QFontInfo(label.font()).pixelSize() < 8) {
        return QStringLiteral("a font of %1 px").arg(QFontInfo(label.font()).pixelSize());
    }
    const QRect room = label.contentsRect();
    const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect need = QFontMetrics(label.font()).boundingRect(room, flags, text);
    if (!room.contains(need)) {
        return QStringLiteral("the text needs %1x%2 at %3,%4 in %5x%6")
            .arg(need.width())
            .arg(need.height())
            .arg(need.x())
            .arg(need.y())
            .arg(room.width())
            .arg(room.height());
    }
    if (!window.rect().contains(label.geometry())) {
        return QStringLiteral("the label reaches out of the window");
    }
    return {};
}
