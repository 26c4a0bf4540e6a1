#pragma once

#include <QImage>

/// A new 32-bit picture of the requested size with `picture` drawn into it: stretched, or with
/// keepAspect fitted from the top-left corner, touching the box on one side. Never null: a size
/// outside 1..32767 gives 1 x 1, no picture gives a blank one of the size, and a picture too
/// large to allocate gives a 1 x 1 blank one.
QImage scalePicture(const QImage& picture, int width, int height, bool keepAspect);
