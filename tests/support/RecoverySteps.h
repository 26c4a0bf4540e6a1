#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

/// The commands of the help page's "A damaged database", in order, with `stamp` for the date and
/// time in the name of the kept file.
inline QStringList recoverySteps(const QString& stamp)
{
    QFile page(QStringLiteral(BRENMOOR_DATA_DIR "/documentation/en/chunks/ch10.html"));
    if (!page.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString html = QString::fromUtf8(page.readAll());
    html = html.mid(html.indexOf(QLatin1String("id=\"damaged-database\"")));
    html = html.left(html.indexOf(QLatin1String("<h2"), 1));
    QStringList steps;
    const QRegularExpression pre(QStringLiteral("<pre>(.*?)</pre>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = pre.globalMatch(html); it.hasNext();) {
        QString step = it.next().captured(1);
        step.replace(QLatin1String("<var>date</var>-<var>time</var>"), stamp);
        step.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        step.replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        steps.append(step);
    }
    return steps;
}

/// Runs the help page's steps in `folder` through the shell, as a user types them; the standard
/// output of each.
inline QStringList runSteps(const QString& folder, const QStringList& steps)
{
    QStringList output;
    for (const QString& step : steps) {
        QProcess shell;
        shell.setWorkingDirectory(folder);
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), step});
        EXPECT_TRUE(shell.waitForFinished(60000)) << step.toStdString();
        output.append(QString::fromUtf8(shell.readAllStandardOutput()));
    }
    return output;
}
