/*
 * The theme object loads a named theme's row from theme_table into its colour, picture, sound,
 * flag and offset fields, and stores those fields back as a row. It also creates, replaces,
 * deletes and lists themes, and moves themes to and from XML theme files. Four tables of member
 * pointers pair each column with its field, so loading and storing walk the same lists. recordOf
 * trims a value map to the columns the table has now. Each write runs inside a DatabaseTransaction
 * that ends before any message is shown, and only a committed write emits themeCreated or
 * themeDeleted.
 */
#include "themes/theme.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "core/Conversions.h"
#include "core/Database.h"
#include "core/FileDialogs.h"
#include "core/Globals.h"
#include "core/SameText.h"
#include "sound/SoundDecoder.h"
#include "texts/Translations.h"
#include "themes/ThemeColumns.h"
#include "themes/ThemeXml.h"

namespace {

// set falls back to this name, and deleteTheme refuses it unless forced.
const QString kDefaultThemeName = QStringLiteral("Brenmoor");
const QString kSelectByName = QStringLiteral("SELECT * FROM theme_table where name= ?");
const QString kDeleteByName = QStringLiteral("DELETE FROM theme_table WHERE name = ?");
// The one message for every import failure caused by the file's content or shape.
const QString kCorruptFile = QStringLiteral("Corrupt theme file selected");

struct ColourField
{
    const char* column;
    QColor theme::*field;
};

struct PictureField
{
    const char* column;
    QImage theme::*field;
};

// The decoded sound, its Base64 text as stored, and a file path. A non-empty path supplies the
// stored bytes in place of the text.
struct SoundField
{
    const char* column;
    Sound theme::*sound;
    QString theme::*text;
    QString theme::*file;
};

struct IntegerField
{
    const char* column;
    int theme::*field;
};

// In the order in which set() reads them.
const ColourField kColours[] = {
    {"backgroundColor", &theme::backgroundColor},
    {"defaultText", &theme::defaultText},
    {"generalConfigScreenText", &theme::generalConfigScreenText},
    {"mainScreenText", &theme::mainScreenText},
    {"raceConfigScreenText1", &theme::raceConfigScreenText1},
    {"raceConfigScreenText2", &theme::raceConfigScreenText2},
    {"raceConfigScreenText3", &theme::raceConfigScreenText3},
    {"raceScreenText", &theme::raceScreenText},
    {"statisticsScreenText", &theme::statisticsScreenText},
    {"editRacerScreenText1", &theme::editRacerScreenText1},
    {"editRacerScreenText2", &theme::editRacerScreenText2},
    {"topicText", &theme::topicText},
    {"navigationText", &theme::navigationText},
};

const SoundField kSoundFields[] = {
    {"countdownBeep", &theme::countdownBeep, &theme::S_countdownBeep, &theme::F_countdownBeep},
    {"endingHorn", &theme::endingHorn, &theme::S_endingHorn, &theme::F_endingHorn},
    {"lapBeep", &theme::lapBeep, &theme::S_lapBeep, &theme::F_lapBeep},
    {"startingHorn", &theme::startingHorn, &theme::S_startingHorn, &theme::F_startingHorn},
};

const PictureField kPictures[] = {
    {"backgroundImage", &theme::backgroundImage},
    {"editRacers_Button", &theme::editRacers_Button},
    {"editRacers_Mask", &theme::editRacers_Mask},
    {"editRacers_MouseOver", &theme::editRacers_MouseOver},
    {"generalConfig_Button", &theme::generalConfig_Button},
    {"generalConfig_Mask", &theme::generalConfig_Mask},
    {"generalConfig_MouseOver", &theme::generalConfig_MouseOver},
    {"main_Button", &theme::main_Button},
    {"main_Mask", &theme::main_Mask},
    {"main_MouseOver", &theme::main_MouseOver},
    {"raceConfig_Button", &theme::raceConfig_Button},
    {"raceConfig_Mask", &theme::raceConfig_Mask},
    {"raceConfig_MouseOver", &theme::raceConfig_MouseOver},
    {"raceScreen_Button", &theme::raceScreen_Button},
    {"raceScreen_Mask", &theme::raceScreen_Mask},
    {"raceScreen_MouseOver", &theme::raceScreen_MouseOver},
    {"emptyRacer", &theme::emptyRacer},
    {"emptyRacer_Mask", &theme::emptyRacer_Mask},
    {"mainLogo", &theme::mainLogo},
    {"mainLogo_Mask", &theme::mainLogo_Mask},
    {"statistics_Button", &theme::statistics_Button},
    {"statistics_Mask", &theme::statistics_Mask},
    {"statistics_MouseOver", &theme::statistics_MouseOver},
    {"countdown0", &theme::countdown0},
    {"countdown1", &theme::countdown1},
    {"countdown2", &theme::countdown2},
    {"countdown3", &theme::countdown3},
    {"countdown4", &theme::countdown4},
    {"countdown5", &theme::countdown5},
    {"countdown10", &theme::countdown10},
    {"gettingStarted_Button", &theme::gettingStarted_Button},
    {"gettingStarted_Mask", &theme::gettingStarted_Mask},
    {"setUp_Button", &theme::setUp_Button},
    {"setUp_Mask", &theme::setUp_Mask},
    {"startARace_Button", &theme::startARace_Button},
    {"startARace_Mask", &theme::startARace_Mask},
    {"advancedTopics_Button", &theme::advancedTopics_Button},
    {"advancedTopics_Mask", &theme::advancedTopics_Mask},
    {"topic_Button", &theme::topic_Button},
    {"topic_Mask", &theme::topic_Mask},
    {"navigation_Button", &theme::navigation_Button},
    {"navigation_Mask", &theme::navigation_Mask},
    {"navigation_MouseOver", &theme::navigation_MouseOver},
};

const IntegerField kOffsets[] = {
    {"topicOffsetX", &theme::topicOffsetX},
    {"topicOffsetY", &theme::topicOffsetY},
    {"navigationOffsetX", &theme::navigationOffsetX},
    {"navigationOffsetY", &theme::navigationOffsetY},
};

template <typename Field, std::size_t N> const Field* findField(const Field (&fields)[N], const char* column)
{
    for (const Field& field : fields) {
        if (std::strcmp(field.column, column) == 0) {
            return &field;
        }
    }
    return nullptr;
}

// importTheme reads a null result as a failed query and an empty set as no such theme.
std::unique_ptr<RecordSet> selectByName(const QString& name)
{
    return G_Database->sqlSelect(kSelectByName, {name});
}

/// The lower-cased names of the columns theme_table has now; nothing when they cannot be
/// read, in which case every column is written and the database has the last word.
std::optional<QSet<QString>> existingThemeColumns()
{
    // SQLite answers with one row per column, its name in "name". No rows (table unknown) or a
    // failed query both give nullopt, and then every column is written.
    const auto info = G_Database->sqlSelect(QStringLiteral("PRAGMA table_info(theme_table)"));
    if (!info || info->recordCount() == 0) {
        return std::nullopt;
    }
    QSet<QString> names;
    for (; !info->eof(); info->moveNext()) {
        // Lower-cased so the check ignores letter case, as SQLite does for column names.
        names.insert(info->field(QStringLiteral("name")).stringValue().toLower());
    }
    return names;
}

/// Column values in table order, reduced to the columns the table has. The built-in theme
/// is stored before the schema adds its last twelve columns, and naming a missing column
/// would make the insert fail and lose the row.
DatabaseRecord recordOf(const QHash<QString, QVariant>& values)
{
    const auto existing = existingThemeColumns();
    DatabaseRecord record;
    // Walking the column table instead of the hash puts the record's columns in table order,
    // whatever order QHash iterates in. For example, a map holding "version" against a table still
    // at 56 columns has version dropped.
    for (const ThemeColumn& column : themeColumns()) {
        const QString name = QLatin1String(column.name);
        const auto it = values.constFind(name);
        if (it == values.cend()) {
            continue;
        }
        if (existing && !existing->contains(name.toLower())) {
            continue;
        }
        switch (column.kind) {
        // theme_id is never written; the database assigns it.
        case ThemeColumnKind::Id:
            break;
        case ThemeColumnKind::Name:
        case ThemeColumnKind::Colour:
            record.column(name, it->toString());
            break;
        case ThemeColumnKind::Picture:
        case ThemeColumnKind::Sound:
            // Pictures and sounds go in as blobs of their Base64 text bytes, not the decoded file
            // bytes.
            record.blobColumn(name, it->toByteArray());
            break;
        case ThemeColumnKind::Flag:
            record.booleanColumn(name, it->toBool());
            break;
        case ThemeColumnKind::Integer:
            record.integerColumn(name, it->toInt());
            break;
        }
    }
    return record;
}

/// The whole number that the leading characters of a text form (blanks, a sign, digits, a
/// fraction that is dropped); 0 when they form none.
int leadingWholeNumber(const QString& text)
{
    // Example: " -12.7px" skips the blank, takes the minus, reads 12 and stops at '.', giving -12.
    // "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        // Capped at 2^40, so a very long digit string cannot overflow qint64. The clamp below then
        // brings values such as 99999999999 down to 2147483647.
        value = std::min<qint64>(value * 10 + (text[i].unicode() - '0'), qint64(1) << 40);
        ++i;
    }
    if (negative) {
        value = -value;
    }
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// Hands a failure's text to the caller, who shows it; false for the caller to return.
bool fail(QString* error, const QString& message)
{
    // A null error pointer means the message is dropped and only false reaches the caller.
    if (error) {
        *error = message;
    }
    return false;
}

} // namespace

