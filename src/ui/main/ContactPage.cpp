#include "ui/main/ContactPage.h"

#include "core/Notifier.h"
#include "texts/Translations.h"

#define BRENMOOR_CONTROLS "ui/main/ContactPage.def"
#define BRENMOOR_CONTROL_OWNER ContactPage
#include "ui/widgets/ControlDefinitions.inc"

ContactPage::ContactPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

void ContactPage::PushButton_PE_Send_Action(PushButton*)
{
    // An address of blanks is no address. Posting the form belongs to the contact form's sender.
    if (TextField_PE_YourEmail()->text().trimmed().isEmpty()) {
        GM_MsgBox(Translations::t_pleaseenteremail());
    }
}
