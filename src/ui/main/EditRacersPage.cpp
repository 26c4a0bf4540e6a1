/*
 * Runs the racer editor: a list of stored racers beside a form for the chosen one. The make and
 * model boxes can be extended by typing a name and pressing Return. Choosing a list row loads that
 * racer through RacerStore into m_selected and fills the form. Saving writes back only what the
 * user changed, judged by changedFields against the baseline that markFormShown records, and then
 * refills the transponder codes and the list. Each database step first asks database(), which is
 * null without a connected database, and the step then does nothing; the window drives theming,
 * race locking, scanning and racer file exchange through public calls and signals.
 */
#include "ui/main/EditRacersPage.h"

#include <QDateTime>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardPaths>

#include "core/AllowedTextFilter.h"
#include "core/ColorDialogs.h"
#include "core/Conversions.h"
#include "core/Database.h"
#include "core/FileDialogs.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "hardware/LapCounterMakes.h"
#include "prefs/Preferences.h"
#include "race/MakeModelLists.h"
#include "race/RacerExchangeFile.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/main/EditRacersPage.def"
#define BRENMOOR_CONTROL_OWNER EditRacersPage
#include "ui/widgets/ControlDefinitions.inc"

EditRacersPage::EditRacersPage(
    raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
    , m_db(db)
{}

// The same preference is the colour column's width in rearrange; only the width "*" counts as
// showing the colour swatches.
bool EditRacersPage::racerColorsShown() const
{
    return m_preferences.readS(QStringLiteral("editRacersColor")) == QLatin1String("*");
}

// An empty colour cell gives an invalid colour, which both paint handlers pass over.
QColor EditRacersPage::cellColor(const Listbox& list, int row) const
{
    const QString text = list.cell(row, kColorColumn);
    return text.isEmpty() ? QColor() : GM_StringToColor(text);
}

// Key filters: the name characters of G_allowedtext, plus "*" in the name and "@" in the e-mail.

bool EditRacersPage::nameField_KeyDown(TextField*, const QString& key)
{
    // As in every key handler here, true is returned for a key the filter refuses; the extra text
    // is the one character this field allows beyond the filter's own set.
    return !AllowedTextFilter::accepts(key, QStringLiteral("*"));
}

bool EditRacersPage::pronounceNameField_KeyDown(TextField*, const QString& key)
{
    return !AllowedTextFilter::accepts(key);
}

bool EditRacersPage::EditField_ER_Email_KeyDown(TextField*, const QString& key)
{
    return !AllowedTextFilter::accepts(key, QStringLiteral("@"));
}

bool EditRacersPage::uidField_KeyDown(ComboBox*, const QString& key)
{
    return !AllowedTextFilter::accepts(key);
}

// The racer list

void EditRacersPage::fillFromSettings()
{
    // The column widths and form rows follow the current preferences before any list is filled.
    rearrange();
    // The tag readers scan with one request and show no progress.
    showScanButtons(LapCounterMake::of(m_preferences.hardwareType).tagReader);
    // The part lists start with no row chosen; the racer chosen below picks its rows.
    const std::pair<QComboBox*, const QStringList*> parts[] = {{scalePopUpMenu(), &m_preferences.scaleParts},
                                                               {chassisPopUpMenu(), &m_preferences.chassisParts},
                                                               {classPopUpMenu(), &m_preferences.classParts},
                                                               {MotorPopUpMenu(), &m_preferences.motorParts},
                                                               {PopUpMenu_ER_Crystal(), &m_preferences.crystals}};
    for (const auto& [list, items] : parts) {
        list->clear();
        // The empty first row is what selectPopUpMenuOption falls back to for a stored value that
        // is not in the list.
        list->addItem(QString());
        list->addItems(*items);
        list->setCurrentIndex(-1);
    }
    Listbox& list = *RacerListBox();
    // With no racers the form is left as it was.
    if (list.rowCount() == 0) {
        return;
    }
    list.setListIndex(0);
    if (!m_selected) {
        RacerListBox_Change(&list); // row 0 was current already, so no change was raised
    }
}

void EditRacersPage::RacerListBox_Open(Listbox* control)
{
    // Each row gets a check box in the enabled column; a click on it arrives in
    // RacerListBox_CellAction.
    control->setColumnCheckable(kEnabledColumn, true);
    // The first column holds racer_id; rearrange gives it width 0, so it stays hidden.
    control->setHeadings({QStringLiteral("racer_id"),
                          Translations::t_name(),
                          Translations::t_class(),
                          Translations::t_chassis(),
                          Translations::t_make(),
                          Translations::t_model(),
                          Translations::t_motor(),
                          Translations::t_uid(),
                          Translations::t_crystal(),
                          Translations::t_email(),
                          Translations::t_color(),
                          Translations::t_enabled()});
    populateRacerList();
    if (control->rowCount() > 0) {
        // On the first open the rows are sorted by name (column 1); an empty list is not sorted.
        control->sortRows(1, Qt::AscendingOrder);
    }
}

// Even rows get the list's stripe first; when swatches are shown, the racer's colour then covers
// the whole colour cell.
bool EditRacersPage::RacerListBox_CellBackgroundPaint(Listbox* control, QPainter& g, int row, int column)
{
    // The painter is clipped to the cell, its origin at the cell's top-left.
    Listbox::paintEvenRow(g, row);
    if (column == kColorColumn && racerColorsShown()) {
        const QColor color = cellColor(*control, row);
        if (color.isValid()) {
            g.fillRect(g.clipBoundingRect(), color);
        }
    }
    return false;
}

bool EditRacersPage::RacerListBox_CellTextPaint(Listbox* control, QPainter& g, int row, int column, int, int)
{
    // The colour's text is drawn in the colour itself, so only the swatch shows.
    if (column == kColorColumn && racerColorsShown()) {
        const QColor color = cellColor(*control, row);
        if (color.isValid()) {
            g.setPen(color);
        }
    }
    return false;
}

// The racer list

void EditRacersPage::RacerListBox_Change(Listbox* control)
{
    const int row = control->listIndex();
    if (row < 0 || !database()) {
        return; // the list is being rebuilt
    }
    // The racer is read afresh by the id in the key column; a failed load leaves m_selected empty
    // and the form untouched.
    m_selected = RacerStore(*database(), m_race).load(control->cell(row, kKeyColumn).toInt());
    // The canvas is cleared first, so a racer that does not load leaves no picture of the one
    // before it.
    carCanvas()->setBackdrop(QImage());
    if (m_selected) {
        populateEditRacerInfo();
    }
}

void EditRacersPage::RacerListBox_CellAction(Listbox* control, int row, int column)
{
    // Only a click on the enabled check box saves; clicks in other columns do nothing here.
    if (column != kEnabledColumn) {
        return;
    }
    // The clicked row becomes current, which loads its racer; the form's enabled box then takes
    // the cell's new state, so the save writes that state.
    control->setListIndex(row);
    CheckBox_ER_Enabled()->setChecked(control->cellCheck(row, column));
    // The list is still handling the click on this row's box: refilling it now would delete the
    // row under it.
    saveRacerInfo(ListRefill::AfterEvent);
}

void EditRacersPage::uidField_Open(ComboBox*)
{
    // The codes are read again each time the box opens, so codes stored meanwhile appear.
    populateTransponderCodes();
}

// The make and model boxes

void EditRacersPage::refillMakes(const QString& firstRow)
{
    ComboBox* box = makePopUpMenu();
    // Signals are blocked during the refill, so clearing the box raises no makePopUpMenu_Change
    // and does not refill the models halfway.
    const QSignalBlocker quiet(box);
    box->clear();
    // firstRow is the text of the first row: empty on open, and "none" after a typed make has been
    // stored.
    box->addItem(firstRow);
    if (database()) {
        box->addItems(MakeModelLists(*database()).makes());
    }
    box->setCurrentIndex(-1);
}

void EditRacersPage::refillModels()
{
    ComboBox* box = modelPopUpMenu();
    box->clear();
    box->addItem(QString());
    const QString make = makePopUpMenu()->currentText();
    // A reserved make gets no models, so the list keeps only its empty row.
    if (database() && !MakeModelLists::isReserved(make)) {
        box->addItems(MakeModelLists(*database()).models(make));
    }
    // The empty row is chosen, so any change of make resets the model.
    box->setCurrentIndex(0);
}

void EditRacersPage::makePopUpMenu_Open(ComboBox*)
{
    refillMakes(QString());
}

void EditRacersPage::makePopUpMenu_GotFocus(ComboBox* control)
{
    // Keep what the box shows: the refill only brings makes stored meanwhile, once the focus
    // event is done.
    control->replaceRowsLater(
        [this] { return QStringList{QString()} + (database() ? MakeModelLists(*database()).makes() : QStringList()); });
}

void EditRacersPage::makePopUpMenu_Change(ComboBox*)
{
    refillModels();
}

bool EditRacersPage::makePopUpMenu_KeyDown(ComboBox* control, const QString& key)
{
    const QString typed = control->currentText();
    // A make is stored only on Return with a non-empty text that differs, in any letter case, from
    // the text the box held at the previous key, so a repeated Return on an unchanged text stores
    // nothing.
    if (typed.compare(m_previousMakeKey, Qt::CaseInsensitive) != 0 && key == QLatin1String("\r") && !typed.isEmpty() &&
        database()) {
        switch (MakeModelLists(*database()).addMake(typed)) {
        case MakeModelLists::AddResult::Duplicate:
            // A make already stored swallows the Return and returns before m_previousMakeKey is
            // updated.
            return true;
        // Whether the make was stored or the store failed, the list is refilled and the typed text
        // is selected; selectPopUpMenuOption keeps it shown even when it is not in the list.
        case MakeModelLists::AddResult::Added:
        case MakeModelLists::AddResult::Failed:
            refillMakes(QStringLiteral("none"));
            selectPopUpMenuOption(control, typed);
            refillModels();
            break;
        default:
            break;
        }
    }
    m_previousMakeKey = control->currentText();
    return false;
}

void EditRacersPage::modelPopUpMenu_Open(ComboBox* control)
{
    // The designed "Default" gives way to one empty row until a make is chosen.
    control->clear();
    control->addItem(QString());
}

bool EditRacersPage::modelPopUpMenu_KeyDown(ComboBox* control, const QString& key)
{
    const QString typed = control->currentText();
    // The model is stored under the make that the make box shows at this moment.
    if (typed.compare(m_previousModelKey, Qt::CaseInsensitive) != 0 && key == QLatin1String("\r") && database()) {
        const QString make = makePopUpMenu()->currentText();
        switch (MakeModelLists(*database()).addModel(make, typed)) {
        case MakeModelLists::AddResult::Duplicate:
            return true;
        case MakeModelLists::AddResult::Added:
        case MakeModelLists::AddResult::Failed:
            // refillModels chooses the empty row, so the typed model is selected again afterwards.
            refillModels();
            selectPopUpMenuOption(control, typed);
            break;
        default:
            break;
        }
    }
    m_previousModelKey = control->currentText();
    return false;
}

// The form's buttons

void EditRacersPage::scanForUIDButton_Action(PushButton*)
{
    emit scanRequested();
}

void EditRacersPage::browseForNewImageButton_Action(PushButton*)
{
    setCarImage();
}

bool EditRacersPage::carCanvas_MouseDown(Canvas*, int, int)
{
    // A click on the picture opens the same picture chooser as the browse button.
    setCarImage();
    return false;
}

void EditRacersPage::createNewRacerButton_Action(PushButton*)
{
    createRacer();
}

void EditRacersPage::saveButton_Action(PushButton*)
{
    // Without a loaded racer there is no record to save into.
    if (!m_selected) {
        GM_MsgBox(Translations::t_youfirstcreateorselecttosave());
        return;
    }
    const QString code = uidField()->currentText();
    const QString name = nameField()->text();
    // Both the transponder code and the name must be given; RacerStore decides what counts as
    // missing.
    if (RacerStore::isMissingNameOrCode(code) || RacerStore::isMissingNameOrCode(name)) {
        GM_MsgBox(Translations::t_pleaseenteranameanduid());
        return;
    }
    // The id is taken before saving because the save refills the list and leaves no row chosen;
    // the row is then found again by this id.
    const QString racerId = QString::number(m_selected->racerId);
    if (saveRacerInfo()) {
        selectRowWhere(kKeyColumn, racerId);
    }
}

void EditRacersPage::PushButton_ER_Copy_Action(PushButton*)
{
    // Copying works from the list's current row, not from m_selected.
    const int row = RacerListBox()->listIndex();
    if (row < 0) {
        GM_MsgBox(Translations::t_youmustselectracertocopy());
        return;
    }
    copyRacer(RacerListBox()->cell(row, kKeyColumn));
}

void EditRacersPage::deleteButton_Action(PushButton*)
{
    deleteRacer();
}

bool EditRacersPage::Rectangle_ER_Color_MouseDown(Rectangle* control, int, int)
{
    // A cancelled colour dialog gives no value, and the fill stays as it was.
    if (const auto chosen = GM_PickColor(Translations::t_selectacolor(), control->fillColor())) {
        control->setFillColor(*chosen);
    }
    control->update();
    return false;
}

// Racer management

Database* EditRacersPage::database() const
{
    // Every racer operation asks this first: a missing or disconnected database gives null.
    return m_db && m_db->isConnected() ? m_db : nullptr;
}

void EditRacersPage::selectPopUpMenuOption(PopupMenu* control, const QString& text)
{
    // An empty box has no row 0 to fall back to.
    if (control->count() == 0) {
        return;
    }
    // The first item equal to text in any letter case is chosen, else item 0; for example, "ACME"
    // chooses an item "Acme".
    int index = 0;
    for (int i = 0; i < control->count(); ++i) {
        if (control->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    control->setCurrentIndex(index);
    // The box shows the item's own spelling, so "Acme" is shown rather than the searched "ACME".
    control->setCurrentText(control->itemText(index));
    // A typed make or model that is not in the lists (one typed without Return, or from an
    // imported racer file) stays shown as stored rather than falling back to the first row.
    if (index == 0 && control->itemText(0).compare(text, Qt::CaseInsensitive) != 0 &&
        !MakeModelLists::isReserved(text) && qobject_cast<ComboBox*>(control)) {
        control->setCurrentText(text);
    }
}

void EditRacersPage::populateRacerListLater()
{
    // Requests are coalesced: while a refill is queued, further requests add nothing, and a direct
    // populateRacerList in between clears the flag, so the queued call then does nothing.
    if (m_racerListRefillQueued) {
        return;
    }
    m_racerListRefillQueued = true;
    // The page is the guard: a page gone meanwhile drops the call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_racerListRefillQueued) {
                populateRacerList();
            }
        },
        Qt::QueuedConnection);
}

