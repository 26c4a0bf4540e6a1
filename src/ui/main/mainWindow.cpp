/*
 * Builds and wires the single main window and serves it to the rest of the program. The static
 * accessors keep the window in a file-scope guarded pointer and build it from the preferences and
 * the race object given beforehand. The constructor makes the live theme, the frame's designed
 * controls, the eight pages and the non-visual controls, connects page signals to each other and
 * to the controllers, runs the open handlers and then registers the window as race host. Control
 * lookup and resizing go to the frame first and then to each page in panel order, and the RaceHost
 * overrides forward to a page.
 */
#include "ui/main/mainWindow.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QResizeEvent>
#include <QSerialPort>
#include <QTimer>
#include <QVersionNumber>

#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/modOSXLion.h"
#include "events/eventManager.h"
#include "hardware/DLPIOR4.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/AudioThread.h"
#include "race/TTSThread.h"
#include "race/raceObject.h"
#include "raceday/LapInput.h"
#include "raceday/RaceControl.h"
#include "reports/MailQueue.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/ClubEventsPage.h"
#include "ui/main/ContactPage.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StartPage.h"
#include "ui/main/StatisticsPage.h"

// Set before the include that follows; the path is the same one the header names for its
// declarations, so definitions and declarations come from one list.
#define BRENMOOR_CONTROLS "ui/main/mainWindow.def"
#define BRENMOOR_CONTROL_OWNER mainWindow
#include "ui/widgets/ControlDefinitions.inc"

namespace {

// A QPointer turns null when its window is deleted (WA_DeleteOnClose below), so a later
// unopenedInstance builds a fresh window instead of returning a dangling one.
QPointer<mainWindow> s_instance;
// Given by setRaceObject and not owned; it must be set before the first build.
raceObject* s_race = nullptr;

} // namespace

void mainWindow::setRaceObject(raceObject* race)
{
    s_race = race;
}

mainWindow* mainWindow::instance()
{
    mainWindow* window = unopenedInstance();
    // m_openRun makes Event_Open run once per window object, however often instance() is called;
    // unopenedInstance leaves it false so the mail queue exists before anything opens.
    if (!window->m_openRun) {
        window->m_openRun = true;
        window->Event_Open();
    }
    return window;
}

mainWindow* mainWindow::unopenedInstance()
{
    if (!s_instance) {
        // The constructor takes both as references, so each must exist before the first build.
        Q_ASSERT(s_race && G_Preferences);
        // The frame alone reaches the program's shared objects; the pages get references.
        s_instance = new mainWindow(*G_Preferences, *s_race);
    }
    return s_instance;
}

mainWindow* mainWindow::openInstance()
{
    return s_instance;
}

mainWindow::mainWindow(Preferences& preferences, raceObject& race)
    : DesignedWidget(nullptr, Qt::Window)
    , m_preferences(preferences)
    , m_race(race)
{
    setObjectName(QStringLiteral("mainWindow"));
    // Closing deletes the window, which also clears s_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kDesignedWindowSize);
    setMinimumSize(300, 400);
    setMaximumSize(32000, 32000);
    setAutoFillBackground(true);
    // Together with the auto-filled background, black shows wherever no backdrop picture is drawn.
    QPalette black = palette();
    black.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(black);
    setWindowTitle(QStringLiteral("Tarvenna?"));

    // The pages work on the live theme, so it is made before them; it stays idle (its
    // designed colours, no database) until the open handler gives it a theme.
    m_bmTheme = new theme(this);
    // The frame's controls, PagePanel1 among them, must exist before makePages adds pages to that
    // panel.
    buildControls(QPoint(0, 0));
    makePages();
    // Makes the race controllers as well, and the connect calls below need them; m_raceControl and
    // m_lapInput are used as targets, so this order cannot change.
    makeNonVisualControls();
    connectStartPage(*m_startPage);
    connectRaceConfigPage(*m_raceConfigPage);
    connectEditRacersPage(*m_editRacersPage);
    connectRaceScreenPage(*m_raceScreenPage);
    connectGeneralConfigPage(*m_generalConfigPage);
    connectRaceControl();
    connectLapInput();
    connectTheming();
    connectStatisticsPage(*m_statisticsPage);
    connectClubEventsPage(*m_clubEventsPage);

    // The frame's open handlers run first, then each page's in panel order, all before the window
    // is registered as race host.
    runOpenHandlers();
    for (int number = 0; number < PagePanel1()->pageCount(); ++number) {
        page(number)->runOpenHandlers();
    }
    GM_SetRaceHost(this);
}

