/*
 * Fills the general configuration page's controls from the preferences and writes each user change
 * back to them. Where another part of the program must act (club logo, theme editor, ports, racer
 * import and export, e-mail), the page emits a signal instead of acting itself. The user-change
 * handlers that write a preference do so only while windowOpened is set, so changes made while it
 * is unset write nothing. Pop-up rows are matched to stored texts through selectText and
 * closePromptRow. The three port pop-ups share one filler that makes them editable so a path can
 * be typed, and each save button checks the typed name before asking for that port to be saved.
 */
#include "ui/main/GeneralConfigPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>

#include "core/AllowedTextFilter.h"
#include "core/ColorDialogs.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/ImportData.h"
#include "core/Notifier.h"
#include "hardware/LapCounterMakes.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"
#include "raceday/LapInput.h"
#include "reports/InventoryReport.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/widgets/PictureScaling.h"

// Names the control list and the owning class for ControlDefinitions.inc, which is included right
// after.
#define BRENMOOR_CONTROLS "ui/main/GeneralConfigPage.def"
#define BRENMOOR_CONTROL_OWNER GeneralConfigPage
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// The preference of each row of the racer-field list.
constexpr const char* kRacerFieldPreferences[] = {"editRacersEmail",
                                                  "editRacersScale",
                                                  "editRacersChassis",
                                                  "editRacersClass",
                                                  "editRacersMake",
                                                  "editRacersModel",
                                                  "editRacersMotor",
                                                  "editRacersCrystal"};

/// What the close-prompt rows store, whatever their translated items show.
constexpr const char* kClosePrompts[] = {"Always", "When Racing", "Never"};

/// The close-prompt row of a stored value, letter case ignored; -1 for a value of no row.
int closePromptRow(const QString& stored)
{
    for (int row = 0; row < int(std::size(kClosePrompts)); ++row) {
        // Compares with the stored value rather than the row's translated text, so a stored "when
        // racing" gives row 1 whatever row 1 shows.
        if (stored.compare(QLatin1String(kClosePrompts[row]), Qt::CaseInsensitive) == 0) {
            return row;
        }
    }
    return -1;
}

/// Longest vacuum caption drawn at the designed size.
constexpr qsizetype kLongestFullSizeMaintCaption = 18;

/// Selects the first row whose text equals `text`, letter case ignored; false when none does.
bool selectText(PopupMenu& popup, const QString& text)
{
    // MatchFixedString without MatchCaseSensitive compares whole texts and ignores case, so "auto"
    // finds a row "Auto" but not "Automatic".
    const int row = popup.findText(text, Qt::MatchFixedString);
    if (row < 0) {
        return false;
    }
    popup.setListIndex(row);
    return true;
}

/// A stored port that names a port (neither "none" nor empty, letter case ignored).
bool namesAPort(const QString& stored)
{
    // Both "NONE" and an empty string count as no port.
    return !stored.isEmpty() && stored.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
}

/// A port known by its path rather than by the system's list: one that exists as a file.
bool isPortPath(const QString& name)
{
    // A name without '/' never counts as a path, whether or not a file of that name exists.
    return name.contains(QLatin1Char('/')) && QFileInfo::exists(name);
}

} // namespace

