#pragma once

#include <QStringList>

class theme;

/// The names of the theme's sounds that it holds but that cannot be played, as the theme
/// editor names them ("Starting Horn", "Ending Horn", "Lap Beep", "Countdown Beep"), in that
/// order. A sound counts when its stored text is not empty and gave no sound: its bytes are no
/// sound file that the decoder reads. A sound the theme does not have is not named.
QStringList GM_UnplayableThemeSounds(const theme& applied);

/// Reports the unplayable sounds of a theme that has just been applied, by their names, in one
/// notice once the event loop is back at its top (a theme may be applied while the window is
/// still being built), and returns their names. Reports nothing when every sound plays. The
/// stored bytes are left as they are, so the report comes again on the next apply.
QStringList GM_ReportUnplayableThemeSounds(const theme& applied);
