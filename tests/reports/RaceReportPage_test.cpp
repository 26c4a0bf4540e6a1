/*
 * Renders the race report page in headless Chromium and checks what a browser actually shows. The
 * fixture stores a six-racer timed event with computed lap times and places, and builds the
 * result-list rows to match. viewReport writes the page and viewInChromium returns its text,
 * images, style facts and console output. A second Chromium run then takes a screenshot, and the
 * test counts the pixels of two colours in it.
 */
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "HeadlessChromium.h"
#include "ReportsFixture.h"
#include "race/RaceTimeText.h"
#include "reports/RaceReport.h"

namespace {

/// A stored race of six racers over a few minutes, with the rows of the result list for it.
class RaceReportPage : public ReportsFixture
{
protected:
    RaceReportPage()
    {
        prefs->write(QStringLiteral("clubName"), kClub);
        prefs->clubLogoPath = QStringLiteral("exampleLogo.jpg");
        // A timed Main event with no lap limit and a 240-second time limit.
        const qint64 event = addEvent(kEvent, QStringLiteral("Timed"), QStringLiteral("Main"), 0, 240);
        // Names with quotes, an apostrophe, an ampersand and markup, which the page must show as
        // plain text.
        const char* names[] = {
            R"(Ann "Ace" O'Baker)", "Bob & <u>Carter</u>", "Cat Dunn", "Dan Evans", "Eve Fox", "Finn Gray"};

        struct Racer
        {
            qint64 id;
            QString name;
            QVector<double> durations;
            QVector<double> elapsed;
        };

        QVector<Racer> racers;
        for (int r = 0; r < 6; ++r) {
            Racer racer{addRacer(QString::fromUtf8(names[r])), QString::fromUtf8(names[r]), {}, {}};
            // A staggered first passing: racer r crosses at 1.5 + 0.3·r seconds.
            double total = 1.5 + 0.3 * r;
            // Adds laps until the running total reaches 240 s, so the last lap ends past the
            // limit.
            for (int lap = 1; total < 240; ++lap) {
                // The lap time is 19 s plus 0.55 s per racer index, plus a sine wobble of at most
                // 0.8 s, rounded to milliseconds. For racer 0 on lap 1 this gives 19 +
                // 0.8·sin(1.3) ≈ 19.771.
                const double duration = std::round((19.0 + 0.55 * r + 0.8 * std::sin(lap * (r + 1.3))) * 1000) / 1000;
                total += duration;
                racer.durations.append(duration);
                racer.elapsed.append(std::round(total * 1000) / 1000);
            }
            racers.append(racer);
        }
        for (const Racer& racer : racers) {
            for (int lap = 0; lap < racer.elapsed.size(); ++lap) {
                // A lap's place is 1 plus the number of racers who reached that same lap sooner.
                int place = 1;
                for (const Racer& other : racers) {
                    place +=
                        other.id != racer.id && lap < other.elapsed.size() && other.elapsed[lap] < racer.elapsed[lap];
                }
                addLap(event, racer.id, lap + 1, racer.elapsed[lap], racer.durations[lap], place);
            }
        }
        // Finishing order: more laps first, then the earlier final time.
        std::sort(racers.begin(), racers.end(), [](const Racer& a, const Racer& b) {
            return a.elapsed.size() != b.elapsed.size() ? a.elapsed.size() > b.elapsed.size()
                                                        : a.elapsed.last() < b.elapsed.last();
        });
        for (int i = 0; i < racers.size(); ++i) {
            const Racer& racer = racers[i];
            const auto best = std::min_element(racer.durations.begin(), racer.durations.end());
            const int bestLap = int(best - racer.durations.begin()) + 1;
            // The average is the total time over the lap count, rounded to hundredths.
            const double average = std::round(racer.elapsed.last() / racer.elapsed.size() * 100) / 100;
            // Laps leading: the winner gets its lap count minus two and the others alternate 0 and
            // 1. The row below repeats the same figure.
            addSummary(event, racer.id, i + 1, average, bestLap, *best, i == 0 ? int(racer.elapsed.size()) - 2 : i % 2);
            // The row cells are id, name, position, laps, total time, best lap as lap/time,
            // average and laps leading.
            rows.append({QString::number(racer.id),
                         racer.name,
                         QString::number(i + 1),
                         QString::number(racer.elapsed.size()),
                         secondsToTimeText(racer.elapsed.last(), QStringLiteral("0.00")),
                         QStringLiteral("%1/%2").arg(bestLap).arg(*best, 0, 'f', 2),
                         QString::number(average),
                         QString::number(i == 0 ? racer.elapsed.size() - 2 : i % 2)});
        }
    }

