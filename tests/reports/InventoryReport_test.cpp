/*
 * Checks racerInventoryReport end to end against the fixture's folder and opener. For a fixed time
 * it must create the dated folder under reports, write the page, the XML and the XSL sheet there,
 * copy the logo beside them and hand the page's URL to the opener. The XML is compared as exact
 * text, names with ampersands and markup must come out escaped, a run with no racers and a missing
 * logo still yields a page, and a missing indent.xsl leaves an empty folder with an XML error
 * message. A last test renders the page in headless Chromium and checks what the browser actually
 * draws.
 */
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include "HeadlessChromium.h"
#include "QtPrinters.h"
#include "ReportsFixture.h"
#include "reports/InventoryReport.h"

namespace {

// Every racer shares the same class, chassis, make and motor, so only the name, UID and crystal
// vary; the model is empty and shows as <model/>, and a missing crystal shows as <crystal/>.
raceCarPtr car(const QString& name, const QString& uid, const QString& crystal = {})
{
    auto racer = std::make_shared<raceCar>();
    racer->theName = name;
    racer->theClass = QStringLiteral("Stock");
    racer->theChassis = QStringLiteral("B6.4");
    racer->theMake = QStringLiteral("Associated");
    racer->theModel = QString();
    racer->theMotor = QStringLiteral("17.5T");
    racer->UID = uid;
    racer->theCrystal = crystal;
    return racer;
}

class InventoryReportTest : public ReportsFixture
{
protected:
    // The fixed time sets the folder name: 3 June 2012 at 14:05:09 becomes "2012-06-03 14-05-09".
    const QDateTime when{QDate(2012, 6, 3), QTime(14, 5, 9)};
    const QString folderName = QStringLiteral("reports/Racer Inventory 2012-06-03 14-05-09");
};

} // namespace

TEST_F(InventoryReportTest, WritesPageXmlSheetAndLogoIntoTheDatedFolderAndOpensThePage)
{
    // "Ann & Co" checks escaping, and only Bob has a crystal, so both the empty and the filled
    // crystal element appear.
    const QVector<raceCarPtr> racers = {car(QStringLiteral("Ann & Co"), QStringLiteral("1234567")),
                                        car(QStringLiteral("Bob"), QStringLiteral("42"), QStringLiteral("FM 27.145"))};

    const ReportFilesResult result = racerInventoryReport(
        racers, QStringLiteral("exampleLogo.jpg"), QStringLiteral("Riverside RC"), ReportPaths::besideProgram(), when);

    ASSERT_TRUE(result.written) << result.messages.join(QLatin1Char('|')).toStdString();
    const QDir out(folder.filePath(folderName));
    // The names are sorted, so the copied logo appears first among the four files.
    EXPECT_EQ(out.entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("exampleLogo.jpg"),
                           QStringLiteral("racerinventory.html"),
                           QStringLiteral("racerinventory.xml"),
                           QStringLiteral("racerinventory.xsl")}));
    // The opener is asked exactly once, with the local URL of the page.
    EXPECT_EQ(opener.opened, QList<QUrl>({QUrl::fromLocalFile(out.filePath(QStringLiteral("racerinventory.html")))}));

    QFile xml(out.filePath(QStringLiteral("racerinventory.xml")));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    // The exact text pins the escaping (&amp;), the indentation and the field order; within each
    // racer the crystal comes last, unlike its place in the translations.
    EXPECT_EQ(QString::fromUtf8(xml.readAll()), QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type='text/xsl' href='racerinventory.xsl'?>
<racers>
  <club>
    <name>Riverside RC</name>
    <image URI="exampleLogo.jpg"/>
  </club>
  <translations>
    <racer_inventory>Racer Inventory</racer_inventory>
    <name>Name</name>
    <crystal>Crystal</crystal>
    <class>Class</class>
    <chassis>Chassis</chassis>
    <make>Make</make>
    <model>Model</model>
    <motor>Motor</motor>
    <uid>UID</uid>
  </translations>
  <inventory>
    <racer>
      <name>Ann &amp; Co</name>
      <class>Stock</class>
      <chassis>B6.4</chassis>
      <make>Associated</make>
      <model/>
      <motor>17.5T</motor>
      <uid>1234567</uid>
      <crystal/>
    </racer>
    <racer>
      <name>Bob</name>
      <class>Stock</class>
      <chassis>B6.4</chassis>
      <make>Associated</make>
      <model/>
      <motor>17.5T</motor>
      <uid>42</uid>
      <crystal>FM 27.145</crystal>
    </racer>
  </inventory>
</racers>
)"));
    QFile html(out.filePath(QStringLiteral("racerinventory.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    // The page escapes the ampersand as well, inside the name cell.
    EXPECT_TRUE(page.contains(QLatin1String("<td class=\"name\">Ann &amp; Co</td>")));
    EXPECT_TRUE(page.contains(QLatin1String("<img src=\"exampleLogo.jpg\"")));
}

// No racers and a logo file that does not exist still produce the three files, with no message and
// no logo copy.
TEST_F(InventoryReportTest, EmptyListAndMissingLogoStillGiveAPage)
{
    const ReportFilesResult result = racerInventoryReport(
        {}, QStringLiteral("gone.png"), QStringLiteral("Riverside RC"), ReportPaths::besideProgram(), when);

    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(QDir(folder.filePath(folderName)).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("racerinventory.html"),
                           QStringLiteral("racerinventory.xml"),
                           QStringLiteral("racerinventory.xsl")}));
}

