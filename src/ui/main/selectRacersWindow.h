#pragma once

#include <QEventLoop>
#include <optional>

#include "events/eventManager.h"
#include "ui/main/selectRacersControl.h"
#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

class Database;
class Preferences;

/// The modal racer picker: one window per prompt.
class selectRacersWindow final : public DesignedWidget
{
    Q_OBJECT

public:
    explicit selectRacersWindow(QWidget* parent = nullptr);

    /// The designed size; the list and the buttons keep their margins when it is resized.
    static constexpr QSize kSize{808, 458};

    /// Fills the list from the database, shows the window modally and returns the racers
    /// chosen with OK as (racer id, name); empty after Cancel or the close box.
    EventItemList promptSelect(Database* db, Preferences* pref);

    /// Set by OK.
    std::optional<EventItemList> chosen;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QEventLoop m_loop;

#define BRENMOOR_CONTROLS "ui/main/selectRacersWindow.def"
#include "ui/widgets/ControlDeclarations.inc"
};