theme::theme(QObject* parent)
    : QObject(parent)
{}

theme::theme(Database* db, QObject* parent)
    : QObject(parent)
    , themeDB(db)
{}

theme::~theme() = default;

QString theme::defaultThemeName()
{
    return kDefaultThemeName;
}

// ---- encodings ---------------------------------------------------------------------------

QString theme::colorToString(const QColor& color)
{
    return GM_colorToString(color);
}

QColor theme::stringToColor(const QString& text)
{
    return GM_StringToColor(text);
}

QString theme::pictureToString(const QImage& picture)
{
    // Base64 is ASCII, so Latin-1 holds it without loss.
    return QString::fromLatin1(GM_PictureToString(picture).toBase64());
}

QImage theme::stringToPicture(const QString& text)
{
    return GM_StringToPicture(QByteArray::fromBase64(text.toLatin1()));
}

QString theme::folderItemToString(const QString& path)
{
    QFile file(path);
    // An empty path or an unreadable file gives empty text. recordOfFields then stores that empty
    // text for the sound.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromLatin1(file.readAll().toBase64());
}

Sound theme::stringToSound(const QString& text)
{
    // Decoded in memory: a sound is its file's bytes, kept as they are, so no temporary file
    // is needed. The queue decodes them again when it plays them.
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    // Undecodable bytes give an empty Sound, which is what GM_UnplayableThemeSounds looks for.
    return SoundDecoder::canDecode(bytes) ? GM_MakeSound(bytes) : Sound();
}

