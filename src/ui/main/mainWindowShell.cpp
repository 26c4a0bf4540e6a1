// The main window's own work: opening, filling the pages from the preferences, geometry and
// closing, picture scaling, the club logo picker, the usage post with the update check, the
// documentation opener and the forwarding of club-event notices.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QVersionNumber>
#include <cmath>
#include <exception>

#include "core/CrashReport.h"
#include "core/Database.h"
#include "core/FileDialogs.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/UrlOpener.h"
#include "core/WebService.h"
#include "core/modOSXLion.h"
#include "events/eventManager.h"
#include "hardware/LapCounterMakes.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/AudioThread.h"
#include "race/raceObject.h"
#include "raceday/RaceControl.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/ClubEventsPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StartPage.h"
#include "ui/main/mainWindow.h"
#include "ui/widgets/Widgets.h"

#ifndef BRENMOOR_WEB_SITE
#define BRENMOOR_WEB_SITE "http://www.brenmoorracing.com/"
#endif

namespace {

/// How often a close nobody answers looks again while another close is under way.
constexpr int kCloseRetryMs = 100;

/// This program knows no pre-release stages: every build is a release.
constexpr int kFinalStage = 3;

const QString kUsagePath = QStringLiteral("/bmrclients/clients/");

QVersionNumber programVersion()
{
    return QVersionNumber::fromString(QCoreApplication::applicationVersion());
}

/// Major × 100 + minor: the one integer both sides of the usage exchange compare.
int versionInteger()
{
    const QVersionNumber number = programVersion();
    return number.majorVersion() * 100 + number.minorVersion();
}

/// The count of a table's rows as text; empty when the query fails.
QString rowCount(const QString& table)
{
    if (!G_Database) {
        return {};
    }
    const auto rows = G_Database->sqlSelect(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    if (!rows || rows->eof()) {
        return {};
    }
    return rows->field(QStringLiteral("COUNT(*)")).stringValue();
}

/// The number at the start of a reply body, rounded; 0 when it begins with no number.
int replyNumber(const QByteArray& body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+'))) {
        ++end;
    }
    while (end < text.size() && (text[end].isDigit() || text[end] == QLatin1Char('.'))) {
        ++end;
    }
    bool ok = false;
    const double value = text.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 2.0e9) {
        return 0;
    }
    return int(std::lround(value));
}

} // namespace

// Opening

void mainWindow::Event_Open()
{
    // Whatever goes wrong here is reported, and the window still ends up usable: the splash
    // closes and the handlers save what is changed from now on.
    try {
        modOSXLion::SetCollectionBehavior(windowHandle(), 128);
        const QVersionNumber number = programVersion();
        version = Translations::versionNumberText(number.majorVersion(), number.minorVersion());
        m_startPage->StaticText_BuildVersion()->setText(
            Translations::versionLabel(number.majorVersion(), number.minorVersion(), kFinalStage >= 3));
        GM_LogToSplash(QStringLiteral("Main Window Initialized"));
        m_bmTheme->themeDB = G_Database;
        setFocus();
        setWindowTitle(m_preferences.readS(QStringLiteral("clubName")));

        GM_LogToSplash(QStringLiteral("Setting Theme"));
        const QString themeName = m_preferences.readS(QStringLiteral("themeName"));
        if (!themeName.isEmpty()) {
            m_bmTheme->set(themeName);
        }

        GM_LogToSplash(QStringLiteral("Create Race Screen Controls"));
        m_raceScreenPage->createRaceScreenControls();

        GM_LogToSplash(QStringLiteral("Main Window Set Defaults"));
        SetDefaults();

        GM_LogToSplash(QStringLiteral("Main Window Initialize TTS"));
        if (m_preferences.useAudio) {
            // Both queues run for the whole session while audio is on.
            robotSpeak(QStringLiteral(" "), false);
            if (!m_audioThread->isRunning()) {
                m_audioThread->run();
            }
        }

        GM_LogToSplash(QStringLiteral("Adjusting Max Racers And Row Spacing"));
        rowSpacing = m_preferences.rowSpacing;
        m_raceScreenPage->changeRacerRowSpacing(rowSpacing, m_preferences.rowSpacing < 0);

        GM_LogToSplash(QStringLiteral("Divide By Zero"));
        restoreWindowGeometry();

        GM_LogToSplash(QStringLiteral("Set Background"));
        fitToUnscaledBackground();

        m_eventManager->initialize(G_Database);
        checkVersion();
    } catch (const std::exception& e) {
        GM_HandleUnhandledException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        GM_HandleUnhandledException(QString());
    }
    GM_CloseSplash();
    markOpened();
}

