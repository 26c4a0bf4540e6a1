#pragma once

#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

class RaceConfigPage;

/// The new-profile dialog of the race configuration page: a name is typed and OK creates the
/// profile through the page. Not modal; it deletes itself when it closes.
class manageRaceProfiles final : public DesignedWidget
{
    Q_OBJECT

public:
    /// The dialog is a window of its own, owned by the page it adds profiles to.
    explicit manageRaceProfiles(RaceConfigPage& page);

private:
    RaceConfigPage& m_page;

#define BRENMOOR_CONTROLS "ui/main/manageRaceProfiles.def"
#include "ui/widgets/ControlDeclarations.inc"
};
