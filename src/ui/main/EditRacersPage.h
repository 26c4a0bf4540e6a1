#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "race/RacerStore.h"
#include "ui/main/WindowPage.h"

class Database;
class PopupMenu;

/// Page 3 of the page panel (ER): the racer list and the form that edits the selected racer.
///
/// Column 0 of the racer list holds each racer's key and is never shown; column 10 shows the
/// racer's colour as a swatch while the colour field is shown, column 11 its enabled box. What
/// another part must do for the page (speaking a name) leaves it as a signal.
class EditRacersPage final : public WindowPage
{
    Q_OBJECT

public:
    /// `db` is the program's database (not owned); null when there is none.
    EditRacersPage(
        raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent = nullptr);

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// Locks the transponder scan while a race runs, and the racer buttons too unless
    /// `racerEditing` (racers may still join the race); false unlocks them all.
    void lockForRace(bool locked, bool racerEditing);

    /// Selects the first racer, so the form shows it when the window opens.
    void fillFromSettings() override;

    /// Columns of the racer list.
    static constexpr int kKeyColumn = 0;
    static constexpr int kColorColumn = 10;
    static constexpr int kEnabledColumn = 11;

    /// Selects the first row whose text equals `text` (letter case ignored), else row 0; a
    /// control without rows is left alone. The control's change handler runs as for a click.
    static void selectPopUpMenuOption(PopupMenu* control, const QString& text);

    /// Refills the racer list from the table (hidden racers left out); no row selected after.
    void populateRacerList();
    /// Refills the racer list once the event being handled is done, unless a refill comes first.
    void populateRacerListLater();
    /// Refills the transponder box's list with every stored code and keeps its text.
    void populateTransponderCodes();
    /// Shows or hides the optional fields and list columns by the editRacers* preferences.
    void rearrange();
    /// Shows the scan button and its progress bar as the lap-counter type allows.
    void showScanButtons(bool show);

    /// The create button: the blank racer, shown in the form.
    void createRacer();
    /// The copy of a racer by its id, selected in the list.
    void copyRacer(const QString& racerId);
    /// Hides the racer in the form after the user confirms.
    void deleteRacer();
    /// When a save refills the racer list.
    enum class ListRefill
    {
        Now,
        /// After the event being handled: a save from inside a signal of the list's own rows,
        /// whose row Qt is still handling.
        AfterEvent,
    };

    /// Saves the form into the racer it shows. False, with the database's message shown and no
    /// "Saved" notice, when the save failed.
    bool saveRacerInfo(ListRefill refill = ListRefill::Now);
    /// The picture dialog: the chosen picture, fitted into the picture box, becomes the form's.
    void setCarImage();

public slots:
    /// A transponder read for the editor (LapInput::transponderScanned): a form whose code reads
    /// "none" just takes the code; otherwise the enabled racer of that code (racerId, -1 for
    /// none) is shown and its list rows selected; the code is shown in either case.
    void applyScannedTransponder(const QString& code, int racerId);
    /// The scan's progress, 0 to 200 (LapInput::scanProgress).
    void setScanProgress(int ticks);
    /// The general configuration page's export button: writes the exchange file.
    void exportRacers();
    /// The general configuration page's import button: reads an exchange file, then refreshes
    /// the lists and the race engine's racer list, also when the import ended early.
    void importRacers();

signals:
    /// The speak button was pressed: speak this text at once, cutting off any phrase being spoken.
    void speakRequested(const QString& text);
    /// The scan button was pressed: start a transponder scan for the form (LapInput::startEditorScan).
    void scanRequested();
    /// Show this page (creating a racer brings it forward).
    void showRequested();
    /// Show a short notice that closes itself after `seconds` ("Saved", "Copied").
    void noticeRequested(const QString& text, int seconds);

private:
    Database* database() const;
    RacerFields formFields() const;
    /// The form, with each list box the user neither chose in nor typed into, and that still
    /// shows what it showed, keeping its stored value.
    RacerFields changedFields() const;
    /// Takes the form as shown now as the racer's loaded state: no box chosen in by the user.
    void markFormShown();
    void populateEditRacerInfo();
    /// Selects the last list row whose cell in `column` equals `text`, loading its racer.
    void selectRowWhere(int column, const QString& text);
    void refillModels();
    void refillMakes(const QString& firstRow);

    /// True while the racer colours are shown (the preference editRacersColor is "*").
    bool racerColorsShown() const;
    /// The colour a colour cell names, or an invalid colour for an empty cell.
    QColor cellColor(const Listbox& list, int row) const;

    /// The racer in the form (M_selectedRecordSet).
    std::optional<StoredRacer> m_selected;
    /// The form as populateEditRacerInfo or the last save left it.
    RacerFields m_shownFields;
    QImage m_tempCarImage;
    QImage m_tempCarMask;
    /// The texts the make and model boxes showed when their key handlers last finished.
    QString m_previousMakeKey;
    QString m_previousModelKey;

    Database* m_db = nullptr;
    /// A refill of the racer list waits for the event loop (populateRacerListLater).
    bool m_racerListRefillQueued = false;

#define BRENMOOR_CONTROLS "ui/main/EditRacersPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