void EditRacersPage::populateRacerList()
{
    // Clearing the flag first cancels any queued refill, since this call does the work.
    m_racerListRefillQueued = false;
    Listbox* list = RacerListBox();
    if (database()) {
        QString error;
        const auto rows = RacerStore(*database(), m_race).listRows(&error);
        // A failed read keeps the old rows and reports the error; the rows are still resorted and
        // left unchosen below.
        if (!rows) {
            GM_MsgBox(QStringLiteral("Error in PopulateRacerListBox(): ") + error);
        } else {
            list->removeAllRows();
            for (const RacerListRow& row : *rows) {
                // addRow returns the index of the new row, which is used to set its check box.
                const int at = list->addRow(row.cells);
                list->setCellCheck(at, kEnabledColumn, row.enabled);
            }
        }
    }
    // By the column the user last sorted by, from a heading click too.
    list->resort();
    // With no row chosen, RacerListBox_Change returns early, so m_selected and the form stay on
    // the racer they showed.
    list->setListIndex(-1);
}

void EditRacersPage::populateTransponderCodes()
{
    ComboBox* box = uidField();
    // The refill would lose the typed or shown code, so it is kept and put back afterwards.
    const QString kept = box->currentText();
    const QSignalBlocker quiet(box);
    box->clear();
    if (database()) {
        QString error;
        const auto codes = RacerStore(*database(), m_race).transponderCodes(&error);
        if (!codes) {
            GM_MsgBox(QStringLiteral("Error in PopulateUIDComboBox(): ") + error);
        } else {
            box->addItems(*codes);
        }
    }
    // Index -1 chooses no item; the kept text is then shown as typed text.
    box->setCurrentIndex(-1);
    box->setCurrentText(kept);
}

