#include "core/Globals.h"
#include "core/Notifier.h"
#include "events/eventManager.h"
#include "ui/main/ClubEventsPage.h"
#include "ui/main/mainWindow.h"
#include "ui/main/selectRacersWindow.h"

void mainWindow::connectClubEventsPage(ClubEventsPage& page)
{
    eventManager& manager = *m_eventManager;
    // The database is open before the window is made; the editor lists the events as it opens.
    manager.initialize(G_Database);
    page.setEventManager(&manager);
    eventEditControl* editor = page.eventEditControl1();
    eventControlTree* tree = page.emControlTree1();
    connect(&manager, &eventManager::eventCreated, editor, &eventEditControl::eventCreated);
    connect(&manager, &eventManager::eventDeleted, editor, &eventEditControl::eventDeleted);
    // The editor shows the settings first, then the tree rebuilds.
    connect(&manager, &eventManager::eventLoaded, editor, &eventEditControl::eventLoaded);
    connect(&manager, &eventManager::eventLoaded, tree, &eventControlTree::eventLoaded);
    connect(&manager, &eventManager::classAdded, tree, &eventControlTree::classAdded);
    connect(&manager, &eventManager::heatRoundAdded, tree, &eventControlTree::heatRoundAdded);
    connect(&manager, &eventManager::heatAdded, tree, &eventControlTree::heatAdded);
    connect(&manager, &eventManager::mainAdded, tree, &eventControlTree::mainAdded);
    connect(&manager, &eventManager::classRacerAdded, tree, &eventControlTree::racerAdded);
    connect(&manager, &eventManager::heatRacerAdded, tree, &eventControlTree::racerAdded);
    connect(&manager, &eventManager::mainRacerAdded, tree, &eventControlTree::racerAdded);
    // The tree's questions go to the program's own prompt and racer picker, modal.
    tree->promptInput = [](const QString& title, const QString& message) -> std::optional<QString> {
        const auto [confirmed, text] = GM_PromptInput(title, message, true);
        return confirmed ? std::optional<QString>(text) : std::nullopt;
    };
    tree->promptRacers = [this] {
        selectRacersWindow picker;
        return picker.promptSelect(G_Database, &m_preferences);
    };
}