GeneralConfigPage::GeneralConfigPage(
    raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
    , quitProgram([] { QCoreApplication::quit(); })
    , m_db(db)
{}

// Filling

void GeneralConfigPage::fillFromSettings()
{
    Preferences& p = m_preferences;
    CheckBox_GC_Audio()->setChecked(p.readB(QStringLiteral("useAudio")));
    CheckBox_ST_DisableLiveGraphing()->setChecked(p.readB(QStringLiteral("disableLiveGraphing")));
    CheckBox_GC_CheckUpdate()->setChecked(p.readB(QStringLiteral("checkForUpdates")));
    // Only the exact text "*" ticks the racer colour box; any other stored text, "0" included,
    // leaves it unticked.
    CheckBox_GC_RacerColors()->setChecked(p.readS(QStringLiteral("editRacersColor")) == QLatin1String("*"));
    EditField_GC_ClubName()->setText(p.readS(QStringLiteral("clubName")));
    showClubLogo();
    EditField_GC_EmailAdmins()->setText(p.readS(QStringLiteral("emailAdmins")));
    EditField_GC_EmailPassword()->setText(p.readS(QStringLiteral("emailPassword")));
    EditField_GC_EmailPort()->setText(p.readS(QStringLiteral("emailPort")));
    EditField_GC_EmailServer()->setText(p.readS(QStringLiteral("emailServer")));
    EditField_GC_EmailUsername()->setText(p.readS(QStringLiteral("emailUsername")));
    // A stored row the pop-up does not have (only a changed database holds one) shows the first.
    const std::pair<PopupMenu*, const char*> emailRows[] = {{PopupMenu_GC_EmailRecipients(), "emailRecipients"},
                                                            {PopupMenu_GC_EmailReports(), "emailRaceReports"}};
    for (const auto& [popup, key] : emailRows) {
        const int row = p.readI(QString::fromLatin1(key));
        popup->setListIndex(row >= 0 && row < popup->count() ? row : 0);
    }
    CheckBox_GC_EmailSSL()->setChecked(p.readB(QStringLiteral("emailEncrypt")));
    EditField_GC_EmailFrom()->setText(p.readS(QStringLiteral("emailFrom")));

    // A missing or unknown closePrompt is stored as "When Racing" (row 1 of kClosePrompts) before
    // it is shown, so the pop-up and the preference agree.
    int closeRow = closePromptRow(p.readS(QStringLiteral("closePrompt")));
    if (closeRow < 0) {
        p.write(QStringLiteral("closePrompt"), QStringLiteral("When Racing"));
        closeRow = 1;
    }
    PopupMenu1_GC_ClosePrompt()->setListIndex(closeRow);

    const int accuracy = p.readI(QStringLiteral("lapTimeSetting"));
    // Only 1 and 2 are kept; 0, a missing value or any other number shows row 0, the automatic
    // accuracy.
    PopupMenu_GC_HWAccuracy()->setListIndex(accuracy == 1 || accuracy == 2 ? accuracy : 0);

    Listbox& fields = *Listbox_GC_EditRacerFields();
    // Rows pair with kRacerFieldPreferences by position; extra rows, or preferences without a row,
    // are left untouched.
    for (int row = 0; row < fields.rowCount() && row < int(std::size(kRacerFieldPreferences)); ++row) {
        // Column 1 is the checkable "visible" column set up when the list opens.
        fields.setCellCheck(row, 1, p.readS(QString::fromLatin1(kRacerFieldPreferences[row])) == QLatin1String("*"));
    }
}

void GeneralConfigPage::showClubLogo()
{
    Canvas& logo = *Canvas_GC_ClubLogo();
    // The logo is fitted to the canvas's width and height as they are at the time of the call.
    logo.setBackdrop(scalePicture(m_preferences.clubLogo, logo.width(), logo.height(), true));
}

// Placement

void GeneralConfigPage::placeGroupBoxes(int windowHeight)
{
    // The first group box stands for all six: without it, none are placed.
    if (!GroupBox_GC_Clubs()) {
        return;
    }
    const bool tall = windowHeight >= kTallWindowHeight;
    // Tops are designed window positions turned into page positions by subtracting the designed
    // origin; e.g. an origin y of 40 in a tall window puts the upper row at 60 and the lower at
    // 310.
    const int upperTop = (tall ? 100 : 92) - designedOrigin().y();
    const int lowerTop = (tall ? 350 : 330) - designedOrigin().y();
    // Only the vertical position changes; each box keeps its designed x.
    for (GroupBox* box : {GroupBox_GC_Clubs(), GroupBox_GC_GeneralSettings(), GroupBox_GC_GUI()}) {
        box->move(box->x(), upperTop);
    }
    for (GroupBox* box : {GroupBox_GC_Hardware(), GroupBox_GC_Database(), GroupBox_GC_Email()}) {
        box->move(box->x(), lowerTop);
    }
}

void GeneralConfigPage::resizeEvent(QResizeEvent* event)
{
    WindowPage::resizeEvent(event);
    // The page height plus the origin's y gives back the window height that placeGroupBoxes
    // compares with kTallWindowHeight.
    placeGroupBoxes(event->size().height() + designedOrigin().y());
}

// Clubs

void GeneralConfigPage::EditField_GC_ClubName_TextChange(TextField* control)
{
    if (windowOpened) {
        // Each change of the text is written at once; there is no separate save step.
        m_preferences.write(QStringLiteral("clubName"), control->text());
    }
}

bool GeneralConfigPage::EditField_GC_ClubName_KeyDown(TextField*, const QString& key)
{
    // The result is the negation of the filter's answer: true exactly for a key that
    // AllowedTextFilter::accepts refuses.
    return !AllowedTextFilter::accepts(key);
}

// Choosing the club logo belongs to the window's logo picker.

void GeneralConfigPage::BevelButton_GC_Browse_Action(PushButton*)
{
    emit clubLogoRequested();
}

bool GeneralConfigPage::Canvas_GC_ClubLogo_MouseDown(Canvas*, int, int)
{
    emit clubLogoRequested();
    return false;
}

// General settings

void GeneralConfigPage::CheckBox_GC_Audio_Action(CheckBox* control)
{
    if (!windowOpened) {
        return;
    }
    const bool on = control->isChecked();
    // The live flag and the stored preference are both set before the signal goes out, so a
    // receiver reading either sees the new value.
    m_preferences.useAudio = on;
    m_preferences.write(QStringLiteral("useAudio"), on);
    emit audioSwitched(on);
}

void GeneralConfigPage::StaticText_GC_Audio_Open(Label* control)
{
    control->setText(Translations::t_audio());
}

void GeneralConfigPage::CheckBox_GC_CheckUpdate_Action(CheckBox* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("checkForUpdates"), control->isChecked());
    }
}