    // Quotes, ampersands and markup that must reach the page as text.
    const QString kClub = QStringLiteral(R"(Riverside "R&C" <u>Club</u>)");
    const QString kEvent = QStringLiteral(R"(Sunday "Final" & <u>Cup</u>)");
    QVector<ResultListRow> rows;
};

} // namespace

// The page as a browser draws it: the names as text, the logo loaded, the style sheet in use,
// no script error; the screenshot is kept for people to look at.
TEST_F(RaceReportPage, RendersInHeadlessChromium)
{
    ASSERT_FALSE(headless::chromium().isEmpty()) << "chromium is missing; scripts/deps.sh installs it";
    const ReportFilesResult report = viewReport(db(), *prefs, kEvent, rows);
    ASSERT_TRUE(report.written) << report.messages.join(QLatin1Char('|')).toStdString();

    // Passes "u", the element a name's markup would create if it were not escaped; tagTexts
    // collects the text of any such element.
    const BrowserView view = viewInChromium(report.page, QStringLiteral("u"));
    ASSERT_TRUE(view.error.isEmpty()) << view.error.toStdString();
    for (const QString& shown :
         {kEvent, QStringLiteral(R"(Ann "Ace" O'Baker)"), QStringLiteral("Bob & <u>Carter</u>")}) {
        EXPECT_TRUE(view.text.contains(shown)) << shown.toStdString() << " in\n" << view.text.left(600).toStdString();
    }
    // Compared without regard to case, because the page draws the club name in capitals.
    EXPECT_TRUE(view.text.contains(kClub, Qt::CaseInsensitive)) << "the club, drawn in capitals";
    EXPECT_TRUE(view.tagTexts.isEmpty()) << "markup in a name made an element: "
                                         << view.tagTexts.join('|').toStdString();
    EXPECT_EQ(view.images, QStringList({QStringLiteral("exampleLogo.jpg=240")})) << "the logo loaded";
    EXPECT_GT(view.styleRules, 20);
    // rgb(31, 78, 140) is #1f4e8c, the same heading blue that is counted in the screenshot.
    EXPECT_EQ(view.headingBackground, "rgb(31, 78, 140)");
    EXPECT_TRUE(view.console.isEmpty()) << view.console.join('\n').toStdString();

    // A throwaway profile folder for this Chromium run.
    QTemporaryDir profile;
    const QString shot = QDir::temp().filePath(QStringLiteral("brenmoor_race_report.png"));
    // Removes any old screenshot, so a failed run cannot pass on a stale file.
    QFile::remove(shot);
    QStringList arguments = headless::baseArguments(profile.path());
    arguments << QStringLiteral("--window-size=1100,1500") << QStringLiteral("--screenshot=") + shot
              << QUrl::fromLocalFile(report.page).toString();
    QByteArray out;
    QByteArray err;
    QString error;
    ASSERT_TRUE(headless::run(arguments, &out, &err, &error)) << error.toStdString();

    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot at " << shot.toStdString();
    EXPECT_EQ(image.size(), QSize(1100, 1500));
    // The table headings' blue and the podium gold are drawn, not a blank page.
    int headingBlue = 0;
    int gold = 0;
    // Samples every second pixel in each direction, about a quarter of the image.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            headingBlue += qRed(p) == 0x1f && qGreen(p) == 0x4e && qBlue(p) == 0x8c;
            gold += qRed(p) == 0xf2 && qGreen(p) == 0xc9 && qBlue(p) == 0x4c;
        }
    }
    // Counts on the sampled pixels, so a blank or unstyled page fails.
    EXPECT_GT(headingBlue, 2000);
    EXPECT_GT(gold, 50);
    std::printf("Race report screenshot: %s\n", qPrintable(shot));
}
