#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

/// What headless Chromium made of a page: the text as drawn (innerText), the texts of the
/// elements of one tag, each image's source with its drawn width (0 when it did not load),
/// the page's style sheets, and the browser's console lines (script errors land there).
struct BrowserView
{
    QString error;
    QString text;
    QStringList tagTexts;
    QStringList images;
    int styleRules = 0;
    QString headingBackground;
    QStringList console;
};

namespace headless {

/// Chromium's own flags for a run as root with no display, no network and a throw-away profile.
inline QStringList baseArguments(const QString& profile)
{
    return {QStringLiteral("--headless"),
            QStringLiteral("--no-sandbox"),
            QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--hide-scrollbars"),
            QStringLiteral("--user-data-dir=") + profile};
}

inline QString chromium()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

/// Runs Chromium and kills it when it has not finished in time; empty output on a failure.
inline bool run(const QStringList& arguments, QByteArray* out, QByteArray* err, QString* error)
{
    QProcess browser;
    browser.start(chromium(), arguments);
    if (!browser.waitForStarted(10000)) {
        *error = QStringLiteral("chromium did not start");
        return false;
    }
    if (!browser.waitForFinished(75000)) {
        browser.kill();
        browser.waitForFinished(5000);
        *error = QStringLiteral("chromium did not finish within 75 s");
        return false;
    }
    *out = browser.readAllStandardOutput();
    *err = browser.readAllStandardError();
    if (browser.exitStatus() != QProcess::NormalExit || browser.exitCode() != 0) {
        *error = QStringLiteral("chromium failed: ") + QString::fromUtf8(*err).right(2000);
        return false;
    }
    return true;
}

} // namespace headless

/// Loads `page` in a frame of a small checking page beside it and reads back what the browser
/// drew. `tag` names the element whose texts are collected (a tag the names' markup would
/// create if it were not escaped).
inline BrowserView viewInChromium(const QString& page, const QString& tag)
{
    BrowserView view;
    QTemporaryDir work;
    const QString checker = QFileInfo(page).dir().filePath(QStringLiteral("browser-check.html"));
    QFile file(checker);
    if (!file.open(QIODevice::WriteOnly)) {
        view.error = QStringLiteral("cannot write the checking page");
        return view;
    }
    // Percent-encoded JSON, so the dumped DOM carries it without entities.
    file.write(QStringLiteral(R"(<!DOCTYPE html><html><body><pre id="out"></pre>
<iframe id="page" style="width:1100px;height:1500px" src="%1"></iframe>
<script>
window.addEventListener('load', function () {
  var d = document.getElementById('page').contentDocument;
  var th = d.querySelector('th');
  var rules = 0;
  for (var s of d.styleSheets) { rules += s.cssRules.length; }
  var result = {
    text: d.body.innerText,
    tagTexts: Array.from(d.getElementsByTagName('%2')).map(function (e) { return e.textContent; }),
    images: Array.from(d.images).map(function (i) {
      return i.getAttribute('src') + '=' + (i.complete ? i.naturalWidth : 0);
    }),
    styleRules: rules,
    headingBackground: th ? getComputedStyle(th).backgroundColor : ''
  };
  document.getElementById('out').textContent = encodeURIComponent(JSON.stringify(result));
});
</script></body></html>
)")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(page).fileName())), tag)
                   .toUtf8());
    file.close();

    QStringList arguments = headless::baseArguments(work.path());
    arguments << QStringLiteral("--allow-file-access-from-files") << QStringLiteral("--enable-logging=stderr")
              << QStringLiteral("--v=0") << QStringLiteral("--dump-dom") << QUrl::fromLocalFile(checker).toString();
    QByteArray out;
    QByteArray err;
    const bool ran = headless::run(arguments, &out, &err, &view.error);
    QFile::remove(checker);
    if (!ran) {
        return view;
    }
    for (const QByteArray& line : err.split('\n')) {
        if (line.contains(":CONSOLE")) {
            view.console.append(QString::fromUtf8(line));
        }
    }
    const QByteArray open = QByteArrayLiteral("<pre id=\"out\">");
    const qsizetype from = out.indexOf(open);
    const qsizetype to = out.indexOf(QByteArrayLiteral("</pre>"), from);
    if (from < 0 || to < 0) {
        view.error = QStringLiteral("no result in the page: ") + QString::fromUtf8(out.left(500));
        return view;
    }
    const QByteArray encoded = out.mid(from + open.size(), to - from - open.size());
    const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromPercentEncoding(encoded)).object();
    if (result.isEmpty()) {
        view.error = QStringLiteral("the checking page found no frame: ") + QString::fromUtf8(encoded.left(500));
        return view;
    }
    view.text = result.value(QStringLiteral("text")).toString();
    for (const auto& t : result.value(QStringLiteral("tagTexts")).toArray()) {
        view.tagTexts.append(t.toString());
    }
    for (const auto& i : result.value(QStringLiteral("images")).toArray()) {
        view.images.append(i.toString());
    }
    view.styleRules = result.value(QStringLiteral("styleRules")).toInt();
    view.headingBackground = result.value(QStringLiteral("headingBackground")).toString();
    return view;
}
