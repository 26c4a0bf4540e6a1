/*
 * Shows and edits the race settings: each user change goes to the RaceSettings member, which
 * returns a RaceConfigView, and applyView puts that view on the controls. applyView blocks each
 * control's signals while it sets it, so showing a view never re-enters the change handlers and
 * sends the value back. The step buttons only rewrite a field's text; the field's own change
 * handler then reports it like typing would. While a race runs, lockForRace disables the
 * kRaceLocked controls whatever the view says, and the page is first filled when the profile
 * pop-up opens, after every control exists.
 */
#include "ui/main/RaceConfigPage.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "core/AllowedTextFilter.h"
#include "prefs/Preferences.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"
#include "texts/Translations.h"
#include "themes/ThemePictures.h"
#include "themes/theme.h"
#include "ui/main/manageRaceProfiles.h"
#include "ui/widgets/ControlBuilder.h"

// Names the control list and its owning class for the definitions included next.
#define BRENMOOR_CONTROLS "ui/main/RaceConfigPage.def"
#define BRENMOOR_CONTROL_OWNER RaceConfigPage
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// The number a field's text starts with: leading blanks, a sign, digits and one decimal point;
/// 0 when it starts with none ("12abc" is 12, "" and "abc" are 0).
double leadingDecimal(const QString& text)
{
    // Capture 1 holds the sign and the number without the leading blanks: " -3.5x" gives -3.5,
    // ".5" gives 0.5 and "5." gives 5. The expression is static, so it is compiled once for all
    // calls.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

/// Rewrites a whole-number field as its number plus `step`; the field's change handler takes it
/// from there, also when the result is out of range.
void stepWhole(TextField& field, int step)
{
    // std::llround rounds halves away from zero, so "2.5" stepped by 1 becomes 3 + 1 = "4", and
    // "abc" stepped by -1 becomes "-1". The field's signals are not blocked here, so its change
    // handler runs.
    field.setText(QString::number(std::llround(leadingDecimal(field.text())) + step));
}

/// Rewrites a decimal field as its number plus `step`. The field holds at most two decimals, so
/// rounding to a millionth only drops the binary noise of the sum ("2.3" - 1 is "1.3").
void stepDecimal(TextField& field, int step)
{
    // Example: "2.3" stepped by -1 sums to about 1.2999999999999998; scaling by a million,
    // rounding and scaling back gives 1.3, which is handed to RaceNumbers::shortest for the text.
    const double sum = leadingDecimal(field.text()) + step;
    field.setText(RaceNumbers::shortest(std::round(sum * 1e6) / 1e6));
}

/// The controls a race locks, in the order they are locked.
const char* const kRaceLocked[] = {"startRaceButton",
                                   "raceTypePopUpBox",
                                   "lapsField",
                                   "addToLapsButton",
                                   "removeFromLapsButton",
                                   "timeLimitField",
                                   "addToTimeLimitButton",
                                   "removeFromTimeLimitButton",
                                   "minLapTimeField",
                                   "addToMinLapTimeButton",
                                   "removeFromMinLapTimeButton",
                                   "countDownTimeField",
                                   "addToCountDownTimeButton",
                                   "removeFromCountDownTimeButton",
                                   "roundTypePopUpMenu"};

// Linear search over the fifteen locked names, compared exactly and case-sensitively.
bool isRaceLocked(const QString& name)
{
    return std::any_of(std::begin(kRaceLocked), std::end(kRaceLocked), [&](const char* locked) {
        return name == QLatin1String(locked);
    });
}

} // namespace