void EditRacersPage::rearrange()
{
    const auto shown = [this](const char* key) { return m_preferences.readS(QLatin1String(key)); };
    // The twelve widths follow the heading order; for example, class "80", chassis "0", make and
    // model "100", motor "60", crystal "0", email "120" and colour "*" give
    // "0,1.5*,80,0,100,100,60,1.5*,0,120,*,54".
    RacerListBox()->setColumnWidths(
        QStringLiteral("0,1.5*,") +
        QStringList{shown("editRacersClass"),
                    shown("editRacersChassis"),
                    shown("editRacersMake"),
                    shown("editRacersModel"),
                    shown("editRacersMotor")}
            .join(QLatin1Char(',')) +
        QStringLiteral(",1.5*,") +
        QStringList{shown("editRacersCrystal"), shown("editRacersEmail"), shown("editRacersColor")}.join(
            QLatin1Char(',')) +
        QStringLiteral(",54"));
    const std::tuple<const char*, QWidget*, QWidget*> fields[] = {
        {"editRacersEmail", StaticText_ER_Email(), EditField_ER_Email()},
        {"editRacersScale", StaticText_ER_Scale(), scalePopUpMenu()},
        {"editRacersChassis", StaticText_ER_Chassis(), chassisPopUpMenu()},
        {"editRacersClass", StaticText_ER_Class(), classPopUpMenu()},
        {"editRacersMake", StaticText_ER_Make(), makePopUpMenu()},
        {"editRacersModel", StaticText_ER_Model(), modelPopUpMenu()},
        {"editRacersMotor", StaticText_ER_Motor(), MotorPopUpMenu()},
        {"editRacersCrystal", StaticText_ER_Crystal(), PopUpMenu_ER_Crystal()},
        {"editRacersColor", StaticText_ER_Color(), Rectangle_ER_Color()},
    };
    // The rows' places are window coordinates, as designed; the enabled box, which never moves,
    // stands at 280 and gives the page's offset.
    const int shift = CheckBox_ER_Enabled()->y() - 280;
    int top = 280;
    for (const auto& [key, label, control] : fields) {
        // A preference of "0" hides the label and its control; any other value shows them.
        const bool visible = shown(key) != QLatin1String("0");
        label->setVisible(visible);
        control->setVisible(visible);
        if (visible) {
            // Each shown row sits 30 below the one before, and hidden rows take no space; for
            // example, with email and scale hidden, chassis is the first row, at 310 plus the
            // shift.
            top += 30;
            // Moving only what changed keeps the designed places (and their edge locks) untouched.
            if (control->y() != top + shift) {
                label->move(label->x(), top + shift);
                control->move(control->x(), top + shift);
            }
        }
    }
    // The buttons stand one row below the last shown field.
    top += 30;
    for (PushButton* button : {saveButton(), deleteButton(), PushButton_ER_Copy()}) {
        if (button->y() != top + shift) {
            button->move(button->x(), top + shift);
        }
    }
}

