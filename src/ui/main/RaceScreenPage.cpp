/*
 * Draws the race screen: a remaining-time canvas, start, end and statistics buttons, column
 * headings, and standings rows of seven labels and a car canvas each. createRaceScreenControls
 * copies the designed row 0 into the other rows, and fillFromSettings then empties and hides every
 * row. Each drawRaceRows call sorts the race's occupied slots by place, fills rows from the top
 * and records in m_rowOfSlot which row shows each slot, so showSlotTime can later rewrite one time
 * column without a full redraw. Clicks on row labels, car pictures and buttons leave the page as
 * signals carrying the row index; the page changes no race state itself.
 */
#include "ui/main/RaceScreenPage.h"

#include <QPainter>

#include "prefs/Preferences.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"
#include "texts/Translations.h"
#include "themes/ThemePictures.h"
#include "themes/theme.h"

// The included definitions read these two macros: the control list to define and the class that
// owns the controls.
#define BRENMOOR_CONTROLS "ui/main/RaceScreenPage.def"
#define BRENMOOR_CONTROL_OWNER RaceScreenPage
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// The row arrays in the order each row's copies are made.
constexpr const char* kRowArraysInMakingOrder[] = {
    "RankText",
    "NameRankText",
    "LapsRankText",
    "lastLapRankText",
    "PageRankText",
    "BestLapRankText",
    "LapTimeText",
    "RcCanvas",
};

} // namespace

RaceScreenPage::RaceScreenPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

void RaceScreenPage::createRaceScreenControls()
{
    // Row starts at 1 because row 0 is the designed one. Each row's members are made in
    // kRowArraysInMakingOrder, and each is hidden so that a row only appears once it is drawn.
    for (int row = 1; row < kControlArraySize; ++row) {
        for (const char* array : kRowArraysInMakingOrder) {
            if (QWidget* member = createArrayMember(QString::fromLatin1(array), row)) {
                member->hide();
            }
        }
    }
}

void RaceScreenPage::fillFromSettings()
{
    // emptyRows leaves visibility untouched, so hideRows follows it to start with empty, hidden
    // rows.
    emptyRows();
    hideRows();
    refreshTimeRemaining();
}

void RaceScreenPage::emptyRows()
{
    // The loop stops at the first row that has no RankText, so rows not yet made are never
    // touched.
    for (int row = 0; row < kControlArraySize && RankText(row); ++row) {
        RankText(row)->setText(QStringLiteral("1"));
        NameRankText(row)->setText(QStringLiteral("Empty"));
        for (Label* number :
             {LapsRankText(row), lastLapRankText(row), LapTimeText(row), BestLapRankText(row), PageRankText(row)}) {
            number->setText(QStringLiteral("0"));
        }
        for (Label* label : rowLabels(row)) {
            label->setTextColor(kEmptyRowColor);
        }
        // A null picture leaves the canvas's previous backdrop in place.
        if (!m_emptyRacerPicture.isNull()) {
            RcCanvas(row)->setBackdrop(m_emptyRacerPicture);
        }
    }
}

void RaceScreenPage::hideRows()
{
    for (int row = 0; row < kControlArraySize && RankText(row); ++row) {
        for (Label* label : rowLabels(row)) {
            label->hide();
        }
        RcCanvas(row)->hide();
    }
}

std::array<Label*, 7> RaceScreenPage::rowLabels(int row) const
{
    return {RankText(row),
            NameRankText(row),
            LapsRankText(row),
            LapTimeText(row),
            lastLapRankText(row),
            PageRankText(row),
            BestLapRankText(row)};
}

// Worked example: separator top 100, spacing 4: row 2 starts at 100 + 1 + 4 + 2 x 44 = 193 and is
// 40 high. With spacing -10 and a negative stored setting, row 0 starts at 101, row 1 at 131, and
// each row is 30 high, so the rows do not overlap.
void RaceScreenPage::changeRacerRowSpacing(int spacing, bool storedSettingNegative)
{
    const int separatorTop = Separator_RS()->y();
    const int height = storedSettingNegative ? kRowHeight + spacing : kRowHeight;
    for (int row = 0; row < kControlArraySize; ++row) {
        const int top = separatorTop + 1 + std::max(spacing, 0) + row * (kRowHeight + spacing);
        QWidget* members[] = {RankText(row),
                              RcCanvas(row),
                              NameRankText(row),
                              LapsRankText(row),
                              LapTimeText(row),
                              lastLapRankText(row),
                              PageRankText(row),
                              BestLapRankText(row)};
        // Row 0 supplies each column's left and width. Repositioning row 0 in the first pass
        // changes only its top and height, so later rows still read the same columns.
        QWidget* designed[] = {RankText(0),
                               RcCanvas(0),
                               NameRankText(0),
                               LapsRankText(0),
                               LapTimeText(0),
                               lastLapRankText(0),
                               PageRankText(0),
                               BestLapRankText(0)};
        for (std::size_t column = 0; column < std::size(members); ++column) {
            // Members of rows that have not been made are skipped.
            if (members[column]) {
                members[column]->setGeometry(designed[column]->x(), top, designed[column]->width(), height);
            }
        }
    }
}