void GeneralConfigPage::PopupMenu_GC_SpeechFile_Open(PopupMenu* control)
{
    // language.xml is added before the folder's files, so row 0, which is picked for an empty
    // stored name, is that file.
    control->addItem(QStringLiteral("language.xml"));
    const QDir folder(GM_PathBeside(QStringLiteral("translations")));
    for (const QFileInfo& item :
         folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (!item.isDir()) {
            control->addItem(item.fileName());
        }
    }
    const QString stored = m_preferences.readS(QStringLiteral("languageFile"));
    if (stored.isEmpty()) {
        control->setListIndex(0);
    } else {
        // A stored name that matches no row leaves the selection as it was.
        selectText(*control, stored);
    }
}

void GeneralConfigPage::PopupMenu_GC_SpeechFile_Change(PopupMenu* control)
{
    if (!windowOpened || control->listIndex() < 0) {
        return;
    }
    m_preferences.write(QStringLiteral("languageFile"), control->currentText());
    // The write comes first, so readSpeechText runs with the new languageFile already stored.
    m_preferences.readSpeechText();
}

void GeneralConfigPage::PopupMenu_GC_MaxRankAnnounced_Open(PopupMenu* control)
{
    // The stored value is the row's own text, e.g. "3" selects the row "3"; a value that matches
    // no row leaves the selection alone.
    selectText(*control, m_preferences.readS(QStringLiteral("maxRankAnnounced")));
}

void GeneralConfigPage::PopupMenu_GC_MaxRankAnnounced_Change(PopupMenu* control)
{
    if (windowOpened && control->listIndex() >= 0) {
        m_preferences.write(QStringLiteral("maxRankAnnounced"), control->currentText());
    }
}

void GeneralConfigPage::PushButton_GC_ImportAll_Action(PushButton*)
{
    // The import asks, reports and puts everything back by itself; only a finished one ends the
    // run, since the database connection is closed then.
    const std::shared_ptr<TimedNotice> wait = GM_TimedNotice(Translations::t_pleasewait(), 30);
    wait->show();
    const bool imported = GM_ImportData();
    // The wait notice is timed out whether the import finished or not.
    wait->timeOut();
    if (imported) {
        // databaseReplaced goes out before the message box, so its receivers act before the
        // program is quit.
        emit databaseReplaced();
        GM_MsgBox(Translations::t_applicationwillcloserelaunch());
        quitProgram();
    }
}

// Display

void GeneralConfigPage::Listbox_GC_SlotColors_Open(Listbox* control)
{
    control->setHeadings({Translations::t_slotcolors()});
    // Fifty fixed rows, slot 1 in row 0; the row index is also the index into slotColors.
    for (int slot = 1; slot <= 50; ++slot) {
        control->addRow({Translations::slotRowText(slot)});
    }
}

bool GeneralConfigPage::Listbox_GC_SlotColors_CellTextPaint(Listbox*, QPainter& g, int row, int, int, int)
{
    // Each slot's name is written in the slot's colour; the list draws it.
    g.setPen(m_preferences.slotColors.value(row, QColor(0, 0, 0)));
    return false;
}

bool GeneralConfigPage::Listbox_GC_SlotColors_CellClick(Listbox* control, int row, int, int, int)
{
    if (!windowOpened || row < 0 || row >= m_preferences.slotColors.size()) {
        return false;
    }
    // An empty result (no colour picked) changes nothing, though the list is still repainted
    // below.
    if (const auto picked = GM_PickColor(Translations::t_selectacolor(), m_preferences.slotColors[row])) {
        const QColor color = *picked;
        m_preferences.slotColors[row] = color;
        // Each slot has its own key, made from the row index; e.g. row 3 is stored as slotColors3.
        m_preferences.write(QStringLiteral("slotColors") + QString::number(row), color);
        // Only the racer that holds this very slot in the running race takes the new colour;
        // the racers of the list keep theirs.
        if (row < int(m_race.M_Slots.size()) && m_race.slotsEnabled[row] && m_race.M_Slots[row]) {
            m_race.M_Slots[row]->textColor = color;
        }
        emit slotColorChanged(row);
    }
    // Repaints the rows so the changed slot shows in its new colour.
    control->viewport()->update();
    return false;
}

