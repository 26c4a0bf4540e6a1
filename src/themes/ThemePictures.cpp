/*
 * Builds the pictures a window paints from a theme: masked composites of a picture and its mask, a
 * blank count-down frame, the window backdrop and the logo. Each function reads the theme's fields
 * and never changes them. The composites, the blank frame and the stretched backdrop are new
 * premultiplied ARGB32 images. An unscaled backdrop is the theme's own picture.
 */
#include "themes/ThemePictures.h"

#include <QPainter>

#include "themes/theme.h"

QImage GM_MaskedComposite(const QImage& image, const QImage& mask, QSize size)
{
    if (image.isNull() || mask.isNull()) {
        return {};
    }
    if (!size.isValid() || size.isEmpty()) {
        size = image.size();
    }
    // Starts from a fully transparent canvas, so any part of a larger size that the image does not
    // reach stays transparent.
    QImage result(size, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    {
        QPainter g(&result);
        // Source mode copies the image's own alpha instead of blending it onto the transparent
        // canvas.
        g.setCompositionMode(QPainter::CompositionMode_Source);
        g.drawImage(0, 0, image.convertToFormat(QImage::Format_ARGB32));
    }
    // What the image does not cover stays transparent; what it covers is opaque unless the mask
    // says otherwise.
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    const int maskWidth = qMin(grey.width(), result.width());
    const int maskHeight = qMin(grey.height(), result.height());
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uchar* maskLine = y < maskHeight ? grey.constScanLine(y) : nullptr;
        for (int x = 0; x < result.width(); ++x) {
            // The mask's grey level is turned into alpha. Grey 0 (black) gives 255, grey 255
            // (white) gives 0 and grey 128 gives 127. Outside the mask the pixel keeps its own
            // alpha, and qMin then keeps the lower of the two, so image transparency always
            // survives.
            const int alpha = (maskLine && x < maskWidth) ? 255 - maskLine[x] : qAlpha(line[x]);
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qMin(alpha, qAlpha(line[x])));
        }
    }
    // Premultiplied once here rather than at every paint.
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage GM_BlankCountdownPicture()
{
    QImage blank(250, 108, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
}

QImage GM_ThemeBackdrop(const theme& applied, QSize windowSize)
{
    if (applied.backgroundImage.isNull()) {
        return {};
    }
    if (!applied.scaleBackground) {
        return applied.backgroundImage;
    }
    // A window size outside 1 to 32767 in either direction gets a 1 by 1 transparent picture
    // instead of a scaled one.
    if (windowSize.width() < 1 || windowSize.height() < 1 || windowSize.width() > 32767 ||
        windowSize.height() > 32767) {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    return applied.backgroundImage.scaled(windowSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage GM_ThemeLogo(const theme& applied)
{
    // No size is passed, so the composite takes the logo's own size.
    return GM_MaskedComposite(applied.mainLogo, applied.mainLogo_Mask);
}
