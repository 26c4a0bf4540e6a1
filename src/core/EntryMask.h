#pragma once

#include <QString>

/// The regular expression of a designed entry mask: "9" and "#" take one digit or none, "&"
/// any one character or none, and every other character itself or nothing ("9999.99" takes
/// up to four digits, a point and two more).
QString GM_EntryMaskPattern(const QString& mask);

/// True when the whole text could have been typed into a field with that mask.
bool GM_FitsEntryMask(const QString& mask, const QString& text);
