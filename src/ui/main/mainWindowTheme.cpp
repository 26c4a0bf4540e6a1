// The main window's theming, the window side of the general settings, the e-mail queue's
// outcomes and the contact form.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <utility>

#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "race/AudioThread.h"
#include "race/TTSThread.h"
#include "reports/MailQueue.h"
#include "reports/TestMail.h"
#include "texts/Translations.h"
#include "themes/ThemePictures.h"
#include "themes/ThemeSounds.h"
#include "themes/theme.h"
#include "ui/main/ContactPage.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/FigureCanvas.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StartPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"

namespace {

/// How often the close's wait for the mail server looks at the queue.
constexpr int kCloseMailPollMs = 50;
/// The notice of that wait outlives the wait itself; the close removes it.
constexpr int kCloseMailNoticeMarginSeconds = 5;
/// After the wait, how long the deliveries still under way have to end once stopped: curl looks
/// at the stop about once a second while it waits for the server.
constexpr int kCloseMailStopMs = 3000;

/// One line of the e-mails the close names: the race, the recipient, and why when there is a why.
QString mailLine(const QString& race, const QString& recipient, const QString& why = QString())
{
    const QString who = race.isEmpty() ? recipient : QStringLiteral("Race \"%1\" to %2").arg(race, recipient);
    return why.isEmpty() ? who : who + QStringLiteral(": ") + why;
}

/// Why a message the mail server had whole is not confirmed while the program closes.
const QString kUnconfirmed = QStringLiteral("the mail server had the whole message but had not confirmed it");
/// Why a message was not sent whose delivery never began at the close.
const QString kNeverTried = QStringLiteral("the program closed before it was sent");
/// Why a message was not sent whose delivery the close stopped before its end went out.
const QString kNoAnswerInTime = QStringLiteral("the mail server did not answer in time");

/// Draws the window's backdrop under its pages and has it sized again after each resize.
class BackdropPainter final : public QObject
{
public:
    BackdropPainter(QWidget* window, const QImage& backdrop, std::function<void()> resized)
        : QObject(window)
        , m_backdrop(backdrop)
        , m_resized(std::move(resized))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_backdrop.isNull()) {
            // Painting is allowed here: the widget is inside its paint event.
            QPainter g(static_cast<QWidget*>(watched));
            g.drawImage(0, 0, m_backdrop);
        } else if (event->type() == QEvent::Resize) {
            m_resized();
        }
        return false;
    }

private:
    const QImage& m_backdrop;
    std::function<void()> m_resized;
};

} // namespace

void mainWindow::connectTheming()
{
    new BackdropPainter(this, m_backdrop, [this] { applyBackdrop(); });
    connect(m_bmTheme, &theme::themeChanged, this, &mainWindow::bmTheme_themeChanged);

    connect(m_emailThread, &MailQueue::deliveryFinished, this, &mainWindow::mailDeliveryFinished);
}

void mainWindow::switchAudio(bool on)
{
    if (on) {
        if (!m_ttsThread->isRunning()) {
            m_ttsThread->run();
        }
        if (!m_audioThread->isRunning()) {
            m_audioThread->run();
        }
    } else {
        if (m_ttsThread->isRunning()) {
            m_ttsThread->kill();
        }
        if (m_audioThread->isRunning()) {
            m_audioThread->kill();
        }
    }
}

void mainWindow::applyBackdrop()
{
    const QImage backdrop = GM_ThemeBackdrop(*m_bmTheme, size());
    if (!backdrop.isNull()) {
        m_backdrop = backdrop;
        update();
    }
    // The statistics graph draws over the part of this backdrop that lies behind it.
    if (m_statisticsPage) {
        StatisticsCanvasLook look;
        look.backdrop = m_backdrop;
        look.textColor = m_bmTheme->statisticsScreenText;
        m_statisticsPage->setCanvasLook(look);
        GM_RestyleStatisticsCanvas(m_statisticsPage->statisticsCanvas()->figure(), look);
    }
}

