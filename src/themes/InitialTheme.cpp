/*
 * Creates the default theme: GM_CreateInitialTheme reads the built-in theme file beside the
 * program into settings, turns them into one theme_table row with builtInRecord, commits it, and
 * loads it as "default" into a theme object. It then reads the theme.xml file, and
 * applyLegacySettings carries its picture and sound files into that object before it is saved
 * under "default". Each failure shows a message box and stops, except an unreadable theme.xml,
 * which leaves the built-in theme to be saved unchanged. Without the global database only the
 * first splash line is logged and nothing is written.
 */
#include "themes/InitialTheme.h"

#include <QFileInfo>
#include <QHash>
#include <array>
#include <iterator>

#include "core/BoundedList.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "themes/ThemeColumns.h"
#include "themes/ThemeXml.h"
#include "themes/theme.h"

namespace {

/// The row of the built-in theme file: only the columns the table is created with, each
/// text stored as it stands.
DatabaseRecord builtInRecord(const QVector<ThemeXmlSetting>& settings)
{
    // Values are gathered by column name first; QHash::insert replaces, so for a setting that
    // appears twice the last one read wins.
    QHash<QString, QVariant> values;
    for (const ThemeXmlSetting& setting : settings) {
        const ThemeColumn* column = findThemeColumn(setting.name);
        // Empty elements, comments and stray text carry no value: their column stays null.
        if (!column || column->addedLater || column->kind == ThemeColumnKind::Id || !setting.hasValue) {
            // Settings that name no known column are dropped without any message.
            continue;
        }
        const QString name = QLatin1String(column->name);
        switch (column->kind) {
        case ThemeColumnKind::Flag:
            // Only "true" in any letter case gives true; "yes", "1" or any other text stores
            // false.
            values.insert(name, setting.value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
            break;
        case ThemeColumnKind::Picture:
        case ThemeColumnKind::Sound:
            // Picture and sound columns receive the setting's text encoded as UTF-8 bytes, not the
            // contents of a file.
            values.insert(name, setting.value.toUtf8());
            break;
        default:
            values.insert(name, setting.value);
            break;
        }
    }
    DatabaseRecord record;
    // The second pass walks themeColumns(), so the record's columns follow table order rather than
    // hash order.
    for (const ThemeColumn& column : themeColumns()) {
        const auto it = values.constFind(QLatin1String(column.name));
        if (it == values.cend()) {
            continue;
        }
        switch (column.kind) {
        case ThemeColumnKind::Flag:
            record.booleanColumn(it.key(), it->toBool());
            break;
        case ThemeColumnKind::Picture:
        case ThemeColumnKind::Sound:
            record.blobColumn(it.key(), it->toByteArray());
            break;
        default:
            record.column(it.key(), it->toString());
            break;
        }
    }
    return record;
}

struct LegacySetting
{
    const char* element;
    // Exactly one of picture and soundFile is set in each row; applyLegacySettings chooses by
    // whether picture is non-null.
    QImage theme::*picture;
    QString theme::*soundFile;
    const char* message;
};

const LegacySetting kLegacySettings[] = {
    {"background", &theme::backgroundImage, nullptr, "Could not locate the background image"},
    {"empty", &theme::emptyRacer, nullptr, "Could not locate the empty image"},
    {"emptymask", &theme::emptyRacer_Mask, nullptr, "Could not locate the emptymask image"},
    {"mainlogo", &theme::mainLogo, nullptr, "Could not locate the mainlogo image"},
    {"mainlogomask", &theme::mainLogo_Mask, nullptr, "Could not locate the mainlogomask image"},
    {"S_Countdown0", nullptr, &theme::F_startingHorn, "Could not locate the S_Countdown0 Sound."},
    {"S_CarLapBeep", nullptr, &theme::F_lapBeep, "Could not locate the S_CarLapBeep Sound."},
};

/// Applies the settings and shows one message for every file that is missing. Of several
/// settings for one field the last found decides, so each picture is read once however long
/// the file is.
void applyLegacySettings(theme& target, const QVector<ThemeXmlSetting>& settings)
{
    constexpr std::size_t kCount = std::size(kLegacySettings);
    // found[i] holds the path for kLegacySettings[i]; an empty entry means the element was absent
    // or its file missing, and that field of the theme keeps its loaded value.
    std::array<QString, kCount> found;
    QStringList missing;
    for (const ThemeXmlSetting& setting : settings) {
        for (std::size_t i = 0; i < kCount; ++i) {
            const LegacySetting& legacy = kLegacySettings[i];
            if (setting.name.compare(QLatin1String(legacy.element), Qt::CaseInsensitive) != 0) {
                continue;
            }
            const QString path = GM_PathBeside(QStringLiteral("theme/") + setting.value);
            // A later valid setting overrides an earlier missing one, but the earlier message is
            // still listed; a value longer than 80 characters is cut only in the message.
            if (!setting.hasValue || !QFileInfo(path).isFile()) {
                QString line = QLatin1String(legacy.message);
                if (setting.hasValue) {
                    line += QStringLiteral(" (") + setting.value.left(80) + QLatin1Char(')');
                }
                missing.append(line);
            } else {
                found[i] = path;
            }
            // Each setting matches at most one legacy element.
            break;
        }
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        const LegacySetting& legacy = kLegacySettings[i];
        if (found[i].isEmpty()) {
            continue;
        }
        if (legacy.picture) {
            // A file that exists but is not a readable image gives a null QImage.
            target.*legacy.picture = QImage(found[i]);
        } else {
            target.*legacy.soundFile = found[i];
        }
    }
    if (!missing.isEmpty()) {
        // All missing files are reported together in one message box.
        GM_MsgBox(GM_BoundedList(missing));
    }
}

} // namespace

void GM_CreateInitialTheme()
{
    GM_LogToSplash(QStringLiteral("Creating Default Theme"));
    if (!G_Database) {
        return;
    }
    theme installer(G_Database);

    const QString defaultFile = GM_PathBeside(QStringLiteral("updates/theme_default.txt"));
    QVector<ThemeXmlSetting> settings;
    if (!QFileInfo(defaultFile).isFile()) {
        GM_MsgBox(QStringLiteral("Error opening default theme file"));
        return;
    }
    GM_LogToSplash(QStringLiteral("Importing Default Theme File"));
    // A file that cannot be read or parsed gives the same outcome as a missing one: no row.
    if (readThemeXml(defaultFile, &settings) != ThemeXmlStatus::Ok) {
        GM_MsgBox(QStringLiteral("Error opening default theme file"));
        return;
    }
    // An insert error stops here before the commit, so the failed row is never committed.
    G_Database->insertRecord(QStringLiteral("theme_table"), builtInRecord(settings));
    if (G_Database->error()) {
        GM_MsgBox(QStringLiteral("Error creating default theme in database"));
        return;
    }
    G_Database->commit();

    installer.set(QStringLiteral("default"));

    const QString legacyFile = GM_PathBeside(QStringLiteral("theme.xml"));
    if (!QFileInfo(legacyFile).isFile()) {
        // Returning here leaves the committed built-in row as it was and saves nothing from the
        // theme object.
        GM_MsgBox(QStringLiteral("Error Occured, Theme.xml File Could Not Be Located"));
        return;
    }
    GM_LogToSplash(QStringLiteral("Importing Theme.xml settings"));
    // An unreadable settings file carries nothing over; the built-in theme is saved as it is.
    if (readThemeXml(legacyFile, &settings) == ThemeXmlStatus::Ok) {
        applyLegacySettings(installer, settings);
    }
    GM_LogToSplash(QStringLiteral("Saving Default Theme"));
    QString error;
    // A failed save with an empty error text shows nothing.
    if (!installer.save(QStringLiteral("default"), &error) && !error.isEmpty()) {
        GM_MsgBox(error);
    }
}