void GeneralConfigPage::Listbox_GC_EditRacerFields_Open(Listbox* control)
{
    control->setColumnCheckable(1, true);
    control->setHeadings({Translations::t_field(), Translations::t_visible()});
}

bool GeneralConfigPage::Listbox_GC_EditRacerFields_CellBackgroundPaint(Listbox*, QPainter& g, int row, int)
{
    Listbox::paintEvenRow(g, row);
    return false;
}

void GeneralConfigPage::Listbox_GC_EditRacerFields_CellAction(Listbox* control, int row, int column)
{
    // Only the check column counts, and only for rows that have a preference in
    // kRacerFieldPreferences.
    if (!windowOpened || column != 1 || row < 0 || row >= int(std::size(kRacerFieldPreferences))) {
        return;
    }
    // A ticked box is stored as "*" and an unticked one as "0", the same texts that
    // fillFromSettings tests.
    const QString shown = control->cellCheck(row, column) ? QStringLiteral("*") : QStringLiteral("0");
    m_preferences.write(QString::fromLatin1(kRacerFieldPreferences[row]), shown);
    // The racer colour box emits this same signal when it changes.
    emit editRacerFieldsChanged();
}

void GeneralConfigPage::PopupMenu_GC_rowSpacing_Open(PopupMenu* control)
{
    // The current spacing is matched by its number's text, e.g. 4 finds the row "4"; with no such
    // row the pop-up stays as it is.
    selectText(*control, QString::number(m_preferences.rowSpacing));
}

void GeneralConfigPage::PopupMenu_GC_rowSpacing_Change(PopupMenu* control)
{
    if (!windowOpened || control->listIndex() < 0) {
        return;
    }
    // A row text that is not a number gives 0 here.
    const int spacing = control->currentText().toInt();
    m_preferences.rowSpacing = spacing;
    m_preferences.write(QStringLiteral("rowSpacing"), spacing);
    emit rowSpacingChanged(spacing);
}

void GeneralConfigPage::CheckBox_ST_DisableLiveGraphing_Action(CheckBox* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("disableLiveGraphing"), control->isChecked());
    }
}

void GeneralConfigPage::CheckBox_GC_RacerColors_Action(CheckBox* control)
{
    if (!windowOpened) {
        return;
    }
    // Stored as "*" or "0", like the racer-field rows.
    m_preferences.write(QStringLiteral("editRacersColor"), control->isChecked() ? "*" : "0");
    emit editRacerFieldsChanged();
}

void GeneralConfigPage::PopupMenu1_GC_SelectTheme_Open(PopupMenu* control)
{
    control->addItems(m_theme.listThemes());
    const QString stored = m_preferences.readS(QStringLiteral("themeName"));
    if (stored.isEmpty()) {
        // With no stored name the first theme is shown, or nothing when no themes are listed.
        control->setListIndex(control->count() > 0 ? 0 : -1);
    } else if (const QString chosen = m_theme.storedName(stored); !chosen.isEmpty()) {
        // The theme the stored name stands for, in any letter case, as the theme is loaded.
        control->setListIndex(control->findText(chosen, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }
}

void GeneralConfigPage::PopupMenu1_GC_SelectTheme_Change(PopupMenu* control)
{
    if (!windowOpened || control->listIndex() < 0) {
        return;
    }
    // The notice shows while m_theme.set runs and is timed out when it returns.
    const std::shared_ptr<TimedNotice> changing = GM_TimedNotice(Translations::t_changingtheme(), 100);
    changing->show();
    const QString name = control->currentText();
    // The name is stored before the theme is set.
    m_preferences.write(QStringLiteral("themeName"), name);
    m_theme.set(name);
    changing->timeOut();
}

// The theme editor is a window of its own; every press opens another.
void GeneralConfigPage::PushButton_GC_EditTheme_Action(PushButton*)
{
    emit themeEditorRequested();
}

// Listing or unlisting a name that is not chosen is no choice of the user's: the list's change
// handling (which writes the preference and loads the theme) must not run for it.

void GeneralConfigPage::listTheme(const QString& name)
{
    PopupMenu* list = PopupMenu1_GC_SelectTheme();
    // A name already listed with this exact spelling adds nothing.
    if (list->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) {
        return;
    }
    const QSignalBlocker quiet(list);
    // The chosen index is restored after the add because adding to an empty combo box selects the
    // new row; restoring -1 keeps nothing selected.
    const int chosen = list->currentIndex();
    list->addItem(name);
    list->setCurrentIndex(chosen);
}

void GeneralConfigPage::unlistTheme(const QString& name)
{
    PopupMenu* list = PopupMenu1_GC_SelectTheme();
    // Walks backwards so that removing a row does not shift the rows still to be checked; every
    // row with this exact text is removed.
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->itemText(row) != name) {
            continue;
        }
        // Removing the chosen row changes the selection, so signals are left unblocked and the
        // list's change handling runs for the row that takes its place.
        if (row == list->currentIndex()) {
            list->removeItem(row);
        } else {
            const QSignalBlocker quiet(list);
            list->removeItem(row);
        }
    }
}

