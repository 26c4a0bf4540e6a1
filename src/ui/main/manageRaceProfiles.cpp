/*
 * Runs the race configuration page's new-profile dialog: controls come from a definition file
 * pulled in through the macros below, and OK hands the typed name to the page, closing only when
 * the profile was created.
 */
#include "ui/main/manageRaceProfiles.h"

#include "core/AllowedTextFilter.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/widgets/ControlBuilder.h"

// These two macros tell the included definitions which control file to build and for which class.
#define BRENMOOR_CONTROLS "ui/main/manageRaceProfiles.def"
#define BRENMOOR_CONTROL_OWNER manageRaceProfiles
#include "ui/widgets/ControlDefinitions.inc"

manageRaceProfiles::manageRaceProfiles(RaceConfigPage& page)
    : DesignedWidget(&page, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_page(page)
{
    setObjectName(QStringLiteral("manageRaceProfiles"));
    // Because of this, close() in the button actions also deletes the dialog, so nothing may touch
    // it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ControlBuilder::resolveText(QStringLiteral("#t_manageraceprofiles")));
    setFixedSize(300, 120);
    buildControls(QPoint(0, 0));
    runOpenHandlers();
}

bool manageRaceProfiles::EditField_Name_KeyDown(TextField*, const QString& key)
{
    return !AllowedTextFilter::accepts(key);
}

void manageRaceProfiles::PushButton_OK_Action(PushButton*)
{
    // Ignored ("none" or nothing typed) keeps the dialog; Failed has shown its message.
    if (m_page.createProfile(EditField_Name()->text()) == RaceSettings::CreateResult::Created) {
        close();
    }
}

void manageRaceProfiles::PushButton_Cancel_Action(PushButton*)
{
    close();
}
