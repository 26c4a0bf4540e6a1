/*
 * Keeps racer_table and the race engine's racer list in step for the edit-racers page. It reads
 * rows into RacerFields or list rows, and runs each write (edits, blank racers, copies, hides)
 * inside a DatabaseTransaction. Only after a successful commit are the matching raceCar records in
 * m_race.racers changed, found by racer id, so that a reload from the table would give the same
 * records. In save and copyRacer, enabling a racer first disables every row and record sharing its
 * transponder code. Two static helpers fit and mask car pictures.
 */
#include "race/RacerStore.h"

#include <QPainter>
#include <memory>

#include "core/Conversions.h"
#include "core/Database.h"
#include "core/Notifier.h"
#include "core/SameText.h"
#include "race/raceObject.h"

namespace {

// Only a whole value equal to this single character is treated as "no text"; a zero byte inside a
// longer text is kept.
const QString kZeroByte = QString(QChar(0));
constexpr int kPictureWidth = 100;
constexpr int kPictureHeight = 40;

/// Older writers put a single zero byte where they meant "no text".
QString withoutZeroByte(const QString& text)
{
    return text == kZeroByte ? QString() : text;
}

QString text(const RecordSet& rows, const char* column)
{
    return rows.field(QLatin1String(column)).stringValue();
}

/// Base64 of the picture's PNG bytes, on one line; empty for no picture.
QString pictureText(const QImage& picture)
{
    return QString::fromLatin1(GM_PictureToString(picture).toBase64());
}

QImage pictureOf(const QString& base64)
{
    return GM_StringToPicture(QByteArray::fromBase64(base64.toLatin1()));
}

// Reads every form field of the current row; the spoken name loses the zero-byte marker, so an
// empty text means the name itself is spoken.
RacerFields fieldsOf(const RecordSet& rows)
{
    RacerFields f;
    f.name = text(rows, "name");
    f.spokenName = withoutZeroByte(text(rows, "name_pronounce"));
    f.uid = text(rows, "uid");
    f.scale = text(rows, "scale");
    f.chassis = text(rows, "chassis");
    f.className = text(rows, "class");
    f.make = text(rows, "make");
    f.model = text(rows, "model");
    f.motor = text(rows, "motor");
    f.crystal = text(rows, "crystal");
    f.email = text(rows, "email");
    f.enabled = rows.field(QStringLiteral("enabled")).booleanValue();
    f.color = GM_StringToColor(text(rows, "color"));
    f.image = pictureOf(text(rows, "image"));
    f.imageMask = pictureOf(text(rows, "imagemask"));
    return f;
}

/// The engine's record of a racer row as a reload from the table would make it.
void setRecord(raceCar& car, const RacerFields& f)
{
    car.theName = f.name;
    // Falls back to the name when the spoken name is empty or the zero-byte marker: spokenName ""
    // with name "Blue Bolt" gives speakName "Blue Bolt".
    car.speakName = withoutZeroByte(f.spokenName).isEmpty() ? f.name : f.spokenName;
    car.UID = f.uid;
    car.theChassis = f.chassis;
    car.theClass = f.className;
    car.theMake = f.make;
    car.theModel = f.model;
    car.theMotor = f.motor;
    car.theCrystal = f.crystal;
    car.theScale = f.scale;
    car.theImage = f.image;
    car.theImageMask = f.imageMask;
    car.theEmail = f.email;
    car.theColor = f.color;
}

QString failure(Database& db, const QString& what)
{
    return what + QStringLiteral("\n\n") + db.errorMessage();
}

} // namespace

RacerStore::RacerStore(Database& db, raceObject& race)
    : m_db(db)
    , m_race(race)
{}

bool RacerStore::isMissingNameOrCode(const QString& text)
{
    // "none" is compared with sameText, while "--" must match character for character.
    return text.isEmpty() || sameText(text, QStringLiteral("none")) || text == QLatin1String("--");
}

std::optional<StoredRacer> RacerStore::load(int racerId)
{
    // A failing query and a missing id both give nothing, so the caller cannot tell them apart.
    const auto rows = m_db.sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE racer_id == ?"), {racerId});
    if (!rows || rows->eof()) {
        return std::nullopt;
    }
    StoredRacer racer;
    racer.racerId = racerId;
    racer.hidden = rows->field(QStringLiteral("hidden")).booleanValue();
    racer.fields = fieldsOf(*rows);
    return racer;
}