void EditRacersPage::showScanButtons(bool show)
{
    // The scan button follows show, and the progress bar starts hidden before the make decides.
    scanForUIDButton()->setVisible(show);
    editRacerScanProgressBar()->setVisible(false);
    // Every make but the keyboard and the tag readers, an unknown one included, shows its progress.
    const LapCounterMake& make = LapCounterMake::of(m_preferences.hardwareType);
    const bool timerScan = !make.tagReader && !make.is(QStringLiteral("Keyboard"));
    if (timerScan) {
        scanForUIDButton()->setVisible(true);
        editRacerScanProgressBar()->setVisible(true);
    }
}

void EditRacersPage::selectRowWhere(int column, const QString& text)
{
    Listbox* list = RacerListBox();
    int found = -1;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->cell(row, column) == text) {
            found = row;
        }
    }
    list->setListIndex(found);
}

RacerFields EditRacersPage::formFields() const
{
    RacerFields f;
    f.name = nameField()->text();
    f.spokenName = pronounceNameField()->text();
    f.uid = uidField()->currentText();
    f.scale = scalePopUpMenu()->currentText();
    f.chassis = chassisPopUpMenu()->currentText();
    f.className = classPopUpMenu()->currentText();
    f.make = makePopUpMenu()->currentText();
    f.model = modelPopUpMenu()->currentText();
    f.motor = MotorPopUpMenu()->currentText();
    f.crystal = PopUpMenu_ER_Crystal()->currentText();
    f.email = EditField_ER_Email()->text();
    f.enabled = CheckBox_ER_Enabled()->isChecked();
    f.color = Rectangle_ER_Color()->fillColor();
    // The picture and mask come from the working copies set when a racer is loaded or a picture is
    // chosen, not from the canvas.
    f.image = m_tempCarImage;
    f.imageMask = m_tempCarMask;
    return f;
}

