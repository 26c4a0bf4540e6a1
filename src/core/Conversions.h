#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

/// Colour text as stored in the database and the preferences: decimal red, green and blue
/// joined by "," ("255,127,0"), without blanks or leading zeros.
QString GM_colorToString(const QColor& color);

/// Reads a colour text. Never fails: each of the first three fields counts as the number its
/// leading characters form (0 when none, truncated to a whole number, held to 0..255); a
/// missing field is 0 and fields after the third are ignored.
QColor GM_StringToColor(const QString& text);

/// The bytes of a PNG file of the picture (no Base64); empty when there is no picture or it
/// cannot be encoded.
QByteArray GM_PictureToString(const QImage& picture);

/// The picture held in the bytes of a picture file (PNG, JPEG, BMP, ... as the platform reads
/// them); a null image when the bytes are empty or no readable picture.
QImage GM_StringToPicture(const QByteArray& bytes);

/// A number as a 32-bit integer: the fraction dropped (towards zero), numbers beyond the range
/// held to its ends, and NaN as 0 (a plain conversion of NaN is undefined).
int toInt32(double value);