TEST_F(InventoryReportTest, MissingIndentSheetStopsAfterTheFolderWithTheXmlMessage)
{
    // Removing the indent sheet from the fixture's reports folder makes the transform fail.
    QFile::remove(folder.filePath(QStringLiteral("reports/indent.xsl")));

    const ReportFilesResult result = racerInventoryReport({car(QStringLiteral("Ann"), QStringLiteral("1"))},
                                                          QString(),
                                                          QStringLiteral("Riverside RC"),
                                                          ReportPaths::besideProgram(),
                                                          when);

    // The dated folder is still created but stays empty, there is one XML error message, and
    // nothing is opened.
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.messages,
              QStringList(QStringLiteral("An XML Error Occured, the document was not transformed correctly")));
    EXPECT_TRUE(QDir(folder.filePath(folderName)).exists());
    EXPECT_TRUE(QDir(folder.filePath(folderName)).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
}

// What a browser draws: quotes, ampersands and markup as text, the logo loaded, the styles used.
TEST_F(InventoryReportTest, RendersInHeadlessChromium)
{
    // The test needs the chromium executable to be found on the path.
    ASSERT_FALSE(headless::chromium().isEmpty()) << "chromium is missing; scripts/deps.sh installs it";
    // Quotes, an ampersand and tags in the club name and the racers' fields must all show up as
    // text.
    const QString club = QStringLiteral(R"(Riverside "R&C" <u>Club</u>)");
    const QVector<raceCarPtr> racers = {
        car(QStringLiteral(R"(Ann "Ace" & <u>Co</u>)"), QStringLiteral("1234567")),
        car(QStringLiteral("Bob O'Neil"), QStringLiteral("42"), QStringLiteral("<i>27</i>"))};
    const ReportFilesResult report =
        racerInventoryReport(racers, QStringLiteral("exampleLogo.jpg"), club, ReportPaths::besideProgram(), when);
    ASSERT_TRUE(report.written) << report.messages.join(QLatin1Char('|')).toStdString();

    // "u" asks for the texts of <u> elements; an empty list means no name's markup became an
    // element.
    const BrowserView view = viewInChromium(report.page, QStringLiteral("u"));
    ASSERT_TRUE(view.error.isEmpty()) << view.error.toStdString();
    for (const char* shown : {R"(Ann "Ace" & <u>Co</u>)", "Bob O'Neil", "<i>27</i>", "1234567", "17.5T"}) {
        EXPECT_TRUE(view.text.contains(QString::fromUtf8(shown))) << shown << " in\n" << view.text.toStdString();
    }
    // The club name is matched case-insensitively.
    EXPECT_TRUE(view.text.contains(club, Qt::CaseInsensitive));
    EXPECT_TRUE(view.tagTexts.isEmpty()) << "markup in a name made an element";
    // The logo's source must be listed with a drawn width of 240, which shows that the image
    // loaded.
    EXPECT_EQ(view.images, QStringList({QStringLiteral("exampleLogo.jpg=240")})) << "the logo loaded";
    // More than five style rules and the heading background colour show that the XSL's styles
    // reached the page.
    EXPECT_GT(view.styleRules, 5);
    EXPECT_EQ(view.headingBackground, "rgb(31, 78, 140)");
    // Script errors would appear among the console lines, so an empty list means the page ran
    // cleanly in the browser.
    EXPECT_TRUE(view.console.isEmpty()) << view.console.join('\n').toStdString();
}