void GeneralConfigPage::chooseDefaultTheme()
{
    PopupMenu* list = PopupMenu1_GC_SelectTheme();
    // Every matching row is selected in turn, so when both names are listed the later row stays
    // selected; unlike listTheme, no signals are blocked here.
    for (int row = 0; row < list->count(); ++row) {
        const QString text = list->itemText(row);
        if (text == QLatin1String("default") || text == QLatin1String("Brenmoor")) {
            list->setCurrentIndex(row);
        }
    }
}

void GeneralConfigPage::PopupMenu1_GC_ClosePrompt_Open(PopupMenu* control)
{
    // An unknown stored value leaves the selection alone; fillFromSettings is where such a value
    // gets replaced.
    if (const int row = closePromptRow(m_preferences.readS(QStringLiteral("closePrompt"))); row >= 0) {
        control->setListIndex(row);
    }
}

void GeneralConfigPage::PopupMenu1_GC_ClosePrompt_Change(PopupMenu* control)
{
    const int row = control->listIndex();
    if (windowOpened && row >= 0 && row < int(std::size(kClosePrompts))) {
        // The English value of the row is stored, not the translated row text.
        m_preferences.write(QStringLiteral("closePrompt"), kClosePrompts[row]);
    }
}

// Hardware

void GeneralConfigPage::applyAccuracy(int row)
{
    m_preferences.write(QStringLiteral("lapTimeSetting"), row);
    // lapTimeFormat depends on both the accuracy row and the hardware type, so it is recomputed
    // whenever either one changes.
    m_preferences.lapTimeFormat = Preferences::lapTimeFormatFor(row, m_preferences.hardwareType);
}

void GeneralConfigPage::PopupMenu1_GC_HWType_Open(PopupMenu* control)
{
    control->addItems(LapCounterMake::offeredNames());
    // A stored type that is not offered leaves the selection alone.
    selectText(*control, m_preferences.hardwareType);
}

void GeneralConfigPage::PopupMenu1_GC_HWType_Change(PopupMenu* control)
{
    if (!windowOpened || control->listIndex() < 0) {
        return;
    }
    const QString make = control->currentText();
    m_preferences.hardwareType = make;
    m_preferences.write(QStringLiteral("hardwareType"), make);
    // The accuracy goes back to automatic, and the automatic format follows the new make even
    // when the accuracy showed automatic already.
    if (PopupMenu_GC_HWAccuracy()->listIndex() == 0) {
        applyAccuracy(0);
    } else {
        // Starting from another row, setting row 0 leaves the call to applyAccuracy to the
        // accuracy pop-up's change handling.
        PopupMenu_GC_HWAccuracy()->setListIndex(0);
    }
    // The signal goes out only after the type and accuracy are stored.
    emit hardwareTypeChanged(make);
}

void GeneralConfigPage::PopupMenu_GC_HWAccuracy_Change(PopupMenu* control)
{
    if (windowOpened && control->listIndex() >= 0) {
        applyAccuracy(control->listIndex());
    }
}

QStringList GeneralConfigPage::portNames() const
{
    QStringList names = LapInput::portNames();
    const QStringList known = {m_preferences.readS(QStringLiteral("comPort")),
                               m_preferences.readS(QStringLiteral("secondaryComPort")),
                               m_preferences.relayPort};
    // Stored ports that are paths to existing files are appended after the system's ports, each
    // only once, so a typed device path stays in the list when it is filled again.
    for (const QString& path : std::as_const(known)) {
        if (isPortPath(path) && !names.contains(path)) {
            names.append(path);
        }
    }
    return names;
}

PopupMenu* GeneralConfigPage::portPopup(Port port) const
{
    switch (port) {
    case Port::LapCounter:
        return selectDevicePopUpMenu();
    case Port::SecondLapCounter:
        return secondarySelectDevicePopUpMenu();
    case Port::RelayBoard:
        return PopUpMenu_GC_RelayBoard();
    }
    // Reached only for a value outside the three ports.
    return nullptr;
}

