#pragma once

#include "ui/widgets/Container.h"

class eventManager;

/// The club-event editor: a container of its own controls in a 358 x 420 design, through which
/// the tab key moves the focus. It works on the window's club-event manager, which it receives
/// in initialize (from its Open handler on the club-event page).
class eventEditControl : public Container
{
    Q_OBJECT

public:
    explicit eventEditControl(QWidget* parent = nullptr);

    /// Keeps the manager (not owned; it outlives the window's pages); does nothing else.
    void initialize(eventManager* manager)
    {
        bmEventManager = manager;
    }

    /// The club-event manager given to initialize; null before.
    eventManager* bmEventManager = nullptr;
};