std::optional<QVector<RacerListRow>> RacerStore::listRows(QString* error)
{
    const auto rows = m_db.sqlSelect(QStringLiteral("SELECT * FROM racer_table"));
    if (!rows) {
        if (error) {
            *error = m_db.errorMessage();
        }
        return std::nullopt;
    }
    QVector<RacerListRow> list;
    for (; !rows->eof(); rows->moveNext()) {
        if (rows->field(QStringLiteral("hidden")).booleanValue()) {
            continue;
        }
        RacerListRow row;
        // Twelve cells in the list's column order; the colour stays as its stored text and the
        // last cell is left empty.
        row.cells = {text(*rows, "racer_id"),
                     text(*rows, "name"),
                     text(*rows, "class"),
                     text(*rows, "chassis"),
                     text(*rows, "make"),
                     text(*rows, "model"),
                     text(*rows, "motor"),
                     text(*rows, "uid"),
                     text(*rows, "crystal"),
                     text(*rows, "email"),
                     text(*rows, "color"),
                     QString()};
        row.enabled = rows->field(QStringLiteral("enabled")).booleanValue();
        list.append(row);
    }
    return list;
}

std::optional<QStringList> RacerStore::transponderCodes(QString* error)
{
    // DISTINCT and ORDER BY run in SQL, so the codes come back unique and sorted by the database,
    // hidden racers included.
    const auto rows = m_db.sqlSelect(QStringLiteral("SELECT DISTINCT uid FROM racer_table ORDER BY uid"));
    if (!rows) {
        if (error) {
            *error = m_db.errorMessage();
        }
        return std::nullopt;
    }
    QStringList codes;
    for (; !rows->eof(); rows->moveNext()) {
        codes.append(text(*rows, "uid"));
    }
    return codes;
}

bool RacerStore::save(const StoredRacer& stored, const RacerFields& form, QString* error)
{
    // Both updates run inside this transaction, so if the second statement fails, the first is
    // undone with it.
    DatabaseTransaction transaction(m_db);
    if (form.enabled) {
        // Disables every row of the code, this racer's own included; the main update below sets
        // its enabled value again.
        m_db.sqlExecute(QStringLiteral("UPDATE racer_table SET enabled = 0 WHERE uid == ?;"), {form.uid});
    }
    // The main update runs only when the first statement succeeded; the error is checked again
    // before the commit so that a failure here skips it.
    if (!m_db.error()) {
        QString sql = QStringLiteral("UPDATE racer_table SET name = ?, name_pronounce = ?, uid = ?, scale = ?, "
                                     "chassis = ?, class = ?, make = ?, model = ?, motor = ?, crystal = ?, ");
        QVariantList params = {form.name,
                               withoutZeroByte(form.spokenName),
                               form.uid,
                               form.scale,
                               form.chassis,
                               form.className,
                               form.make,
                               form.model,
                               form.motor,
                               form.crystal};
        // Without a picture in the form the stored one stays.
        if (!form.image.isNull()) {
            sql += QStringLiteral("image = ?, ");
            params.append(pictureText(form.image));
        }
        if (!form.imageMask.isNull()) {
            sql += QStringLiteral("imagemask = ?, ");
            params.append(pictureText(form.imageMask));
        }
        // hidden is reset to 0 on every save, so saving a hidden racer makes it visible again.
        sql += QStringLiteral("email = ?, enabled = ?, hidden = 0, color = ? WHERE racer_id == ?;");
        // Parameters follow the placeholders in order: the optional image and mask values sit
        // between crystal and email, matching the text appended above.
        params << withoutZeroByte(form.email) << (form.enabled ? 1 : 0) << GM_colorToString(form.color)
               << stored.racerId;
        m_db.sqlExecute(sql, params);
    }
    if (m_db.error() || !transaction.commit()) {
        if (error) {
            *error = m_db.errorMessage();
        }
        return false;
    }

    // The racer's own record, found by its id: another racer may share its name and code.
    raceCarPtr record;
    // The engine list is touched only after the commit; when no record has this id (a hidden
    // racer, for one), the save still succeeds.
    for (const raceCarPtr& car : m_race.racers) {
        if (car && car->RacerID == stored.racerId) {
            record = car;
            break;
        }
    }
    if (!record) {
        return true;
    }
    setRecord(*record, form);
    if (form.enabled) {
        // Every record of the new code is disabled, this racer's own included, before Enabled is
        // set from the form below.
        for (const raceCarPtr& car : m_race.racers) {
            if (sameText(car->UID, form.uid)) {
                car->Enabled = false;
            }
        }
    }
    record->Enabled = form.enabled;
    return true;
}

