#include "ui/main/StartPage.h"

#include <QPainter>

#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/main/StartPage.def"
#define BRENMOOR_CONTROL_OWNER StartPage
#include "ui/widgets/ControlDefinitions.inc"

StartPage::StartPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

void StartPage::paintTopicCaption(QPainter& g, const QString& caption) const
{
    if (m_theme.version <= 1) {
        return;
    }
    QFont font = g.font();
    font.setBold(true);
    font.setPixelSize(12);
    g.setFont(font);
    g.setPen(m_theme.topicText);
    const int width = QFontMetrics(font).horizontalAdvance(caption);
    // Centred over the left 120 pixels, as on the navigation strip: theme faces are drawn
    // for a caption there.
    g.drawText((120 - width) / 2, 23, caption);
}

bool StartPage::BevelButton_GettingStarted_MouseDown(Canvas*, int, int)
{
    emit documentationRequested(QString::fromLatin1(kGettingStartedPage));
    return false;
}

bool StartPage::BevelButton_SetUp_MouseDown(Canvas*, int, int)
{
    emit documentationRequested(QString::fromLatin1(kSetUpPage));
    return false;
}

bool StartPage::BevelButton_StartARace_MouseDown(Canvas*, int, int)
{
    emit documentationRequested(QString::fromLatin1(kStartARacePage));
    return false;
}

bool StartPage::BevelButton_AdvancedTopics_MouseDown(Canvas*, int, int)
{
    emit documentationRequested(QString::fromLatin1(kAdvancedTopicsPage));
    return false;
}

void StartPage::BevelButton_GettingStarted_Paint(Canvas*, QPainter& g)
{
    paintTopicCaption(g, Translations::t_gettingstarted());
}

void StartPage::BevelButton_SetUp_Paint(Canvas*, QPainter& g)
{
    paintTopicCaption(g, Translations::t_setup());
}

void StartPage::BevelButton_StartARace_Paint(Canvas*, QPainter& g)
{
    paintTopicCaption(g, Translations::t_startarace());
}

void StartPage::BevelButton_AdvancedTopics_Paint(Canvas*, QPainter& g)
{
    paintTopicCaption(g, Translations::t_advancedtopics());
}

void StartPage::StaticText_EmailContact_Open(Label* control)
{
    control->setText(Translations::contactLabelOpened(QStringLiteral(BRENMOOR_CONTACT_ADDRESS)));
}

bool StartPage::StaticText_EmailContact_MouseDown(Label*, int, int)
{
    emit contactRequested();
    return false;
}