void EditRacersPage::populateEditRacerInfo()
{
    const RacerFields& f = m_selected->fields;
    m_tempCarImage = f.image;
    m_tempCarMask = f.imageMask;
    carCanvas()->setBackdrop(RacerStore::maskedPicture(m_tempCarImage, m_tempCarMask));
    uidField()->setCurrentText(f.uid);
    nameField()->setText(f.name);
    pronounceNameField()->setText(f.spokenName);
    // An empty stored value selects the "none" item; a list without one falls back to row 0 in
    // selectPopUpMenuOption.
    const auto orNone = [](const QString& text) { return text.isEmpty() ? QStringLiteral("none") : text; };
    selectPopUpMenuOption(scalePopUpMenu(), orNone(f.scale));
    selectPopUpMenuOption(chassisPopUpMenu(), orNone(f.chassis));
    selectPopUpMenuOption(classPopUpMenu(), orNone(f.className));
    selectPopUpMenuOption(makePopUpMenu(), orNone(f.make));
    // The model list must belong to the newly chosen make before the model is selected.
    refillModels(); // also when the make row did not change
    selectPopUpMenuOption(modelPopUpMenu(), orNone(f.model));
    selectPopUpMenuOption(MotorPopUpMenu(), orNone(f.motor));
    selectPopUpMenuOption(PopUpMenu_ER_Crystal(), orNone(f.crystal));
    EditField_ER_Email()->setText(f.email);
    CheckBox_ER_Enabled()->setChecked(f.enabled);
    Rectangle_ER_Color()->setFillColor(f.color);
    // The form as now shown becomes the baseline that changedFields compares against.
    markFormShown();
}

