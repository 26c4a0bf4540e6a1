/*
 * Tests the results-file export for a named event. exportResultsFile writes one comma-separated
 * line per racer to a given path. resultsFileTime turns seconds into minutes, seconds and
 * hundredths. exportResultsFileWithDialog first asks a save dialog for the path.
 * PreparedFileDialogs installs itself as the global dialog hook for its lifetime, answering with a
 * prepared path and recording each request. ResultsExportTest stores one event of four racers, and
 * kExpectedFile holds the exact bytes a successful export of that event produces, whichever entry
 * point writes it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ReportsFixture.h"
#include "SmallDisk.h"
#include "core/FileDialogs.h"
#include "reports/ResultsExport.h"

namespace {

/// Answers the save dialog with a prepared path and records what it was asked.
class PreparedFileDialogs final : public FileDialogs
{
public:
    PreparedFileDialogs()
    {
        // Installed in the constructor and removed in the destructor, so the dialog variant sees
        // this object only while it is in scope; a test must create it before calling that
        // variant.
        GM_SetFileDialogs(this);
    }

    ~PreparedFileDialogs() override
    {
        GM_SetFileDialogs(nullptr);
    }

    QString openFile(const QString&, const QString&) override
    {
        return QString();
    }

    QString saveFile(const QString& title, const QString& folder, const QString& suggestedName) override
    {
        // Each request is kept as title, folder and suggested name. The answer starts empty, which
        // the export treats as a cancel: nothing is written and no message is returned.
        asked.append({title, folder, suggestedName});
        return answer;
    }

    QString chooseFolder(const QString&) override
    {
        return QString();
    }

    QString answer;
    QList<QStringList> asked;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // The "(missing)" marker differs from both the expected text and an empty array, so a test can
    // tell an empty file from a file that was never written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

/// The worked example of the format: three racers whose averages put the one with fewest laps
/// first, plus a fourth racer who has a summary row but no lap rows.
class ResultsExportTest : public ReportsFixture
{
protected:
    ResultsExportTest()
    {
        // The club name holds a colon and a space; both appear unchanged in every line and in the
        // suggested file name "TVNA_Lakeside: Club_Sunday Heat 14-05.txt", where only the event's
        // colon becomes a hyphen.
        prefs->write(QStringLiteral("clubName"), QStringLiteral("Lakeside: Club"));
        event = addEvent(QStringLiteral("Sunday Heat 14:05"));
        // Racers go in as A, D, B, C, an order that matches neither their ranks nor the file's
        // order B, A, C, D.
        const qint64 a = addRacer(QStringLiteral("Racer A"), QStringLiteral("Alpha 2"), QStringLiteral("21.5T"));
        const qint64 d = addRacer(QStringLiteral("Racer D"), QStringLiteral("Delta"), QStringLiteral("10.5T"));
        const qint64 b = addRacer(QStringLiteral("Racer B"), QStringLiteral("Comet"), QStringLiteral("17.5T"));
        const qint64 c = addRacer(QStringLiteral("Racer C"), QStringLiteral("Alpha 2"), QStringLiteral("13.5T"));
        // The averages are B 15.9, A 20.08 and C 21.02, which is the file's order, while the ranks
        // are A 1, B 2, C 3. D's summary has all zeros and D has no lap rows.
        addSummary(event, a, 1, 20.08, 3, 19.5, 10);
        addSummary(event, d, 4, 0, 0, 0, 0);
        addSummary(event, b, 2, 15.9, 2, 15.1, 5);
        addSummary(event, c, 3, 21.02, 4, 20.3, 0);
        // A's lap rows are 0, 14 and 15. The file shows lap 15 and 301.27 s, formatted as
        // "15,5:01.27". B's single lap 6 at 95.4 s gives "6,1:35.40".
        addLap(event, a, 0, 1.2, 1.2, 1);
        addLap(event, a, 14, 280.0, 20.0, 1);
        addLap(event, a, 15, 301.27, 21.27, 1);
        addLap(event, b, 6, 95.4, 15.0, 2);
        addLap(event, c, 12, 252.3, 21.0, 3);
    }

    qint64 event = 0;
};

// The fields are name, lap count, time, club, chassis and motor; D, with no laps, gets 0 and
// 0:00.00.
const QByteArray kExpectedFile = "Racer B,6,1:35.40,Lakeside: Club,Comet,17.5T\n"
                                 "Racer A,15,5:01.27,Lakeside: Club,Alpha 2,21.5T\n"
                                 "Racer C,12,4:12.30,Lakeside: Club,Alpha 2,13.5T\n"
                                 "Racer D,0,0:00.00,Lakeside: Club,Delta,10.5T\n";

} // namespace

TEST_F(ResultsExportTest, WritesOneLinePerRacerByAverageLapThenRacersWithoutLaps)
{
    const QString file = folder.filePath(QStringLiteral("out.txt"));

    const ResultsExportResult result = exportResultsFile(db(), *prefs, QStringLiteral("Sunday Heat 14:05"), file);

    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.lines, 4);
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(fileBytes(file).toStdString(), kExpectedFile.toStdString());
}

TEST_F(ResultsExportTest, TimeIsBroughtToHundredthsBeforeMinutesAndSecondsAreTaken)
{
    // 59.999 s is first rounded to 60.00 and only then split, giving 1:00.00 rather than 0:60.00.
    // 0.004 rounds to zero. 3600 s stays 60 minutes, with no hours field.
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {{95.4, "1:35.40"},
                 {5.5, "0:05.50"},
                 {3600, "60:00.00"},
                 {59.999, "1:00.00"},
                 {70.29, "1:10.29"},
                 {0, "0:00.00"},
                 {301.27, "5:01.27"},
                 {0.004, "0:00.00"}};

    for (const auto& c : cases) {
        EXPECT_EQ(resultsFileTime(c.seconds), QLatin1String(c.text)) << c.seconds;
    }
}

TEST_F(ResultsExportTest, DialogSuggestsTheNameOnTheDesktopAndCancelWritesNothing)
{
    PreparedFileDialogs dialogs;
    // The first call comes before any answer is set, so the dialog returns an empty string and the
    // call counts as cancelled.
    const ResultsExportResult cancelled =
        exportResultsFileWithDialog(db(), *prefs, QStringLiteral("Sunday Heat 14:05"));
    dialogs.answer = folder.filePath(QStringLiteral("chosen.txt"));
    const ResultsExportResult written = exportResultsFileWithDialog(db(), *prefs, QStringLiteral("Sunday Heat 14:05"));

    EXPECT_FALSE(cancelled.written);
    EXPECT_TRUE(cancelled.messages.isEmpty());
    ASSERT_EQ(dialogs.asked.size(), 2);
    // The folder suggested is the user's desktop location from QStandardPaths.
    EXPECT_EQ(dialogs.asked[0],
              QStringList({QStringLiteral("Save your TVNA export"),
                           QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                           QStringLiteral("TVNA_Lakeside: Club_Sunday Heat 14-05.txt")}));
    EXPECT_TRUE(written.written);
    EXPECT_EQ(fileBytes(dialogs.answer).toStdString(), kExpectedFile.toStdString());
}

TEST_F(ResultsExportTest, AnEventWithoutRacersGivesAnEmptyFile)
{
    // This event has no summary or lap rows; the export still reports a written file, and the file
    // is empty rather than missing.
    addEvent(QStringLiteral("Empty"));
    const QString file = folder.filePath(QStringLiteral("empty.txt"));

    const ResultsExportResult result = exportResultsFile(db(), *prefs, QStringLiteral("Empty"), file);

    EXPECT_TRUE(result.written);
    EXPECT_EQ(fileBytes(file), QByteArray());
}

// A folder that is not there, and a disk with no room, where a file can be made but not filled:
// no file is left, and none is reported written.
TEST_F(ResultsExportTest, AFileThatCannotBeWrittenIsReported)
{
    // SmallDisk of 1 MiB; whether it could be mounted is checked only when the full-disk case is
    // reached.
    SmallDisk full(1 << 20);

    const struct
    {
        const char* name;
        QString file;
    } cases[] = {
        {"no folder", folder.filePath(QStringLiteral("no/such/folder/out.txt"))},
        {"a full disk", QDir(full.path()).filePath(QStringLiteral("out.txt"))},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the full-disk case needs the mount. The no-folder case comes first in the array, so
        // it has already run if the skip ends the test.
        if (c.file.startsWith(full.path())) {
            if (!full.mounted()) {
                GTEST_SKIP() << "mounting a small tmpfs needs the superuser; only the missing folder was tried";
            }
            // fill leaves no room, so the export can create the file but cannot write its bytes.
            ASSERT_TRUE(full.fill());
        }
        const ResultsExportResult result = exportResultsFile(db(), *prefs, QStringLiteral("Sunday Heat 14:05"), c.file);

        EXPECT_FALSE(result.written);
        ASSERT_EQ(result.messages.size(), 1);
        // Only the start of the message is fixed: the text and the path; anything after it is not
        // checked.
        EXPECT_TRUE(result.messages[0].startsWith(QStringLiteral("The results file could not be written: ") + c.file));
        // A file that was created but could not be filled must be gone afterwards.
        EXPECT_FALSE(QFileInfo::exists(c.file));
    }
}
