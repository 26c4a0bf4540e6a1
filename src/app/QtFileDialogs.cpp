/*
 * Runs Qt's own modal file dialogs over the active window. Each public method passes its file mode
 * and accept mode to runDialog, which builds the dialog with an icon provider that judges files by
 * name alone, sets the starting folder or file, and returns the first chosen path, or an empty
 * string on cancel. openPicture adds a filter built from every image suffix the image reader
 * supports.
 */
#include "app/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QImageReader>
#include <QMimeDatabase>

namespace {

/// Icons and type names from the file name only: nothing is opened to guess a file's kind.
class NameOnlyIconProvider final : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    // Only the generic folder or file icon is used, so choosing an icon reads nothing from the
    // file.
    QIcon icon(const QFileInfo& info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? QAbstractFileIconProvider::Folder
                                                    : QAbstractFileIconProvider::File);
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile()) {
            return QFileIconProvider::type(info);
        }
        // The kind comes from the name's extension alone; the kind's name stands in where it has
        // no readable comment.
        const QMimeType kind = m_kinds.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return kind.comment().isEmpty() ? kind.name() : kind.comment();
    }

private:
    QMimeDatabase m_kinds;
};

QString picturesFilter()
{
    QStringList patterns;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats()) {
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix));
    }
    // For example, the formats "png" and "jpg" give "Pictures (*.png *.jpg)".
    return QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QString runDialog(const QString& title,
                  const QString& start,
                  QFileDialog::FileMode mode,
                  QFileDialog::AcceptMode accept,
                  const QString& filter = QString())
{
    // Declared before the dialog, so it is destroyed after it and the dialog never holds a
    // dangling provider.
    NameOnlyIconProvider icons;
    QFileDialog dialog(QApplication::activeWindow(), title);
    // A native dialog would not use the icon provider below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) {
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    if (!filter.isEmpty()) {
        dialog.setNameFilter(filter);
    }
    // A start that names a folder opens in it. Any other non-empty start, even a file that does
    // not exist yet, opens its folder with the name filled in: "/data/race.csv" opens /data with
    // "race.csv" selected.
    const QFileInfo startInfo(start);
    if (!start.isEmpty() && startInfo.isDir()) {
        dialog.setDirectory(start);
    } else if (!start.isEmpty()) {
        dialog.setDirectory(startInfo.absolutePath());
        dialog.selectFile(startInfo.fileName());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    // value(0) gives an empty string if the list is empty.
    return dialog.selectedFiles().value(0);
}

} // namespace

QString QtFileDialogs::openFile(const QString& title, const QString& folder)
{
    return runDialog(title, folder, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString QtFileDialogs::openPicture(const QString& title, const QString& folder)
{
    return runDialog(title, folder, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, picturesFilter());
}

QString QtFileDialogs::saveFile(const QString& title, const QString& folder, const QString& suggestedName)
{
    // For example, folder "/data" and name "race.csv" give "/data/race.csv"; with no folder, the
    // bare name is the start.
    const QString start = folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName);
    return runDialog(title, start, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString QtFileDialogs::chooseFolder(const QString& title)
{
    // An empty start leaves the dialog in its own default folder.
    return runDialog(title, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen);
}