RacerFields EditRacersPage::changedFields() const
{
    // A list box shows its first row for a stored value that is not in its list; a save
    // must not write that row over a value the user never touched. A row the user chose is
    // saved, also when it is the row the box showed.
    RacerFields form = formFields();
    const RacerFields& stored = m_selected->fields;
    const auto keep = [](QString& now, const PopupMenu& box, const QString& shown, const QString& was) {
        // markFormShown clears userChose, so only a choice made since the racer was shown or last
        // saved counts.
        if (!box.userChose() && now == shown) {
            now = was;
        }
    };
    keep(form.scale, *scalePopUpMenu(), m_shownFields.scale, stored.scale);
    keep(form.chassis, *chassisPopUpMenu(), m_shownFields.chassis, stored.chassis);
    keep(form.className, *classPopUpMenu(), m_shownFields.className, stored.className);
    keep(form.make, *makePopUpMenu(), m_shownFields.make, stored.make);
    keep(form.model, *modelPopUpMenu(), m_shownFields.model, stored.model);
    keep(form.motor, *MotorPopUpMenu(), m_shownFields.motor, stored.motor);
    keep(form.crystal, *PopUpMenu_ER_Crystal(), m_shownFields.crystal, stored.crystal);
    return form;
}

void EditRacersPage::markFormShown()
{
    m_shownFields = formFields();
    for (PopupMenu* box : std::initializer_list<PopupMenu*>{scalePopUpMenu(),
                                                            chassisPopUpMenu(),
                                                            classPopUpMenu(),
                                                            makePopUpMenu(),
                                                            modelPopUpMenu(),
                                                            MotorPopUpMenu(),
                                                            PopUpMenu_ER_Crystal()}) {
        box->forgetUserChoice();
    }
}

