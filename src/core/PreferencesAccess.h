#pragma once

#include <QString>

/// What the core (the crash report and the import of an older installation) needs of the
/// preferences object, which lives in a library above it. The preferences library installs
/// the one implementation; it answers for G_Preferences as it stands at the moment of the call.
class PreferencesAccess
{
public:
    virtual ~PreferencesAccess() = default;
    /// Whether the preferences object exists yet (G_Preferences is set).
    virtual bool available() const = 0;
    /// The preference "clubName".
    virtual QString clubName() = 0;
    /// The lap-counter make in use (the preferences object's field hardwareType).
    virtual QString hardwareType() const = 0;
    /// Reads the stored preferences into the object again.
    virtual void readPreferences() = 0;
};

/// Installs the access (not owned); null removes it, after which the preferences count as absent.
void GM_SetPreferencesAccess(PreferencesAccess* access);
/// The installed access, or null.
PreferencesAccess* GM_PreferencesAccess();
