// The navigation strip, the page panel's change handling, the lock of the strip during a race
// and the start page's documentation topics.

#include <QDir>
#include <QPainter>
#include <QUrl>

#include "core/Globals.h"
#include "core/UrlOpener.h"
#include "race/raceObject.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/StartPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"

void mainWindow::openDocs(const QString& page)
{
    if (page.isEmpty()) {
        return;
    }
    const QDir chunks(GM_PathBeside(QStringLiteral("documentation/en/chunks")));
    if (!chunks.exists()) {
        return;
    }
    GM_OpenUrl(QUrl::fromLocalFile(chunks.absoluteFilePath(page)));
}

void mainWindow::PagePanel1_Change(PagePanel* panel)
{
    // The live graph would otherwise wait for the next lap to appear.
    if (m_race.M_RaceActive && panel->value() == kStatisticsPage) {
        AnimateStatisticScreen();
    }
}

// Captions are painted only over the shared faces of a theme newer than version 1; the older
// themes' per-button pictures carry their own lettering.
void mainWindow::paintNavigationCaption(QPainter& g, const QString& caption) const
{
    if (m_bmTheme->version <= 1) {
        return;
    }
    QFont font = g.font();
    font.setBold(true);
    font.setPixelSize(12);
    g.setFont(font);
    g.setPen(m_bmTheme->navigationText);
    const int width = QFontMetrics(font).horizontalAdvance(caption);
    // 120 is the strip's designed canvas width, not the canvas's own.
    g.drawText((120 - width) / 2, 20, caption);
}

// The main canvas shows the start page, so its topics and the contact page stay reachable
// after another page has been chosen.
bool mainWindow::mainCButton_MouseDown(Canvas*, int, int)
{
    PagePanel1()->setValue(kStartPage);
    return false;
}

void mainWindow::mainCButton_MouseEnter(Canvas* canvas)
{
    if (canvas->isEnabled()) {
        canvas->setBackdrop(Main_mouseOver);
    }
}

void mainWindow::mainCButton_MouseExit(Canvas* canvas)
{
    canvas->setBackdrop(Main_Button);
}

void mainWindow::mainCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_mainscreen());
}

bool mainWindow::raceConfigCButton_MouseDown(Canvas*, int, int)
{
    PagePanel1()->setValue(kRaceConfigPage);
    return false;
}

void mainWindow::raceConfigCButton_MouseEnter(Canvas* canvas)
{
    if (canvas->isEnabled()) {
        canvas->setBackdrop(raceConfig_MouseOver);
    }
}

void mainWindow::raceConfigCButton_MouseExit(Canvas* canvas)
{
    canvas->setBackdrop(raceConfig_Button);
}

void mainWindow::raceConfigCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_raceconfig());
}

bool mainWindow::editRacersCButton_MouseDown(Canvas*, int, int)
{
    PagePanel1()->setValue(kEditRacersPage);
    return false;
}

void mainWindow::editRacersCButton_MouseEnter(Canvas* canvas)
{
    if (canvas->isEnabled()) {
        canvas->setBackdrop(editRacers_MouseOver);
    }
}

void mainWindow::editRacersCButton_MouseExit(Canvas* canvas)
{
    canvas->setBackdrop(editRacers_Button);
}

void mainWindow::editRacersCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_editracers());
}

bool mainWindow::raceScreenCButton_MouseDown(Canvas*, int, int)
{
    PagePanel1()->setValue(kRaceScreenPage);
    AnimateRaceScreen();
    return false;
}

void mainWindow::raceScreenCButton_MouseEnter(Canvas* canvas)
{
    if (canvas->isEnabled()) {
        canvas->setBackdrop(raceScreen_MouseOver);
    }
}

void mainWindow::raceScreenCButton_MouseExit(Canvas* canvas)
{
    canvas->setBackdrop(raceScreen_Button);
}

void mainWindow::raceScreenCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_racescreen());
}

bool mainWindow::statisticsCButton_MouseDown(Canvas*, int, int)
{
    PagePanel1()->setValue(kStatisticsPage);
    // During a race the lists belong to the live graph; PagePanel1_Change draws it.
    if (!m_race.M_RaceActive) {
        m_statisticsPage->refreshStoredRaceResults();
    }
    return false;
}

void mainWindow::statisticsCButton_MouseEnter(Canvas* canvas)
{
    if (canvas->isEnabled()) {
        canvas->setBackdrop(statistics_MouseOver);
    }
}

void mainWindow::statisticsCButton_MouseExit(Canvas* canvas)
{
    canvas->setBackdrop(statistics_button);
}

void mainWindow::statisticsCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_statistics());
}

bool mainWindow::generalConfigCButton_MouseDown(Canvas*, int, int)
{
    PagePanel1()->setValue(kGeneralConfigPage);
    return false;
}

void mainWindow::generalConfigCButton_MouseEnter(Canvas* canvas)
{
    if (canvas->isEnabled()) {
        canvas->setBackdrop(generalConfig_MouseOver);
    }
}

void mainWindow::generalConfigCButton_MouseExit(Canvas* canvas)
{
    canvas->setBackdrop(generalConfig_Button);
}

void mainWindow::generalConfigCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_generalconfig());
}
