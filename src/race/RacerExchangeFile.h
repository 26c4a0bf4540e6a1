#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;
class raceObject;

/// The racer exchange file: the visible racers of one installation, one per line, fourteen
/// fields joined by "," (name, code, scale, chassis, class, make, model, motor, picture,
/// mask, spoken name, crystal, e-mail, enabled), no heading, no quoting. Colours, ids and
/// the hidden flag are not carried.
namespace RacerExchangeFile {

/// "<club>_racecars_<yyyy-MM-dd HH-mm-ss>.txt".
QString suggestedName(const QString& clubName, const QDateTime& now);

struct ExportResult
{
    bool ok = false;
    int written = 0;
    /// Names of the racers left out because a field holds "," or a line break, which the
    /// format cannot carry.
    QStringList leftOut;
};

/// Writes the visible racers into `path`, replacing it. A failing query shows "Failed to
/// export, error in query." with the database's message and leaves the file empty; racers
/// that the format cannot carry are left out and named in one notice.
ExportResult exportTo(Database& db, const QString& path);

struct ImportResult
{
    int inserted = 0;
    /// A line without fourteen fields ended the import ("Error importing, check file for
    /// valid format"); the racers of the lines before it stay. Also set when a failed write
    /// ended it, with nothing stored.
    bool aborted = false;
    bool opened = false;
};

/// Adds the racers of `path` that the table lacks (same name and code, letter case counted)
/// in one transaction; a racer is enabled only when no row has its code yet. A line without
/// fourteen fields ends the import and keeps the racers before it. A row a constraint refuses
/// is named as a possible duplicate code; any other failed write (a locked or full file) ends
/// the import with nothing stored and the database's own message. The duplicates, refused
/// rows and a bad line are named in one message (a bounded list). Then the race engine's
/// racer list is rebuilt from the table, also after an abort or an unreadable file, so the
/// engine always matches the table.
ImportResult importFrom(Database& db, raceObject& race, const QString& path);

} // namespace RacerExchangeFile