void mainWindow::bmTheme_themeChanged()
{
    const theme& t = *m_bmTheme;
    applyBackdrop();

    // The navigation strip: newer themes share one face, mouse-over face and mask among the six
    // buttons (which paint their captions over it); older ones have a set per button. A set
    // that is incomplete leaves its buttons as they were.
    struct NavigationButton
    {
        Canvas* canvas;
        QImage* face;
        QImage* mouseOver;
        const QImage& themeFace;
        const QImage& themeMask;
        const QImage& themeMouseOver;
    };

    const NavigationButton strip[] = {
        {mainCButton(), &Main_Button, &Main_mouseOver, t.main_Button, t.main_Mask, t.main_MouseOver},
        {raceScreenCButton(),
         &raceScreen_Button,
         &raceScreen_MouseOver,
         t.raceScreen_Button,
         t.raceScreen_Mask,
         t.raceScreen_MouseOver},
        {generalConfigCButton(),
         &generalConfig_Button,
         &generalConfig_MouseOver,
         t.generalConfig_Button,
         t.generalConfig_Mask,
         t.generalConfig_MouseOver},
        {raceConfigCButton(),
         &raceConfig_Button,
         &raceConfig_MouseOver,
         t.raceConfig_Button,
         t.raceConfig_Mask,
         t.raceConfig_MouseOver},
        {editRacersCButton(),
         &editRacers_Button,
         &editRacers_MouseOver,
         t.editRacers_Button,
         t.editRacers_Mask,
         t.editRacers_MouseOver},
        {statisticsCButton(),
         &statistics_button,
         &statistics_MouseOver,
         t.statistics_Button,
         t.statistics_Mask,
         t.statistics_MouseOver},
    };
    if (t.version > 1) {
        if (!t.navigation_Button.isNull() && !t.navigation_Mask.isNull() && !t.navigation_MouseOver.isNull()) {
            const QImage face = GM_MaskedComposite(t.navigation_Button, t.navigation_Mask);
            const QImage mouseOver = GM_MaskedComposite(t.navigation_MouseOver, t.navigation_Mask);
            for (const NavigationButton& button : strip) {
                button.canvas->setBackdrop(face);
                button.canvas->setMouseOverBackdrop(mouseOver);
                *button.face = face;
                *button.mouseOver = mouseOver;
            }
        }
    } else {
        for (const NavigationButton& button : strip) {
            if (button.themeFace.isNull() || button.themeMask.isNull() || button.themeMouseOver.isNull()) {
                continue;
            }
            *button.face = GM_MaskedComposite(button.themeFace, button.themeMask);
            // The mouse-over face takes the face's size.
            *button.mouseOver = GM_MaskedComposite(button.themeMouseOver, button.themeMask, button.themeFace.size());
            button.canvas->setBackdrop(*button.face);
            button.canvas->setMouseOverBackdrop(*button.mouseOver);
        }
    }

    const std::pair<QImage*, const QImage*> countdowns[] = {
        {&Countdown_0, &t.countdown0},
        {&Countdown_1, &t.countdown1},
        {&Countdown_2, &t.countdown2},
        {&Countdown_3, &t.countdown3},
        {&Countdown_4, &t.countdown4},
        {&Countdown_5, &t.countdown5},
        {&Countdown_10, &t.countdown10},
    };
    for (const auto& [field, picture] : countdowns) {
        *field = picture->isNull() ? GM_BlankCountdownPicture() : *picture;
    }

    // The count-down beep and the ending horn are played from the theme itself.
    if (t.lapBeep) {
        m_preferences.S_CarLapBeep = t.lapBeep;
    }
    if (t.startingHorn) {
        m_preferences.S_Countdown0 = t.startingHorn;
    }

    m_startPage->applyTheme(t);
    m_raceConfigPage->applyTheme(t);
    m_contactPage->applyTheme(t);
    m_editRacersPage->applyTheme(t);
    m_raceScreenPage->applyTheme(t);
    m_statisticsPage->applyTheme(t);
    m_generalConfigPage->applyTheme(t);
    GM_ReportUnplayableThemeSounds(t);
    // The navigation captions follow the theme's version and colour.
    update();
}

// The e-mail queue

void mainWindow::sendSettingsTestMail(const QString& subject, const QString& body, const QString& recipient)
{
    const quint64 id = m_emailThread->newMessage(subject, body, recipient);
    if (id == 0) {
        GM_MsgBox(Translations::t_youmustsetfrom());
        return;
    }
    m_testMailIds.append(id);
    if (m_emailThread->run() == MailQueue::RunResult::SettingsIncomplete) {
        // The fields hold text but the stored port is 0; the message waits for complete settings.
        GM_MsgBox(Translations::t_youmustsetport());
    }
}