mainWindow::~mainWindow()
{
    disconnectRaceControl();
    // Cleared only while this window is still the host, so a host set since by another window
    // stays.
    if (&GM_RaceHost() == this) {
        GM_SetRaceHost(nullptr);
    }
}

void mainWindow::makePages()
{
    m_startPage = new StartPage(m_race, m_preferences, *m_bmTheme);
    m_raceConfigPage = new RaceConfigPage(m_race, m_preferences, *m_bmTheme, G_Database);
    m_contactPage = new ContactPage(m_race, m_preferences, *m_bmTheme, G_Database);
    m_editRacersPage = new EditRacersPage(m_race, m_preferences, *m_bmTheme, G_Database);
    m_raceScreenPage = new RaceScreenPage(m_race, m_preferences, *m_bmTheme);
    m_statisticsPage = new StatisticsPage(m_race, m_preferences, *m_bmTheme, G_Database);
    m_generalConfigPage = new GeneralConfigPage(m_race, m_preferences, *m_bmTheme, G_Database);
    m_clubEventsPage = new ClubEventsPage(m_race, m_preferences, *m_bmTheme);
    // All eight pages build from the same origin, PagePanel1's designed top-left corner.
    const QPoint pageOrigin = designedBounds(*specOf(u"PagePanel1")).topLeft();
    // The order must match the Page enum: the n-th page added gets panel number n, so
    // setValue(kContactPage) shows the third entry, m_contactPage.
    WindowPage* pages[] = {m_startPage,
                           m_raceConfigPage,
                           m_contactPage,
                           m_editRacersPage,
                           m_raceScreenPage,
                           m_statisticsPage,
                           m_generalConfigPage,
                           m_clubEventsPage};
    for (WindowPage* each : pages) {
        // Added to the panel before its controls are built.
        PagePanel1()->addPage(each);
        each->buildControls(pageOrigin);
    }
    m_startPage->setObjectName(QStringLiteral("StartPage"));
    m_raceConfigPage->setObjectName(QStringLiteral("RaceConfigPage"));
    m_contactPage->setObjectName(QStringLiteral("ContactPage"));
    m_editRacersPage->setObjectName(QStringLiteral("EditRacersPage"));
    m_raceScreenPage->setObjectName(QStringLiteral("RaceScreenPage"));
    m_statisticsPage->setObjectName(QStringLiteral("StatisticsPage"));
    m_generalConfigPage->setObjectName(QStringLiteral("GeneralConfigPage"));
    m_clubEventsPage->setObjectName(QStringLiteral("ClubEventsPage"));
}

void mainWindow::makeNonVisualControls()
{
    makeRaceControllers();
    // Children of the window, so Qt deletes them together with it.
    m_ttsThread = new TTSThread(this);
    m_ttsThread->setObjectName(QStringLiteral("TTSThread1"));
    m_audioThread = new AudioThread(this);
    m_audioThread->setObjectName(QStringLiteral("AudioThread1"));
    m_checkUpdateSocket = new QNetworkAccessManager(this);
    m_checkUpdateSocket->setObjectName(QStringLiteral("checkUpdateSocket"));

    // The live theme starts with the window's designed colours: black texts, white captions.
    m_bmTheme->setObjectName(QStringLiteral("bmTheme"));
    m_bmTheme->useDesignedTextColours();

    m_emailThread = new MailQueue(m_preferences, this);
    m_emailThread->setObjectName(QStringLiteral("emailThread1"));
    m_eventManager = new eventManager(this);
    m_eventManager->setObjectName(QStringLiteral("bmEventManager"));
}