// ---- storage -----------------------------------------------------------------------------

DatabaseRecord theme::recordOfFields(const QString& name) const
{
    QHash<QString, QVariant> values;
    values.insert(QStringLiteral("name"), name);
    values.insert(QStringLiteral("scaleBackground"), scaleBackground);
    for (const ColourField& colour : kColours) {
        values.insert(QLatin1String(colour.column), colorToString(this->*colour.field));
    }
    for (const IntegerField& offset : kOffsets) {
        values.insert(QLatin1String(offset.column), this->*offset.field);
    }
    for (const SoundField& sound : kSoundFields) {
        // A sound with a chosen file stores that file's bytes. Otherwise the text kept by set is
        // written back unchanged, even when it never decoded.
        const QString text = (this->*sound.file).isEmpty() ? this->*sound.text : folderItemToString(this->*sound.file);
        values.insert(QLatin1String(sound.column), text.toLatin1());
    }
    for (const PictureField& picture : kPictures) {
        values.insert(QLatin1String(picture.column), pictureToString(this->*picture.field).toLatin1());
    }
    // Version 2 only when the topic button, navigation button and navigation mouse-over pictures
    // are all present; otherwise 1.
    const bool shared = !topic_Button.isNull() && !navigation_Button.isNull() && !navigation_MouseOver.isNull();
    values.insert(QStringLiteral("version"), shared ? 2 : 1);
    // recordOf drops any column the table does not have yet.
    return recordOf(values);
}

