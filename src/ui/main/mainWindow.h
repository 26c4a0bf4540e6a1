#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "race/RaceHost.h"
#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

class AudioThread;
class ClubEventsPage;
class ContactPage;
class DLPIOR4;
class EditRacersPage;
class eventManager;
class GeneralConfigPage;
class LapInput;
class RaceClock;
class RaceControl;
class MailQueue;
struct MailDelivery;
class Preferences;
class QNetworkAccessManager;
class QObject;
class QProcess;
class QSerialPort;
class QTimer;
class RaceConfigPage;
class raceObject;
class RaceScreenPage;
class SerialLapCounters;
class StartPage;
class StatisticsPage;
class theme;
class TTSThread;
class WindowPage;

/// The one main window: the frame around the eight pages. It owns the page panel, the
/// navigation strip, the pages (one class each) and the seventeen non-visual controls, handles
/// the window's own events, and is the race engine's host (GM_SetRaceHost). It is the one
/// place that connects pages with each other and with the controllers.
class mainWindow final : public DesignedWidget, public RaceHost
{
    Q_OBJECT

public:
    /// Page numbers of the page panel.
    enum Page
    {
        kStartPage = 0,
        kRaceConfigPage = 1,
        kContactPage = 2,
        kEditRacersPage = 3,
        kRaceScreenPage = 4,
        kStatisticsPage = 5,
        kGeneralConfigPage = 6,
        kClubEventsPage = 7,
    };

    /// The one main window: built, with its open handler run, on the first call; the same
    /// object on every later call, also while it closes. Works on G_Preferences and its race
    /// object, which must exist.
    static mainWindow* instance();
    /// The one main window, built on the first call but not opened (nothing shown, the splash
    /// left as it is): its e-mail queue is there for the start's work before the window opens.
    /// instance() opens it.
    static mainWindow* unopenedInstance();
    /// The race object of the run, made beside the preferences by whoever starts the program;
    /// given before the first instance() (not owned; it outlives the window).
    static void setRaceObject(raceObject* race);
    /// The window when one exists, without making one.
    static mainWindow* openInstance();

    ~mainWindow() override;

    /// True once the open handler has finished; change handlers write preferences only then.
    bool windowOpened = false;
    /// The program's version as the start page shows it ("1.0"), made when the window opens.
    QString version;
    /// The spacing in pixels between race-screen rows now in use (the preference's until a
    /// race narrows it).
    int rowSpacing = 13;

    StartPage* startPage() const
    {
        return m_startPage;
    }

    RaceConfigPage* raceConfigPage() const
    {
        return m_raceConfigPage;
    }

    ContactPage* contactPage() const
    {
        return m_contactPage;
    }

    EditRacersPage* editRacersPage() const
    {
        return m_editRacersPage;
    }

    RaceScreenPage* raceScreenPage() const
    {
        return m_raceScreenPage;
    }

    StatisticsPage* statisticsPage() const
    {
        return m_statisticsPage;
    }

    GeneralConfigPage* generalConfigPage() const
    {
        return m_generalConfigPage;
    }

    ClubEventsPage* clubEventsPage() const
    {
        return m_clubEventsPage;
    }

    /// The page of that number, or null.
    WindowPage* page(int number) const;

    /// Any designed control of the window or its pages by name (and index for a row array),
    /// or null.
    QWidget* findControl(QStringView name, int index = 0) const;

    // The non-visual controls, created idle: timers off, ports closed, queues not running.
    QTimer* raceTimer() const
    {
        return m_raceTimer;
    }

    QTimer* countDownTimer() const
    {
        return m_countDownTimer;
    }

    QProcess* Shell_CustomHardware() const
    {
        return m_shellCustomHardware;
    }

    QSerialPort* Serial1() const
    {
        return m_serial1;
    }

    QTimer* scanUIDTimer() const
    {
        return m_scanUIDTimer;
    }

    QTimer* trackUIDtimer() const
    {
        return m_trackUIDtimer;
    }

