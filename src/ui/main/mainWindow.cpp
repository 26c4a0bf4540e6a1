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
#include "core/modOSXLion.h"
#include "events/eventManager.h"
#include "hardware/DLPIOR4.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/AudioThread.h"
#include "race/TTSThread.h"
#include "race/raceObject.h"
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

#define BRENMOOR_CONTROLS "ui/main/mainWindow.def"
#define BRENMOOR_CONTROL_OWNER mainWindow
#include "ui/widgets/ControlDefinitions.inc"

namespace {

QPointer<mainWindow> s_instance;
raceObject* s_race = nullptr;

/// The serial line every port of the window starts with: 8 data bits, no parity, one stop bit,
/// no handshaking; the speed is set before each open.
void setDesignedLine(QSerialPort& port)
{
    port.setBaudRate(QSerialPort::Baud57600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

QTimer* idleTimer(QObject* parent, const char* name, int periodMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(periodMs);
    timer->setTimerType(periodMs < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
    return timer;
}

} // namespace

void mainWindow::setRaceObject(raceObject* race)
{
    s_race = race;
}

mainWindow* mainWindow::instance()
{
    if (!s_instance) {
        Q_ASSERT(s_race && G_Preferences);
        // The frame alone reaches the program's shared objects; the pages get references.
        s_instance = new mainWindow(*G_Preferences, *s_race);
        s_instance->Event_Open();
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
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kDesignedWindowSize);
    setMinimumSize(300, 400);
    setMaximumSize(32000, 32000);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(black);
    setWindowTitle(QStringLiteral("Tarvenna?"));

    // The pages work on the live theme, so it is made before them; it stays idle (its
    // designed colours, no database) until the open handler gives it a theme.
    m_bmTheme = new theme(this);
    buildControls(QPoint(0, 0));
    makePages();
    makeNonVisualControls();
    connectPages();
    connectShell();

    runOpenHandlers();
    for (int number = 0; number < PagePanel1()->pageCount(); ++number) {
        page(number)->runOpenHandlers();
    }
    GM_SetRaceHost(this);
}

mainWindow::~mainWindow()
{
    if (&GM_RaceHost() == this) {
        GM_SetRaceHost(nullptr);
    }
}

void mainWindow::makePages()
{
    m_startPage = new StartPage(m_race, m_preferences, *m_bmTheme);
    m_raceConfigPage = new RaceConfigPage(m_race, m_preferences, *m_bmTheme);
    m_contactPage = new ContactPage(m_race, m_preferences, *m_bmTheme);
    m_editRacersPage = new EditRacersPage(m_race, m_preferences, *m_bmTheme);
    m_raceScreenPage = new RaceScreenPage(m_race, m_preferences, *m_bmTheme);
    m_statisticsPage = new StatisticsPage(m_race, m_preferences, *m_bmTheme);
    m_generalConfigPage = new GeneralConfigPage(m_race, m_preferences, *m_bmTheme);
    m_clubEventsPage = new ClubEventsPage(m_race, m_preferences, *m_bmTheme);
    const QPoint pageOrigin = designedBounds(*specOf(u"PagePanel1")).topLeft();
    WindowPage* pages[] = {m_startPage,
                           m_raceConfigPage,
                           m_contactPage,
                           m_editRacersPage,
                           m_raceScreenPage,
                           m_statisticsPage,
                           m_generalConfigPage,
                           m_clubEventsPage};
    for (WindowPage* each : pages) {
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
    m_raceTimer = idleTimer(this, "raceTimer", 10);
    m_countDownTimer = idleTimer(this, "countDownTimer", 1000);
    m_shellCustomHardware = new QProcess(this);
    m_shellCustomHardware->setObjectName(QStringLiteral("Shell_CustomHardware"));
    m_serial1 = new QSerialPort(this);
    m_serial1->setObjectName(QStringLiteral("Serial1"));
    setDesignedLine(*m_serial1);
    m_scanUIDTimer = idleTimer(this, "scanUIDTimer", 50);
    m_trackUIDtimer = idleTimer(this, "trackUIDtimer", 10);
    m_ttsThread = new TTSThread(this);
    m_ttsThread->setObjectName(QStringLiteral("TTSThread1"));
    m_audioThread = new AudioThread(this);
    m_audioThread->setObjectName(QStringLiteral("AudioThread1"));
    m_relayBoard = new DLPIOR4(this);
    m_relayBoard->setObjectName(QStringLiteral("relayBoard"));
    m_serialLapCounters1 = new SerialLapCounters(this);
    m_serialLapCounters1->setObjectName(QStringLiteral("SerialLapCounters1"));
    m_serialLapCounters2 = new SerialLapCounters(this);
    m_serialLapCounters2->setObjectName(QStringLiteral("SerialLapCounters2"));
    m_checkUpdateSocket = new QNetworkAccessManager(this);
    m_checkUpdateSocket->setObjectName(QStringLiteral("checkUpdateSocket"));
    m_endCountDownTimer = idleTimer(this, "endCountDownTimer", 1000);

    // The live theme starts with the window's designed colours: black texts, white captions.
    m_bmTheme->setObjectName(QStringLiteral("bmTheme"));
    const QColor black(0, 0, 0);
    m_bmTheme->backgroundColor = black;
    m_bmTheme->defaultText = black;
    m_bmTheme->editRacerScreenText1 = QColor(0x33, 0x8C, 0x4A);
    m_bmTheme->editRacerScreenText2 = QColor(0xB5, 0xB5, 0xB5);
    m_bmTheme->generalConfigScreenText = black;
    m_bmTheme->mainScreenText = black;
    m_bmTheme->navigationText = QColor(255, 255, 255);
    m_bmTheme->raceConfigScreenText1 = black;
    m_bmTheme->raceConfigScreenText2 = black;
    m_bmTheme->raceConfigScreenText3 = black;
    m_bmTheme->raceScreenText = black;
    m_bmTheme->statisticsScreenText = black;
    connect(m_bmTheme, &theme::themeChanged, this, &mainWindow::bmTheme_themeChanged);

    m_emailThread = new QObject(this);
    m_emailThread->setObjectName(QStringLiteral("emailThread1"));
    m_threadCore166 = idleTimer(this, "Thread_Core166", 1);
    m_eventManager = new eventManager(this);
    m_eventManager->setObjectName(QStringLiteral("bmEventManager"));
}

QList<QPair<QString, QObject*>> mainWindow::nonVisualControls() const
{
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

void mainWindow::connectPages()
{
    connect(m_startPage, &StartPage::contactRequested, this, [this] { PagePanel1()->setValue(kContactPage); });
    connect(m_raceScreenPage, &RaceScreenPage::liveStatisticsRequested, this, [this] {
        PagePanel1()->setValue(kStatisticsPage);
    });
}

WindowPage* mainWindow::page(int number) const
{
    return static_cast<WindowPage*>(PagePanel1()->page(number));
}

QWidget* mainWindow::findControl(QStringView name, int index) const
{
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

QImage mainWindow::maskedPicture(const QImage& picture, const QImage& mask)
{
    if (picture.isNull() || mask.isNull() || mask.size() != picture.size()) {
        return picture;
    }
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uchar* maskLine = grey.constScanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - maskLine[x]);
        }
    }
    // Premultiplied once here rather than at every paint of a race-screen row.
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void mainWindow::bmTheme_themeChanged()
{
    const theme& t = *m_bmTheme;
    Main_Button = maskedPicture(t.main_Button, t.main_Mask);
    Main_mouseOver = maskedPicture(t.main_MouseOver, t.main_Mask);
    raceConfig_Button = maskedPicture(t.raceConfig_Button, t.raceConfig_Mask);
    raceConfig_MouseOver = maskedPicture(t.raceConfig_MouseOver, t.raceConfig_Mask);
    raceScreen_Button = maskedPicture(t.raceScreen_Button, t.raceScreen_Mask);
    raceScreen_MouseOver = maskedPicture(t.raceScreen_MouseOver, t.raceScreen_Mask);
    editRacers_Button = maskedPicture(t.editRacers_Button, t.editRacers_Mask);
    editRacers_MouseOver = maskedPicture(t.editRacers_MouseOver, t.editRacers_Mask);
    generalConfig_Button = maskedPicture(t.generalConfig_Button, t.generalConfig_Mask);
    generalConfig_MouseOver = maskedPicture(t.generalConfig_MouseOver, t.generalConfig_Mask);
    statistics_button = maskedPicture(t.statistics_Button, t.statistics_Mask);
    statistics_MouseOver = maskedPicture(t.statistics_MouseOver, t.statistics_Mask);
    emptyRacerImage = maskedPicture(t.emptyRacer, t.emptyRacer_Mask);
    Countdown_0 = t.countdown0;
    Countdown_1 = t.countdown1;
    Countdown_2 = t.countdown2;
    Countdown_3 = t.countdown3;
    Countdown_4 = t.countdown4;
    Countdown_5 = t.countdown5;
    Countdown_10 = t.countdown10;

    const std::pair<Canvas*, std::pair<const QImage*, const QImage*>> strip[] = {
        {mainCButton(), {&Main_Button, &Main_mouseOver}},
        {raceConfigCButton(), {&raceConfig_Button, &raceConfig_MouseOver}},
        {editRacersCButton(), {&editRacers_Button, &editRacers_MouseOver}},
        {raceScreenCButton(), {&raceScreen_Button, &raceScreen_MouseOver}},
        {statisticsCButton(), {&statistics_button, &statistics_MouseOver}},
        {generalConfigCButton(), {&generalConfig_Button, &generalConfig_MouseOver}},
    };
    for (const auto& [canvas, faces] : strip) {
        canvas->setBackdrop(*faces.first);
        canvas->setMouseOverBackdrop(*faces.second);
    }

    StartPage& start = *m_startPage;
    start.canvas_M_mainLogo()->setBackdrop(maskedPicture(t.mainLogo, t.mainLogo_Mask));
    const bool sharedTopic = !t.topic_Button.isNull();
    const QImage topic = maskedPicture(t.topic_Button, t.topic_Mask);
    start.BevelButton_GettingStarted()->setBackdrop(
        sharedTopic ? topic : maskedPicture(t.gettingStarted_Button, t.gettingStarted_Mask));
    start.BevelButton_SetUp()->setBackdrop(sharedTopic ? topic : maskedPicture(t.setUp_Button, t.setUp_Mask));
    start.BevelButton_StartARace()->setBackdrop(sharedTopic ? topic
                                                            : maskedPicture(t.startARace_Button, t.startARace_Mask));
    start.BevelButton_AdvancedTopics()->setBackdrop(
        sharedTopic ? topic : maskedPicture(t.advancedTopics_Button, t.advancedTopics_Mask));
    for (Label* label : {start.StaticText_WelcomeText(),
                         start.StaticText_PleaseUseButtons(),
                         start.StaticText_GettingStarted(),
                         start.StaticText_SetUpHardware(),
                         start.StaticText_StartARace(),
                         start.StaticText_AdvancedTopics()}) {
        label->setTextColor(t.mainScreenText);
    }
}

void mainWindow::resizeEvent(QResizeEvent* event)
{
    DesignedWidget::resizeEvent(event);
    applyEdgeLocks(event->size());
    for (int number = 0; number < PagePanel1()->pageCount(); ++number) {
        page(number)->applyEdgeLocks(event->size());
    }
}

// The navigation strip. Page navigation and its lock during a race come with the page
// navigation; a canvas shows its mouse-over face by itself.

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
    g.drawText((120 - width) / 2, 20, caption);
}

void mainWindow::PagePanel1_Change(PagePanel*) {}

bool mainWindow::mainCButton_MouseDown(Canvas*, int, int)
{
    return false;
}

void mainWindow::mainCButton_MouseEnter(Canvas*) {}

void mainWindow::mainCButton_MouseExit(Canvas*) {}

void mainWindow::mainCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_mainscreen());
}

bool mainWindow::raceConfigCButton_MouseDown(Canvas*, int, int)
{
    return false;
}

void mainWindow::raceConfigCButton_MouseEnter(Canvas*) {}

void mainWindow::raceConfigCButton_MouseExit(Canvas*) {}

void mainWindow::raceConfigCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_raceconfig());
}