QList<QPair<QString, QObject*>> mainWindow::nonVisualControls() const
{
    // Seventeen entries in creation order; each one's objectName is read below, so every pointer
    // must be set by the time this is called.
    const QList<QObject*> objects = {m_raceTimer,
                                     m_countDownTimer,
                                     m_shellCustomHardware,
                                     m_serial1,
                                     m_scanUIDTimer,
                                     m_trackUIDtimer,
                                     m_ttsThread,
                                     m_audioThread,
                                     m_relayBoard,
                                     m_serialLapCounters1,
                                     m_serialLapCounters2,
                                     m_checkUpdateSocket,
                                     m_endCountDownTimer,
                                     m_bmTheme,
                                     m_emailThread,
                                     m_threadCore166,
                                     m_eventManager};
    QList<QPair<QString, QObject*>> named;
    for (QObject* object : objects) {
        named.append({object->objectName(), object});
    }
    return named;
}

namespace {

// A plain function, so the connections below use the window as context object and drop when it is
// deleted.
void showNotice(const QString& text, int seconds)
{
    GM_TimedNotice(text, seconds);
}

} // namespace

void mainWindow::connectStartPage(StartPage& page)
{
    // kContactPage is 2, the panel position of m_contactPage.
    connect(&page, &StartPage::contactRequested, this, [this] { PagePanel1()->setValue(kContactPage); });
    connect(&page, &StartPage::documentationRequested, this, &mainWindow::openDocs);
}

void mainWindow::connectRaceConfigPage(RaceConfigPage& page)
{
    connect(&page, &RaceConfigPage::noticeRequested, this, showNotice);
    // The request goes straight to race control, not through the window.
    connect(&page, &RaceConfigPage::startOrStopRaceRequested, m_raceControl, &RaceControl::startOrStopRace);
}

void mainWindow::connectEditRacersPage(EditRacersPage& page)
{
    connect(&page, &EditRacersPage::noticeRequested, this, showNotice);
    // The editor's transponder scan runs on the lap input's ports.
    connect(&page, &EditRacersPage::scanRequested, m_lapInput, &LapInput::startEditorScan);
    // Scan results and progress flow back from the lap input to the page that asked.
    connect(m_lapInput, &LapInput::transponderScanned, &page, &EditRacersPage::applyScannedTransponder);
    connect(m_lapInput, &LapInput::scanProgress, &page, &EditRacersPage::setScanProgress);
    // Speech asked for by the racer page is always sent as urgent.
    connect(&page, &EditRacersPage::speakRequested, this, [this](const QString& text) { robotSpeak(text, true); });
    connect(&page, &EditRacersPage::showRequested, this, [this] { PagePanel1()->setValue(kEditRacersPage); });
}

