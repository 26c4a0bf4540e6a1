#pragma once

#include "ui/widgets/Container.h"

class eventManager;

/// The club-event tree: a container of its own controls in a 600 x 400 design (the tree list above
/// a row of buttons) that keeps the tab key out. It works on the window's club-event manager,
/// which it receives in initialize (from its Open handler on the club-event page).
class eventControlTree : public Container
{
    Q_OBJECT

public:
    explicit eventControlTree(QWidget* parent = nullptr);

    /// Keeps the manager (not owned; it outlives the window's pages); does nothing else.
    void initialize(eventManager* manager)
    {
        bmEventManager = manager;
    }

    /// The club-event manager given to initialize; null before.
    eventManager* bmEventManager = nullptr;
};
