#include "ui/widgets/PictureScaling.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kMaxPictureSide = 32767;
/// Pictures above this many bytes count as too large to allocate: a window backdrop or logo
/// never comes near it, and a request that does must not take the program's memory.
constexpr qint64 kMaxPictureBytes = qint64(512) * 1024 * 1024;

QImage blankPicture(int width, int height)
{
    if (qint64(width) * height * 4 > kMaxPictureBytes) {
        width = 1;
        height = 1;
    }
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        picture = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    }
    picture.fill(Qt::transparent);
    return picture;
}

bool sideInRange(int side)
{
    return side >= 1 && side <= kMaxPictureSide;
}

} // namespace

QImage scalePicture(const QImage& picture, int width, int height, bool keepAspect)
{
    if (!sideInRange(width) || !sideInRange(height)) {
        return blankPicture(1, 1);
    }
    if (picture.isNull() || !sideInRange(picture.width()) || !sideInRange(picture.height())) {
        return blankPicture(width, height);
    }
    int resultWidth = width;
    int resultHeight = height;
    if (keepAspect) {
        const double boxRatio = double(width) / double(height);
        const double sourceRatio = double(picture.width()) / double(picture.height());
        if (boxRatio < sourceRatio) {
            resultHeight = int(double(picture.height()) / (double(picture.width()) / double(width)));
        } else {
            resultWidth = int(double(picture.width()) / (double(picture.height()) / double(height)));
        }
        // An extreme aspect ratio still gives a picture of at least one pixel a side.
        resultWidth = std::max(resultWidth, 1);
        resultHeight = std::max(resultHeight, 1);
    }
    QImage result = blankPicture(resultWidth, resultHeight);
    if (result.size() != QSize(resultWidth, resultHeight)) {
        return result;
    }
    QPainter g(&result);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(QRect(0, 0, resultWidth, resultHeight), picture, picture.rect());
    return result;
}