void GeneralConfigPage::fillPortPopup(PopupMenu& popup, const QString& selected)
{
    // The editable setup runs once per pop-up: the isEditable test keeps the returnPressed
    // connection from being made again on every refill.
    if (!popup.isEditable()) {
        // A port the system does not list can be typed by its path.
        popup.setEditable(true);
        // NoInsert keeps Return from adding the typed text as a row; addTypedPort decides what is
        // added.
        popup.setInsertPolicy(QComboBox::NoInsert);
        // With no completer, typing never fills in a listed name.
        popup.setCompleter(nullptr);
        connect(popup.lineEdit(), &QLineEdit::returnPressed, this, [this, &popup] {
            const QString typed = popup.currentText().trimmed();
            if (addTypedPort(popup, typed)) {
                // A name that was already present or was just inserted is selected; a rejected one
                // changes nothing.
                popup.setListIndex(popup.findText(typed, Qt::MatchFixedString | Qt::MatchCaseSensitive));
            }
        });
    }
    // Each fill rebuilds the rows as the ports followed by one empty row. A selected name that
    // matches no row gives -1, and an empty name selects the empty row.
    popup.clear();
    popup.addItems(portNames());
    popup.addItem(QString());
    popup.setListIndex(popup.findText(selected, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void GeneralConfigPage::showStartupRow(PopupMenu& popup, const std::optional<QString>& row)
{
    // Keeps two cases apart: no startup row at all (nullopt) shows nothing selected, while a
    // present but empty row selects the empty last row.
    fillPortPopup(popup, row.value_or(QString()));
    if (!row) {
        popup.setListIndex(-1);
    }
}

bool GeneralConfigPage::addTypedPort(PopupMenu& popup, const QString& name)
{
    // A name that is already a row or a system port counts as present, and nothing is added.
    if (popup.findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0 || portNames().contains(name)) {
        return true;
    }
    if (!isPortPath(name)) {
        return false;
    }
    // One row more, nothing refilled: the other pop-ups, and what this one shows, stay as they are.
    const int last = popup.count() - 1;
    // The new row goes before the trailing empty row: rows A, B, "" with name P become A, B, P,
    // "". Without an empty last row the name is appended.
    popup.insertItem(last >= 0 && popup.itemText(last).isEmpty() ? last : popup.count(), name);
    return true;
}

void GeneralConfigPage::selectDevicePopUpMenu_Open(PopupMenu* control)
{
    // While m_startupRows is set, the pop-ups show those rows and not the stored ports.
    if (m_startupRows) {
        showStartupRow(*control, m_startupRows->primary);
        return;
    }
    // Opening the stored port again belongs to the lap input.
    const QString stored = m_preferences.readS(QStringLiteral("comPort"));
    fillPortPopup(*control, namesAPort(stored) ? stored : QString());
    // fillPortPopup given an empty name would select the empty row, so -1 is set afterwards to
    // leave nothing selected.
    if (!namesAPort(stored)) {
        control->setListIndex(-1);
    }
}

void GeneralConfigPage::secondarySelectDevicePopUpMenu_Open(PopupMenu* control)
{
    if (m_startupRows) {
        showStartupRow(*control, m_startupRows->secondary);
        return;
    }
    // The second lap counter never shares the first one's port or the relay board's.
    const QString stored = m_preferences.readS(QStringLiteral("secondaryComPort"));
    // A secondary port equal to the first port or the relay port shows nothing selected; unlike
    // the relay case below, the stored value is not changed.
    const bool shared = stored == m_preferences.readS(QStringLiteral("comPort")) || stored == m_preferences.relayPort;
    const bool chosen = namesAPort(stored) && !shared;
    fillPortPopup(*control, chosen ? stored : QString());
    if (!chosen) {
        control->setListIndex(-1);
    }
}

void GeneralConfigPage::PopUpMenu_GC_RelayBoard_Open(PopupMenu* control)
{
    if (m_startupRows) {
        showStartupRow(*control, m_startupRows->relay);
        return;
    }
    const QString stored = m_preferences.relayPort;
    // A relay port equal to either lap-counter port is cleared both in the live value and in the
    // stored preference, so the empty row is the one selected.
    if (namesAPort(stored) && (stored == m_preferences.readS(QStringLiteral("comPort")) ||
                               stored == m_preferences.readS(QStringLiteral("secondaryComPort")))) {
        m_preferences.relayPort.clear();
        m_preferences.write(QStringLiteral("relayPort"), QString());
    }
    // The empty row stands for no relay board; "None" matches no row.
    fillPortPopup(*control, m_preferences.relayPort);
}

void GeneralConfigPage::selectDevicePopUpMenu_Change(PopupMenu* control)
{
    if (windowOpened) {
        // The empty row counts as selected, so the button is enabled for it too; requestPortSave
        // then refuses the empty name.
        openButton()->setEnabled(control->listIndex() >= 0);
    }
}

void GeneralConfigPage::secondarySelectDevicePopUpMenu_Change(PopupMenu* control)
{
    if (windowOpened) {
        secondaryOpenButton()->setEnabled(control->listIndex() >= 0);
    }
}

void GeneralConfigPage::PopUpMenu_GC_RelayBoard_Change(PopupMenu* control)
{
    if (windowOpened) {
        PushButton_GC_RelaySave()->setEnabled(control->listIndex() >= 0);
    }
}

void GeneralConfigPage::requestPortSave(Port port)
{
    PopupMenu& popup = *portPopup(port);
    // The typed text is trimmed, so a name with spaces around it is saved without them.
    const QString name = popup.currentText().trimmed();
    // The empty row, and a typed name that is neither listed nor an existing path, both end in the
    // could-not-open message and emit nothing.
    if (name.isEmpty() || !addTypedPort(popup, name)) {
        GM_MsgBox(Translations::t_couldnotopen());
        return;
    }
    // Selects the row holding the name, which addTypedPort may just have inserted.
    popup.setListIndex(popup.findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    emit portSaveRequested(port, name);
}

void GeneralConfigPage::openButton_Action(PushButton*)
{
    requestPortSave(Port::LapCounter);
}

void GeneralConfigPage::secondaryOpenButton_Action(PushButton*)
{
    requestPortSave(Port::SecondLapCounter);
}

void GeneralConfigPage::PushButton_GC_RelaySave_Action(PushButton*)
{
    requestPortSave(Port::RelayBoard);
}

// Database. The make and model editor and the racer exchange files belong to the racer management.

void GeneralConfigPage::PushButton_EditMakeModel_Action(PushButton*)
{
    emit makeModelEditorRequested();
}

void GeneralConfigPage::PushButton_GC_RacerImport_Action(PushButton*)
{
    emit racerImportRequested();
}

void GeneralConfigPage::PushButton_GC_RacerExport_Action(PushButton*)
{
    emit racerExportRequested();
}

void GeneralConfigPage::PushButton_GC_RacerInventory_Action(PushButton*)
{
    // The report receives the race's racers, the logo path and the stored club name; each message
    // the result yields is shown in turn.
    const ReportFilesResult result = racerInventoryReport(
        m_race.racers, m_preferences.clubLogoPath, m_preferences.readS(QStringLiteral("clubName")));
    for (const QString& message : reportMessagesToShow(result)) {
        GM_MsgBox(message);
    }
}

void GeneralConfigPage::PushButton_GC_Maint_Action(PushButton*)
{
    if (!m_db) {
        return;
    }
    const std::shared_ptr<TimedNotice> optimizing = GM_TimedNotice(Translations::t_optimizing(), 100);
    optimizing->show();
    // The call is synchronous, so the page waits for the vacuum while the notice shows.
    const bool vacuumed = m_db->vacuum();
    optimizing->timeOut();
    if (!vacuumed) {
        // The notice goes first: it would otherwise stand over the message box.
        optimizing->close();
        GM_MsgBox(QStringLiteral("The database could not be optimized.\n\n") + m_db->errorMessage());
    }
}

void GeneralConfigPage::PushButton_GC_Maint_Open(PushButton* control)
{
    // A caption longer than 18 characters is drawn with an 11-pixel font instead of the designed
    // size.
    if (control->text().size() > kLongestFullSizeMaintCaption) {
        QFont font = control->font();
        font.setPixelSize(11);
        control->setFont(font);
    }
}

// E-mail

void GeneralConfigPage::EditField_GC_EmailServer_TextChange(TextField* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("emailServer"), control->text());
    }
}

bool GeneralConfigPage::EditField_GC_EmailServer_KeyDown(TextField*, const QString& key)
{
    return !AllowedTextFilter::accepts(key);
}

void GeneralConfigPage::EditField_GC_EmailPort_TextChange(TextField* control)
{
    if (windowOpened) {
        // The port is stored as a number, so text that is not a number is stored as 0.
        m_preferences.write(QStringLiteral("emailPort"), control->text().toInt());
    }
}

void GeneralConfigPage::CheckBox_GC_EmailSSL_Action(CheckBox* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("emailEncrypt"), control->isChecked());
    }
}

