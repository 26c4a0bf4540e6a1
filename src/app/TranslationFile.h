#pragma once

#include <QByteArray>
#include <QString>

/// Checks a compiled translation (.qm) before Qt is given it: Qt trusts the lengths and offsets
/// inside the file, so a file with a few wrong bytes makes every lookup read past its end.
/// True when the file starts with the magic, its blocks fill it exactly, and every record and
/// offset inside them lies inside its block; otherwise false, with the first fault in `fault`.
bool translationFileIsSound(const QByteArray& file, QString* fault = nullptr);