bool mainWindow::editRacersCButton_MouseDown(Canvas*, int, int)
{
    return false;
}

void mainWindow::editRacersCButton_MouseEnter(Canvas*) {}

void mainWindow::editRacersCButton_MouseExit(Canvas*) {}

void mainWindow::editRacersCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_editracers());
}

bool mainWindow::raceScreenCButton_MouseDown(Canvas*, int, int)
{
    return false;
}

void mainWindow::raceScreenCButton_MouseEnter(Canvas*) {}

void mainWindow::raceScreenCButton_MouseExit(Canvas*) {}

void mainWindow::raceScreenCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_racescreen());
}

bool mainWindow::statisticsCButton_MouseDown(Canvas*, int, int)
{
    return false;
}

void mainWindow::statisticsCButton_MouseEnter(Canvas*) {}

void mainWindow::statisticsCButton_MouseExit(Canvas*) {}

void mainWindow::statisticsCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_statistics());
}

bool mainWindow::generalConfigCButton_MouseDown(Canvas*, int, int)
{
    return false;
}

void mainWindow::generalConfigCButton_MouseEnter(Canvas*) {}

void mainWindow::generalConfigCButton_MouseExit(Canvas*) {}

void mainWindow::generalConfigCButton_Paint(Canvas*, QPainter& g)
{
    paintNavigationCaption(g, Translations::t_generalconfig());
}

// RaceHost

void mainWindow::DisableInRaceControls() {}

void mainWindow::AnimateRaceScreen() {}

void mainWindow::AnimateStatisticScreen() {}

void mainWindow::robotSpeak(const QString&, bool) {}

void mainWindow::appendSound(const Sound&) {}

void mainWindow::stopTransponderScan()
{
    m_scanUIDTimer->stop();
}

void mainWindow::flushLapInput() {}

void mainWindow::resetRaceRows()
{
    m_raceScreenPage->emptyRows(emptyRacerImage);
}

void mainWindow::showRaceScreen()
{
    PagePanel1()->setValue(kRaceScreenPage);
}

void mainWindow::setTimeHeaderText(const QString& text)
{
    m_raceScreenPage->TimeHeaderText()->setText(text);
}

void mainWindow::startCountDownTimer()
{
    m_countDownTimer->start();
}

void mainWindow::refreshTimeRemaining()
{
    m_raceScreenPage->refreshTimeRemaining();
}