void GeneralConfigPage::EditField_GC_EmailAdmins_TextChange(TextField* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("emailAdmins"), control->text());
    }
}

bool GeneralConfigPage::EditField_GC_EmailAdmins_KeyDown(TextField*, const QString& key)
{
    // The admins field also lets '@' and ',' through, for a list of addresses; the username and
    // sender fields add only '@'.
    return !AllowedTextFilter::accepts(key, QStringLiteral("@,"));
}

void GeneralConfigPage::EditField_GC_EmailUsername_TextChange(TextField* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("emailUsername"), control->text());
    }
}

bool GeneralConfigPage::EditField_GC_EmailUsername_KeyDown(TextField*, const QString& key)
{
    return !AllowedTextFilter::accepts(key, QStringLiteral("@"));
}

void GeneralConfigPage::EditField_GC_EmailPassword_TextChange(TextField* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("emailPassword"), control->text());
    }
}

void GeneralConfigPage::PopupMenu_GC_EmailRecipients_Open(PopupMenu* control)
{
    const int stored = m_preferences.readI(QStringLiteral("emailRecipients"));
    // A stored row outside the pop-up leaves the selection alone, unlike fillFromSettings, which
    // shows row 0 in that case.
    if (stored >= 0 && stored < control->count()) {
        control->setListIndex(stored);
    }
}