std::optional<int> RacerStore::createBlank(const QImage& emptyRacerPicture, QString* error)
{
    DatabaseTransaction transaction(m_db);
    const auto fail = [&]() -> std::optional<int> {
        if (error) {
            *error = m_db.errorMessage();
        }
        return std::nullopt;
    };
    // The lowest-id row with an empty name is the blank racer; reusing it keeps repeated creates
    // from piling up empty rows.
    auto blank = m_db.sqlSelect(QStringLiteral("SELECT racer_id FROM racer_table WHERE name=='' ORDER BY racer_id"));
    if (!blank) {
        return fail();
    }
    // When there is no blank row, one is inserted and then selected again to learn its id, all
    // within the same transaction.
    if (blank->eof()) {
        m_db.sqlExecute(QStringLiteral("INSERT INTO racer_table (name,uid,scale,chassis,class,make,model,motor,crystal,"
                                       "enabled,hidden) VALUES ('','','','','','','','','',1,0)"));
        if (m_db.error()) {
            return fail();
        }
        blank = m_db.sqlSelect(QStringLiteral("SELECT racer_id FROM racer_table WHERE name=='' ORDER BY racer_id"));
        if (!blank || blank->eof()) {
            return fail();
        }
    }
    const int racerId = blank->field(QStringLiteral("racer_id")).integerValue();
    // A reused blank row may be hidden or disabled, so both flags are reset.
    m_db.sqlExecute(QStringLiteral("UPDATE racer_table SET enabled = 1, hidden = 0 WHERE racer_id == ?"), {racerId});
    if (m_db.error() || !transaction.commit()) {
        return fail();
    }

    // A second create before the blank racer is saved reuses its record: two records of one
    // racer would both answer to its code.
    raceCarPtr car;
    for (const raceCarPtr& each : m_race.racers) {
        if (each->RacerID == racerId) {
            car = each;
            break;
        }
    }
    // A missing record is appended, while an existing one is reset to a default raceCar so no old
    // values remain.
    if (!car) {
        car = std::make_shared<raceCar>();
        m_race.racers.append(car);
    } else {
        *car = raceCar();
    }
    car->Active = false;
    car->RacerID = racerId;
    car->Enabled = true;
    car->theColor = QColor(184, 184, 184);
    if (!emptyRacerPicture.isNull()) {
        car->theImage = emptyRacerPicture;
    }
    return racerId;
}

QString RacerStore::copyRacer(const QString& racerId)
{
    const auto source = m_db.sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE racer_id == ?"), {racerId});
    // A missing row, an empty or "none" name, or an empty code refuses the copy before anything is
    // written.
    if (!source || source->eof() || text(*source, "name").isEmpty() ||
        sameText(text(*source, "name"), QStringLiteral("none")) || text(*source, "uid").isEmpty()) {
        GM_MsgBox(QStringLiteral("Can not copy this racer"));
        return QString();
    }
    const QString uid = text(*source, "uid");
    // A racer named "Blue Bolt" becomes "Copy of Blue Bolt"; name_pronounce is copied unchanged.
    const QString name = QStringLiteral("Copy of ") + text(*source, "name");

    DatabaseRecord copy;
    copy.column(QStringLiteral("name"), name);
    // Each column is copied as its stored text, so pictures stay in Base64 and the colour stays in
    // string form, with no decoding.
    for (const char* column : {"name_pronounce",
                               "uid",
                               "scale",
                               "chassis",
                               "class",
                               "make",
                               "model",
                               "motor",
                               "crystal",
                               "color",
                               "image",
                               "imagemask",
                               "email"}) {
        copy.column(QLatin1String(column), text(*source, column));
    }
    copy.booleanColumn(QStringLiteral("enabled"), true);
    copy.booleanColumn(QStringLiteral("hidden"), false);

    // Disabling the code's other rows and inserting the copy land together or not at all.
    qint64 newId = 0;
    {
        DatabaseTransaction transaction(m_db);
        m_db.sqlExecute(QStringLiteral("UPDATE racer_table SET enabled = 0 WHERE uid == ?;"), {uid});
        if (!m_db.error()) {
            m_db.insertRecord(QStringLiteral("racer_table"), copy);
            // The new row's key is read right after the insert, before the commit.
            newId = m_db.lastRowId();
        }
        if (m_db.error() || !transaction.commit()) {
            GM_MsgBox(failure(m_db, QStringLiteral("Error copying racer")));
            return QString();
        }
    }

    // Reads the copy back by id, code, name and enabled flag, so a count of exactly one confirms
    // the committed row as written.
    const auto rows = m_db.sqlSelect(
        QStringLiteral("SELECT * FROM racer_table WHERE racer_id == ? AND uid == ? AND name == ? AND enabled = 1"),
        {newId, uid, name});
    // Every engine record of the code is disabled even when the read-back below fails, because the
    // table already holds the copy as the code's only enabled row.
    for (const raceCarPtr& car : m_race.racers) {
        if (sameText(car->UID, uid)) {
            car->Enabled = false;
        }
    }
    if (!rows || rows->recordCount() != 1) {
        GM_MsgBox(QStringLiteral("Error selecting copied racer"));
        return QString();
    }
    auto car = std::make_shared<raceCar>();
    car->Active = false;
    car->RacerID = rows->field(QStringLiteral("racer_id")).integerValue();
    setRecord(*car, fieldsOf(*rows));
    car->speakName = text(*rows, "name_pronounce");
    car->Enabled = true;
    m_race.racers.append(car);
    return text(*rows, "racer_id");
}

