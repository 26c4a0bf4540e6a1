/*
 * Builds user-facing strings that join translated pieces of the current language with punctuation,
 * numbers or names: headings, dialog titles, questions, graph and report labels, and the club
 * name. The functions keep no state of their own and can be called in any order.
 */
#include "texts/JoinedTexts.h"

#include "texts/Translations.h"

namespace Translations {

namespace {

// The platform's line end; two of them leave an empty line between paragraphs.
constexpr QLatin1StringView kLineEnd{"\n"};
// This separates a question from its warning. deleteEventQuestion, for example, gives the
// question, the name, "?", an empty line, then the no-recovery text.
constexpr QLatin1StringView kParagraph{"\n\n"};

QString timeAxisLabel()
{
    return t_time() + QStringLiteral(" (") + t_seconds() + QLatin1Char(')');
}

QString lagAxisLabel()
{
    return t_lag() + QStringLiteral(" (") + t_seconds() + QLatin1Char(')');
}

bool languageIsEnglish()
{
    const QString name = language();
    // The names are compared without regard to case; any other language name counts as a
    // translation.
    for (const char* english : {"English (Default)", "English", "English (UK)"}) {
        if (name.compare(QLatin1String(english), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

QString slotRowText(int slot)
{
    return t_slot() + QString::number(slot);
}

QString countdownHeading()
{
    return t_countdown() + QStringLiteral(": ");
}

QString raceTimeHeading(bool elapsed)
{
    return (elapsed ? t_timeelapsed() : t_timeremaining()) + QStringLiteral(": ");
}

QString countdownPictureLabel(int seconds)
{
    // Six and above share the one label "6+". For example, 3 gives the countdown text, a space,
    // then "3".
    const QString number = seconds >= 6 ? QStringLiteral("6+") : QString::number(seconds);
    return t_countdown() + QLatin1Char(' ') + number;
}

QString countdownPictureDialogTitle(int seconds)
{
    // qMin caps the number at 6, like the "6+" label, so 9 asks for the 6 image file.
    return QStringLiteral("Select a ") + t_countdown() + QLatin1Char(' ') + QString::number(qMin(seconds, 6)) +
           QStringLiteral(" image file");
}

QString imageFileDialogTitle(const QString& pictureName)
{
    return QStringLiteral("Select a ") + pictureName + QStringLiteral(" image file");
}

QString maskFileDialogTitle(const QString& pictureName)
{
    return QStringLiteral("Select a ") + pictureName + QStringLiteral(" mask file");
}

QString buttonImageFileDialogTitle(const QString& buttonName)
{
    return QStringLiteral("Select a ") + buttonName + QStringLiteral(" button image file");
}

QString buttonMaskFileDialogTitle(const QString& buttonName)
{
    return QStringLiteral("Select a ") + buttonName + QStringLiteral(" button mask file");
}

QString buttonMouseOverFileDialogTitle(const QString& buttonName)
{
    return QStringLiteral("Select a ") + buttonName + QStringLiteral(" button mouse over image file");
}

QString versionNumberText(int major, int minor)
{
    // "#.0#" on major + minor / 100, done in whole hundredths so 2.05 never reads 2.0499.
    const int hundredths = major * 100 + minor;
    const int whole = hundredths / 100;
    const int fraction = hundredths % 100;
    // The trailing zero of the hundredths is dropped. Major 2 with minor 50 gives hundredths 250
    // and fraction 50, so "2.5". Minor 5 gives fraction 5, padded to "05", so "2.05". Minor 0
    // gives "2.0". A minor of 100 or more carries into the whole part: 1 and 120 give "2.2".
    const QString decimals = fraction % 10 == 0 ? QString::number(fraction / 10)
                                                : QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    return QString::number(whole) + QLatin1Char('.') + decimals;
}

QString versionLabel(int major, int minor, bool finalRelease)
{
    return (finalRelease ? t_version() : t_betaversion()) + QLatin1Char(' ') + versionNumberText(major, minor);
}

QString deleteEventQuestion(const QString& eventName)
{
    return t_areyousuredeleteevent() + QLatin1Char(' ') + eventName + QLatin1Char('?') + kParagraph +
           t_oncedeletednorecovery();
}

QString deleteRacerResultsQuestion(const QString& racerName)
{
    // The result reads question, name, then the results word, with no question mark before the
    // empty line.
    return t_areyousuredeleteraceresults() + QLatin1Char(' ') + racerName + QLatin1Char(' ') + t_results() +
           kParagraph + t_oncedeletednorecovery();
}

QString deleteRacerQuestion(const QString& racerName)
{
    return t_areyousuredelete() + QLatin1Char(' ') + racerName + QLatin1Char('?') + kParagraph +
           t_oncedeletednorecovery();
}

QString mergeLapQuestion()
{
    return t_areyousuremergelap() + QLatin1Char('?') + kParagraph + t_noundoaction();
}

QString splitLapQuestion()
{
    return t_areyousuresplitlap() + QLatin1Char('?') + kParagraph + t_noundoaction();
}

QString reassignOverview(const QString& racerName, const QString& raceName)
{
    // The racer and race names each sit in single quotes, and the text ends with the translated
    // "to".
    return t_pleasereassignracerresults() + QStringLiteral(" '") + racerName + QStringLiteral("' ") + t_inrace() +
           QStringLiteral(" '") + raceName + QStringLiteral("' ") + t_to();
}

QString couldNotOpenMessage(const QString& portName)
{
    // An empty port name gives the bare text, with no trailing space.
    return portName.isEmpty() ? t_couldnotopen() : t_couldnotopen() + QLatin1Char(' ') + portName;
}

QString insertIntoDatabaseQuestion(const QString& typedText)
{
    QString text = t_doyouwanttoinsertintodb();
    // Only the first "%t" is replaced. A translation without it comes back unchanged, without the
    // typed text.
    const qsizetype at = text.indexOf(QLatin1String("%t"));
    if (at >= 0) {
        text.replace(at, 2, typedText);
    }
    return text;
}

QString contactLabelOpened(const QString& address)
{
    return t_clicktocontact() + QLatin1Char(':') + kLineEnd + address;
}

QString resultsEmailSubject(const QString& clubName, const QString& raceName, bool correction)
{
    if (correction) {
        // For example, club "C", race "R" and a correction give "C, ", the correction word, ": R".
        // Without a correction the result is "C, R".
        return clubName + QStringLiteral(", ") + t_correction() + QStringLiteral(": ") + raceName;
    }
    return clubName + QStringLiteral(", ") + raceName;
}

QString heatName(int number)
{
    return t_heat() + QLatin1Char(' ') + QString::number(number);
}

QString roundItemName(int number)
{
    return t_round() + QLatin1Char(' ') + QString::number(number);
}

GraphLabels graphLabels(const QString& graphKey)
{
    // The keys are fixed English names, and an unknown key gives empty labels. Each result holds
    // the translated title first, then two labels; the time and lag labels add the seconds word in
    // parentheses.
    if (graphKey == QLatin1String("Laps Versus Time")) {
        return {t_lapsversustime(), timeAxisLabel(), t_laps()};
    }
    if (graphKey == QLatin1String("Laps Versus Lag")) {
        return {t_lapsversuslag(), t_laps(), lagAxisLabel()};
    }
    if (graphKey == QLatin1String("Time Per Lap")) {
        return {t_timeperlap(), t_laps(), timeAxisLabel()};
    }
    if (graphKey == QLatin1String("Rank Versus Time")) {
        return {t_rankversustime(), timeAxisLabel(), t_rank()};
    }
    return {};
}

QStringList racerListHeadings(bool withColorColumn)
{
    // The id heading keeps its fixed name "racer_id". The colour heading, when asked for, sits
    // between e-mail and enabled, which moves enabled one place to the right.
    QStringList headings{QStringLiteral("racer_id"),
                         t_name(),
                         t_class(),
                         t_chassis(),
                         t_make(),
                         t_model(),
                         t_motor(),
                         t_uid(),
                         t_crystal(),
                         t_email()};
    if (withColorColumn) {
        headings << t_color();
    }
    headings << t_enabled();
    return headings;
}

QString clubNameForLanguage(const QString& storedClubName)
{
    // Only the stored default "Your Club Name", in any letter case, is replaced, and only when the
    // language is not English. A club name the user set is kept as stored.
    if (!languageIsEnglish() && storedClubName.compare(QLatin1String("Your Club Name"), Qt::CaseInsensitive) == 0) {
        return t_yourclubname();
    }
    return storedClubName;
}

QList<QPair<QString, QString>> raceReportLabels()
{
    // Each pair holds a fixed key that is the same in every language, and that key's translated
    // text.
    return {{QStringLiteral("position"), t_position()},
            {QStringLiteral("laps"), t_laps()},
            {QStringLiteral("time"), t_time()},
            {QStringLiteral("average"), t_average()},
            {QStringLiteral("best"), t_best()},
            {QStringLiteral("laps_leading"), t_lapsleading()},
            {QStringLiteral("name"), t_name()},
            {QStringLiteral("lap_times"), t_laptimes()},
            {QStringLiteral("lap"), t_lap()},
            {QStringLiteral("race_results"), t_raceresults()}};
}

QList<QPair<QString, QString>> inventoryReportLabels()
{
    return {{QStringLiteral("racer_inventory"), t_racerinventory()},
            {QStringLiteral("name"), t_name()},
            {QStringLiteral("crystal"), t_crystal()},
            {QStringLiteral("class"), t_class()},
            {QStringLiteral("chassis"), t_chassis()},
            {QStringLiteral("make"), t_make()},
            {QStringLiteral("model"), t_model()},
            {QStringLiteral("motor"), t_motor()},
            {QStringLiteral("uid"), t_uid()}};
}

} // namespace Translations
