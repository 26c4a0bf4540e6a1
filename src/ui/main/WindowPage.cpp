/*
 * Keeps references to the race, preferences and live theme for its subclasses.
 */
#include "ui/main/WindowPage.h"

WindowPage::WindowPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : DesignedWidget(parent)
    , m_race(race)
    , m_preferences(preferences)
    , m_theme(liveTheme)
{}