    TTSThread* TTSThread1() const
    {
        return m_ttsThread;
    }

    AudioThread* AudioThread1() const
    {
        return m_audioThread;
    }

    DLPIOR4* relayBoard() const
    {
        return m_relayBoard;
    }

    SerialLapCounters* SerialLapCounters1() const
    {
        return m_serialLapCounters1;
    }

    SerialLapCounters* SerialLapCounters2() const
    {
        return m_serialLapCounters2;
    }

    QNetworkAccessManager* checkUpdateSocket() const
    {
        return m_checkUpdateSocket;
    }

    QTimer* endCountDownTimer() const
    {
        return m_endCountDownTimer;
    }

    theme* bmTheme() const
    {
        return m_bmTheme;
    }

    /// The program's outgoing e-mail queue (race results, the e-mail test).
    MailQueue* emailThread1() const
    {
        return m_emailThread;
    }

    /// Queues the results e-mail of a race just stored (by its race end, or from the results
    /// kept back while the database could not take them) as a race end does: no correction, and
    /// the e-mail settings' choice of races applies.
    void emailStoredRaceResults(const QString& eventName);

    /// The close's last work for the e-mail queue: waits, with a notice, up to the close's mail
    /// wait for the messages still being delivered, then stops those still under way, then says
    /// which messages could not be sent (refused, not answered in time, or kept back by
    /// incomplete settings) and which the server had whole but not confirmed, so may still
    /// arrive, each with its race. The program then ends, and the queue with it.
    void deliverMailBeforeTheEnd();

    /// How long the close waits for the mail server (10 s by default).
    void setCloseMailWait(int milliseconds)
    {
        m_closeMailWaitMs = milliseconds;
    }

    /// Called once, when a close is settled and the program ends from there on, before the
    /// close waits for the results e-mails.
    void setEndingHook(std::function<void()> hook)
    {
        m_endingHook = std::move(hook);
    }

    /// The "CoreSpeedway i166" reader's polling, a timer on the event loop.
    QTimer* Thread_Core166() const
    {
        return m_threadCore166;
    }

    eventManager* bmEventManager() const
    {
        return m_eventManager;
    }

    /// The seventeen non-visual controls in their order of creation, by name.
    QList<QPair<QString, QObject*>> nonVisualControls() const;

    // Pictures of the current theme, masked, filled each time a theme is applied.
    QImage Main_Button;
    QImage Main_mouseOver;
    QImage raceConfig_Button;
    QImage raceConfig_MouseOver;
    QImage raceScreen_Button;
    QImage raceScreen_MouseOver;
    QImage editRacers_Button;
    QImage editRacers_MouseOver;
    QImage generalConfig_Button;
    QImage generalConfig_MouseOver;
    QImage statistics_button;
    QImage statistics_MouseOver;
    QImage Countdown_0;
    QImage Countdown_1;
    QImage Countdown_2;
    QImage Countdown_3;
    QImage Countdown_4;
    QImage Countdown_5;
    QImage Countdown_10;

    // RaceHost: one-line forwards to the pages and controllers. The hooks whose work belongs
    // to race control, lap input and the speech and sound queues do nothing until those
    // controllers are connected here.
    void DisableInRaceControls() override;
    void AnimateRaceScreen() override;
    void AnimateStatisticScreen() override;
    void robotSpeak(const QString& text, bool urgent) override;
    void appendSound(const Sound& sound) override;
    void playSound(const Sound& sound) override;
    void resetRaceRows() override;
    void showRaceScreen() override;
    void setTimeHeaderText(const QString& text) override;
    void refreshTimeRemaining() override;

    // Page navigation: the documentation topics.
    /// Opens a page of the documentation beside the program (documentation/en/chunks) in the
    /// default browser, through the URL seam; an empty name does nothing.
    void openDocs(const QString& page);

protected:
    void resizeEvent(QResizeEvent* event) override;

