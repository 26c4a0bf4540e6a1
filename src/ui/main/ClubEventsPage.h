#pragma once

#include "ui/main/WindowPage.h"
#include "ui/main/eventControlTree.h"
#include "ui/main/eventEditControl.h"

class eventManager;

/// Page 7 of the page panel (EM): the club events: the event editor and the event tree. Both
/// containers receive the window's club-event manager in their Open handlers.
class ClubEventsPage final : public WindowPage
{
    Q_OBJECT

public:
    ClubEventsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

    /// The club-event manager the containers get when they open (not owned). The window sets it
    /// before it runs the Open handlers; until then the containers receive none.
    void setEventManager(eventManager* manager)
    {
        m_eventManager = manager;
    }

private:
    eventManager* m_eventManager = nullptr;
    bool m_treeFollowsEditor = false;

#define BRENMOOR_CONTROLS "ui/main/ClubEventsPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