bool EditRacersPage::saveRacerInfo(ListRefill refill)
{
    if (!m_selected) {
        GM_MsgBox(QStringLiteral("No Record Set Was Selected, and so nothing could be saved!"));
        return false;
    }
    // Without a database nothing is saved and nothing is shown.
    if (!database()) {
        return false;
    }
    const RacerFields form = changedFields();
    QString error;
    if (!RacerStore(*database(), m_race).save(*m_selected, form, &error)) {
        GM_MsgBox(QStringLiteral("The racer could not be saved.\n\n") + error);
        return false;
    }
    // The row now holds the form: the next save finds the racer's record by these values.
    m_selected->fields = form;
    markFormShown();
    // The codes are refilled because the saved code may be a new one.
    populateTransponderCodes();
    // AfterEvent queues the refill so that the list is not rebuilt inside its own event.
    if (refill == ListRefill::Now) {
        populateRacerList();
    } else {
        populateRacerListLater();
    }
    emit noticeRequested(Translations::t_saved(), 1);
    return true;
}

void EditRacersPage::createRacer()
{
    // The page is asked to show itself first, even when no racer can be created.
    emit showRequested();
    if (!database()) {
        return;
    }
    QString error;
    // The new racer gets the theme's empty-racer picture.
    if (!RacerStore(*database(), m_race).createBlank(m_theme.emptyRacer, &error)) {
        GM_MsgBox(QStringLiteral("The new racer could not be created.\n\n") + error);
        return;
    }
    populateTransponderCodes();
    populateRacerList();
    // The blank racer is found as a row with an empty name (column 1); of several such rows, the
    // last is chosen.
    selectRowWhere(1, QString());
}

void EditRacersPage::copyRacer(const QString& racerId)
{
    if (!database()) {
        return;
    }
    const QString copyId = RacerStore(*database(), m_race).copyRacer(racerId);
    // An empty id means no copy was made; nothing is refreshed or announced then.
    if (copyId.isEmpty()) {
        return;
    }
    populateTransponderCodes();
    populateRacerList();
    selectRowWhere(kKeyColumn, copyId);
    emit noticeRequested(Translations::t_copied(), 1);
}

void EditRacersPage::deleteRacer()
{
    if (!m_selected) {
        GM_MsgBox(Translations::t_noracerselectedtodelete());
        return;
    }
    // The question defaults to No; a No, or a database gone meanwhile, deletes nothing.
    if (!GM_Question(
            Translations::deleteRacerQuestion(m_selected->fields.name), QuestionDefault::No, QuestionIcon::Question) ||
        !database()) {
        return;
    }
    QString error;
    if (!RacerStore(*database(), m_race).hide(*m_selected, &error)) {
        GM_MsgBox(QStringLiteral("The racer could not be deleted.\n\n") + error);
        return;
    }
    // With no racer in the form, later saves and deletes are refused until another is chosen.
    m_selected.reset();
    populateTransponderCodes();
    populateRacerList();
    // Row 0 becomes current, which loads that racer into the form.
    if (RacerListBox()->rowCount() > 0) {
        RacerListBox()->setListIndex(0);
    }
}