    // ---- Race control: lap input, race clock, race control, race screen rows, keys ----
public:
    LapInput* lapInput() const
    {
        return m_lapInput;
    }

    RaceClock* raceClock() const
    {
        return m_raceClock;
    }

    RaceControl* raceControl() const
    {
        return m_raceControl;
    }

    /// The start/pause/resume command (race screen, race configuration page, keys "p", "s").
    void startOrStopRace();
    /// Ends the running race once (end button, keys, the race clock's rule).
    void EndTheRace();
    /// The program closes during a race, or with results not stored yet, and the question was
    /// answered Yes: the race so far and the kept results are stored, or asked about (the
    /// closing sequence calls this). False when the program is to stay open: results in no
    /// file were kept on the director's No.
    bool storeRaceOnClose();
    /// Unlocks what DisableInRaceControls locked (the race end): each control gets the state its
    /// page's own rules give it for the race type.
    void EnableInRaceControls();

protected:
    /// Keys typed on the window: passings in a running race, and the race commands.
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Makes the lap input, race clock and race control, whose children stand for the window's
    /// timers and ports.
    void makeRaceControllers();
    void connectRaceControl();
    /// Takes away the race-control wiring that would call back into the window while its base
    /// class destroys the widgets; the destructor's first step.
    void disconnectRaceControl();
    /// Locks (true) or unlocks the in-race controls: each page its own, the frame its navigation
    /// canvases.
    void lockInRaceControls(bool locked);

    LapInput* m_lapInput = nullptr;
    RaceClock* m_raceClock = nullptr;
    RaceControl* m_raceControl = nullptr;
    /// Tells the race clock whether the race screen shows.
    QObject* m_raceScreenWatcher = nullptr;
    // ---- end of race control ----

private:
    mainWindow(Preferences& preferences, raceObject& race);

    /// The window's open handler: runs once, after every control exists and their Open
    /// handlers have run; closes the splash window and sets windowOpened.
    void Event_Open();
    void makePages();
    void makeNonVisualControls();
    // One wiring function per page that asks others for something: its signals, connected.
    void connectStartPage(StartPage& page);
    void connectRaceConfigPage(RaceConfigPage& page);
    void connectEditRacersPage(EditRacersPage& page);
    void connectRaceScreenPage(RaceScreenPage& page);
    void connectGeneralConfigPage(GeneralConfigPage& page);
    // Lap input: the stored ports reopened at start-up.
    void connectLapInput();
    /// Opens another make and model editor over the racer form's make box.
    void openMakeModelEditor();
    // Statistics: the racer-list widths, the mail queue, the stored race shown at the race end.
    void connectStatisticsPage(StatisticsPage& page);
    // Club events: the manager bound to the database and handed to the club-event page; its
    // notices forwarded to the event editor and the event tree.
    void connectClubEventsPage(ClubEventsPage& page);
    /// Dresses the window from the live theme: the picture fields, the navigation strip and the
    /// start page's pictures.
    void bmTheme_themeChanged();
    void paintNavigationCaption(QPainter& g, const QString& caption) const;

    // Theme editor: opened from the general configuration page; keeps the page's theme list in step.
public:
    /// Opens a new, modeless theme editor (every call opens another one) and returns it.
    QWidget* openThemeEditor();

private:
    Preferences& m_preferences;
    raceObject& m_race;

    StartPage* m_startPage = nullptr;
    RaceConfigPage* m_raceConfigPage = nullptr;
    ContactPage* m_contactPage = nullptr;
    EditRacersPage* m_editRacersPage = nullptr;
    RaceScreenPage* m_raceScreenPage = nullptr;
    StatisticsPage* m_statisticsPage = nullptr;
    GeneralConfigPage* m_generalConfigPage = nullptr;
    ClubEventsPage* m_clubEventsPage = nullptr;