void RaceScreenPage::setRow(int row, const Row& content)
{
    // When the row has no RankText control, nothing is drawn.
    if (!RankText(row)) {
        return;
    }
    const std::pair<Label*, const QString*> texts[] = {
        {RankText(row), &content.rank},
        {NameRankText(row), &content.name},
        {LapsRankText(row), &content.laps},
        {LapTimeText(row), &content.time},
        {lastLapRankText(row), &content.lastLap},
        {PageRankText(row), &content.pace},
        {BestLapRankText(row), &content.bestLap},
    };
    // After a passing most rows show what they showed; only real changes cost a repaint.
    for (const auto& [label, text] : texts) {
        // A null text, such as the time of a racer with no lap yet, keeps the label's current
        // text. Colour and visibility are still set on every label.
        if (!text->isNull() && label->text() != *text) {
            label->setText(*text);
        }
        label->setTextColor(content.color);
        label->show();
    }
    // The picture is always set, even when it is null.
    RcCanvas(row)->setBackdrop(content.picture);
    RcCanvas(row)->show();
}

int RaceScreenPage::fittedRowSpacing(int availableHeight, int racers, int storedSpacing)
{
    // With no racer there is nothing to fit; the stored spacing holds.
    if (racers <= 0) {
        return storedSpacing;
    }
    // int() truncates toward zero. Example: 800 pixels for 30 racers gives 26.67 - 41 = -14.33, so
    // -14. For 40 racers it gives 20 - 41 = -21, which is clamped to -16. For 10 racers it gives
    // 39, and a stored spacing of 5 then wins.
    const int s = int(double(availableHeight) / racers - 41);
    if (s < -16) {
        return -16;
    }
    return std::min(s, storedSpacing);
}

void RaceScreenPage::drawRaceRows()
{
    struct Entry
    {
        int slot;
        int place;
    };

    std::vector<Entry> occupied;
    for (int slot = 0; slot < raceObject::kSlots; ++slot) {
        if (const raceCarPtr& racer = m_race.M_Slots[slot]) {
            occupied.push_back({slot, racer->currentPlace});
        }
    }
    // A stable sort keeps slot order among racers that share a place.
    std::stable_sort(
        occupied.begin(), occupied.end(), [](const Entry& a, const Entry& b) { return a.place < b.place; });

    const QString& format = m_preferences.lapTimeFormat;
    const bool freePlay = m_race.RaceType == RaceType::FreePlay;
    const bool staggered = m_race.RaceType == RaceType::StaggeredTime;
    // Racers' own colours are used only when the editRacersColor preference is exactly "*";
    // otherwise each racer's text colour is used.
    const bool ownColors = m_preferences.readS(QStringLiteral("editRacersColor")).compare(u"*") == 0;
    // Cleared before drawing, so a slot that is not drawn this time reports -1.
    m_rowOfSlot.fill(-1);
    int row = 0;
    for (const Entry& entry : occupied) {
        // When more slots are occupied than there are rows, the extra racers are not shown and
        // their slots keep -1.
        if (row >= kControlArraySize) {
            break;
        }
        const raceCar& racer = *m_race.M_Slots[entry.slot];
        Row content;
        content.rank = QString::number(racer.currentPlace);
        content.name = racer.theName;
        content.laps = QString::number(racer.lapCount);
        // The time stays null, leaving the column as it is, when there is no lap yet, or in a
        // staggered race while the racer is still running; showSlotTime writes that racer's own
        // clock there.
        if (!racer.lapTimes.isEmpty() && (!staggered || racer.raceEnded)) {
            content.time = m_race.secondsToTime(racer.lapTimes.last(), format);
        }
        content.bestLap = RaceNumbers::format(racer.best_time, format);
        // Pace uses the lap time format only in free play; other race types pass "0" as the
        // format.
        content.pace = RaceNumbers::format(racer.Pace, freePlay ? format : QStringLiteral("0"));
        // A racer whose race has ended shows the done text instead of a last lap time.
        content.lastLap = racer.raceEnded ? Translations::t_done() : RaceNumbers::format(racer.lastLapTime, format);
        content.color = ownColors ? racer.theColor : racer.textColor;
        content.picture = racer.theImage;
        setRow(row, content);
        m_rowOfSlot[entry.slot] = row;
        ++row;
    }
    // Rows left over from an earlier, longer drawing are hidden. Rows that are already hidden are
    // skipped.
    for (; row < kControlArraySize && RankText(row); ++row) {
        if (!RankText(row)->isHidden()) {
            for (Label* label : rowLabels(row)) {
                label->hide();
            }
            RcCanvas(row)->hide();
        }
    }
}