QString theme::insertFields(const QString& name)
{
    G_Database->insertRecord(QStringLiteral("theme_table"), recordOfFields(name));
    // The error state is read right after the insert, and the database's own message follows the
    // fixed prefix.
    return G_Database->error() ? QStringLiteral("Error inserting theme, ") + G_Database->errorMessage() : QString();
}

bool theme::create(const QString& name, QString* error)
{
    // An empty name or a missing database returns false with error left untouched.
    if (name.isEmpty() || !G_Database) {
        return false;
    }
    // The transaction ends (committed or rolled back) before the caller shows a message: a
    // modal box runs the event loop, and nothing else may write into this transaction meanwhile.
    const QString failure = [&] {
        DatabaseTransaction transaction(*G_Database);
        QString message = insertFields(name);
        // Commit is tried only after a successful insert. Leaving the lambda without it ends the
        // transaction uncommitted.
        if (message.isEmpty() && !transaction.commit()) {
            message = QStringLiteral("Error inserting theme, ") + G_Database->errorMessage();
        }
        return message;
    }();
    if (!failure.isEmpty()) {
        return fail(error, failure);
    }
    // Sent only after a commit, so listeners never see a row that was rolled back.
    emit themeCreated(name);
    return true;
}

bool theme::save(const QString& name, QString* error)
{
    // A theme without a name cannot be stored, so there is nothing to replace it with.
    if (name.isEmpty() || !G_Database) {
        return false;
    }
    const bool replaced = selectByName(name) != nullptr;
    // The theme the name stands for, in whatever letter case it is stored, is replaced under its
    // stored name: a save never adds a second spelling of a stored name.
    const QString stored = storedName(name);
    // Example: with "Ocean" stored, save("OCEAN") deletes "Ocean" and inserts under "Ocean". When
    // no stored name matches, the given spelling is used.
    const QString target = stored.isEmpty() ? name : stored;
    // The deletion and the new row are one transaction, so a refused insert rolls both back
    // and the old row survives.
    const QString failure = [&] {
        DatabaseTransaction transaction(*G_Database);
        if (replaced) {
            G_Database->sqlExecute(kDeleteByName, {target});
            if (G_Database->error()) {
                return QStringLiteral("Error deleting theme");
            }
        }
        QString message = insertFields(target);
        if (message.isEmpty() && !transaction.commit()) {
            message = QStringLiteral("Error inserting theme, ") + G_Database->errorMessage();
        }
        return message;
    }();
    if (!failure.isEmpty()) {
        return fail(error, failure);
    }
    // The deletion is announced before the creation, so listeners drop the old entry before adding
    // the new one.
    if (replaced) {
        emit themeDeleted(target);
    }
    emit themeCreated(target);
    return true;
}

bool theme::deleteTheme(const QString& name, bool force, QString* error)
{
    // Any spelling of the default name that sameText accepts is protected unless force is set.
    if (!force && sameText(name, kDefaultThemeName)) {
        return fail(error, Translations::t_defaultthemecannotdelete());
    }
    if (!G_Database) {
        return false;
    }
    // A name no theme has is no deletion to announce, and nothing to say either.
    const QString stored = storedName(name);
    if (stored.isEmpty()) {
        return false;
    }
    const bool deleted = [&] {
        DatabaseTransaction transaction(*G_Database);
        G_Database->sqlExecute(kDeleteByName, {stored});
        // Commit only after a successful delete. A failed statement or commit both give the same
        // message.
        return !G_Database->error() && transaction.commit();
    }();
    if (!deleted) {
        return fail(error, QStringLiteral("Error deleting theme"));
    }
    // Announced under the stored spelling, which may differ in case from the name passed in.
    emit themeDeleted(stored);
    return true;
}

