/*
 * Finds which of a theme's four sounds hold stored text that did not turn into a playable sound.
 * Each sound field is paired with its text field and its editor name through member pointers. The
 * report function wraps the check in one deferred notice built from those names.
 */
#include "themes/ThemeSounds.h"

#include "core/Notifier.h"
#include "themes/theme.h"

namespace {

struct NamedSound
{
    const char* name; ///< the fixed English prompt of the theme editor
    Sound theme::*sound;
    QString theme::*text;
};

const NamedSound kSounds[] = {
    {"Starting Horn", &theme::startingHorn, &theme::S_startingHorn},
    {"Ending Horn", &theme::endingHorn, &theme::S_endingHorn},
    {"Lap Beep", &theme::lapBeep, &theme::S_lapBeep},
    {"Countdown Beep", &theme::countdownBeep, &theme::S_countdownBeep},
};

} // namespace

QStringList GM_UnplayableThemeSounds(const theme& applied)
{
    QStringList names;
    for (const NamedSound& sound : kSounds) {
        // theme::stringToSound gives a sound only for bytes that decode.
        if (!(applied.*sound.text).isEmpty() && !(applied.*sound.sound)) {
            names.append(QLatin1String(sound.name));
        }
    }
    return names;
}

QStringList GM_ReportUnplayableThemeSounds(const theme& applied)
{
    QStringList names = GM_UnplayableThemeSounds(applied);
    if (!names.isEmpty()) {
        GM_MsgBoxLater(QStringLiteral("The theme \"%1\" has sounds that cannot be played, so they stay silent: %2. "
                                      "Pick other sound files for them in the theme editor.")
                           .arg(applied.themeName, names.join(QStringLiteral(", "))));
    }
    return names;
}
