// The main window's race control: the lap input, the race clock and race control stand for the
// window's timers and ports; the race screen shows what the engine holds; keys drive the race.

#include <QEvent>
#include <QKeyEvent>
#include <QProcess>
#include <QSerialPort>
#include <QTimer>

#include "core/Clock.h"
#include "core/SameText.h"
#include "hardware/DLPIOR4.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/AudioThread.h"
#include "race/TTSThread.h"
#include "race/raceObject.h"
#include "raceday/LapInput.h"
#include "raceday/RaceClock.h"
#include "raceday/RaceControl.h"
#include "raceday/TagReaderLink.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"

namespace {

/// Calls `shown` with whether the watched page is the one the page panel shows.
class ShownWatcher final : public QObject
{
public:
    ShownWatcher(QWidget* page, std::function<void(bool)> shown)
        : QObject(page)
        , m_shown(std::move(shown))
    {
        page->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            m_shown(event->type() == QEvent::Show);
        }
        return false;
    }

private:
    std::function<void(bool)> m_shown;
};

} // namespace

void mainWindow::makeRaceControllers()
{
    m_lapInput = new LapInput(m_race, m_preferences, G_Database, this);
    m_lapInput->setObjectName(QStringLiteral("lapInput"));
    m_raceClock = new RaceClock(m_race, m_preferences, this);
    m_raceClock->setObjectName(QStringLiteral("raceClock"));
    m_raceControl = new RaceControl(m_race, m_preferences, *m_raceClock, *m_lapInput, G_Database, this);
    m_raceControl->setObjectName(QStringLiteral("raceControl"));

    m_raceTimer = m_raceClock->findChild<QTimer*>(QStringLiteral("raceTimer"));
    m_countDownTimer = m_raceClock->findChild<QTimer*>(QStringLiteral("countDownTimer"));
    m_endCountDownTimer = m_raceClock->findChild<QTimer*>(QStringLiteral("endCountDownTimer"));
    m_scanUIDTimer = m_lapInput->findChild<QTimer*>(QStringLiteral("scanUIDTimer"));
    m_trackUIDtimer = m_lapInput->findChild<QTimer*>(QStringLiteral("trackUIDtimer"));
    m_threadCore166 = m_lapInput->findChild<QTimer*>(QStringLiteral("Thread_Core166"));
    m_shellCustomHardware = m_lapInput->findChild<QProcess*>(QString(), Qt::FindDirectChildrenOnly);
    m_shellCustomHardware->setObjectName(QStringLiteral("Shell_CustomHardware"));
    m_serial1 = m_lapInput->tagReader()->serialPort();
    m_serial1->setObjectName(QStringLiteral("Serial1"));
    m_relayBoard = m_lapInput->relayBoard();
    m_relayBoard->setObjectName(QStringLiteral("relayBoard"));
    m_serialLapCounters1 = m_lapInput->primaryCounter();
    m_serialLapCounters1->setObjectName(QStringLiteral("SerialLapCounters1"));
    m_serialLapCounters2 = m_lapInput->secondaryCounter();
    m_serialLapCounters2->setObjectName(QStringLiteral("SerialLapCounters2"));
    m_raceClock->setDevices(m_relayBoard, m_serialLapCounters1, m_serialLapCounters2);
    m_raceClock->setTheme(m_bmTheme);
}

void mainWindow::connectRaceScreenPage(RaceScreenPage& page)
{
    RaceScreenPage* screen = &page;
    RaceControl* control = m_raceControl;

    connect(screen, &RaceScreenPage::startStopRequested, control, &RaceControl::startOrStopRace);
    connect(screen, &RaceScreenPage::endRaceRequested, control, &RaceControl::EndTheRace);
    connect(screen, &RaceScreenPage::rowLabelPressed, this, [this, screen](RaceControl::RowColumn column, int row) {
        const double ticks = GM_Microseconds() * 60.0 / 1e6;
        m_raceControl->rowPressed(column,
                                  row,
                                  ticks,
                                  RaceControl::leadingNumber(screen->RankText(row)->text()),
                                  screen->NameRankText(row)->text());
    });
    connect(screen, &RaceScreenPage::rowPictureDoubleClicked, this, [this, screen](int row) {
        m_raceControl->RemoveRacerRaceScreen(RaceControl::leadingNumber(screen->RankText(row)->text()),
                                             screen->NameRankText(row)->text());
    });
    connect(
        screen, &RaceScreenPage::liveStatisticsRequested, this, [this] { PagePanel1()->setValue(kStatisticsPage); });
}

