/*
 * Gives both containers the window's club-event manager when they open, and ties the editor's
 * current-event-closed signal to the tree's clearEvent, so closing an event also empties the tree.
 */
#include "ui/main/ClubEventsPage.h"

#define BRENMOOR_CONTROLS "ui/main/ClubEventsPage.def"
#define BRENMOOR_CONTROL_OWNER ClubEventsPage
#include "ui/widgets/ControlDefinitions.inc"

ClubEventsPage::ClubEventsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

void ClubEventsPage::eventEditControl1_Open(eventEditControl* control)
{
    control->initialize(m_eventManager);
}

void ClubEventsPage::emControlTree1_Open(eventControlTree* control)
{
    control->initialize(m_eventManager);
    // The flag makes the connection only on the first Open, so reopening the tree does not add a
    // second one.
    if (!m_treeFollowsEditor) {
        m_treeFollowsEditor = true;
        connect(eventEditControl1(), &eventEditControl::currentEventClosed, control, &eventControlTree::clearEvent);
    }
}
