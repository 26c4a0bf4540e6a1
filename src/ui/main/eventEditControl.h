#pragma once

#include "ui/widgets/Container.h"
#include "ui/widgets/Widgets.h"

class eventManager;

/// The club-event editor: the event box with Create, Delete and Save, and the settings of the
/// loaded event, each written into the manager and saved at once. The control holds no event
/// data of its own; the manager reports created, deleted and loaded events through the three
/// methods of those names, which the window calls.
class eventEditControl : public Container
{
    Q_OBJECT

public:
    explicit eventEditControl(QWidget* parent = nullptr);
    ~eventEditControl() override;

    /// Keeps the manager (not owned; it outlives the window's pages) and lists its events and
    /// race profiles.
    void initialize(eventManager* manager);

    /// The club-event manager given to initialize; null before.
    eventManager* bmEventManager = nullptr;

    void eventCreated(const QString& name);
    void eventDeleted(const QString& name);
    /// Shows the manager's settings without storing them back.
    void eventLoaded(const QString& name);

    /// True only while eventLoaded writes the settings into the controls.
    bool loadingEventSettings = false;

signals:
    /// The current event was deleted and no other was loaded in its place.
    void currentEventClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The event box's rows from the stored events; its text stays.
    void refillEvents();
    /// A race-profile pop-up's rows from the stored profiles ("none" first).
    void refillProfiles(PopupMenu& menu);
    void selectText(PopupMenu& menu, const QString& text);
    /// One count field's text changed: corrects it, stores it through `store`, saves.
    void countChanged(TextField& field, int smallest, int& store);
    void step(TextField& field, int by, int smallest);
    void saveSetting(const QString& failure);

    /// True while the editor rewrites rows, so the change handlers store and load nothing.
    bool m_refilling = false;
    // The controls whose events the filter watches, compared by address only.
    QObject* m_eventsBox = nullptr;
    QObject* m_eventsLine = nullptr;
    QObject* m_qProfiles = nullptr;
    QObject* m_mProfiles = nullptr;

#define BRENMOOR_CONTROLS "ui/main/eventEditControl.def"
#include "ui/widgets/ControlDeclarations.inc"
};