void GeneralConfigPage::PopupMenu_GC_EmailRecipients_Change(PopupMenu* control)
{
    if (windowOpened && control->listIndex() >= 0) {
        m_preferences.write(QStringLiteral("emailRecipients"), control->listIndex());
    }
}

void GeneralConfigPage::PopupMenu_GC_EmailReports_Open(PopupMenu* control)
{
    const int stored = m_preferences.readI(QStringLiteral("emailRaceReports"));
    if (stored >= 0 && stored < control->count()) {
        control->setListIndex(stored);
    }
}

void GeneralConfigPage::PopupMenu_GC_EmailReports_Change(PopupMenu* control)
{
    if (windowOpened && control->listIndex() >= 0) {
        m_preferences.write(QStringLiteral("emailRaceReports"), QString::number(control->listIndex()));
    }
}

void GeneralConfigPage::EditField_GC_EmailFrom_TextChange(TextField* control)
{
    if (windowOpened) {
        m_preferences.write(QStringLiteral("emailFrom"), control->text());
    }
}

bool GeneralConfigPage::EditField_GC_EmailFrom_KeyDown(TextField*, const QString& key)
{
    return !AllowedTextFilter::accepts(key, QStringLiteral("@"));
}

void GeneralConfigPage::PushButton_GC_EmailTest_Action(PushButton*)
{
    // The fields are checked in this order, and only the first empty one is reported; each message
    // function is called with an empty text.
    const std::pair<TextField*, QString (*)(const QString&)> required[] = {
        {EditField_GC_EmailFrom(), &Translations::t_youmustsetfrom},
        {EditField_GC_EmailUsername(), &Translations::t_youmustsetusername},
        {EditField_GC_EmailPassword(), &Translations::t_youmustsetpassword},
        {EditField_GC_EmailServer(), &Translations::t_youmustsetserver},
        {EditField_GC_EmailPort(), &Translations::t_youmustsetport},
    };
    for (const auto& [field, message] : required) {
        // Only an empty text fails the check; a field holding only spaces passes.
        if (field->text().isEmpty()) {
            GM_MsgBox(message(QString()));
            return;
        }
    }
    // The sender passed is the stored emailFrom, which the sender field writes on each change
    // while windowOpened is set.
    emit emailRequested(Translations::t_testfrombrenmoor(),
                        Translations::t_thistestverifyemail(),
                        m_preferences.readS(QStringLiteral("emailFrom")));
}

// Theme

void GeneralConfigPage::applyTheme(const theme& applied)
{
    // Every label of the six groups but the three hints (maintenance, racer colours, ranks
    // announced), which keep their designed grey.
    for (Label* label : {StaticText_GC_Club(),
                         StaticText_GC_ClubName(),
                         StaticText_GC_ClubLogo(),
                         StaticText_GC_Hardware(),
                         StaticText_GC_HWType(),
                         StaticText_GC_ComDev(),
                         StaticText_GC_SecondaryCom(),
                         StaticText_GC_EnableRelay(),
                         StaticText_GC_GUI(),
                         StaticText_GC_Spacing(),
                         StaticText_GC_LiveGraph(),
                         StaticText_GC_Theme(),
                         StaticText_GC_Speech(),
                         StaticText_GC_Audio(),
                         StaticText_GC_CheckUpdate(),
                         StaticText_GC_SpeechLang(),
                         StaticText_GC_ClosePrompt(),
                         StaticText_GC_DBUtils(),
                         StaticText_GC_MakeModel(),
                         StaticText_GC_Racers(),
                         StaticText_GC_Email(),
                         StaticText_GC_EmailAdmin(),
                         StaticText_GC_EmailPassword(),
                         StaticText_GC_EmailPort(),
                         StaticText_GC_EmailRecipients(),
                         StaticText_GC_EmailReports(),
                         StaticText_GC_EmailServer(),
                         StaticText_GC_EmailSSL(),
                         StaticText_GC_EmailUserName(),
                         StaticText_GC_EmailFrom(),
                         StaticText_GC_HWAccuracy()}) {
        // Only the labels' text colour is set; nothing else about them changes here.
        label->setTextColor(applied.generalConfigScreenText);
    }
}