void mainWindow::connectGeneralConfigPage(GeneralConfigPage& page)
{
    // The racer form and list follow the field and colour switches at once, not at the next start.
    connect(&page, &GeneralConfigPage::editRacerFieldsChanged, m_editRacersPage, [this] {
        m_editRacersPage->rearrange();
        m_editRacersPage->RacerListBox()->viewport()->update();
    });
    connect(&page, &GeneralConfigPage::clubLogoRequested, this, &mainWindow::SetClubLogo);
    connect(&page, &GeneralConfigPage::databaseReplaced, this, [this] {
        m_databaseReplaced = true;
        m_raceControl->databaseReplaced();
    });
    connect(m_bmTheme, &theme::themeCreated, &page, &GeneralConfigPage::listTheme);
    // The hardware settings' Save buttons open, report and store through the lap input.
    connect(
        &page, &GeneralConfigPage::portSaveRequested, this, [this](GeneralConfigPage::Port port, const QString& name) {
            // Starts as Failed, so a port value the switch does not list counts as a failure; only
            // Connected shows the one-second notice, and other outcomes show nothing here.
            LapInput::SaveOutcome outcome = LapInput::SaveOutcome::Failed;
            switch (port) {
            case GeneralConfigPage::Port::LapCounter:
                outcome = m_lapInput->savePrimaryPort(name);
                break;
            case GeneralConfigPage::Port::SecondLapCounter:
                outcome = m_lapInput->saveSecondaryPort(name);
                break;
            case GeneralConfigPage::Port::RelayBoard:
                outcome = m_lapInput->saveRelayPort(name);
                break;
            }
            if (outcome == LapInput::SaveOutcome::Connected) {
                GM_TimedNotice(Translations::t_connectionestablished(), 1);
            }
        });
    connect(&page, &GeneralConfigPage::hardwareTypeChanged, this, [this](const QString& make) {
        // The lap input's answer for the chosen make decides whether the racer page shows its scan
        // buttons.
        m_editRacersPage->showScanButtons(m_lapInput->selectHardwareType(make));
    });
    connect(&page, &GeneralConfigPage::emailRequested, this, &mainWindow::sendSettingsTestMail);
    connect(&page, &GeneralConfigPage::rowSpacingChanged, this, [this](int spacing) {
        rowSpacing = spacing;
        // The second argument is true only for a negative spacing: -2 passes (-2, true), 13 passes
        // (13, false).
        m_raceScreenPage->changeRacerRowSpacing(spacing, spacing < 0);
    });
    connect(&page, &GeneralConfigPage::audioSwitched, this, &mainWindow::switchAudio);
    // The colour index is ignored; the whole race screen is animated again.
    connect(&page, &GeneralConfigPage::slotColorChanged, this, [this](int) { AnimateRaceScreen(); });
    connect(&page, &GeneralConfigPage::themeEditorRequested, this, [this] { openThemeEditor(); });
    // The exchange file and the make and model editor are reached from this page; the racer
    // page does the work so that its lists follow at once.
    connect(&page, &GeneralConfigPage::racerExportRequested, m_editRacersPage, &EditRacersPage::exportRacers);
    connect(&page, &GeneralConfigPage::racerImportRequested, m_editRacersPage, &EditRacersPage::importRacers);
    connect(&page, &GeneralConfigPage::makeModelEditorRequested, this, &mainWindow::openMakeModelEditor);
}

WindowPage* mainWindow::page(int number) const
{
    // The cast relies on makePages adding only WindowPage objects to the panel.
    return static_cast<WindowPage*>(PagePanel1()->page(number));
}

QWidget* mainWindow::findControl(QStringView name, int index) const
{
    // The frame is searched before the pages, and pages in panel order; the first match wins, so a
    // name found on pages 3 and 6 returns page 3's control.
    if (QWidget* control = controlByNameIndex(name, index)) {
        return control;
    }
    for (int number = 0; number < PagePanel1()->pageCount(); ++number) {
        if (QWidget* control = page(number)->controlByNameIndex(name, index)) {
            return control;
        }
    }
    return nullptr;
}

void mainWindow::resizeEvent(QResizeEvent* event)
{
    // Each page gets the window's new size, not the panel's, after the frame's own edge locks.
    DesignedWidget::resizeEvent(event);
    applyEdgeLocks(event->size());
    for (int number = 0; number < PagePanel1()->pageCount(); ++number) {
        page(number)->applyEdgeLocks(event->size());
    }
}

// RaceHost

void mainWindow::DisableInRaceControls()
{
    lockInRaceControls(true);
}

void mainWindow::AnimateStatisticScreen()
{
    // The statistics page is animated with the race object's active racers.
    m_statisticsPage->AnimateStatisticScreen(m_race.activeRacers);
}

void mainWindow::resetRaceRows()
{
    m_raceScreenPage->emptyRows();
}

void mainWindow::showRaceScreen()
{
    PagePanel1()->setValue(kRaceScreenPage);
}

void mainWindow::setTimeHeaderText(const QString& text)
{
    m_raceScreenPage->TimeHeaderText()->setText(text);
}

void mainWindow::refreshTimeRemaining()
{
    m_raceScreenPage->refreshTimeRemaining();
}