// Example: with "Ocean" and "ocean" stored, "ocean" returns "ocean" because an exact match wins
// even when listed later. "OCEAN" returns whichever case match is listed first. No match gives an
// empty string.
QString theme::storedName(const QString& name)
{
    // Compared here rather than in SQL, whose NOCASE folds only ASCII letters.
    QString found;
    // Queries the table on each call; nothing is cached.
    for (const QString& stored : listThemes()) {
        if (stored == name) {
            return stored;
        }
        if (found.isEmpty() && sameText(stored, name)) {
            found = stored;
        }
    }
    return found;
}

QStringList theme::listThemes()
{
    QStringList names;
    if (!G_Database) {
        return names;
    }
    const auto rows = G_Database->sqlSelect(QStringLiteral("SELECT name FROM theme_table"));
    // A failed query gives an empty list, just like a table without themes.
    if (rows) {
        for (; !rows->eof(); rows->moveNext()) {
            names.append(rows->field(QStringLiteral("name")).stringValue());
        }
    }
    return names;
}

// Only the background and text colours change; topicText, pictures, sounds and offsets keep their
// values.
void theme::useDesignedTextColours()
{
    const QColor black(0, 0, 0);
    backgroundColor = black;
    defaultText = black;
    editRacerScreenText1 = QColor(0x33, 0x8C, 0x4A);
    editRacerScreenText2 = QColor(0xB5, 0xB5, 0xB5);
    generalConfigScreenText = black;
    mainScreenText = black;
    navigationText = QColor(255, 255, 255);
    raceConfigScreenText1 = black;
    raceConfigScreenText2 = black;
    raceConfigScreenText3 = black;
    raceScreenText = black;
    statisticsScreenText = black;
}

bool theme::newBlank(const QString& name, QString* error)
{
    if (name.isEmpty() || !G_Database) {
        return false;
    }
    // Only the name goes into the insert; every other column is left out of it.
    QHash<QString, QVariant> values;
    values.insert(QStringLiteral("name"), name);
    const QString failure = [&] {
        DatabaseTransaction transaction(*G_Database);
        G_Database->insertRecord(QStringLiteral("theme_table"), recordOf(values));
        if (!G_Database->error() && transaction.commit()) {
            return QString();
        }
        return QStringLiteral("Error inserting theme, ") + G_Database->errorMessage();
    }();
    if (!failure.isEmpty()) {
        return fail(error, failure);
    }
    emit themeCreated(name);
    return true;
}

// ---- loading -----------------------------------------------------------------------------

void theme::set(const QString& name)
{
    if (!G_Database) {
        return;
    }
    // A theme name is one name whatever its letter case; of two stored names that differ only in
    // case, each exact name loads its own row.
    const auto select = [this](const QString& wanted) {
        auto rows = selectByName(wanted);
        if (rows && rows->recordCount() < 1) {
            if (const QString stored = storedName(wanted); !stored.isEmpty()) {
                rows = selectByName(stored);
            }
        }
        return rows;
    };
    // An empty name loads the default theme.
    auto rows = select(name.isEmpty() ? kDefaultThemeName : name);
    if (!rows || rows->recordCount() < 1) {
        // An unknown name, or a failed query, falls back to the default theme.
        rows = select(kDefaultThemeName);
    }
    // Without the default theme's row either there is nothing to load: the fields stay as
    // they are and nobody is told of a change.
    if (!rows || rows->recordCount() < 1) {
        return;
    }
    const RecordSet& row = *rows;
    // A column the table lacks reads as null, which counts as empty.
    auto text = [&row](const char* column) { return row.field(QLatin1String(column)).stringValue(); };

    // From here on, a field whose column is empty or missing keeps its current value. So loading
    // theme B after theme A leaves A's value in every field B lacks.
    themeName = text("name");
    scaleBackground = row.field(QStringLiteral("scaleBackground")).booleanValue();
    // Version changes only when the row has one; a table without the column keeps the current
    // version.
    if (!text("version").isEmpty()) {
        version = row.field(QStringLiteral("version")).integerValue();
    }
    for (const ColourField& colour : kColours) {
        const QString value = text(colour.column);
        if (!value.isEmpty()) {
            this->*colour.field = stringToColor(value);
        }
    }
    for (const SoundField& sound : kSoundFields) {
        const QString value = text(sound.column);
        if (!value.isEmpty()) {
            // The text is kept next to the decoded sound, so a later store can write it back and
            // the unplayable-sound report can find it. The file paths are not touched.
            this->*sound.text = value;
            this->*sound.sound = stringToSound(value);
        }
    }
    for (const PictureField& picture : kPictures) {
        const QString value = text(picture.column);
        if (!value.isEmpty()) {
            this->*picture.field = stringToPicture(value);
        }
    }
    for (const IntegerField& offset : kOffsets) {
        if (!text(offset.column).isEmpty()) {
            this->*offset.field = row.field(QLatin1String(offset.column)).integerValue();
        }
    }
    emit themeChanged();
}