void mainWindow::mailDeliveryFinished(const MailDelivery& delivery)
{
    if (m_testMailIds.removeOne(delivery.id)) {
        // At the close nobody waits for the test's answer.
        if (!delivery.ok && !m_closed) {
            GM_MsgBox(testMailOutcomeText(delivery));
        }
        return;
    }
    // One notice for all the results e-mails of a run that failed, once the run is over, rather
    // than a box per racer when the server is down; the close's wait names them itself. One the
    // server had whole is never called unsent: sending it again could double it.
    if (delivery.mayHaveArrived) {
        m_mayArriveMails.append(mailLine(delivery.race,
                                         delivery.recipient,
                                         delivery.stopped ? kUnconfirmed
                                                          : QStringLiteral("the mail server had the whole message but "
                                                                           "did not confirm it (%1)")
                                                                .arg(delivery.error)));
    } else if (!delivery.ok) {
        m_failedMails.append(mailLine(delivery.race,
                                      delivery.recipient,
                                      delivery.neverTried ? kNeverTried
                                      : delivery.stopped  ? kNoAnswerInTime
                                                          : delivery.error));
    }
    if (m_emailThread->deliveringCount() > 0 || m_closed) {
        return;
    }
    QStringList parts;
    if (!m_failedMails.isEmpty()) {
        parts.append(QStringLiteral("These e-mails could not be sent:\n\n") + m_failedMails.join(QLatin1Char('\n')));
    }
    if (!m_mayArriveMails.isEmpty()) {
        parts.append(QStringLiteral("The mail server had the whole of these e-mails but did not confirm them; they may "
                                    "have arrived:\n\n") +
                     m_mayArriveMails.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\nSend such a race's results again only if they did not arrive."));
    }
    m_failedMails.clear();
    m_mayArriveMails.clear();
    if (!parts.isEmpty()) {
        GM_MsgBoxLater(parts.join(QStringLiteral("\n\n")));
    }
}

void mainWindow::deliverMailBeforeTheEnd()
{
    if (!m_emailThread) {
        return;
    }
    // Delivery runs on the e-mail thread: the close lets its outcomes in while it waits, with
    // user input held back, and a dead or slow server costs no more than the wait.
    const auto waitForDeliveries = [this](int milliseconds) {
        QTimer wake;
        wake.start(kCloseMailPollMs);
        const QDeadlineTimer deadline(milliseconds);
        while (m_emailThread->deliveringCount() > 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        }
    };
    if (m_emailThread->deliveringCount() > 0) {
        const int seconds = (m_closeMailWaitMs + 999) / 1000;
        const std::shared_ptr<TimedNotice> notice =
            GM_TimedNotice(QStringLiteral("The results e-mail is being sent: waiting up to %1 seconds for the mail "
                                          "server before the program closes…")
                               .arg(seconds),
                           seconds + kCloseMailNoticeMarginSeconds);
        notice->show();
        waitForDeliveries(m_closeMailWaitMs);
        if (m_emailThread->deliveringCount() > 0) {
            // What is still being sent is ended before it is named: a server that answers late
            // would otherwise take a message the list calls not sent, and the advice to send it
            // again would double it.
            m_emailThread->stop();
            waitForDeliveries(kCloseMailStopMs);
        }
        notice->close();
    }
    QStringList unsent = std::exchange(m_failedMails, {});
    QStringList mayArrive = std::exchange(m_mayArriveMails, {});
    const int delivering = m_emailThread->deliveringCount();
    const QVector<MailMessage> undelivered = m_emailThread->undelivered();
    for (qsizetype i = 0; i < undelivered.size(); ++i) {
        const MailMessage& message = undelivered[i];
        if (m_testMailIds.contains(message.id)) {
            continue;
        }
        if (i >= delivering) {
            unsent.append(mailLine(message.race,
                                   message.to,
                                   QStringLiteral("the e-mail settings lack the server, the port, the user name or "
                                                  "the password")));
            continue;
        }
        // Not ended even so: what the server had whole it may take yet; the program's end stops
        // the rest for good.
        switch (m_emailThread->progress(message.id)) {
        case MailQueue::Progress::WholeMessageOut:
            mayArrive.append(mailLine(message.race, message.to, kUnconfirmed));
            break;
        case MailQueue::Progress::Sending:
            unsent.append(mailLine(message.race, message.to, kNoAnswerInTime));
            break;
        case MailQueue::Progress::Waiting:
            unsent.append(mailLine(message.race, message.to, kNeverTried));
            break;
        }
    }
    QStringList parts;
    if (!unsent.isEmpty()) {
        parts.append(QStringLiteral("These e-mails could not be sent:\n\n") + unsent.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\nSend a race's results again with the e-mail button of the statistics page "
                                    "once the mail server can take them."));
    }
    if (!mayArrive.isEmpty()) {
        parts.append(QStringLiteral("The mail server had not answered for these e-mails when the program closed; "
                                    "they may still arrive:\n\n") +
                     mayArrive.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\nSend such a race's results again only if they do not arrive."));
    }
    if (!parts.isEmpty()) {
        GM_MsgBox(parts.join(QStringLiteral("\n\n")));
    }
}
