#pragma once

#include "events/eventManager.h"
#include "ui/widgets/Container.h"
#include "ui/widgets/Widgets.h"

class Database;
class Preferences;

/// The racer picker's list: every racer of racer_table that is not hidden, several selectable
/// at once. It only reads the table. The colour column shows a swatch when the preference
/// editRacersColor is "*".
class selectRacersControl : public Container
{
    Q_OBJECT

public:
    explicit selectRacersControl(QWidget* parent = nullptr);

    /// Binds the database and the preferences (not owned); does not fill the list.
    void initialize(Database* database, Preferences* preferences)
    {
        db = database;
        pref = preferences;
    }

    /// Fills the list from db; on a failing query the rows it has stay.
    void PopulateRacerListBox();
    /// The selected racers as (racer id, name), in the list's order.
    EventItemList rowsSelected() const;

    Database* db = nullptr;
    Preferences* pref = nullptr;

private:
    bool showsSwatch(int row, int column) const;

#define BRENMOOR_CONTROLS "ui/main/selectRacersControl.def"
#include "ui/widgets/ControlDeclarations.inc"
};
