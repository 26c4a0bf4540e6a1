#pragma once

#include <QList>
#include <QString>
#include <optional>

class Database;

/// One racer as the racer picker lists it: the racer_table columns it shows, as text.
struct RacerPickerRow
{
    QString racerId;
    QString name;
    QString className;
    QString chassis;
    QString make;
    QString model;
    QString motor;
    QString uid;
    QString crystal;
    QString email;
    QString color; ///< "r,g,b", as stored
    bool enabled = false;
};

/// Every racer of racer_table that is not hidden, enabled or not, in the table's order. When the
/// query fails, shows "Error in PopulateRacerListBox(): " with the database's message and
/// returns nothing, so the picker keeps the rows it has.
std::optional<QList<RacerPickerRow>> readRacerPickerRows(Database& db);
