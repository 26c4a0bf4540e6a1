/*
 * Keeps the program's settings as text values in a cache in front of the database's
 * preferences_table, with built-in defaults behind both. Every typed read goes through readRaw,
 * which tries the cache, then the database, then the defaults, and caches what it finds. Every
 * typed write turns its value into text and goes through the batch write, which updates the cache
 * first and then the database inside one transaction. The constructor fills the defaults before it
 * upgrades and reads, because both read through readRaw. It then loads the spoken phrases,
 * crystals and race parts from XML files beside the program, and readPreferences copies often-used
 * values into members and emits preferencesRead.
 */
#include "prefs/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "core/BoundedList.h"
#include "core/Conversions.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/PreferencesAccess.h"
#include "hardware/LapCounterMakes.h"
#include "prefs/SettingRules.h"
#include "prefs/XmlResourceReader.h"
#include "texts/JoinedTexts.h"
#include "texts/SpokenPhrases.h"
#include "texts/Translations.h"

// Null until it is set; GlobalPreferencesAccess reports itself available only while it is not
// null.
Preferences* G_Preferences = nullptr;

namespace {

/// Lets the crash report and the import reach G_Preferences from the core library.
class GlobalPreferencesAccess final : public PreferencesAccess
{
public:
    bool available() const override
    {
        return G_Preferences != nullptr;
    }

    // Dereferences G_Preferences without a check, so available() must hold before this and the
    // other members below are called.
    QString clubName() override
    {
        return G_Preferences->readS(QStringLiteral("clubName"));
    }

    QString hardwareType() const override
    {
        return G_Preferences->hardwareType;
    }