// The database is handed only to the settings; the page keeps no pointer of its own.
RaceConfigPage::RaceConfigPage(
    raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
    , m_settings(race, preferences, db)
{}

// Loads the settings and shows the view they return.
void RaceConfigPage::openSettings()
{
    applyView(m_settings.open());
}

// RaceNumberField::Count is a bound, not a field, so it and any other value give null; showText
// skips a null field.
TextField* RaceConfigPage::numberField(RaceNumberField field) const
{
    switch (field) {
    case RaceNumberField::Laps:
        return lapsField();
    case RaceNumberField::TimeLimit:
        return timeLimitField();
    case RaceNumberField::MinLapTime:
        return minLapTimeField();
    case RaceNumberField::CountDown:
        return countDownTimeField();
    case RaceNumberField::EndCountDown:
        return endingCountDownTimeField1();
    case RaceNumberField::TimeOut:
        return timeOutField();
    case RaceNumberField::Count:
        break;
    }
    return nullptr;
}

namespace {

// A null menu is skipped. The row is set only when it differs, and with signals blocked, so the
// menu's _Change handler does not report it back to the settings.
void showRow(PopupMenu* menu, int row)
{
    if (menu && menu->listIndex() != row) {
        const QSignalBlocker blocker(menu);
        menu->setListIndex(row);
    }
}

// Same pattern as showRow for a check box: no change when already in the wanted state, and no
// _Action handler while setting it.
void showTicked(CheckBox* box, bool ticked)
{
    if (box && box->isChecked() != ticked) {
        const QSignalBlocker blocker(box);
        box->setChecked(ticked);
    }
}

// The text is replaced only when it differs, so a field being typed in keeps its contents; a
// cursor of -1 leaves the cursor where setText or the user put it.
void showText(TextField* field, const QString& text, int cursor)
{
    if (!field) {
        return;
    }
    const QSignalBlocker blocker(field);
    if (field->text() != text) {
        field->setText(text);
    }
    if (cursor >= 0) {
        field->setCursorPosition(cursor);
    }
}

} // namespace

void RaceConfigPage::applyView(const RaceConfigView& view)
{
    showRow(raceTypePopUpBox(), view.raceTypeRow);
    showRow(roundTypePopUpMenu(), view.roundTypeRow);
    showRow(LapIndicationPopUpMenu(), view.lapIndicationRow);
    showRow(Popupmenu_RC_RankMethod(), view.rankMethodRow);
    showRow(Popupmenu_RC_RankChangeAnnounce(), view.rankChangeRow);
    showRow(Popupmenu_RC_BestLapAnnounce(), view.bestLapRow);
    showRow(Popupmenu_RC_CountdownType(), view.countdownTypeRow);
    showRow(PopupMenu_GC_RankAnnoucementTiming(), view.rankIntervalRow);
    for (int i = 0; i < RaceConfigView::kFields; ++i) {
        // The index is cast to the enum for the field and to size_t for the view's arrays, which
        // hold kFields entries each.
        showText(numberField(RaceNumberField(i)), view.fieldTexts[size_t(i)], view.fieldCursor[size_t(i)]);
    }
    showText(eventNameField(), view.eventNameText, -1);
    showTicked(checkBox_RC_AutoName(), view.autoName);
    showTicked(CheckBox_RC_EndingHorn(), view.endingHorn);
    showTicked(CheckBox_GC_AnnouceRanks(), view.announceRanks);
    // Every control that a group lists is re-enabled from the rules, so the race lock and the
    // group switches are both honoured on every view.
    for (int group = 0; group < RaceConfigView::kGroups; ++group) {
        for (const QString& name : RaceSettings::groupControls(RaceConfigGroup(group))) {
            if (QWidget* control = controlByName(name)) {
                control->setEnabled(enabledByRules(view, name));
            }
        }
    }
    // The profile rows are compared with the view's list and rebuilt only when they differ; the
    // chosen row is set every time, inside the same signal block.
    if (PopupMenu* profiles = PopupMenu_RC_profile()) {
        const QSignalBlocker blocker(profiles);
        QStringList shown;
        for (int row = 0; row < profiles->count(); ++row) {
            shown.append(profiles->itemText(row));
        }
        if (shown != view.profileRows) {
            profiles->clear();
            profiles->addItems(view.profileRows);
        }
        profiles->setListIndex(view.profileRow);
    }
}

// The race lock wins over everything. Otherwise the first group that lists the name decides, and a
// name no group lists stays enabled.
bool RaceConfigPage::enabledByRules(const RaceConfigView& view, const QString& name) const
{
    if (m_lockedForRace && isRaceLocked(name)) {
        return false;
    }
    for (int group = 0; group < RaceConfigView::kGroups; ++group) {
        if (RaceSettings::groupControls(RaceConfigGroup(group)).contains(name)) {
            return view.enabled[size_t(group)];
        }
    }
    return true;
}

// Only the locked controls are re-evaluated, against the settings' current view, so unlocking
// gives each of them back the state that view asks for.
void RaceConfigPage::lockForRace(bool locked)
{
    m_lockedForRace = locked;
    for (const char* name : kRaceLocked) {
        const QString controlName = QString::fromLatin1(name);
        if (QWidget* control = controlByName(controlName)) {
            control->setEnabled(enabledByRules(m_settings.view(), controlName));
        }
    }
}

// The raw text goes to the settings, which decide what the fields and the rest of the page then
// show.
void RaceConfigPage::fieldChanged(RaceNumberField field, TextField* control)
{
    applyView(m_settings.fieldTextChanged(field, control->text()));
}

// The view is reapplied only for Created; any other result leaves the page as it is and is
// returned to the caller to report.
RaceSettings::CreateResult RaceConfigPage::createProfile(const QString& name)
{
    const RaceSettings::CreateResult result = m_settings.createProfile(name);
    if (result == RaceSettings::CreateResult::Created) {
        applyView(m_settings.view());
    }
    return result;
}

void RaceConfigPage::resizeEvent(QResizeEvent* event)
{
    WindowPage::resizeEvent(event);
    if (canvas_RC_mainLogo()) {
        // The event's size is the content area, so the designed origin's height is added back to
        // compare a window height with the limit; the logo hides in shorter windows.
        const int windowHeight = event->size().height() + designedOrigin().y();
        canvas_RC_mainLogo()->setVisible(windowHeight >= kLogoMinimumWindowHeight);
    }
}

// Race name

void RaceConfigPage::eventNameField_Open(TextField*) {}

void RaceConfigPage::eventNameField_TextChange(TextField* control)
{
    applyView(m_settings.eventNameChanged(control->text()));
}

// Returns true for a key the allowed-text filter does not accept, and false for one it accepts.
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
    // The time limit and the minimum lap time take decimals, so they step through stepDecimal; the
    // other fields are whole numbers.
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

// The race settings: each change goes to the settings, which say what the page shows then.

void RaceConfigPage::raceTypePopUpBox_Change(PopupMenu* control)
{
    // Each pop-up and check box below reports its new row or state to the settings and shows the
    // view they return.
    applyView(m_settings.raceTypeChanged(control->listIndex()));
}

void RaceConfigPage::roundTypePopUpMenu_Change(PopupMenu* control)
{
    applyView(m_settings.roundTypeChanged(control->listIndex()));
}

void RaceConfigPage::lapsField_TextChange(TextField* control)
{
    fieldChanged(RaceNumberField::Laps, control);
}

void RaceConfigPage::timeLimitField_TextChange(TextField* control)
{
    fieldChanged(RaceNumberField::TimeLimit, control);
}

void RaceConfigPage::minLapTimeField_TextChange(TextField* control)
{
    fieldChanged(RaceNumberField::MinLapTime, control);
}

void RaceConfigPage::countDownTimeField_TextChange(TextField* control)
{
    fieldChanged(RaceNumberField::CountDown, control);
}

void RaceConfigPage::endingCountDownTimeField1_TextChange(TextField* control)
{
    fieldChanged(RaceNumberField::EndCountDown, control);
}

void RaceConfigPage::timeOutField_TextChange(TextField* control)
{
    fieldChanged(RaceNumberField::TimeOut, control);
}

void RaceConfigPage::checkBox_RC_AutoName_Action(CheckBox* control)
{
    applyView(m_settings.autoNameToggled(control->isChecked()));
}

void RaceConfigPage::LapIndicationPopUpMenu_Change(PopupMenu* control)
{
    applyView(m_settings.lapIndicationChanged(control->listIndex()));
}

void RaceConfigPage::CheckBox_GC_AnnouceRanks_Action(CheckBox* control)
{
    applyView(m_settings.announceRanksToggled(control->isChecked()));
}

void RaceConfigPage::PopupMenu_GC_RankAnnoucementTiming_Change(PopupMenu* control)
{
    applyView(m_settings.rankIntervalChanged(control->listIndex()));
}

void RaceConfigPage::Popupmenu_RC_RankMethod_Change(PopupMenu* control)
{
    applyView(m_settings.rankMethodChanged(control->listIndex()));
}

void RaceConfigPage::CheckBox_RC_EndingHorn_Action(CheckBox* control)
{
    applyView(m_settings.endingHornToggled(control->isChecked()));
}

void RaceConfigPage::Popupmenu_RC_RankChangeAnnounce_Change(PopupMenu* control)
{
    applyView(m_settings.rankChangeAnnounceChanged(control->listIndex()));
}

void RaceConfigPage::Popupmenu_RC_CountdownType_Change(PopupMenu* control)
{
    applyView(m_settings.countdownTypeChanged(control->listIndex()));
}

void RaceConfigPage::Popupmenu_RC_BestLapAnnounce_Change(PopupMenu* control)
{
    applyView(m_settings.bestLapAnnounceChanged(control->listIndex()));
}

void RaceConfigPage::PopupMenu_GC_RankAnnoucementTiming_Open(PopupMenu* control)
{
    // No match keeps the designed "4".
    const int row = control->findText(m_preferences.readS(QStringLiteral("rankAnnInterval")), Qt::MatchFixedString);
    if (row >= 0) {
        control->setListIndex(row);
    }
}

// Race profiles

void RaceConfigPage::PopupMenu_RC_profile_Open(PopupMenu*)
{
    // The profiles and the page are filled here, once every control exists.
    openSettings();
}

void RaceConfigPage::PopupMenu_RC_profile_Change(PopupMenu* control)
{
    applyView(m_settings.profileChosen(control->listIndex()));
}

void RaceConfigPage::PushButton_RC_Create_Action(PushButton*)
{
    // Not modal: every press opens another dialog, and the page stays usable.
    auto* dialog = new manageRaceProfiles(*this);
    dialog->show();
}

void RaceConfigPage::PushButton_RC_Delete_Action(PushButton*)
{
    applyView(m_settings.deleteProfile());
}

void RaceConfigPage::PushButton_RC_Save_Action(PushButton*)
{
    // The notice appears only when the save succeeded; other results show nothing here.
    if (m_settings.saveProfile() == RaceProfiles::SaveResult::Saved) {
        emit noticeRequested(ControlBuilder::resolveText(QStringLiteral("#t_saved")), 1);
    }
}

// Start

void RaceConfigPage::startRaceButton_Action(BevelButton*)
{
    // The page only asks; starting or stopping the race is done by whoever handles the signal.
    emit startOrStopRaceRequested();
}

// Theme

void RaceConfigPage::applyTheme(const theme& applied)
{
    const QImage logo = GM_ThemeLogo(applied);
    // A theme without a logo leaves the current backdrop in place.
    if (!logo.isNull()) {
        canvas_RC_mainLogo()->setBackdrop(logo);
    }
    // The labels fall into three groups, each coloured by one of the theme's three race-config
    // text colours.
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
