#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "raceday/LapInput.h"
#include "ui/main/WindowPage.h"

class Database;

/// Page 6 of the page panel (GC): clubs, general settings, display, hardware, database and
/// e-mail, in six group boxes.
///
/// Every setting is written to its preference as soon as it changes, once the window has opened
/// (windowOpened); the choices made while the window opens write nothing. What a setting needs
/// beyond its preference (laying out the race-screen rows or the edit-racers form, the sound
/// threads, opening a port, sending mail) leaves the page as a signal.
class GeneralConfigPage final : public WindowPage
{
    Q_OBJECT

public:
    /// The three serial ports the hardware group chooses.
    enum class Port
    {
        LapCounter,
        SecondLapCounter,
        RelayBoard,
    };
    Q_ENUM(Port)

    /// `db` is the program's database (not owned); null when there is none.
    GeneralConfigPage(
        raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent = nullptr);

    /// Shows the stored general settings, the club logo and the racer-field switches; a stored
    /// close prompt the list does not have becomes "When Racing".
    void fillFromSettings() override;

    /// Shows the preferences' club logo, fitted into the logo field.
    void showClubLogo();

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// The window heights at and above which the group boxes stand at their upper tops.
    static constexpr int kTallWindowHeight = 600;

    /// Places the two rows of group boxes for the window's content height: tops 100 and 350 from
    /// 600 pixels up, 92 and 330 below; the boxes keep their lefts and sizes, their contents ride
    /// along.
    void placeGroupBoxes(int windowHeight);

    /// The ports the three port pop-ups offer when they open, in this order: the system's serial
    /// ports as it lists them, then the stored ports of the three rows that it does not list
    /// (pseudo-terminals and the like), while the path exists. A path typed later goes into
    /// the pop-up it was typed into (addTypedPort).
    QStringList portNames() const;

    /// The rows the three port pop-ups choose when they open: what the start-up reopening of the
    /// stored ports came back with, so a port that did not open shows no row. Without it the
    /// pop-ups choose by the stored settings alone.
    void setStartupPorts(const LapInput::StartupRows& rows)
    {
        m_startupRows = rows;
    }

    /// Takes a typed port path into the pop-up it was typed into, before its empty row, when it
    /// names an existing file and is not offered yet; the other pop-ups are left alone. True
    /// when the name is a port the pop-up may offer.
    bool addTypedPort(PopupMenu& popup, const QString& name);

    /// Offers a theme the theme editor listed, without choosing it.
    void listTheme(const QString& name);
    /// Takes a theme the theme editor unlisted off the list; only the shown one is a change.
    void unlistTheme(const QString& name);
    /// Chooses the default theme, as the theme editor asks when it deletes the chosen one.
    void chooseDefaultTheme();

    /// Ends the program after a successful import of an older installation; quits the
    /// application by default.
    std::function<void()> quitProgram;

signals:
    /// The audio box changed: start (on) or stop the speech and sound queues.
    void audioSwitched(bool on);
    /// The default row spacing changed: lay the race-screen rows out again.
    void rowSpacingChanged(int spacing);
    /// The racer fields or racer colours to show changed: lay the edit-racers form out again.
    void editRacerFieldsChanged();
    /// Another lap-counter make was chosen (the scan controls of the edit-racers page follow it).
    void hardwareTypeChanged(const QString& make);
    /// A save button was pressed for an offered port: open it for its row and store it.
    void portSaveRequested(GeneralConfigPage::Port port, const QString& name);
    /// The browse button or the logo was clicked: let the user pick the club logo.
    void clubLogoRequested();
    /// An import has replaced the database (and closed it): the program only ends now.
    void databaseReplaced();
    /// The test button found the settings complete: send this message.
    void emailRequested(const QString& subject, const QString& body, const QString& recipient);
    /// A slot's colour was picked; the racer holding that slot in a running race shows it now.
    void slotColorChanged(int slot);
    /// Manage Themes was pressed: open another theme editor window.
    void themeEditorRequested();
    /// Edit Make/Models was pressed: open another make and model editor window.
    void makeModelEditorRequested();
    /// Export Racers was pressed: write the racers' exchange file.
    void racerExportRequested();
    /// Import Racers was pressed: read a racers' exchange file.
    void racerImportRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Fills a port pop-up with portNames() and one empty row and selects the row named
    /// `selected` (none when no row has that name); makes it take typed paths.
    void fillPortPopup(PopupMenu& popup, const QString& selected);
    /// Fills a port pop-up and chooses the start-up row (none without one).
    void showStartupRow(PopupMenu& popup, const std::optional<QString>& row);
    /// The port pop-up of a row.
    PopupMenu* portPopup(Port port) const;
    void requestPortSave(Port port);
    /// Stores the accuracy row and sets the lap-time format for the current make.
    void applyAccuracy(int row);

    std::optional<LapInput::StartupRows> m_startupRows;

    Database* m_db = nullptr;

#define BRENMOOR_CONTROLS "ui/main/GeneralConfigPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
