#pragma once

#include <QString>

class QKeyEvent;

/// The text a key event hands to a KeyDown hook: the typed character (Return "\r", Backspace
/// "\b", Delete "\x7f", the arrows 28..31), or the empty text for keys that type nothing and for
/// Ctrl/Meta shortcuts, which never reach a key filter.
QString typedKeyText(const QKeyEvent& event);
