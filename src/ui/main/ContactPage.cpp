/*
 * Sends the contact form and colours its labels. Send checks that an e-mail address was typed. It
 * then gathers the program's major and minor version, the operating system, the club name, the lap
 * counter type and the counts of stored rows. It posts these with the four form fields in the
 * background while a timed notice shows; any failure comes back as a message box.
 */
#include "ui/main/ContactPage.h"

#include <QCoreApplication>
#include <QVersionNumber>

#include "core/ContactMessage.h"
#include "core/CrashReport.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/main/ContactPage.def"
#define BRENMOOR_CONTROL_OWNER ContactPage
#include "ui/widgets/ControlDefinitions.inc"

ContactPage::ContactPage(raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
    , m_db(db)
{}

void ContactPage::PushButton_PE_Send_Action(PushButton*)
{
    // An address of blanks is no address.
    if (TextField_PE_YourEmail()->text().trimmed().isEmpty()) {
        GM_MsgBox(Translations::t_pleaseenteremail());
        return;
    }
    // The application's version text is parsed so that only its first two parts are sent; for
    // example, "3.2.7" gives 3 and 2 to versionNumberText.
    const QVersionNumber number = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    ContactSystemInfo info;
    info.version = Translations::versionNumberText(number.majorVersion(), number.minorVersion());
    info.os = GM_GetOSVersion();
    info.clubName = m_preferences.readS(QStringLiteral("clubName"));
    info.lapCounter = m_preferences.hardwareType;
    // Adds to info the counts of stored rows read from the page's database.
    GM_CountStoredRows(m_db, info);
    const ContactEntries entries{TextField_PE_YourName()->text(),
                                 TextField_PE_YourEmail()->text(),
                                 TextField_PE_YourSubject()->text(),
                                 TextArea_PE_YourMessage()->toPlainText()};
    // The notice is kept so that it can be closed at once when the post cannot be started.
    const std::shared_ptr<TimedNotice> sending = GM_TimedNotice(Translations::t_sendingmessage(), 1);
    // The post runs on in the background; its outcome comes back as a message box, also when
    // the page is gone by then.
    const bool posted = GM_PostForm(
        QString::fromLatin1(kContactPostPath), GM_ContactForm(entries, info), [](int status, const QByteArray&) {
            // A status of 0 is reported as the message not being sent; any status other than 200
            // is reported as the e-mail failing; 200 shows nothing.
            if (status == 0) {
                GM_MsgBox(QStringLiteral("Error sending message"));
            } else if (status != 200) {
                GM_MsgBox(QStringLiteral("Error sending email"));
            }
        });
    // The post was not started, so the notice is closed here and the error is shown at once.
    if (!posted) {
        sending->close();
        GM_MsgBox(QStringLiteral("Error sending message"));
    }
}

// Theme

void ContactPage::applyTheme(const theme& applied)
{
    // The contact form has no colour of its own: it reads like the start page.
    for (Label* label : {StaticText_PE_YourName(),
                         StaticText_PE_YourEmail(),
                         StaticText_PE_YourMessage(),
                         StaticText_PE_YourSubject()}) {
        label->setTextColor(applied.mainScreenText);
    }
}