    QTimer* m_raceTimer = nullptr;
    QTimer* m_countDownTimer = nullptr;
    QProcess* m_shellCustomHardware = nullptr;
    QSerialPort* m_serial1 = nullptr;
    QTimer* m_scanUIDTimer = nullptr;
    QTimer* m_trackUIDtimer = nullptr;
    TTSThread* m_ttsThread = nullptr;
    AudioThread* m_audioThread = nullptr;
    DLPIOR4* m_relayBoard = nullptr;
    SerialLapCounters* m_serialLapCounters1 = nullptr;
    SerialLapCounters* m_serialLapCounters2 = nullptr;
    QNetworkAccessManager* m_checkUpdateSocket = nullptr;
    QTimer* m_endCountDownTimer = nullptr;
    theme* m_bmTheme = nullptr;
    MailQueue* m_emailThread = nullptr;
    QTimer* m_threadCore166 = nullptr;
    eventManager* m_eventManager = nullptr;

    // Theming, the general settings' window side, the e-mail queue and the contact form.
public:
    /// The window's backdrop from the last applied theme (null: the designed black), sized for
    /// the window when the theme scales it.
    const QImage& backdropPicture() const
    {
        return m_backdrop;
    }

private:
    void connectTheming();
    /// Starts (on) or stops the speech and sound queues.
    void switchAudio(bool on);
    /// Sets the backdrop again from the live theme for the window's size.
    void applyBackdrop();
    /// Reports a delivery that failed: the test mail by a message box, others by a notice.
    void mailDeliveryFinished(const MailDelivery& delivery);
    void sendSettingsTestMail(const QString& subject, const QString& body, const QString& recipient);

    QImage m_backdrop;
    QList<quint64> m_testMailIds;
    QStringList m_failedMails;
    /// Results e-mails the server had whole without confirming them, until they are named.
    QStringList m_mayArriveMails;
    int m_closeMailWaitMs = 10000;
    std::function<void()> m_endingHook;
    // Shell: opening, filling the pages, geometry and closing, club logo, usage post and update
    // check, documentation, club-event notices (mainWindowShell.cpp).
public:
    /// The usage form of this start, in the order it is sent.
    QList<QPair<QString, QString>> usageForm() const;
    /// Posts the usage form to "/bmrclients/clients/" without waiting; the reply goes to
    /// checkUpdateSocket_PageReceived. Nothing is posted when the build names no service host.
    void checkVersion();
    /// The reply to the usage post: asks to open the web site when it names a newer version.
    void checkUpdateSocket_PageReceived(int status, const QByteArray& body);
    /// Lets the user pick the club logo: copies it into "club_logo" beside the program, shows it
    /// and stores its name; a file that is no picture or that cannot be copied is refused.
    void SetClubLogo();
    /// The close question as "closePrompt" says; true keeps the window open.
    bool Event_CancelClose();
    /// Closes as the close button does after a Yes (a running race is stored), without the
    /// close question: for a logout, a shutdown or Ctrl-C, which no one is there to answer. An
    /// open box closes as Escape closes it and no other opens; the close runs once the code that
    /// asked has its answer, or once a close already under way has kept the window open.
    void closeUnasked();
    /// Stops a "Kyosho IC" counter's reporting on both ports and stores the window's bounds.
    void Event_Close();
    /// The product web site the update question opens.
    static QUrl productWebSite();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Fills every page from the preferences and the race object with windowOpened false.
    void SetDefaults();
    /// Sets windowOpened on the window and every page.
    void markOpened();
    void restoreWindowGeometry();
    void fitToUnscaledBackground();

    /// instance() has run the open handler.
    bool m_openRun = false;
    /// Set by closeUnasked: the close question is not asked.
    bool m_closeUnasked = false;
    /// An import replaced the database and closed it: the close asks and stores nothing.
    bool m_databaseReplaced = false;
    /// A close is under way (its questions may be open), and the window has closed.
    bool m_closing = false;
    bool m_closed = false;

#define BRENMOOR_CONTROLS "ui/main/mainWindow.def"
#include "ui/widgets/ControlDeclarations.inc"
};