bool RacerStore::hide(const StoredRacer& stored, QString* error)
{
    DatabaseTransaction transaction(m_db);
    m_db.sqlExecute(QStringLiteral("UPDATE racer_table SET enabled = 0, hidden = 1 WHERE racer_id == ?;"),
                    {stored.racerId});
    // Both the statement error and the commit are checked, so a failed commit also leaves the
    // engine list unchanged.
    if (m_db.error() || !transaction.commit()) {
        if (error) {
            *error = m_db.errorMessage();
        }
        return false;
    }
    // Only this racer's record goes; one racing keeps its row and laps until the race ends.
    m_race.racers.removeIf([&](const raceCarPtr& car) { return car && car->RacerID == stored.racerId; });
    return true;
}

QImage RacerStore::fitCarPicture(const QImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    // Null pictures and pictures within 100 x 40 come back as they are; small pictures are never
    // enlarged.
    if (picture.isNull() || (h <= kPictureHeight && w <= kPictureWidth)) {
        return picture;
    }
    int newWidth = 0;
    int newHeight = 0;
    // A picture wider than 5:2 is fitted to the width, any other to the height. For 300 x 60, the
    // ratio 5 exceeds 2.5, giving width 100 and height 60 / 3 = 20. For 80 x 80, the height
    // becomes 40 and the width 80 / 2 = 40.
    if (double(w) / h > double(kPictureWidth) / kPictureHeight) {
        newWidth = kPictureWidth;
        newHeight = int(h / (w / double(kPictureWidth)));
    } else {
        newHeight = kPictureHeight;
        newWidth = int(w / (h / double(kPictureHeight)));
    }
    // A sliver of a picture still keeps one pixel of its short side.
    QImage fitted(qMax(newWidth, 1), qMax(newHeight, 1), QImage::Format_ARGB32);
    // The transparent fill keeps clear any area the drawn picture leaves uncovered; drawImage
    // scales the source into the whole rectangle.
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted.rect(), picture);
    return fitted;
}

QImage RacerStore::maskedPicture(const QImage& picture, const QImage& mask)
{
    if (picture.isNull() || mask.isNull()) {
        return picture;
    }
    // Converting to ARGB32 gives every pixel an alpha channel to scale.
    QImage masked = picture.convertToFormat(QImage::Format_ARGB32);
    // Only the overlap of picture and mask is changed; pixels outside the mask keep their alpha.
    const int width = qMin(masked.width(), mask.width());
    const int height = qMin(masked.height(), mask.height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QColor pixel = masked.pixelColor(x, y);
            // Alpha is scaled by the mask's inverted grey. Black (0) keeps the alpha and white
            // (255) gives 0; mid grey 128 on alpha 255 gives 255 * 127 / 255 = 127.
            pixel.setAlpha(pixel.alpha() * (255 - qGray(mask.pixel(x, y))) / 255);
            masked.setPixelColor(x, y, pixel);
        }
    }
    return masked;
}
