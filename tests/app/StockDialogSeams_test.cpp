/*
 * Scans every .cpp and .h file under the source folder's src tree line by line, and lists each
 * path:line outside the three seam files that names one of four Qt stock dialog classes.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "QtPrinters.h"

// Every stock dialog is reached through its seam, so tests can answer it: the seams' own
// implementations are the only sources that may name one.
TEST(StockDialogSeams, OnlyTheSeamsNameAStockDialog)
{
    const QRegularExpression stock(QStringLiteral(R"(\b(QColorDialog|QInputDialog|QFileDialog|QMessageBox)\b)"));
    const QStringList seams = {"app/QtColorDialogs.cpp", "app/MessageBoxNotifier.cpp", "app/QtFileDialogs.cpp"};
    const QString source = QStringLiteral(BRENMOOR_SOURCE_DIR "/src/");
    QStringList offenders;
    int scanned = 0;
    QDirIterator files(source, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The path without the source prefix, such as app/QtFileDialogs.cpp, which is the form the
        // seams list uses.
        const QString relative = path.mid(source.size());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        const QString text = QString::fromUtf8(file.readAll());
        int line = 0;
        for (const QString& row : text.split(QLatin1Char('\n'))) {
            ++line;
            // Only the text before the first // is searched, so a dialog named in a line comment
            // is not counted.
            const QString code = row.section(QStringLiteral("//"), 0, 0);
            if (stock.match(code).hasMatch() && !seams.contains(relative)) {
                offenders.append(QStringLiteral("%1:%2").arg(relative).arg(line));
            }
        }
    }
    // A wrong source path would scan nothing and pass the offender check, so at least 101 files
    // must have been read.
    EXPECT_GT(scanned, 100);
    EXPECT_EQ(offenders, QStringList());
}