void mainWindow::connectRaceControl()
{
    // Keys reach the window when no control takes them; the race screen's redraw gives it focus.
    setFocusPolicy(Qt::StrongFocus);
    RaceScreenPage* screen = m_raceScreenPage;
    RaceControl* control = m_raceControl;

    // Each start names its race from the page's name field, round type and the time of the start.
    connect(control, &RaceControl::eventNameWanted, m_raceConfigPage, [this] {
        m_raceConfigPage->settings().alterEventName();
    });

    connect(control, &RaceControl::startStopButtonChanged, this, [screen](const QString& caption, bool enabled) {
        screen->startStopButton()->setText(caption);
        screen->startStopButton()->setEnabled(enabled);
    });
    connect(control, &RaceControl::startStopButtonEnabled, screen->startStopButton(), &QWidget::setEnabled);
    connect(control, &RaceControl::stopButtonEnabled, screen->stopRaceButton(), &QWidget::setEnabled);
    connect(control, &RaceControl::longCountDownShown, this, [this, screen] {
        screen->countDownCanvas()->setBackdrop(Countdown_10);
    });
    connect(control, &RaceControl::rowSpacingReset, this, [this, screen] {
        rowSpacing = m_preferences.rowSpacing;
        screen->changeRacerRowSpacing(rowSpacing, m_preferences.rowSpacing < 0);
    });
    connect(control, &RaceControl::raceStopped, this, [this] {
        EnableInRaceControls();
        AnimateRaceScreen();
        update();
    });
    connect(control, &RaceControl::clubEventPageRequested, this, [this] { PagePanel1()->setValue(kClubEventsPage); });

    connect(m_raceClock, &RaceClock::countDownPicture, this, [this, screen](int count) {
        const QImage* pictures[] = {&Countdown_0, &Countdown_1, &Countdown_2, &Countdown_3, &Countdown_4, &Countdown_5};
        if (count >= 0 && count < int(std::size(pictures))) {
            screen->countDownCanvas()->setBackdrop(*pictures[count]);
        }
    });
    connect(m_raceClock, &RaceClock::racerClockText, screen, &RaceScreenPage::showSlotTime);
    m_raceScreenWatcher = new ShownWatcher(screen, [this](bool shown) { m_raceClock->setRaceScreenShown(shown); });
}

void mainWindow::disconnectRaceControl()
{
    // The page is hidden once more as QWidget's destructor closes the window, when this
    // window's own part is gone: the watcher must not call back into it then.
    delete m_raceScreenWatcher;
    m_raceScreenWatcher = nullptr;
}

void mainWindow::startOrStopRace()
{
    m_raceControl->startOrStopRace();
}

void mainWindow::EndTheRace()
{
    m_raceControl->EndTheRace();
}

bool mainWindow::storeRaceOnClose()
{
    // A close nobody asked about (a logout) has nobody to answer a question either.
    return m_raceControl->endRaceForClose(!m_closeUnasked);
}

void mainWindow::keyPressEvent(QKeyEvent* event)
{
    const QString key = event->text();
    if (!key.isEmpty()) {
        m_raceControl->keyDown(key);
    }
    // Never reported as handled.
    event->ignore();
}

void mainWindow::lockInRaceControls(bool locked)
{
    // Each page gives its controls the state its own rules call for; the frame locks only its
    // own navigation canvases.
    const bool racerEditing = m_race.RaceType == RaceType::FreePlay || sameText(m_race.roundType, "Practice");
    m_raceScreenPage->lockForRace(locked);
    m_raceConfigPage->lockForRace(locked);
    m_editRacersPage->lockForRace(locked, racerEditing);
    m_statisticsPage->lockForRace(locked);
    if (!locked || !racerEditing) {
        editRacersCButton()->setEnabled(!locked);
    }
    generalConfigCButton()->setEnabled(!locked);
    raceConfigCButton()->setEnabled(!locked);
    if (!locked) {
        editRacersCButton()->setBackdrop(editRacers_Button);
        generalConfigCButton()->setBackdrop(generalConfig_Button);
        raceConfigCButton()->setBackdrop(raceConfig_Button);
    }
}

void mainWindow::EnableInRaceControls()
{
    lockInRaceControls(false);
}

// RaceHost forwards of race control

void mainWindow::AnimateRaceScreen()
{
    if (PagePanel1()->value() != kRaceScreenPage) {
        return;
    }
    setFocus();
    // The separator's place in the window: the page sits inside the page panel, below the
    // window's own controls, and rows fitted to more height than that would fall off the bottom.
    const int available = height() - m_raceScreenPage->Separator_RS()->mapTo(this, QPoint()).y();
    const int spacing =
        RaceScreenPage::fittedRowSpacing(available, int(m_race.activeRacers.size()), m_preferences.rowSpacing);
    if (spacing != rowSpacing) {
        rowSpacing = spacing;
        m_raceScreenPage->changeRacerRowSpacing(spacing, m_preferences.rowSpacing < 0);
    }
    m_raceScreenPage->drawRaceRows();
}

void mainWindow::robotSpeak(const QString& text, bool urgent)
{
    if (!m_preferences.useAudio) {
        return;
    }
    if (urgent) {
        m_ttsThread->Insert(text, true);
    } else {
        m_ttsThread->Append(text, false);
    }
    if (!m_ttsThread->isRunning()) {
        m_ttsThread->run();
    }
}

void mainWindow::appendSound(const Sound& sound)
{
    if (m_audioThread->Append(sound) && !m_audioThread->isRunning()) {
        m_audioThread->run();
    }
}

void mainWindow::playSound(const Sound& sound)
{
    m_audioThread->playNow(sound);
}
