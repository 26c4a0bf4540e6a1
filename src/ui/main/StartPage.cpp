/*
 * Runs the start page: welcome texts, a logo, four topic buttons and a contact label. applyTheme
 * gives the logo, button faces and label colours from the applied theme. For themes of version 2
 * and up, the four buttons share one face and the paint handlers draw their captions over it;
 * older themes carry a face per button and get no painted caption. Mouse-downs leave the page as
 * signals naming a documentation page, or asking for contact. resizeEvent hides the logo when the
 * window is shorter than kLogoMinimumWindowHeight.
 */
#include "ui/main/StartPage.h"

#include <QPainter>
#include <QResizeEvent>

#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/ThemePictures.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/main/StartPage.def"
#define BRENMOOR_CONTROL_OWNER StartPage
#include "ui/widgets/ControlDefinitions.inc"

StartPage::StartPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

void StartPage::resizeEvent(QResizeEvent* event)
{
    WindowPage::resizeEvent(event);
    if (canvas_M_mainLogo()) {
        // The page's own height plus its designed top offset gives the window content height.
        // Example: a page 600 high at offset 130 gives 730, which is at least 720, so the logo is
        // shown.
        const int windowHeight = event->size().height() + designedOrigin().y();
        canvas_M_mainLogo()->setVisible(windowHeight >= kLogoMinimumWindowHeight);
    }
}

void StartPage::paintTopicCaption(QPainter& g, const QString& caption) const
{
    // Version 1 themes already carry captions in their per-topic faces, so nothing is drawn over
    // them.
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
    // Only the page name leaves here; opening the documentation is left to whoever connects the
    // signal.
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
    // The label's text is replaced when it opens, built from the configured contact address.
    control->setText(Translations::contactLabelOpened(QStringLiteral(BRENMOOR_CONTACT_ADDRESS)));
}

bool StartPage::StaticText_EmailContact_MouseDown(Label*, int, int)
{
    emit contactRequested();
    return false;
}

// Theme

void StartPage::applyTheme(const theme& applied)
{
    const QImage logo = GM_ThemeLogo(applied);
    // A theme without a logo keeps the current one.
    if (!logo.isNull()) {
        canvas_M_mainLogo()->setBackdrop(logo);
    }
    // Newer themes share one face and paint the captions over it; older ones have a face each.
    if (applied.version > 1) {
        // One composite serves all four buttons; if it is null, the buttons keep their faces.
        const QImage face = GM_MaskedComposite(applied.topic_Button, applied.topic_Mask);
        if (!face.isNull()) {
            for (Canvas* topic : {BevelButton_GettingStarted(),
                                  BevelButton_SetUp(),
                                  BevelButton_AdvancedTopics(),
                                  BevelButton_StartARace()}) {
                topic->setBackdrop(face);
            }
        }
    } else {
        const std::pair<Canvas*, QImage> faces[] = {
            {BevelButton_GettingStarted(),
             GM_MaskedComposite(applied.gettingStarted_Button, applied.gettingStarted_Mask)},
            {BevelButton_SetUp(), GM_MaskedComposite(applied.setUp_Button, applied.setUp_Mask)},
            {BevelButton_AdvancedTopics(),
             GM_MaskedComposite(applied.advancedTopics_Button, applied.advancedTopics_Mask)},
            {BevelButton_StartARace(), GM_MaskedComposite(applied.startARace_Button, applied.startARace_Mask)},
        };
        for (const auto& [topic, face] : faces) {
            // Each button keeps its previous face when its own composite is null.
            if (!face.isNull()) {
                topic->setBackdrop(face);
            }
        }
    }
    for (Label* label : {StaticText_WelcomeText(),
                         StaticText_PleaseUseButtons(),
                         StaticText_GettingStarted(),
                         StaticText_SetUpHardware(),
                         StaticText_StartARace(),
                         StaticText_AdvancedTopics()}) {
        // Only these six static texts take the theme colour; the contact label is not among them.
        label->setTextColor(applied.mainScreenText);
    }
    // Captions painted over the faces follow the theme's version and colour.
    update();
}
