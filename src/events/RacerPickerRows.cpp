/*
 * Reads racer_table in one query and skips rows whose hidden column is true. Each other row's
 * columns are copied as text into a RacerPickerRow, with enabled kept as a flag.
 */
#include "events/RacerPickerRows.h"

#include "core/Database.h"
#include "core/Notifier.h"

std::optional<QList<RacerPickerRow>> readRacerPickerRows(Database& db)
{
    auto rs = db.sqlSelect(QStringLiteral("SELECT * FROM racer_table;"));
    if (!rs) {
        GM_MsgBox(QStringLiteral("Error in PopulateRacerListBox(): ") + db.errorMessage());
        return std::nullopt;
    }
    QList<RacerPickerRow> rows;
    for (; !rs->eof(); rs->moveNext()) {
        if (rs->field(QStringLiteral("hidden")).booleanValue()) {
            continue;
        }
        const auto text = [&rs](const char* column) { return rs->field(QLatin1String(column)).stringValue(); };
        // The values follow RacerPickerRow's field order; a change to either must keep the two
        // aligned.
        rows.append({text("racer_id"),
                     text("name"),
                     text("class"),
                     text("chassis"),
                     text("make"),
                     text("model"),
                     text("motor"),
                     text("uid"),
                     text("crystal"),
                     text("email"),
                     text("color"),
                     rs->field(QStringLiteral("enabled")).booleanValue()});
    }
    return rows;
}
