#pragma once

#include <QString>

#include "ui/main/WindowPage.h"

class QResizeEvent;

/// The address the contact label shows.
#define BRENMOOR_CONTACT_ADDRESS "support@brenmoorracing.com"

/// Page 0 of the page panel (M): the greeting, the four documentation topics with their
/// explanations, the theme's logo, the version and the contact label.
class StartPage final : public WindowPage
{
    Q_OBJECT

public:
    StartPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// The documentation page each topic button opens, top to bottom.
    static constexpr const char* kGettingStartedPage = "ch01.html";
    static constexpr const char* kSetUpPage = "ch01s02.html";
    static constexpr const char* kStartARacePage = "ch01s04.html";
    static constexpr const char* kAdvancedTopicsPage = "ch10.html";

    /// The window content height from which the logo is shown; below it the logo, which is
    /// locked to the bottom edge, would cover the topics, and hides.
    static constexpr int kLogoMinimumWindowHeight = 720;

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    /// A topic button was clicked: open this page of the documentation.
    void documentationRequested(const QString& page);
    /// The contact label was clicked: show the contact page.
    void contactRequested();

private:
    /// Paints a topic button's caption over its picture while the theme is newer than version 1.
    void paintTopicCaption(QPainter& g, const QString& caption) const;

#define BRENMOOR_CONTROLS "ui/main/StartPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