void EditRacersPage::setCarImage()
{
    const QString file =
        GM_OpenPicture(QStringLiteral("Select an image file"), GM_PathBeside(QStringLiteral("car_images")));
    // An empty path means the dialog was cancelled.
    if (file.isEmpty()) {
        return;
    }
    const QImage picture(file);
    m_tempCarImage = picture;
    if (picture.isNull()) {
        GM_MsgBox(Translations::t_badpicture());
        return;
    }
    // The picture is fitted by RacerStore and shown through the current mask.
    m_tempCarImage = RacerStore::fitCarPicture(picture);
    carCanvas()->setBackdrop(RacerStore::maskedPicture(m_tempCarImage, m_tempCarMask));
}

void EditRacersPage::applyScannedTransponder(const QString& code, int racerId)
{
    // A racer is loaded only when the code box does not show "none" in any letter case and the
    // racer id is not -1.
    if (uidField()->currentText().compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 && racerId != -1 &&
        database()) {
        if (auto racer = RacerStore(*database(), m_race).load(racerId)) {
            m_selected = racer;
            carCanvas()->setBackdrop(QImage());
            populateEditRacerInfo();
            // Each row of the code is selected in turn; the last one stays selected and shown.
            selectRowWhere(7, code);
        }
    }
    // The scanned code is shown in every case, also when no racer was loaded.
    uidField()->setCurrentText(code);
}

void EditRacersPage::setScanProgress(int ticks)
{
    editRacerScanProgressBar()->setValue(ticks);
}

void EditRacersPage::exportRacers()
{
    if (!database()) {
        return;
    }
    // Both dialogs start on the desktop.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString file =
        GM_FileDialogs()->saveFile(Translations::t_saveyourracecarinfo(),
                                   desktop,
                                   RacerExchangeFile::suggestedName(m_preferences.readS(QStringLiteral("clubName")),
                                                                    QDateTime::currentDateTime()));
    // An empty path means the dialog was cancelled, and nothing is written.
    if (!file.isEmpty()) {
        RacerExchangeFile::exportTo(*database(), file);
    }
}

void EditRacersPage::importRacers()
{
    if (!database()) {
        return;
    }
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString file = GM_FileDialogs()->openFile(Translations::t_selectracecarinfo(), desktop);
    // The lists and the engine are refreshed whatever happened: an import that ended early has
    // stored the racers of the lines before the bad one.
    RacerExchangeFile::importFrom(*database(), m_race, file);
    populateTransponderCodes();
    populateRacerList();
}

void EditRacersPage::PushButton_ER_Speak_Action(PushButton*)
{
    const QString spoken = pronounceNameField()->text();
    // The spoken name is preferred; when it is empty, the shown name is spoken instead.
    emit speakRequested(spoken.isEmpty() ? nameField()->text() : spoken);
}

// Theme

void EditRacersPage::applyTheme(const theme& applied)
{
    for (Label* label : {StaticText_ER_UID(),
                         StaticText_ER_Image(),
                         StaticText_ER_Name(),
                         StaticText_ER_PName(),
                         StaticText_ER_Scale(),
                         StaticText_ER_Chassis(),
                         StaticText_ER_Class(),
                         StaticText_ER_Make(),
                         StaticText_ER_Model(),
                         StaticText_ER_Motor(),
                         StaticText_ER_Crystal(),
                         StaticText_ER_Email(),
                         StaticText_ER_Enabled(),
                         StaticText_ER_Color()}) {
        // All of the form's labels take the second racer-editor colour.
        label->setTextColor(applied.editRacerScreenText2);
    }
}

// Race

void EditRacersPage::lockForRace(bool locked, bool racerEditing)
{
    // The scan button follows locked alone; when racers may be edited during a race, the other
    // buttons keep their state.
    scanForUIDButton()->setEnabled(!locked);
    if (locked && racerEditing) {
        return;
    }
    for (PushButton* button : {createNewRacerButton(), saveButton(), deleteButton(), browseForNewImageButton()}) {
        button->setEnabled(!locked);
    }
}
