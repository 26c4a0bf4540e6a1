#pragma once

#include <QImage>
#include <QSize>

class theme;

/// The masked composite of a theme picture: a new 32-bit picture of `size` (the image's own size
/// when not given) with the image drawn at 0,0 at its own size and the mask drawn at 0,0 into its
/// alpha, both cut off at the edges. In the mask black is opaque, white transparent and grey
/// partly transparent; where the mask does not reach, the picture stays opaque. Null when the
/// image or the mask is missing.
QImage GM_MaskedComposite(const QImage& image, const QImage& mask, QSize size = {});

/// A new blank count-down picture, 250 by 108 pixels, fully transparent.
QImage GM_BlankCountdownPicture();

/// The window's backdrop for its size: the background stretched to the window when the theme
/// scales it, else the theme's picture itself; null when the theme has no background.
QImage GM_ThemeBackdrop(const theme& applied, QSize windowSize);

/// The logo composite of a theme (its logo through its mask); null when either is missing.
QImage GM_ThemeLogo(const theme& applied);