// ---- theme files -------------------------------------------------------------------------

bool theme::exportTheme(const QString& name, QString* error)
{
    if (name.isEmpty()) {
        return fail(error, Translations::t_pleaseselectthemtoexport());
    }
    const QString path = GM_FileDialogs()->saveFile(Translations::t_save(),
                                                    QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                                    QStringLiteral("theme_") + name + QStringLiteral(".txt"));
    if (path.isEmpty()) {
        return fail(error, Translations::t_youmustchoosefile());
    }
    // A lookup by the exact name only; a missing database counts as no theme to export.
    const auto rows = G_Database ? selectByName(name) : nullptr;
    if (!rows) {
        return fail(error, QStringLiteral("No theme to export"));
    }
    if (rows->recordCount() < 1) {
        return fail(error, QStringLiteral("No theme selected for export, please select a theme first"));
    }

    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Theme"));
    // Fields are fetched by index from 1 to fieldCount inclusive, so every stored column, theme_id
    // included, becomes an element named after it.
    for (int i = 1; i <= rows->fieldCount(); ++i) {
        const DatabaseField field = rows->idxField(i);
        QString value;
        if (field.name().compare(QLatin1String("scaleBackground"), Qt::CaseInsensitive) == 0) {
            // Stored as 1 or 0; the file carries the flag's text.
            if (!field.isNull()) {
                value = field.booleanValue() ? QStringLiteral("true") : QStringLiteral("false");
            }
        } else {
            value = field.stringValue();
        }
        // Empty values, including a null flag, are left out of the file, and the importer then
        // keeps its own defaults for them.
        if (!value.isEmpty()) {
            xml.writeTextElement(field.name(), value);
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();

    // Written beside the target and renamed over it, so a failed write leaves no half file.
    // Unbuffered: a write the disk refuses fails at once. Buffered, it fails only in commit()'s
    // flush, which Qt 6.4 does not report: an empty file would replace the earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(document) != document.size() ||
        !file.commit()) {
        // Drops the file written beside the target, leaving any earlier file at path as it was.
        file.cancelWriting();
        return fail(error, QStringLiteral("Error writing theme file, ") + file.errorString());
    }
    return true;
}

QString theme::importTheme(const std::function<bool(const QString&, QuestionDefault, QuestionIcon)>& overwriteAnswer,
                           QString* error)
{
    // Sets the error and gives an empty name. An empty name is also returned for a cancelled
    // dialog without any error, so callers tell the two apart by the error text.
    const auto failed = [error](const QString& message) {
        fail(error, message);
        return QString();
    };
    const QString path = GM_FileDialogs()->openFile(QStringLiteral("Select a theme file to import"),
                                                    GM_PathBeside(QStringLiteral("theme")));
    if (path.isEmpty()) {
        return QString();
    }

    // Defaults for the columns added later, apart from the pictures. A file without them still
    // gets version 1, zero offsets, black topic text and white navigation text.
    QHash<QString, QVariant> values;
    values.insert(QStringLiteral("version"), 1);
    values.insert(QStringLiteral("topicOffsetX"), 0);
    values.insert(QStringLiteral("topicOffsetY"), 0);
    values.insert(QStringLiteral("navigationOffsetX"), 0);
    values.insert(QStringLiteral("navigationOffsetY"), 0);
    values.insert(QStringLiteral("topicText"), QStringLiteral("0,0,0"));
    values.insert(QStringLiteral("navigationText"), QStringLiteral("255,255,255"));
    QString importName;

    QVector<ThemeXmlSetting> settings;
    if (readThemeXml(path, &settings) != ThemeXmlStatus::Ok) {
        return failed(kCorruptFile);
    }
    for (const ThemeXmlSetting& setting : settings) {
        // Any setting without a value, such as <mainLogo/>, a comment or stray text, rejects the
        // whole file.
        if (!setting.hasValue) {
            return failed(kCorruptFile);
        }
        const ThemeColumn* column = findThemeColumn(setting.name);
        if (!column) {
            // Elements that name no column, theme_id included, are skipped instead of failing.
            continue;
        }
        const QString name = QLatin1String(column->name);
        switch (column->kind) {
        case ThemeColumnKind::Id:
            break;
        case ThemeColumnKind::Name:
            values.insert(name, setting.value);
            importName = setting.value;
            break;
        case ThemeColumnKind::Integer:
            // Example: "12px" becomes 12 and "x" becomes 0.
            values.insert(name, leadingWholeNumber(setting.value));
            break;
        case ThemeColumnKind::Flag:
            // Only "true", in any letter case, sets the flag; "1" reads as false.
            values.insert(name, setting.value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
            break;
        case ThemeColumnKind::Colour:
            values.insert(name, setting.value);
            break;
        case ThemeColumnKind::Picture:
        case ThemeColumnKind::Sound:
            // Kept as Base64 text bytes, exactly as the file has them. They are not decoded here,
            // so a bad picture or sound shows up only when the theme is loaded.
            values.insert(name, setting.value.toUtf8());
            break;
        }
    }
    // A theme without a name could be neither listed, loaded nor deleted by name.
    if (importName.isEmpty()) {
        return failed(kCorruptFile);
    }
    if (!G_Database) {
        return QString();
    }

    const auto existing = selectByName(importName);
    if (!existing) {
        return failed(G_Database->errorMessage());
    }
    bool overwrite = false;
    if (existing->recordCount() > 0) {
        // An empty callback counts as a no, and the import then moves to a new name.
        if (overwriteAnswer &&
            overwriteAnswer(
                QStringLiteral("A theme exists with this name, do you want to overwrite the existing theme?"),
                QuestionDefault::Yes,
                QuestionIcon::Caution)) {
            overwrite = true;
        } else {
            QString candidate;
            // Tries importName1 up to importName31 and takes the first that no row has. With
            // "Ocean" and "Ocean1" taken, the result is "Ocean2". After 31 taken names, "32" is
            // appended.
            for (int n = 1; n <= 31 && candidate.isEmpty(); ++n) {
                const QString tried = importName + QString::number(n);
                const auto rows = selectByName(tried);
                if (!rows) {
                    return failed(kCorruptFile);
                }
                if (rows->recordCount() == 0) {
                    candidate = tried;
                }
            }
            importName = candidate.isEmpty() ? importName + QStringLiteral("32") : candidate;
            values.insert(QStringLiteral("name"), importName);
        }
    }

    // Deleted and inserted in one transaction: a refused insert keeps the old theme.
    const QString failure = [&] {
        DatabaseTransaction transaction(*G_Database);
        if (overwrite) {
            // Deletes by the exact name that the existing row was found under.
            G_Database->sqlExecute(kDeleteByName, {importName});
            if (G_Database->error()) {
                return QStringLiteral("Error deleting theme");
            }
        }
        G_Database->insertRecord(QStringLiteral("theme_table"), recordOf(values));
        if (!G_Database->error() && transaction.commit()) {
            return QString();
        }
        return G_Database->errorMessage();
    }();
    if (!failure.isEmpty()) {
        return failed(failure);
    }
    // Only an overwrite sends a signal here; the new theme's name goes back to the caller as the
    // return value.
    if (overwrite) {
        emit themeDeleted(importName);
    }
    return importName;
}
