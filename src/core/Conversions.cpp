/*
 * Converts between colours and "r,g,b" text, between pictures and PNG bytes, and from doubles to
 * clamped 32-bit integers. The colour reader accepts any text and falls back to 0 for each part it
 * cannot read.
 */
#include "core/Conversions.h"

#include <QBuffer>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// The number formed by the leading characters of a field, as the colour text has always been
/// read: optional blanks, an optional sign, digits with an optional fraction; 0 when none.
int leadingComponent(const QString& field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == QLatin1Char(' ')) {
        ++i;
    }
    const qsizetype start = i;
    if (i < field.size() && (field[i] == QLatin1Char('-') || field[i] == QLatin1Char('+'))) {
        ++i;
    }
    while (i < field.size() && field[i].isDigit() && field[i].unicode() < 128) {
        ++i;
    }
    if (i < field.size() && field[i] == QLatin1Char('.')) {
        ++i;
        while (i < field.size() && field[i].isDigit() && field[i].unicode() < 128) {
            ++i;
        }
    }
    bool ok = false;
    // An empty slice or a lone sign fails to convert and gives 0. For example, " 12.7abc" reads as
    // 12.7 and becomes 12, "-5" becomes 0, and "300" becomes 255.
    const double value = field.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return 0;
    }
    return int(std::clamp(std::trunc(value), 0.0, 255.0));
}

} // namespace

QString GM_colorToString(const QColor& color)
{
    const QRgb rgb = color.rgb();
    return QStringLiteral("%1,%2,%3").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

QColor GM_StringToColor(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    int parts[3] = {0, 0, 0};
    // With fewer than three fields, the missing parts stay 0: "10,20" gives (10,20,0).
    for (int i = 0; i < 3 && i < fields.size(); ++i) {
        parts[i] = leadingComponent(fields[i]);
    }
    return QColor(parts[0], parts[1], parts[2]);
}

QByteArray GM_PictureToString(const QImage& picture)
{
    if (picture.isNull()) {
        return QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A failed open or save returns nothing rather than a partial PNG.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        return QByteArray();
    }
    return bytes;
}

QImage GM_StringToPicture(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return QImage();
    }
    return QImage::fromData(bytes);
}

int toInt32(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // The int ends are exact as doubles, so 3e9 gives 2147483647 and -3e9 gives the minimum.
    if (value >= double(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= double(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return int(value);
}
