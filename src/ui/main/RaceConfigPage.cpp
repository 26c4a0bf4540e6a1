#include "ui/main/RaceConfigPage.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <cmath>

#include "core/AllowedTextFilter.h"
#include "prefs/Preferences.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"
#include "themes/ThemePictures.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/main/RaceConfigPage.def"
#define BRENMOOR_CONTROL_OWNER RaceConfigPage
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// The number a field's text starts with: leading blanks, a sign, digits and one decimal point;
/// 0 when it starts with none ("12abc" is 12, "" and "abc" are 0).
double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

/// Rewrites a whole-number field as its number plus `step`; the field's change handler takes it
/// from there, also when the result is out of range.
void stepWhole(TextField& field, int step)
{
    field.setText(QString::number(std::llround(leadingNumber(field.text())) + step));
}

/// Rewrites a decimal field as its number plus `step`. The field holds at most two decimals, so
/// rounding to a millionth only drops the binary noise of the sum ("2.3" - 1 is "1.3").
void stepDecimal(TextField& field, int step)
{
    const double sum = leadingNumber(field.text()) + step;
    field.setText(RaceNumbers::shortest(std::round(sum * 1e6) / 1e6));
}

} // namespace

RaceConfigPage::RaceConfigPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

void RaceConfigPage::resizeEvent(QResizeEvent* event)
{
    WindowPage::resizeEvent(event);
    if (canvas_RC_mainLogo()) {
        const int windowHeight = event->size().height() + designedOrigin().y();
        canvas_RC_mainLogo()->setVisible(windowHeight >= kLogoMinimumWindowHeight);
    }
}

// Race name

void RaceConfigPage::eventNameField_Open(TextField*) {}

void RaceConfigPage::eventNameField_TextChange(TextField* control)
{
    m_race.eventName = control->text();
}

bool RaceConfigPage::eventNameField_KeyDown(TextField*, const QString& key)
{
    return !AllowedTextFilter::accepts(key);
}

// Step buttons: each rewrites its own row's field, with no bound of its own.

void RaceConfigPage::addToLapsButton_Action(BevelButton*)
{
    stepWhole(*lapsField(), 1);
}

void RaceConfigPage::removeFromLapsButton_Action(BevelButton*)
{
    stepWhole(*lapsField(), -1);
}

void RaceConfigPage::addToTimeLimitButton_Action(BevelButton*)
{
    stepDecimal(*timeLimitField(), 1);
}

void RaceConfigPage::removeFromTimeLimitButton_Action(BevelButton*)
{
    stepDecimal(*timeLimitField(), -1);
}

void RaceConfigPage::addToMinLapTimeButton_Action(BevelButton*)
{
    stepDecimal(*minLapTimeField(), 1);
}

void RaceConfigPage::removeFromMinLapTimeButton_Action(BevelButton*)
{
    stepDecimal(*minLapTimeField(), -1);
}

void RaceConfigPage::addToCountDownTimeButton_Action(BevelButton*)
{
    stepWhole(*countDownTimeField(), 1);
}

void RaceConfigPage::removeFromCountDownTimeButton_Action(BevelButton*)
{
    stepWhole(*countDownTimeField(), -1);
}

void RaceConfigPage::addToEndCountDownTimeButton_Action(BevelButton*)
{
    stepWhole(*endingCountDownTimeField1(), 1);
}

void RaceConfigPage::removeFromEndCountDownTimeButton_Action(BevelButton*)
{
    stepWhole(*endingCountDownTimeField1(), -1);
}

void RaceConfigPage::addToTimeOutButton_Action(BevelButton*)
{
    stepWhole(*timeOutField(), 1);
}

void RaceConfigPage::removeFromTimeOutButton_Action(BevelButton*)
{
    stepWhole(*timeOutField(), -1);
}

// The race settings: what a choice or a field stores in the race object and the preferences,
// and which rows a race type enables, belong to race configuration.

void RaceConfigPage::raceTypePopUpBox_Change(PopupMenu*) {}