void RaceScreenPage::showSlotTime(int slot, const QString& text)
{
    const int row = rowOfSlot(slot);
    // Row -1 means the slot is not on screen. The text is only set when it changes, to avoid a
    // repaint.
    if (row >= 0 && LapTimeText(row)->text() != text) {
        LapTimeText(row)->setText(text);
    }
}

int RaceScreenPage::rowOfSlot(int slot) const
{
    // Slots outside 0..kControlArraySize-1 have no entry and report -1.
    return slot >= 0 && slot < kControlArraySize ? m_rowOfSlot[slot] : -1;
}

void RaceScreenPage::refreshTimeRemaining()
{
    DB_TimeRemaining()->update();
}

void RaceScreenPage::DB_TimeRemaining_Paint(Canvas*, QPainter& g)
{
    QFont font = g.font();
    font.setBold(true);
    font.setPixelSize(32);
    g.setFont(font);
    g.setPen(QColor(255, 0, 0));
    // The text is bold, 32 pixels and red, with its baseline at y 32, so it starts at the canvas
    // top.
    g.drawText(0, 32, m_race.timeRemainingText);
}

void RaceScreenPage::startStopButton_Action(BevelButton*)
{
    emit startStopRequested();
}

void RaceScreenPage::stopRaceButton_Action(BevelButton*)
{
    emit endRaceRequested();
}

void RaceScreenPage::lookAtLiveStatisticsButton_Action(BevelButton*)
{
    emit liveStatisticsRequested();
}

bool RaceScreenPage::RankText_MouseDown(Label* control, int, int)
{
    // Each label handler passes its column and the control's array index, which is its row; the
    // time column has no handler.
    emit rowLabelPressed(RaceControl::RowColumn::Rank, control->index());
    return false;
}

bool RaceScreenPage::NameRankText_MouseDown(Label* control, int, int)
{
    emit rowLabelPressed(RaceControl::RowColumn::Name, control->index());
    return false;
}

bool RaceScreenPage::LapsRankText_MouseDown(Label* control, int, int)
{
    emit rowLabelPressed(RaceControl::RowColumn::Laps, control->index());
    return false;
}

bool RaceScreenPage::lastLapRankText_MouseDown(Label* control, int, int)
{
    emit rowLabelPressed(RaceControl::RowColumn::LastLap, control->index());
    return false;
}

bool RaceScreenPage::PageRankText_MouseDown(Label* control, int, int)
{
    emit rowLabelPressed(RaceControl::RowColumn::Pace, control->index());
    return false;
}

bool RaceScreenPage::BestLapRankText_MouseDown(Label* control, int, int)
{
    emit rowLabelPressed(RaceControl::RowColumn::BestLap, control->index());
    return false;
}

void RaceScreenPage::RcCanvas_DoubleClick(Canvas* control, int, int)
{
    // The row index comes from the canvas's array index.
    emit rowPictureDoubleClicked(control->index());
}

// Theme

void RaceScreenPage::applyTheme(const theme& applied)
{
    // Only the headings: the rows take their racers' colours.
    for (Label* label :
         {RankHeader(), NameHeader(), LapsHeader(), TimesHeader(), lastLapHeader(), PaceHeader(), bestLapHeader()}) {
        label->setTextColor(applied.raceScreenText);
    }
    // The rows take it when they are next emptied.
    const QImage empty = GM_MaskedComposite(applied.emptyRacer, applied.emptyRacer_Mask);
    // A theme without an empty-racer picture keeps the earlier one.
    if (!empty.isNull()) {
        m_emptyRacerPicture = empty;
    }
}

// Race

void RaceScreenPage::lockForRace(bool locked)
{
    // The start button stays enabled in both states, because during a race it serves as the stop
    // button.
    startStopButton()->setEnabled(true);
    stopRaceButton()->setEnabled(locked);
}
