/*
 * Rebuilds the race engine's racer list from racer_table. It queries every row, skips the hidden
 * ones and turns each remaining row into a new shared raceCar record, appended in table order.
 * Nothing is cleared until the query has succeeded, so a failing query leaves the existing list as
 * it was. Records held elsewhere through shared pointers stay alive after the clear.
 */
#include "race/RacerLoader.h"

#include "core/Conversions.h"
#include "core/Database.h"
#include "core/Notifier.h"
#include "race/raceObject.h"

void GM_FillRacersControlStructure(raceObject& race, bool reportDamage)
{
    Database* db = race.database();
    if (!db) {
        return;
    }

    const auto rows = db->sqlSelect(QStringLiteral("SELECT * FROM racer_table"));
    if (!rows) {
        // The message is suppressed only when the error is damage and reportDamage is false; any
        // other failing query always shows it.
        if (reportDamage || !db->errorIsDamage()) {
            GM_MsgBox(QStringLiteral("No racers found to update!"));
        }
        return;
    }

    // Clearing happens only after the query check, so the old roster stays in place on failure.
    race.racers.clear();
    for (; !rows->eof(); rows->moveNext()) {
        if (rows->field(QStringLiteral("hidden")).booleanValue()) {
            continue;
        }
        auto racer = std::make_shared<raceCar>();
        racer->RacerID = rows->field(QStringLiteral("racer_id")).integerValue();
        racer->theName = rows->field(QStringLiteral("name")).stringValue();
        const QString spoken = rows->field(QStringLiteral("name_pronounce")).stringValue();
        // Older databases hold a single zero byte for "no spoken name".
        racer->speakName = spoken.isEmpty() || spoken == QString(QChar(0)) ? racer->theName : spoken;
        racer->UID = rows->field(QStringLiteral("uid")).stringValue();
        racer->theChassis = rows->field(QStringLiteral("chassis")).stringValue();
        racer->theClass = rows->field(QStringLiteral("class")).stringValue();
        racer->theMake = rows->field(QStringLiteral("make")).stringValue();
        racer->theModel = rows->field(QStringLiteral("model")).stringValue();
        racer->theMotor = rows->field(QStringLiteral("motor")).stringValue();
        racer->theCrystal = rows->field(QStringLiteral("crystal")).stringValue();
        racer->theScale = rows->field(QStringLiteral("scale")).stringValue();
        racer->theEmail = rows->field(QStringLiteral("email")).stringValue();
        racer->theColor = GM_StringToColor(rows->field(QStringLiteral("color")).stringValue());
        // The image columns hold Base64 text, which is decoded to raw bytes before
        // GM_StringToPicture makes a picture of them.
        racer->theImage =
            GM_StringToPicture(QByteArray::fromBase64(rows->field(QStringLiteral("image")).stringValue().toLatin1()));
        racer->theImageMask = GM_StringToPicture(
            QByteArray::fromBase64(rows->field(QStringLiteral("imagemask")).stringValue().toLatin1()));
        racer->Enabled = rows->field(QStringLiteral("enabled")).booleanValue();
        // Every loaded racer starts inactive, while Enabled comes straight from the row.
        racer->Active = false;
        race.racers.append(racer);
    }
}
