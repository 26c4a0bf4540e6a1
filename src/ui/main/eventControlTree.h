#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "events/eventManager.h"
#include "ui/widgets/Container.h"
#include "ui/widgets/Widgets.h"

class QTreeWidgetItem;

/// The club-event tree: the loaded event's classes, and under each class the folders
/// "Registered Racers", "Heats" (rounds, then heats, then their racers) and "Mains" (mains,
/// then their racers). A folder's children are fetched from the manager each time it opens.
/// Two buttons below the list act on the selected row; their captions follow its kind.
///
/// Each row has five cells: the text shown, the row's kind code ("1" class ... "10" round), the
/// item's id (a racer's id for racer entries; "5", "6", "7" for the three folders), and the
/// kind code and id of the row it hangs under.
class eventControlTree : public Container
{
    Q_OBJECT

public:
    explicit eventControlTree(QWidget* parent = nullptr);

    /// Keeps the manager (not owned; it outlives the window's pages).
    void initialize(eventManager* manager)
    {
        bmEventManager = manager;
        setEMListBoxButtons(selectedCell(1));
    }

    /// The club-event manager given to initialize; null before.
    eventManager* bmEventManager = nullptr;

    /// Asks for a class name; nothing when cancelled. The window sets the program's prompt;
    /// unset, "Add Class" adds nothing.
    std::function<std::optional<QString>(const QString& title, const QString& message)> promptInput;
    /// Asks for racers (id, name); empty when cancelled. The window sets the racer picker; unset,
    /// nobody is picked.
    std::function<EventItemList()> promptRacers;

    // What the manager reports, forwarded by the window.
    void eventLoaded(const QString& name);
    void classAdded(const QString& name, const QString& id);
    void heatRoundAdded(const QString& name, const QString& id);
    void heatAdded(const QString& name, const QString& id);
    void mainAdded(const QString& name, const QString& id);
    /// A racer entry went into a class, heat or main: the folder it went into is shown anew
    /// once the picked racers are all filed.
    void racerAdded();
    /// Removes every row.
    void clearEvent();

    // Copies of the selected row's cells, "0" for an empty cell.
    QString itemID = QStringLiteral("0");
    QString itemName = QStringLiteral("0");
    QString itemType = QStringLiteral("0");
    QString parentID;
    QString parentType;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runAction(const QString& action);
    void insertFolder(const QString& name, const QString& code, const QString& id, const QString& parentCode);
    void setEMListBoxButtons(const QString& code);
    void setItemInfo();
    void updateButton(int button, bool enabled, bool visible, const QString& caption, const QString& action);
    void fillChildren(QTreeWidgetItem* row);
    /// After the tree has handled a folder's opening or closing: an open folder fetches its
    /// children, a closed one forgets them. A folder gone meanwhile is left alone.
    void followFolderLater(QTreeWidgetItem* row);
    /// Fetches the selected folder's children again, opening it if closed.
    void showChildrenOfSelected();
    /// Files each picked racer through `add`; the selected folder is fetched anew once when the
    /// manager reported any of them added.
    void addPickedRacers(const std::function<void(const QString& racerId, const QString& racerName)>& add);
    /// Widens the names column to the names shown; the other columns share the rest.
    void fitNameColumn();
    QString selectedCell(int column) const;
    QTreeWidgetItem* selectedRow() const;
    EventItemList pickRacers();

    std::array<QString, 4> m_actions;
    /// Set by racerAdded while addPickedRacers files the picked racers.
    bool m_racersAdded = false;
    /// Compared by address only: the filter also sees the viewport's events while it goes.
    QObject* m_listViewport = nullptr;

#define BRENMOOR_CONTROLS "ui/main/eventControlTree.def"
#include "ui/widgets/ControlDeclarations.inc"
};
