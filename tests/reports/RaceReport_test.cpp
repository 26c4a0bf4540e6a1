/*
 * Checks the race report built from stored race rows. generateXmlReport produces the XML document
 * and generateHtmlReport passes it through the style sheets in the fixture's reports folder.
 * viewReport writes an event folder from the result-list rows and opens its page through the
 * fixture's URL opener. The type texts, RaceNumbers::readable and reportFolderName are tested on
 * their own. Failure tests remove a style sheet or use event names that name no folder, then check
 * the messages and the files left behind.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ReportsFixture.h"
#include "core/WebService.h"
#include "race/RaceNumbers.h"
#include "reports/RaceReport.h"
#include "reports/RaceReportDocument.h"

namespace {

/// A stored race of three racers as the race end writes it: a winner with a lap 0 passing and two
/// laps, a second with one lap, and a racer with a summary row but no lap rows.
class RaceReportTest : public ReportsFixture
{
protected:
    RaceReportTest()
    {
        prefs->write(QStringLiteral("clubName"), QStringLiteral("Riverside RC & Friends"));
        prefs->clubLogoPath = QStringLiteral("exampleLogo.jpg");
        // The race type is in mixed case and the round type in lower case; the XML writes them as
        // "Lap and Timed" and "Main". The lap limit is 20 and the time limit 300.
        event =
            addEvent(QStringLiteral("Sunday Final"), QStringLiteral("lap AND timed"), QStringLiteral("main"), 20, 300);
        ann = addRacer(QStringLiteral("Ann <Fast>"));
        bob = addRacer(QStringLiteral("Bob"));
        cat = addRacer(QStringLiteral("Cat"));
        // Summaries are added out of position order; the XML lists racers by position.
        addSummary(event, bob, 2, 21.4, 1, 21.4, 0);
        addSummary(event, ann, 1, 19.4, 2, 18.7, 2);
        // The third racer has a summary of zeros and no laps, which gives an empty laps element
        // and a time of ".00".
        addSummary(event, cat, 3, 0, 0, 0, 0);
        // Lap 0 is the first passing from the start; the XML leaves it out of both the lap list
        // and the lap count.
        addLap(event, ann, 0, 2.5, 2.5, 1);
        addLap(event, ann, 1, 22.6, 20.1, 1);
        addLap(event, bob, 1, 23.9, 21.4, 2, 1.3);
        addLap(event, ann, 2, 41.3, 18.7, 1);
    }

    qint64 event = 0;
    qint64 ann = 0;
    qint64 bob = 0;
    qint64 cat = 0;
};

// The exact expected output with a two-space indent. The club and racer names are escaped, and the
// total time has two decimals.
const char* const kExpectedXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type='text/xsl' href='race.xsl'?>
<race>
  <club>
    <name>Riverside RC &amp; Friends</name>
    <image URI="exampleLogo.jpg"/>
  </club>
  <event>
    <name>Sunday Final</name>
    <type>Lap and Timed</type>
    <lap_limit>20</lap_limit>
    <time_limit>300</time_limit>
    <round_type>Main</round_type>
  </event>
  <translations>
    <position>Position</position>
    <laps>Laps</laps>
    <time>Time</time>
    <average>Average</average>
    <best>Best</best>
    <laps_leading>Laps Leading</laps_leading>
    <name>Name</name>
    <lap_times>Lap Times</lap_times>
    <lap>Lap</lap>
    <race_results>Race Results</race_results>
  </translations>
  <summary>
    <racer>
      <name>Ann &lt;Fast&gt;</name>
      <position>1</position>
      <laps>2</laps>
      <time>41.30</time>
      <average>19.4</average>
      <best>2/18.7</best>
      <lapsleading>2</lapsleading>
      <lapinfo>
        <lapnumber>1</lapnumber>
        <laptime>20.1</laptime>
        <timeatlap>22.6</timeatlap>
        <laprank>1</laprank>
      </lapinfo>
      <lapinfo>
        <lapnumber>2</lapnumber>
        <laptime>18.7</laptime>
        <timeatlap>41.3</timeatlap>
        <laprank>1</laprank>
      </lapinfo>
    </racer>
    <racer>
      <name>Bob</name>
      <position>2</position>
      <laps>1</laps>
      <time>23.90</time>
      <average>21.4</average>
      <best>1/21.4</best>
      <lapsleading>0</lapsleading>
      <lapinfo>
        <lapnumber>1</lapnumber>
        <laptime>21.4</laptime>
        <timeatlap>23.9</timeatlap>
        <laprank>2</laprank>
      </lapinfo>
    </racer>
    <racer>
      <name>Cat</name>
      <position>3</position>
      <laps/>
      <time>.00</time>
      <average>0</average>
      <best>0/0</best>
      <lapsleading>0</lapsleading>
    </racer>
  </summary>
</race>
)";

} // namespace

TEST_F(RaceReportTest, XmlReportCarriesEveryFieldOfTheStoredRace)
{
    // With false the logo keeps its local path; the next test passes true and gets the web
    // server's download address.
    const ReportText report = generateXmlReport(db(), *prefs, QStringLiteral("Sunday Final"), false);

    EXPECT_TRUE(report.messages.isEmpty()) << report.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(report.text, QString::fromUtf8(kExpectedXml));
}

TEST_F(RaceReportTest, EmailedReportShowsTheExampleLogoOfTheWebServer)
{
    // The host is global state, so it is set back right after the report.
    const QString previous = GM_WebServiceHost();
    GM_SetWebServiceHost(QStringLiteral("racing.example.org"));
    const ReportText report = generateXmlReport(db(), *prefs, QStringLiteral("Sunday Final"), true);
    GM_SetWebServiceHost(previous);

    EXPECT_TRUE(
        report.text.contains(QLatin1String("<image URI=\"http://racing.example.org/downloads/exampleLogo.jpg\"/>")));
}

TEST_F(RaceReportTest, TypeTextsIgnoreLetterCaseAndLeaveUnknownTypesEmpty)
{
    // Matched regardless of letter case and returned in title case.
    EXPECT_EQ(raceTypeText(QStringLiteral("STAGGERED time")), QStringLiteral("Staggered Time"));
    // An unknown type gives an empty text, not the input.
    EXPECT_EQ(raceTypeText(QStringLiteral("Sprint")), QString());
    EXPECT_EQ(roundTypeText(QStringLiteral("qualifier")), QStringLiteral("Qualifier"));
    EXPECT_EQ(roundTypeText(QStringLiteral("Time Trial")), QString());
}

TEST_F(RaceReportTest, HtmlReportIsTheRacePageOfTheDocument)
{
    const ReportText report = generateHtmlReport(db(), *prefs, QStringLiteral("Sunday Final"), false);

    ASSERT_TRUE(report.messages.isEmpty()) << report.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(report.text.startsWith(QLatin1String("<!DOCTYPE html")));
    // Names are escaped in the HTML too, and the title joins the club and the event with a dash.
    for (const char* text : {"<title>Riverside RC &amp; Friends – Sunday Final</title>",
                             "<img src=\"exampleLogo.jpg\"",
                             "<td class=\"name\">Ann &lt;Fast&gt;</td>",
                             "<td>41.30</td>",
                             "<th>Laps Leading</th>",
                             "<h2>Lap Times</h2>"}) {
        EXPECT_TRUE(report.text.contains(QString::fromUtf8(text))) << text;
    }
}

TEST_F(RaceReportTest, MissingStyleSheetsReportBothFailuresAndGiveNoText)
{
    // Without indent.xsl, both the XML step and the transformation fail, and no text comes back.
    QFile::remove(folder.filePath(QStringLiteral("reports/indent.xsl")));

    const ReportText report = generateHtmlReport(db(), *prefs, QStringLiteral("Sunday Final"), true);

    EXPECT_TRUE(report.text.isEmpty());
    EXPECT_EQ(report.messages,
              QStringList({QStringLiteral("An XML Error Occured, the XML file failed to be created"),
                           QStringLiteral("An XML Error Occured, the document was not transformed correctly")}));
}

TEST_F(RaceReportTest, ViewReportWritesTheEventFolderAndOpensThePageThroughTheUrlOpener)
{
    // The colons cannot appear in a folder name; the folder checked below has dashes in their
    // place.
    const QString name = QStringLiteral("Heat 2012-05-01 14:05:33");
    const qint64 heat = addEvent(name, QStringLiteral("Timed"), QStringLiteral("Heat"));
    // These are the summaries as stored. The rows below differ from them, and the written XML
    // follows the rows.
    addSummary(heat, bob, 1, 21.4, 1, 21.4, 1);
    addSummary(heat, ann, 2, 20.1, 1, 20.1, 0);
    addLap(heat, bob, 1, 21.4, 21.4, 1);
    addLap(heat, ann, 0, 3.0, 3.0, 2);
    // The rows as the page shows them, re-sorted by the user: Ann first.
    const QVector<ResultListRow> rows = {
        {QString::number(ann),
         QStringLiteral("Ann"),
         QStringLiteral("2"),
         QStringLiteral("0"),
         QStringLiteral("3.00"),
         QStringLiteral("1/20.10"),
         QStringLiteral("20.1"),
         QStringLiteral("0")},
        {QString::number(bob),
         QStringLiteral("Bob"),
         QStringLiteral("1"),
         QStringLiteral("1"),
         QStringLiteral("21.40"),
         QStringLiteral("1/21.40"),
         QStringLiteral("21.4"),
         QStringLiteral("1")},
    };

    // Written twice into the same folder: the second run must still succeed, and each run opens
    // the page.
    const ReportFilesResult first = viewReport(db(), *prefs, name, rows);
    const ReportFilesResult second = viewReport(db(), *prefs, name, rows);

    ASSERT_TRUE(second.written) << second.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(first.messages.isEmpty() && second.messages.isEmpty());
    const QDir eventFolder(folder.filePath(QStringLiteral("reports/Heat 2012-05-01 14-05-33")));
    EXPECT_EQ(second.folder, eventFolder.path());
    // The folder holds the page, its XML, the copied style sheet and the logo, listed in name
    // order.
    EXPECT_EQ(eventFolder.entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("exampleLogo.jpg"),
                           QStringLiteral("race.html"),
                           QStringLiteral("race.xml"),
                           QStringLiteral("race.xsl")}));
    // Each view opens race.html once through the fixture's opener.
    EXPECT_EQ(opener.opened,
              QList<QUrl>({QUrl::fromLocalFile(eventFolder.filePath(QStringLiteral("race.html"))),
                           QUrl::fromLocalFile(eventFolder.filePath(QStringLiteral("race.html")))}));

    QFile xml(eventFolder.filePath(QStringLiteral("race.xml")));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xml.readAll());
    EXPECT_TRUE(text.startsWith(QLatin1String(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet type='text/xsl' href='race.xsl'?>\n")));
    EXPECT_TRUE(text.contains(QLatin1String("<name>Heat 2012-05-01 14:05:33</name>")));
    EXPECT_TRUE(text.contains(QLatin1String("<type>Timed</type>")));
    EXPECT_TRUE(text.contains(QLatin1String("<round_type>Heat</round_type>")));
    // The list's cells in the document's order (average before best, the best lap as stored),
    // Ann's lap 0 left out.
    EXPECT_TRUE(text.contains(QLatin1String(
        "<racer>\n      <name>Ann</name>\n      <position>2</position>\n      <laps>0</laps>\n      <time>3.00</time>\n"
        "      <average>20.1</average>\n      <best>1/20.1</best>\n      <lapsleading>0</lapsleading>\n    </racer>\n"
        "    <racer>\n      <name>Bob</name>")));
    EXPECT_TRUE(
        text.contains(QLatin1String("<lapinfo>\n        <lapnumber>1</lapnumber>\n        <laptime>21.4</laptime>")));
}

TEST_F(RaceReportTest, NumbersAreWrittenWithAtMostFifteenSignificantDigits)
{
    const struct
    {
        const char* stored;
        const char* written;
    } cases[] = {
        {"3.3000000000000003", "3.3"},
        {"4.199999999999999", "4.2"},
        {"2/3.3000000000000003", "2/3.3"},
        {"12.35", "12.35"},
        {"3/29.50", "3/29.50"},
        {"0.000000000000001", "0.000000000000001"},
        {"1:02.35", "1:02.35"},
        {"Ann 4.199999999999999", "Ann 4.199999999999999"},
        {"", ""},
    };

    // Only a number or lap/time pair with more than 15 significant digits is rounded:
    // 3.3000000000000003 becomes 3.3, while "29.50" and 0.000000000000001 stay as written. Text
    // with a name in it or a clock time is left alone.
    for (const auto& c : cases) {
        EXPECT_EQ(RaceNumbers::readable(QString::fromLatin1(c.stored)), QString::fromLatin1(c.written)) << c.stored;
    }
}

// A racer with one lap, or only a first lap timed from the start, keeps the best time of "no best
// lap" (999) and a lap number left from an earlier race; laps joined by a correction may carry
// binary noise. Neither reaches the report, made from the stored rows or from the list's rows.
TEST_F(RaceReportTest, ARacerWithoutABestLapShowsNoneAndNumbersCarryNoNoise)
{
    const QString name = QStringLiteral("Club Night");
    const qint64 night = addEvent(name);
    // The winner's average carries binary noise, and the best lap is lap 1.
    addSummary(night, ann, 1, 3.3000000000000003, 1, 1.1, 2);
    // The second racer has one lap, a best time of 999 and a best-lap number of 3 that was never
    // driven.
    addSummary(night, bob, 2, 24.5, 3, 999.0, 0);
    addLap(night, ann, 1, 1.1, 1.1, 1);
    // Noisy elapsed and lap times that must come out as 5.3 and 4.2.
    addLap(night, ann, 2, 5.300000000000001, 4.199999999999999, 1);
    addLap(night, bob, 1, 24.5, 24.5, 2);

    const ReportText stored = generateXmlReport(db(), *prefs, name, false);
    ASSERT_TRUE(stored.messages.isEmpty()) << stored.messages.join(QLatin1Char('|')).toStdString();
    for (const char* text : {"<average>3.3</average>",
                             "<best>1/1.1</best>",
                             "<laptime>4.2</laptime>",
                             "<timeatlap>5.3</timeatlap>",
                             "<name>Bob</name>\n      <position>2</position>\n      <laps>1</laps>\n      "
                             "<time>24.50</time>\n      <average>24.5</average>\n      <best/>"}) {
        EXPECT_TRUE(stored.text.contains(QLatin1String(text))) << text << "\n" << stored.text.toStdString();
    }
    // No run of 16 digits appears anywhere, so no noisy number got through.
    EXPECT_FALSE(stored.text.contains(QRegularExpression(QStringLiteral("\\d{16}")))) << stored.text.toStdString();

    // A list row carrying the 3/999.00 best of a racer with no best lap.
    const QVector<ResultListRow> rows = {
        {QString::number(bob),
         QStringLiteral("Bob"),
         QStringLiteral("2"),
         QStringLiteral("1"),
         QStringLiteral("24.50"),
         QStringLiteral("3/999.00"),
         QStringLiteral("24.5"),
         QStringLiteral("0")},
    };
    const ReportFilesResult shown = viewReport(db(), *prefs, name, rows);
    ASSERT_TRUE(shown.written) << shown.messages.join(QLatin1Char('|')).toStdString();
    QFile xml(QDir(shown.folder).filePath(QStringLiteral("race.xml")));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xml.readAll());
    // From the rows as well, the 999 best gives an empty best element.
    EXPECT_TRUE(text.contains(QLatin1String("<average>24.5</average>\n      <best/>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<laptime>24.5</laptime>")));
}

TEST_F(RaceReportTest, ReportFolderNamesReplaceEveryInvalidCharacterAndRefuseDotNames)
{
    const struct
    {
        QString event;
        std::optional<QString> folder;
    } cases[] = {
        {QStringLiteral("Sunday Final"), QStringLiteral("Sunday Final")},
        {QStringLiteral("A/B\\C:D*E?F\"G<H>I|J"), QStringLiteral("A-B-C-D-E-F-G-H-I-J")},
        {QStringLiteral("../../etc"), QStringLiteral("..-..-etc")},
        {QStringLiteral("Tab\there\nnow"), QStringLiteral("Tab-here-now")},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral(".."), std::nullopt},
        {QString(), std::nullopt},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(reportFolderName(c.event), c.folder) << c.event.toStdString();
    }
}

TEST_F(RaceReportTest, ViewReportWritesNothingForAnEventNameThatNamesNoFolder)
{
    // For each name that gives no folder, nothing is written and the same message comes back.
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("."), QString()}) {
        addEvent(name);
        const ReportFilesResult result = viewReport(db(), *prefs, name, {});
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.messages, QStringList(QStringLiteral("Error getting folder item!"))) << name.toStdString();
    }
    EXPECT_TRUE(opener.opened.isEmpty());
    // The reports folder still holds only its three style sheets, so no event folder was made.
    EXPECT_EQ(
        QDir(folder.filePath(QStringLiteral("reports"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({QStringLiteral("indent.xsl"), QStringLiteral("race.xsl"), QStringLiteral("racerinventory.xsl")}));
    // Nothing was written into the base folder either.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("race.html"))));
}

TEST_F(RaceReportTest, ViewReportWithoutIndentSheetLeavesOnlyTheEmptyEventFolder)
{
    // Unlike generateHtmlReport, viewReport reports only the failed transformation.
    QFile::remove(folder.filePath(QStringLiteral("reports/indent.xsl")));

    const ReportFilesResult result = viewReport(db(), *prefs, QStringLiteral("Sunday Final"), {});

    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.messages,
              QStringList(QStringLiteral("An XML Error Occured, the document was not transformed correctly")));
    const QDir eventFolder(folder.filePath(QStringLiteral("reports/Sunday Final")));
    // The event folder is made before the failure and left empty, and no page is opened.
    EXPECT_TRUE(eventFolder.exists());
    EXPECT_TRUE(eventFolder.entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
}
