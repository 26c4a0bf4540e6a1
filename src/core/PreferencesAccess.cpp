/*
 * Holds the one installed PreferencesAccess, unowned, null until set or after removal.
 */
#include "core/PreferencesAccess.h"

namespace {

PreferencesAccess* s_access = nullptr;

} // namespace

void GM_SetPreferencesAccess(PreferencesAccess* access)
{
    s_access = access;
}

PreferencesAccess* GM_PreferencesAccess()
{
    return s_access;
}
