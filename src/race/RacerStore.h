#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Database;
class raceObject;

/// The values of the racer form: one racer_table row as the edit-racers page shows it.
struct RacerFields
{
    QString name;
    /// name_pronounce; empty means the name itself is spoken.
    QString spokenName;
    QString uid;
    QString scale;
    QString chassis;
    QString className;
    QString make;
    QString model;
    QString motor;
    QString crystal;
    QString email;
    bool enabled = true;
    QColor color = QColor(184, 184, 184);
    /// The car picture and its mask; a null image is "no picture".
    QImage image;
    QImage imageMask;
};

/// A racer as stored: its key, which names its record in the race engine's racer list, and its
/// fields.
struct StoredRacer
{
    int racerId = 0;
    bool hidden = false;
    RacerFields fields;
};

/// One row of the racer list of the edit-racers page: the twelve column texts and the enabled box.
struct RacerListRow
{
    QStringList cells;
    bool enabled = false;
};

/// The racers of racer_table and the race engine's racer list, kept in step.
///
/// Every value reaches SQL bound, so a quote in a name or code is a character like any other.
/// A write of several statements is one transaction: on a database error nothing of it stays,
/// the race engine's list is left as it was and the caller gets the database's message. The
/// engine's list changes only after the commit. Both objects must outlive this one.
class RacerStore
{
public:
    RacerStore(Database& db, raceObject& race);

    /// Texts that the racer form treats as "no name" or "no code" at the save button.
    static bool isMissingNameOrCode(const QString& text);

    /// The racer of this id, or nothing when the row cannot be read.
    std::optional<StoredRacer> load(int racerId);
    /// The racers that are not hidden, in table order; nothing after a database error (the
    /// message is in *error).
    std::optional<QVector<RacerListRow>> listRows(QString* error = nullptr);
    /// Every distinct transponder code, hidden racers included, ascending.
    std::optional<QStringList> transponderCodes(QString* error = nullptr);

    /// Writes the form into the stored racer's row: an enabled racer first disables every row
    /// of its code. Then the engine's record of the racer's id takes the form's values; with the
    /// box ticked every record of the new code is disabled first. The picture columns are
    /// written only when the form holds a picture. False with the database's message in *error
    /// when any statement or the commit fails.
    bool save(const StoredRacer& stored, const RacerFields& form, QString* error = nullptr);

    /// Makes the blank racer (the row with an empty name) visible and enabled, inserting it when
    /// there is none, and gives the engine's list one record of it: a record of that id that is
    /// already there is reset instead of a second one being appended. The racer id, or nothing
    /// with the database's message in *error.
    std::optional<int> createBlank(const QImage& emptyRacerPicture, QString* error = nullptr);

    /// Copies a racer as "Copy of " + its name with all its settings; the copy becomes the only
    /// enabled racer of its code. Disabling the others and inserting the copy are one
    /// transaction. Shows "Can not copy this racer", "Error copying racer" or "Error selecting
    /// copied racer" and gives the empty text on failure; else the copy's racer id.
    QString copyRacer(const QString& racerId);

    /// Hides and disables the racer's row and removes the engine's record of its id from the
    /// racer list. False with the database's message in *error.
    bool hide(const StoredRacer& stored, QString* error = nullptr);

    /// A car picture fitted into the 100 x 40 box, proportions kept; one that fits is unchanged.
    static QImage fitCarPicture(const QImage& picture);
    /// The car picture with its mask applied (black shows the picture, white hides it, drawn
    /// from the top left at the mask's own size); the picture itself when either is missing.
    static QImage maskedPicture(const QImage& picture, const QImage& mask);

private:
    Database& m_db;
    raceObject& m_race;
};