void RaceConfigPage::roundTypePopUpMenu_Change(PopupMenu*) {}

void RaceConfigPage::lapsField_TextChange(TextField*) {}

void RaceConfigPage::timeLimitField_TextChange(TextField*) {}

void RaceConfigPage::minLapTimeField_TextChange(TextField*) {}

void RaceConfigPage::countDownTimeField_TextChange(TextField*) {}

void RaceConfigPage::endingCountDownTimeField1_TextChange(TextField*) {}

void RaceConfigPage::timeOutField_TextChange(TextField*) {}

void RaceConfigPage::checkBox_RC_AutoName_Action(CheckBox*) {}

void RaceConfigPage::LapIndicationPopUpMenu_Change(PopupMenu*) {}

void RaceConfigPage::CheckBox_GC_AnnouceRanks_Action(CheckBox*) {}

void RaceConfigPage::PopupMenu_GC_RankAnnoucementTiming_Change(PopupMenu*) {}

void RaceConfigPage::Popupmenu_RC_RankMethod_Change(PopupMenu*) {}

void RaceConfigPage::CheckBox_RC_EndingHorn_Action(CheckBox*) {}

void RaceConfigPage::Popupmenu_RC_RankChangeAnnounce_Change(PopupMenu*) {}

void RaceConfigPage::Popupmenu_RC_CountdownType_Change(PopupMenu*) {}

void RaceConfigPage::Popupmenu_RC_BestLapAnnounce_Change(PopupMenu*) {}

void RaceConfigPage::PopupMenu_GC_RankAnnoucementTiming_Open(PopupMenu* control)
{
    // No match keeps the designed "4".
    const int row = control->findText(m_preferences.readS(QStringLiteral("rankAnnInterval")), Qt::MatchFixedString);
    if (row >= 0) {
        control->setListIndex(row);
    }
}

// Race profiles: listing, loading, creating, saving and deleting them belong to race
// configuration; until then the menu holds its empty first row alone.

void RaceConfigPage::PopupMenu_RC_profile_Open(PopupMenu* control)
{
    control->addItem(QString());
    control->setListIndex(0);
}

void RaceConfigPage::PopupMenu_RC_profile_Change(PopupMenu*) {}

void RaceConfigPage::PushButton_RC_Create_Action(PushButton*) {}

void RaceConfigPage::PushButton_RC_Delete_Action(PushButton*) {}

void RaceConfigPage::PushButton_RC_Save_Action(PushButton*) {}

// Start

void RaceConfigPage::startRaceButton_Action(BevelButton*)
{
    emit startOrStopRaceRequested();
}

// Theme

void RaceConfigPage::applyTheme(const theme& applied)
{
    const QImage logo = GM_ThemeLogo(applied);
    if (!logo.isNull()) {
        canvas_RC_mainLogo()->setBackdrop(logo);
    }
    for (Label* label : {StaticText_RC_Options(), StaticText_RC_AutoName()}) {
        label->setTextColor(applied.raceConfigScreenText1);
    }
    for (Label* label : {StaticText_RC_RaceName(), StaticText_RC_Profile()}) {
        label->setTextColor(applied.raceConfigScreenText2);
    }
    for (Label* label : {StaticText_RC_RaceType(),
                         StaticText_RC_Laps(),
                         StaticText_RC_TimeLimit(),
                         StaticText_RC_MinTime(),
                         StaticText_RC_RoundType(),
                         StaticText_RC_CountDown(),
                         StaticText_RC_EndCountDown(),
                         StaticText_RC_Timeout(),
                         StaticText_RC_LapInd(),
                         StaticText_GC_AnnouceRanks(),
                         StaticText_GC_RankAnnounceInt(),
                         StaticText_RC_RankMethod(),
                         StaticText_RC_RankChangeAnnounce(),
                         StaticText_RC_EndingHorn(),
                         StaticText_RC_CountdownType(),
                         StaticText_RC_BestLapAnnounce()}) {
        label->setTextColor(applied.raceConfigScreenText3);
    }
}
