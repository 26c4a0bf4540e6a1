#include "ui/main/EditRacersPage.h"

#include <QPainter>

#include "core/AllowedTextFilter.h"
#include "core/Conversions.h"
#include "prefs/Preferences.h"
#include "texts/Translations.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/main/EditRacersPage.def"
#define BRENMOOR_CONTROL_OWNER EditRacersPage
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// Background of the even rows of the racer list.
const QColor kEvenRowColor(0xED, 0xF3, 0xFE);

} // namespace

EditRacersPage::EditRacersPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

bool EditRacersPage::racerColorsShown() const
{
    return m_preferences.readS(QStringLiteral("editRacersColor")) == QLatin1String("*");
}

QColor EditRacersPage::cellColor(const Listbox& list, int row) const
{
    const QString text = list.cell(row, kColorColumn);
    return text.isEmpty() ? QColor() : GM_StringToColor(text);
}

// Key filters: the name characters of G_allowedtext, plus "*" in the name and "@" in the e-mail.

bool EditRacersPage::nameField_KeyDown(TextField*, const QString& key)
{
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

void EditRacersPage::RacerListBox_Open(Listbox* control)
{
    // Filling the list from the racer table belongs to racer management.
    control->setColumnCheckable(kEnabledColumn, true);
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
}

bool EditRacersPage::RacerListBox_CellBackgroundPaint(Listbox* control, QPainter& g, int row, int column)
{
    // The painter is clipped to the cell, its origin at the cell's top-left.
    if (row % 2 == 0) {
        g.fillRect(g.clipBoundingRect(), kEvenRowColor);
    }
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

// Loading, saving, creating, copying and deleting racers, the make and model lists, car pictures,
// colours and the transponder scan belong to racer management.

void EditRacersPage::RacerListBox_Change(Listbox*) {}

void EditRacersPage::RacerListBox_CellAction(Listbox*, int, int) {}

void EditRacersPage::uidField_Open(ComboBox*) {}

void EditRacersPage::makePopUpMenu_Open(ComboBox*) {}

void EditRacersPage::makePopUpMenu_GotFocus(ComboBox*) {}

void EditRacersPage::makePopUpMenu_Change(ComboBox*) {}

bool EditRacersPage::makePopUpMenu_KeyDown(ComboBox*, const QString&)
{
    return false;
}

void EditRacersPage::modelPopUpMenu_Open(ComboBox* control)
{
    // The designed "Default" gives way to one empty row until a make is chosen.
    control->clear();
    control->addItem(QString());
}

bool EditRacersPage::modelPopUpMenu_KeyDown(ComboBox*, const QString&)
{
    return false;
}

void EditRacersPage::scanForUIDButton_Action(PushButton*) {}

void EditRacersPage::browseForNewImageButton_Action(PushButton*) {}

bool EditRacersPage::carCanvas_MouseDown(Canvas*, int, int)
{
    return false;
}

void EditRacersPage::createNewRacerButton_Action(PushButton*) {}

void EditRacersPage::saveButton_Action(PushButton*) {}

void EditRacersPage::PushButton_ER_Copy_Action(PushButton*) {}

void EditRacersPage::deleteButton_Action(PushButton*) {}

bool EditRacersPage::Rectangle_ER_Color_MouseDown(Rectangle*, int, int)
{
    return false;
}

void EditRacersPage::PushButton_ER_Speak_Action(PushButton*)
{
    const QString spoken = pronounceNameField()->text();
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
        label->setTextColor(applied.editRacerScreenText2);
    }
}
