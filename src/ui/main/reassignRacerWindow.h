#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class Database;
class Label;
class Listbox;
class Preferences;
class PushButton;
class QPainter;

/// The window that moves one racer's stored results in one race to another racer: it lists the
/// visible racers without results in that race, and OK files the results under the chosen one.
/// Not modal; each opening is a window of its own, deleted when closed.
class reassignRacerWindow final : public QWidget
{
    Q_OBJECT

public:
    /// The designed content size, also the smallest.
    static constexpr QSize kDesignedSize{734, 592};

    /// `db` and `prefs` must outlive the window; `parent` keeps it above the main window.
    reassignRacerWindow(Database& db, Preferences& prefs, QWidget* parent = nullptr);

    /// Takes the race and racer whose results move and the column-width text of the edit-racers
    /// page's racer list, then fills the window. Does not show it.
    void Constructor(const QString& eventId,
                     const QString& eventName,
                     const QString& racerId,
                     const QString& racerName,
                     const QString& columnWidths);

    /// The racer list's widths for this window's eleven columns from the edit-racers list's
    /// text: that list has a colour column before its last, which this one lacks, so its entry
    /// is dropped. A text of another length is taken as it is.
    static QString ownColumnWidths(const QString& racerListWidths);

    /// Runs after a successful move with the race's name: the statistics page shows it again.
    std::function<void(const QString& eventName)> onReassigned;

    Listbox* RacerListBox() const
    {
        return m_list;
    }

    Label* Label_Overview() const
    {
        return m_overview;
    }

    PushButton* PushButton_OK() const
    {
        return m_ok;
    }

    PushButton* PushButton_Cancel() const
    {
        return m_cancel;
    }

    QString event_id;
    QString event_name;
    QString racer_id;
    QString racer_name;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RacerListBox_Open();
    bool RacerListBox_CellBackgroundPaint(QPainter& g, int row, int column);
    void PushButton_OK_Action();
    void PushButton_Cancel_Action();
    void PopulateRacerListBox();
    /// Shows the prompt whole in the label's designed place: smaller while it does not fit, then
    /// in two lines.
    void showOverview(const QString& text);
    void reassignRacer();

    Database& m_db;
    Preferences& m_prefs;
    Listbox* m_list = nullptr;
    Label* m_overview = nullptr;
    PushButton* m_ok = nullptr;
    PushButton* m_cancel = nullptr;
};
