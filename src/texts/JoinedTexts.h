#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/// Texts that callers build from named texts with fixed punctuation, names and numbers. Each
/// function fetches its named texts anew on every call, so the language in force applies.
/// A "line end" is "\n"; a carriage return (menu and list values) is "\r".
namespace Translations {

/// Row text of the slot-colour list: t_slot directly followed by the number ("Slot1").
QString slotRowText(int slot);

/// Race-screen time heading during the start count-down: t_countdown + ": ".
QString countdownHeading();
/// Time heading once the count-down has ended: t_timeelapsed + ": " for a race whose clock counts
/// up (race types "Lap" and "Free Play"), t_timeremaining + ": " for one that counts down.
QString raceTimeHeading(bool elapsed);
/// Label above a count-down picture of the theme editor: t_countdown + " " + seconds (0 to 5);
/// 6 and above name the last picture, "6+".
QString countdownPictureLabel(int seconds);
/// Title of a count-down picture's file dialog: "Select a " + t_countdown + " " + n + " image file";
/// the last picture (6 and above) is named 6, without "+".
QString countdownPictureDialogTitle(int seconds);

/// "Select a " + name + " image file" / " mask file" (pictures with a mask, the empty-row picture).
QString imageFileDialogTitle(const QString& pictureName);
QString maskFileDialogTitle(const QString& pictureName);
/// The three dialogs of a button picture: " button image file", " button mask file",
/// " button mouse over image file".
QString buttonImageFileDialogTitle(const QString& buttonName);
QString buttonMaskFileDialogTitle(const QString& buttonName);
QString buttonMouseOverFileDialogTitle(const QString& buttonName);

/// Start-page version label: (finalRelease ? t_version : t_betaversion) + " " + version text,
/// the version text being major + minor / 100 shown as "#.0#" (2 and 5 give "2.05", 2 and 50 "2.5").
QString versionLabel(int major, int minor, bool finalRelease);
QString versionNumberText(int major, int minor);

/// Delete questions of the statistics and edit-racers pages (two line ends between paragraphs).
QString deleteEventQuestion(const QString& eventName);
QString deleteRacerResultsQuestion(const QString& racerName);
QString deleteRacerQuestion(const QString& racerName);
QString mergeLapQuestion();
QString splitLapQuestion();

/// Overview line of the reassign-results window:
/// t_pleasereassignracerresults + " '" + racer + "' " + t_inrace + " '" + race + "' " + t_to.
QString reassignOverview(const QString& racerName, const QString& raceName);

/// Port failure message: t_couldnotopen, followed by " " and the port name when one is given.
QString couldNotOpenMessage(const QString& portName = QString());

/// t_doyouwanttoinsertintodb with its first "%t" replaced by the typed make or model.
QString insertIntoDatabaseQuestion(const QString& typedText);

/// Start-page contact label once opened: t_clicktocontact + ":" + line end + address.
QString contactLabelOpened(const QString& address);

/// Subject of a results e-mail: club + ", " + race, or club + ", " + t_correction + ": " + race
/// after a correction on the statistics page.
QString resultsEmailSubject(const QString& clubName, const QString& raceName, bool correction);

/// Name of a new heat of a club event (t_heat + " " + n) and of a heat-round item (t_round + " " + n).
QString heatName(int number);
QString roundItemName(int number);

/// Title and axis labels of a statistics graph, by its stored key ("Laps Versus Time",
/// "Laps Versus Lag", "Time Per Lap", "Rank Versus Time"); all empty for another key. A time
/// axis reads t_time + " (" + t_seconds + ")", a lag axis t_lag + " (" + t_seconds + ")".
struct GraphLabels
{
    QString title;
    QString horizontal;
    QString vertical;
};

GraphLabels graphLabels(const QString& graphKey);

/// Headings of the racer lists: "racer_id", then name, class, chassis, make, model, motor, UID,
/// crystal, e-mail, colour (left out for the reassign-results window) and enabled.
QStringList racerListHeadings(bool withColorColumn);
/// The club name to keep when stored preferences are loaded: a stored "Your Club Name" (letter
/// case ignored) becomes t_yourclubname while a language other than English ("English
/// (Default)", "English" or "English (UK)", letter case ignored) is in force; any other name
/// comes back unchanged.
QString clubNameForLanguage(const QString& storedClubName);

/// Label elements of the reports: element name and text, in the order they are written.
QList<QPair<QString, QString>> raceReportLabels();
QList<QPair<QString, QString>> inventoryReportLabels();

} // namespace Translations