    void readPreferences() override
    {
        G_Preferences->readPreferences();
    }
};

// A static object, so the pointer handed over below stays valid for the whole run.
GlobalPreferencesAccess s_access;
// Installed with this library: whoever has the preferences object has the access.
const bool s_accessInstalled = (GM_SetPreferencesAccess(&s_access), true);

// A null value stands for the translated club name; only kKeysBeforeSlotColors may hold one, since
// the loop over kKeysAfterSlotColors passes the value straight to QLatin1String.
struct KeyDefault
{
    const char* key;
    const char* value;
};

// The keys with a default, in the order they are set; the slot colours and the club name are
// put in their places by loadDefaults.
constexpr KeyDefault kKeysBeforeSlotColors[] = {
    {"preferenceVersion", "0"},
    {"clubName", nullptr},
    {"windowTop", "0"},
    {"windowLeft", "0"},
    {"windowHeight", "746"},
    {"windowWidth", "1024"},
    {"windowMaximize", "TRUE"},
};

// "r,g,b" texts for the first eight slots; loadDefaults gives any further slot the grey
// 184,184,184, the same grey readC falls back to.
constexpr const char* kSlotColorDefaults[] = {
    "121,255,195",
    "252,0,255",
    "0,255,255",
    "255,6,0",
    "255,127,0",
    "35,255,0",
    "132,133,22",
    "0,0,255",
};

constexpr KeyDefault kKeysAfterSlotColors[] = {
    {"raceType", "Lap"},
    {"rankMethod", "Total Laps"},
    {"numLaps", "5"},
    {"timeLimit", "2"},
    {"minLapTime", "4.1"},
    {"countDownTime", "10"},
    {"endCountDownTime", "0"},
    {"timeOut", "15"},
    {"roundType", "Practice"},
    {"raceProfile", "none"},
    {"lapIndication", "Beep"},
    {"rankchangeannouncement", "Lead Change"},
    {"bestlapannouncement", "Personal"},
    {"countdowntype", "Standard"},
    {"endinghorn", "FALSE"},
    {"autoNameEvent", "TRUE"},
    {"useAudio", "TRUE"},
    {"rankAnnounce", "FALSE"},
    {"staggeredStart", "FALSE"},
    {"disableLiveGraphing", "FALSE"},
    {"checkForUpdates", "TRUE"},
    {"rankAnnInterval", "4"},
    {"hardwareType", "CoreSpeedway"},
    {"comPort", "none"},
    {"secondaryComPort", "none"},
    {"relayPort", "none"},
    {"clubLogo", "exampleLogo.jpg"},
    {"maxRacers", "50"},
    {"rowSpacing", "13"},
    {"closePrompt", "When Racing"},
    {"languageFile", "language.xml"},
    {"themeName", "Brenmoor"},
    {"emailPort", "25"},
    {"emailRaceReports", "0"},
    {"emailRecipients", "0"},
    {"lapTimeSetting", "0"},
    {"editRacersChassis", "*"},
    {"editRacersClass", "*"},
    {"editRacersCrystal", "*"},
    {"editRacersEmail", "*"},
    {"editRacersMake", "*"},
    {"editRacersModel", "*"},
    {"editRacersMotor", "*"},
    {"editRacersScale", "*"},
    {"emailEncrypt", "FALSE"},
    {"rankAnnoucements", "FALSE"},
    {"maxRankAnnounced", "8"},
};

// The phrase keys a spoken-phrase file may set, in the order a node name is compared with them.
// The ordinals "first" to "third" and "place" are not among them.
constexpr const char* kFilePhraseKeys[] = {
    "language_name",
    "seconds",
    "hours",
    "hour",
    "minutes",
    "countdownone",
    "countdowntwo",
    "countdownthree",
    "countdownfour",
    "countdownfive",
    "bestlap",
    "fastestlap",
    "takesthelead",
    "timelimitreached",
    "laplimitreached",
    "finished",
    "racecomplete",
    "secondsremaining",
    "minuteremaining",
    "minutesremaining",
    "hourremaining",
    "hourandremaining",
    "hoursremaining",
    "hoursandremaining",
    "in",
    "currentlyin",
    "with",
    "laps",
    "followedby",
    "timedout",
    "preparetorace",
    "onpacefor",
    "lapsremaining",
    "lastlap",
    "takes",
};

// Case-insensitive comparison against a Latin-1 key, so "Default", "DEFAULT" and "default" all
// match "default".
bool equalsNoCase(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

/// The text of a number as it is stored: the shortest decimal text that reads back to the same
/// double, in the C locale and without an exponent, so whole numbers have no point ("4", "25")
/// and the values typed on the settings pages ("4.1") come back unchanged.
QString numberText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

/// A stored number: 0 for the empty text and for a text that is not a number.
double numberValue(const QString& text)
{
    bool ok = false;
    // Trimmed and read in the C locale, so " 4.1 " gives 4.1, while "4,1" or "abc" fail and give
    // 0.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

} // namespace

// The defaults must be loaded before upgradePreferences and readPreferences, because readRaw falls
// back to them for any key the cache and database lack.
Preferences::Preferences(QObject* parent)
    : QObject(parent)
{
    speechText.clear();
    defaults.clear();
    cache.clear();
    loadDefaults();
    upgradePreferences();
    readPreferences();
    readSpeechText();
    readCrystals();
    readRaceParts();
}

Preferences::~Preferences() = default;

QString Preferences::createColor(const QColor& color) const
{
    return GM_colorToString(color);
}

QColor Preferences::getColor(const QString& text) const
{
    return GM_StringToColor(text);
}

bool Preferences::readB(const QString& key)
{
    // Only "TRUE" in any case reads as true; an empty, missing or other text reads as false.
    return readRaw(key).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QColor Preferences::readC(const QString& key)
{
    // An empty text gives the fallback grey below instead of whatever getColor would make of it.
    const QString text = readRaw(key);
    if (text.isEmpty()) {
        return QColor(184, 184, 184);
    }
    return getColor(text);
}

double Preferences::readD(const QString& key)
{
    return numberValue(readRaw(key));
}

int Preferences::readI(const QString& key)
{
    // Goes through the double reading, so "25" and "4.1" both parse before toInt32 narrows them; a
    // text that is not a number gives 0.
    return toInt32(readD(key));
}

QString Preferences::readS(const QString& key)
{
    return readRaw(key);
}

void Preferences::write(const QString& key, bool value)
{
    writeRaw(key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void Preferences::write(const QString& key, const QColor& value)
{
    writeRaw(key, createColor(value));
}

void Preferences::write(const QString& key, double value)
{
    writeRaw(key, numberText(value));
}

void Preferences::write(const QString& key, int value)
{
    writeRaw(key, QString::number(value));
}

void Preferences::write(const QString& key, const QString& value)
{
    writeRaw(key, value);
}

// An empty value counts as absent: a key stored as empty text is looked up in the database on
// every call and then reads as its default, which replaces the empty entry in the cache. A failed
// query also falls through to the defaults.
QString Preferences::readRaw(const QString& key)
{
    QString result = cache.value(key);
    if (result.isEmpty() && G_Database) {
        const auto rows = G_Database->sqlSelect(QStringLiteral("SELECT * FROM preferences_table WHERE name=?"), {key});
        if (rows && rows->recordCount() > 0) {
            result = rows->field(QStringLiteral("value")).stringValue();
            cache.insert(key, result);
        }
    }
    if (result.isEmpty()) {
        const auto it = defaults.constFind(key);
        if (it != defaults.constEnd()) {
            result = it.value();
            cache.insert(key, result);
        }
    }
    return result;
}

void Preferences::writeRaw(const QString& key, const QString& value)
{
    write({{key, value}});
}

// The cache takes every non-empty key first, so the new values are read back even when there is no
// database or the database refuses them; empty keys are skipped in both loops.
void Preferences::write(const QList<std::pair<QString, QString>>& values)
{
    bool any = false;
    for (const auto& [key, value] : values) {
        if (!key.isEmpty()) {
            cache.insert(key, value);
            any = true;
        }
    }
    if (!any || !G_Database) {
        return;
    }
    // A write the database refuses is rolled back, not committed with whatever else is open;
    // the first refusal ends the rest, which would each wait for a database another program
    // holds.
    DatabaseTransaction transaction(*G_Database);
    for (const auto& [key, value] : values) {
        if (key.isEmpty()) {
            continue;
        }
        const auto rows = G_Database->sqlSelect(QStringLiteral("SELECT * FROM preferences_table WHERE name=?"), {key});
        if (!rows) {
            // A failed lookup ends the batch without commit, so nothing of it is kept in the
            // database, though the cache still holds the new values.
            return;
        }
        // Inserts a row for a key not yet stored, else updates the existing one, so each key keeps
        // at most the one row this code writes.
        if (rows->recordCount() < 1) {
            DatabaseRecord record;
            record.column(QStringLiteral("name"), key);
            record.column(QStringLiteral("value"), value);
            G_Database->insertRecord(QStringLiteral("preferences_table"), record);
        } else {
            G_Database->sqlExecute(QStringLiteral("UPDATE preferences_table SET value=? WHERE name=?;"), {value, key});
        }
        if (G_Database->error()) {
            return;
        }
    }
    transaction.commit();
}

void Preferences::loadDefaults()
{
    // The language name goes in first and can be replaced by a phrase default or by the language
    // file read later.
    speechText.insert(QStringLiteral("language_name"), QStringLiteral("American English"));
    for (const Translations::SpokenPhraseDefault& phrase : Translations::spokenPhraseDefaults()) {
        speechText.insert(QLatin1String(phrase.phraseKey), phrase.text(QString()));
    }

    // The list starts with one empty entry, ahead of those readCrystals appends.
    crystals.append(QString());

    for (const KeyDefault& entry : kKeysBeforeSlotColors) {
        defaults.insert(QLatin1String(entry.key),
                        entry.value ? QString::fromLatin1(entry.value) : Translations::t_yourclubname());
    }
    for (int slot = 0; slot < kRaceRows; ++slot) {
        const qsizetype known = std::size(kSlotColorDefaults);
        defaults.insert(QStringLiteral("slotColors%1").arg(slot),
                        QLatin1String(slot < known ? kSlotColorDefaults[slot] : "184,184,184"));
    }
    for (const KeyDefault& entry : kKeysAfterSlotColors) {
        defaults.insert(QLatin1String(entry.key), QLatin1String(entry.value));
    }
}

void Preferences::upgradePreferences()
{
    // No default exists for "version" (the tables hold "preferenceVersion"), so a new installation
    // reads 0. From 0 both steps run and version ends at 2; from 1 only the theme step runs.
    const int version = readI(QStringLiteral("version"));
    bool migrated = true;
    if (version < 1) {
        // A fresh installation has no legacy file: there is nothing to carry over. A broken
        // file is reported once and start-up goes on; "version" stays as it was, so the
        // migration runs again once the file is mended or removed.
        const QString path = GM_PathBeside(QStringLiteral("preferences.xml"));
        XmlResourceReader reader;
        // A file that exists but cannot be read sets migrated to false; a missing file counts as
        // migrated.
        if (QFileInfo::exists(path) && !reader.read(path)) {
            GM_MsgBox(QStringLiteral("Exception error occured while reading the preferences file, "
                                     "using default values instead"));
            migrated = false;
        } else if (QFileInfo::exists(path)) {
            // A value the settings pages would not have taken (a count-down of 99999999999
            // seconds, a race type that is none) keeps its default.
            QStringList refused;
            for (const XmlResourceNode& node : reader.children()) {
                if (!node.hasFirstChild) {
                    continue;
                }
                // Each value goes through GM_AcceptsStoredSetting and is written one key at a
                // time; refused entries are shown with at most 40 characters of their value.
                if (GM_AcceptsStoredSetting(node.name, node.firstChildValue)) {
                    write(node.name, node.firstChildValue);
                } else {
                    refused.append(node.name + QStringLiteral(" = ") + node.firstChildValue.left(40));
                }
            }
            if (!refused.isEmpty()) {
                GM_MsgBox(QStringLiteral("These settings of the older installation are not valid and keep their "
                                         "defaults:\n") +
                          GM_BoundedList(refused));
            }
            const QString password = readS(QStringLiteral("emailPassword"));
            if (!password.isEmpty()) {
                // The older file keeps the password Base64-encoded; it is decoded to UTF-8 text
                // and written back under the same key.
                write(QStringLiteral("emailPassword"), QString::fromUtf8(QByteArray::fromBase64(password.toLatin1())));
            }
        }
        if (migrated) {
            write(QStringLiteral("version"), 1);
        }
    }
    if (version < 2) {
        // The theme name is mended even while a broken file holds the migration back; the
        // version moves on only once both steps are done.
        if (equalsNoCase(readS(QStringLiteral("themeName")), "default")) {
            write(QStringLiteral("themeName"), QStringLiteral("Brenmoor"));
        }
        if (migrated) {
            write(QStringLiteral("version"), 2);
        }
    }
}

void Preferences::readPreferences()
{
    const QString logo = readS(QStringLiteral("clubLogo"));
    if (!logo.isEmpty()) {
        const QDir folder(GM_PathBeside(QStringLiteral("club_logo")));
        clubLogoPath = logo;
        // clubLogoPath takes the name even when the image is missing, and clubLogo then keeps
        // whatever it held before.
        if (folder.exists(logo)) {
            clubLogo = QImage(folder.filePath(logo));
        } else {
            GM_MsgBox(QStringLiteral("Could not locate the club logo image"));
        }
    }

    const QString lapTimeSetting = readS(QStringLiteral("lapTimeSetting"));
    hardwareType = readS(QStringLiteral("hardwareType"));
    // "0" gives row 0, "2" gives row 2, and any other text gives row 1, the hundredths setting.
    const int accuracyRow = lapTimeSetting == QLatin1String("0") ? 0 : lapTimeSetting == QLatin1String("2") ? 2 : 1;
    lapTimeFormat = lapTimeFormatFor(accuracyRow, hardwareType);

    rankAnnInterval = readI(QStringLiteral("rankAnnInterval"));
    rankAnnoucements = readB(QStringLiteral("rankAnnoucements"));
    relayPort = readS(QStringLiteral("relayPort"));
    useAudio = readB(QStringLiteral("useAudio"));

    rowSpacing = readI(QStringLiteral("rowSpacing"));
    // Sized to kRaceRows so every slot has a colour, with slots without a stored value taking
    // their defaults.
    slotColors.resize(kRaceRows);
    for (int slot = 0; slot < kRaceRows; ++slot) {
        slotColors[slot] = readC(QStringLiteral("slotColors%1").arg(slot));
    }

    const QString clubName = readS(QStringLiteral("clubName"));
    const QString rewritten = Translations::clubNameForLanguage(clubName);
    // Writes only when the translation changes the name, so an unchanged name costs no database
    // write on each read.
    if (rewritten != clubName) {
        write(QStringLiteral("clubName"), rewritten);
    }
    emit preferencesRead();
}

void Preferences::readSpeechText()
{
    // An empty name or "language.xml" in any case means the file beside the program; any other
    // name is looked up in the translations folder.
    const QString name = readS(QStringLiteral("languageFile"));
    QString path;
    if (name.isEmpty() || equalsNoCase(name, "language.xml")) {
        path = GM_PathBeside(QStringLiteral("language.xml"));
    } else {
        path = QDir(GM_PathBeside(QStringLiteral("translations"))).filePath(name);
    }
    // A missing file is not reported: the default phrases stand.
    if (!QFileInfo(path).isFile()) {
        return;
    }

    XmlResourceReader reader;
    if (!reader.read(path)) {
        GM_MsgBox(QStringLiteral("Exception error occured while reading the language file, "
                                 "using default speech values instead"));
        return;
    }
    for (const XmlResourceNode& node : reader.children()) {
        if (!node.hasFirstChild) {
            continue;
        }
        // The first key equal to the node name ignoring case wins, and the phrase is stored under
        // the key's own spelling; nodes matching no key are ignored.
        for (const char* key : kFilePhraseKeys) {
            if (equalsNoCase(node.name, key)) {
                speechText.insert(QLatin1String(key), node.firstChildValue);
                break;
            }
        }
    }
}

void Preferences::readCrystals()
{
    XmlResourceReader reader;
    // Even after a failed read the loop walks whatever children the reader holds, possibly none.
    bool failed = !reader.read(GM_PathBeside(QStringLiteral("crystals.xml")));
    for (const XmlResourceNode& node : reader.children()) {
        // Every child of this file must have content; the first that has none ends the reading.
        if (!node.hasFirstChild) {
            failed = true;
            break;
        }
        // AM and FM entries get their band prefixed, "other" is taken as written, and any other
        // name is skipped.
        if (equalsNoCase(node.name, "AMfreq")) {
            crystals.append(QStringLiteral("AM ") + node.firstChildValue);
        } else if (equalsNoCase(node.name, "FMfreq")) {
            crystals.append(QStringLiteral("FM ") + node.firstChildValue);
        } else if (equalsNoCase(node.name, "other")) {
            crystals.append(node.firstChildValue);
        }
    }
    if (failed) {
        GM_MsgBox(
            QStringLiteral("Exception error occured while reading the crystal file, using default values instead"));
        // "none" is appended after any entries already read, so a partly read file keeps them.
        crystals.append(QStringLiteral("none"));
    }
}

void Preferences::readRaceParts()
{
    XmlResourceReader reader;
    if (!reader.read(GM_PathBeside(QStringLiteral("raceparts.xml")))) {
        GM_MsgBox(
            QStringLiteral("Exception error occured while reading the race parts file, using default values instead"));
        // On a failed read each list gets one empty entry; after a good read a list with no
        // matching nodes stays empty.
        for (QStringList* list : {&chassisParts, &scaleParts, &classParts, &makeParts, &modelParts, &motorParts}) {
            list->append(QString());
        }
        return;
    }
    const std::pair<const char*, QStringList*> lists[] = {
        {"chassis", &chassisParts},
        {"scale", &scaleParts},
        {"class", &classParts},
        {"make", &makeParts},
        {"model", &modelParts},
        {"motor", &motorParts},
    };
    for (const XmlResourceNode& node : reader.children()) {
        if (!node.hasFirstChild) {
            continue;
        }
        for (const auto& [name, list] : lists) {
            if (equalsNoCase(node.name, name)) {
                list->append(node.firstChildValue);
                break;
            }
        }
    }
}

QString Preferences::lapTimeFormatFor(int accuracyRow, const QString& hardwareType)
{
    // Row 2 always shows thousandths, row 1 never does, and row 0 asks the lap counter make: a
    // make with thousandths gives "0.000", any other gives "0.00".
    const bool thousandths = accuracyRow == 2 || (accuracyRow == 0 && LapCounterMake::of(hardwareType).thousandths);
    return thousandths ? QStringLiteral("0.000") : QStringLiteral("0.00");
}