void mainWindow::markOpened()
{
    for (int number = 0; number < PagePanel1()->pageCount(); ++number) {
        page(number)->windowOpened = true;
    }
    windowOpened = true;
}

void mainWindow::restoreWindowGeometry()
{
    Preferences& p = m_preferences;
    if (p.readB(QStringLiteral("windowMaximize"))) {
        move(p.readI(QStringLiteral("windowLeft")), p.readI(QStringLiteral("windowTop")));
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const int width = p.readI(QStringLiteral("windowWidth"));
    if (width > 1023) {
        const int height = p.readI(QStringLiteral("windowHeight"));
        if (height > 589) {
            setGeometry(p.readI(QStringLiteral("windowLeft")), p.readI(QStringLiteral("windowTop")), width, height);
            return;
        }
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

void mainWindow::fitToUnscaledBackground()
{
    const QImage& background = m_bmTheme->backgroundImage;
    if (background.isNull() || m_bmTheme->scaleBackground) {
        return;
    }
    if (background.width() < width() && background.width() > 1023) {
        resize(background.width(), height());
    }
    if (background.height() < height() && background.height() > 589) {
        resize(width(), background.height());
    }
}

// Filling the pages

void mainWindow::SetDefaults()
{
    m_race.slotsEnabled.fill(false);
    m_race.timeRemainingText = QStringLiteral("0:00");
    applyBackdrop(); // the statistics graph takes the applied theme's backdrop
    // Each page shows its own stored settings.
    for (int number = 0; number < PagePanel1()->pageCount(); ++number) {
        page(number)->fillFromSettings();
    }
}

// Geometry and closing

bool mainWindow::Event_CancelClose()
{
    // After an import the program only ends: the race results it kept went aside with the
    // replaced database, and the import's message said where.
    if (m_databaseReplaced) {
        return false;
    }
    const QString prompt = m_preferences.readS(QStringLiteral("closePrompt"));
    bool ask = false;
    if (prompt.compare(QLatin1String("Always"), Qt::CaseInsensitive) == 0) {
        ask = true;
    } else if (prompt.compare(QLatin1String("When Racing"), Qt::CaseInsensitive) == 0) {
        ask = m_race.M_RaceActive;
    }
    if (ask && !m_closeUnasked &&
        !GM_Question(Translations::t_areyousuretoclose(), QuestionDefault::No, QuestionIcon::Question)) {
        // No, Escape or closing the question: the window and a running race go on.
        return true;
    }
    // A running race is stored as it stands, one still counting down leaves no row behind, and
    // results a full disk kept back get their last try; results that would be lost unless the
    // program stays open keep it open.
    return m_raceControl->closeStoresRace() && !storeRaceOnClose();
}

void mainWindow::closeUnasked()
{
    m_closeUnasked = true;
    // Inside a box's loop the close would run in the middle of the code that asked, which goes
    // on with its answer once the close has stored the race and freed the lock.
    GM_AnswerNoMore();
    GM_WhenNoBoxIsOpen(this, [this] {
        if (m_closed) {
            return;
        }
        if (m_closing) {
            // The close under way ends the program, or keeps it open on an answer it had: then
            // this one closes it.
            QTimer::singleShot(kCloseRetryMs, this, [this] { closeUnasked(); });
            return;
        }
        close();
    });
}

void mainWindow::Event_Close()
{
    if (LapCounterMake::of(m_preferences.hardwareType).offOnClose) {
        m_serialLapCounters1->polling(false);
        m_serialLapCounters2->polling(false);
        m_serialLapCounters1->waitForBytesWritten();
        m_serialLapCounters2->waitForBytesWritten();
    }
    // The imported database is not this window's to write into.
    if (m_databaseReplaced) {
        return;
    }
    // A database another program holds has had its one wait of the close (for the results): the
    // window's place is not worth a second one, with the answered box still on the screen.
    if (G_Database && G_Database->heldByAnotherProgram()) {
        qWarning() << "The window's place and size are not stored: another program is using the database.";
        return;
    }
    const QRect bounds = geometry();
    // One write: a database another program holds keeps the close waiting once, not once a value.
    m_preferences.write({{QStringLiteral("windowTop"), QString::number(bounds.top())},
                         {QStringLiteral("windowLeft"), QString::number(bounds.left())},
                         {QStringLiteral("windowHeight"), QString::number(bounds.height())},
                         {QStringLiteral("windowWidth"), QString::number(bounds.width())}});
}

void mainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    const bool cancelled = [this] {
        const QScopedValueRollback closing(m_closing, true);
        return Event_CancelClose();
    }();
    if (cancelled) {
        event->ignore();
        return;
    }
    m_closed = true;
    if (m_endingHook) {
        m_endingHook();
    }
    Event_Close();
    // The results e-mails the close queued (races it stored) go before the program ends.
    deliverMailBeforeTheEnd();
    event->accept();
    DesignedWidget::closeEvent(event);
    // Quitting ends the event loop that delivered the close; with none running (a test closing
    // the window directly) it would stop every later loop at once.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

void mainWindow::changeEvent(QEvent* event)
{
    DesignedWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !windowOpened) {
        return;
    }
    const bool maximized = isMaximized();
    if (maximized != static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMaximized)) {
        m_preferences.write(QStringLiteral("windowMaximize"), maximized);
        update();
    }
}

// Club logo

void mainWindow::SetClubLogo()
{
    const QString chosen = GM_OpenPicture(Translations::t_selectanimagefile(), GM_PathBeside(QStringLiteral("theme")));
    if (chosen.isEmpty()) {
        return;
    }
    const QImage picture(chosen);
    if (picture.isNull()) {
        GM_MsgBox(QStringLiteral("\"%1\" is not a picture this program can read. The club logo stays as it was.")
                      .arg(QDir::toNativeSeparators(chosen)));
        return;
    }
    const QString name = QFileInfo(chosen).fileName();
    const QDir folder(GM_PathBeside(QStringLiteral("club_logo")));
    const QString target = folder.filePath(name);
    const bool sameFile = QFileInfo(chosen).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
    if (!sameFile) {
        // Copied beside the old file first, so a failed copy leaves the logo in place.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        const bool copied = folder.mkpath(QStringLiteral(".")) && QFile::copy(chosen, partial) &&
                            !QImage(partial).isNull() && (!QFile::exists(target) || QFile::remove(target)) &&
                            QFile::rename(partial, target);
        if (!copied) {
            QFile::remove(partial);
            GM_MsgBox(QStringLiteral("The club logo could not be copied into \"%1\". The club logo stays as it was.")
                          .arg(QDir::toNativeSeparators(folder.path())));
            return;
        }
    }
    m_preferences.clubLogoPath = name;
    m_preferences.clubLogo = picture;
    m_generalConfigPage->showClubLogo();
    m_preferences.write(QStringLiteral("clubLogo"), name);
}

// Usage post and update check

QList<QPair<QString, QString>> mainWindow::usageForm() const
{
    return {
        {QStringLiteral("version"), QString::number(versionInteger())},
        {QStringLiteral("clubname"), m_preferences.readS(QStringLiteral("clubName"))},
        {QStringLiteral("lapcounter"), m_preferences.readS(QStringLiteral("hardwareType"))},
        {QStringLiteral("os"), GM_GetOSVersion()},
        {QStringLiteral("racers"), rowCount(QStringLiteral("racer_table"))},
        {QStringLiteral("races"), rowCount(QStringLiteral("race_table"))},
        {QStringLiteral("stage"), QString::number(kFinalStage)},
        {QStringLiteral("language"), Translations::language()},
        {QStringLiteral("_formname"), QStringLiteral("clients/create")},
    };
}

void mainWindow::checkVersion()
{
    GM_LogToSplash(QStringLiteral("Check for Updates"));
    if (GM_WebServiceHost().isEmpty()) {
        return;
    }
    QPointer<mainWindow> self(this);
    GM_PostForm(kUsagePath, usageForm(), [self](int status, const QByteArray& body) {
        if (self) {
            self->checkUpdateSocket_PageReceived(status, body);
        }
    });
}

void mainWindow::checkUpdateSocket_PageReceived(int status, const QByteArray& body)
{
    if (!m_preferences.readB(QStringLiteral("checkForUpdates")) || status != 200) {
        return;
    }
    if (versionInteger() < replyNumber(body) &&
        GM_Question(Translations::t_newversionavailable(), QuestionDefault::Yes, QuestionIcon::Question)) {
        GM_OpenUrl(productWebSite());
    }
}

QUrl mainWindow::productWebSite()
{
    return QUrl(QStringLiteral(BRENMOOR_WEB_SITE));
}
