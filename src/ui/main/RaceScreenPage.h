#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include "raceday/RaceControl.h"
#include "ui/main/WindowPage.h"

/// Page 4 of the page panel (RS): the race clock and buttons, the column headings and the 50
/// standings rows. A row is member i of the eight row arrays (RankText, RcCanvas, NameRankText,
/// LapsRankText, LapTimeText, lastLapRankText, PageRankText, BestLapRankText); row 0 is
/// designed, rows 1 to 49 are made by createRaceScreenControls when the window opens.
///
/// The page draws what it is given; the race state it shows belongs to the race engine.
class RaceScreenPage final : public WindowPage
{
    Q_OBJECT

public:
    /// What one standings row shows.
    struct Row
    {
        QString rank;
        QString name;
        QString laps;
        /// A null text leaves the time column as it is.
        QString time;
        QString lastLap;
        QString pace;
        QString bestLap;
        QColor color = QColor(186, 186, 186);
        QImage picture;
    };

    /// Text colour of an empty row (grey 186).
    static inline const QColor kEmptyRowColor = QColor(186, 186, 186);
    /// Designed height of a row in pixels.
    static constexpr int kRowHeight = 40;

    RaceScreenPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// During a race the end button is usable; after it only the start button is.
    void lockForRace(bool locked);

    /// Makes rows 1 to 49 as copies of row 0, in the order RankText, NameRankText,
    /// LapsRankText, lastLapRankText, PageRankText, BestLapRankText, LapTimeText, RcCanvas per
    /// row, each on this page and hidden. Runs once; later calls change nothing.
    void createRaceScreenControls();

    /// Gives every row its empty look: rank "1", name "Empty", "0" in the other five columns,
    /// grey 186 text, the empty-racer picture on the car canvas when there is one. Leaves the
    /// rows shown or hidden as they are.
    void emptyRows();
    /// Hides every control of every row.
    void hideRows();

    /// The applied theme's empty-racer picture (kept when a later theme has none).
    const QImage& emptyRacerPicture() const
    {
        return m_emptyRacerPicture;
    }

    /// Starts with every row emptied and hidden.
    void fillFromSettings() override;

    /// Lays the 50 rows out below the separator: row i at the separator's top + 1, + spacing
    /// when it is not negative, + i x (40 + spacing); rows are 40 + spacing high when the
    /// stored setting is negative, 40 otherwise; each control keeps its column's left.
    void changeRacerRowSpacing(int spacing, bool storedSettingNegative);

    /// Fills one row and shows it; an index outside 0..49 is ignored.
    void setRow(int row, const Row& content);

    /// Redraws the time display (it draws the race's remaining-time text).
    void refreshTimeRemaining();

    /// The row spacing fitted to `racers` racers in `availableHeight` pixels below the
    /// separator, bounded by -16 below and the stored preference `storedSpacing` above. With no
    /// racer the stored preference.
    static int fittedRowSpacing(int availableHeight, int racers, int storedSpacing);
    /// Draws the race's occupied slots in order of place (ties in slot order) into rows 0, 1,
    /// ... and hides the rows below them, which no racer fills any longer.
    void drawRaceRows();
    /// A "Staggered Time" racer's own clock in the time column of the row that shows `slot`.
    void showSlotTime(int slot, const QString& text);
    /// The row that shows race slot `slot` since the last drawing, or -1.
    int rowOfSlot(int slot) const;

signals:
    void startStopRequested();
    void endRaceRequested();
    void liveStatisticsRequested();
    /// A mouse-down on a row label (not the time column).
    void rowLabelPressed(RaceControl::RowColumn column, int row);
    /// A double-click on a row's car picture.
    void rowPictureDoubleClicked(int row);

private:
    QImage m_emptyRacerPicture;
    /// The row each race slot was last drawn into, -1 when none.
    std::array<int, kControlArraySize> m_rowOfSlot = [] {
        std::array<int, kControlArraySize> rows{};
        rows.fill(-1);
        return rows;
    }();

    /// The seven labels of a row, in column order.
    std::array<Label*, 7> rowLabels(int row) const;

#define BRENMOOR_CONTROLS "ui/main/RaceScreenPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
