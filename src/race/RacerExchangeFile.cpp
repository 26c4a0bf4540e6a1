#include "race/RacerExchangeFile.h"

#include <QFile>
#include <QTextStream>

#include "core/Database.h"
#include "core/Notifier.h"
#include "race/RacerLoader.h"

namespace {

constexpr int kFields = 14;
const char* const kSelect = "SELECT * from racer_table;";
/// Columns of a line, in order; the fourteenth is written and never read.
const char* const kColumns[kFields] = {"name",
                                       "uid",
                                       "scale",
                                       "chassis",
                                       "class",
                                       "make",
                                       "model",
                                       "motor",
                                       "image",
                                       "imagemask",
                                       "name_pronounce",
                                       "crystal",
                                       "email",
                                       "enabled"};

bool carriesBadly(const QString& text)
{
    return text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

namespace RacerExchangeFile {

QString suggestedName(const QString& clubName, const QDateTime& now)
{
    return clubName + QStringLiteral("_racecars_") + now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
           QStringLiteral(".txt");
}

ExportResult exportTo(Database& db, const QString& path)
{
    ExportResult result;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        GM_MsgBox(QStringLiteral("Could not write ") + path + QStringLiteral("\n\n") + file.errorString());
        return result;
    }
    const auto rows = db.sqlSelect(QLatin1String(kSelect));
    if (!rows) {
        GM_MsgBox(QStringLiteral("Failed to export, error in query.\n\n") + db.errorMessage() + QStringLiteral("\n\n") +
                  QLatin1String(kSelect));
        return result;
    }
    QTextStream out(&file);
    for (; !rows->eof(); rows->moveNext()) {
        if (rows->field(QStringLiteral("hidden")).booleanValue()) {
            continue;
        }
        QStringList fields;
        for (const char* column : kColumns) {
            fields.append(rows->field(QLatin1String(column)).stringValue());
        }
        fields.last() =
            rows->field(QStringLiteral("enabled")).booleanValue() ? QStringLiteral("1") : QStringLiteral("0");
        if (std::any_of(fields.cbegin(), fields.cend(), carriesBadly)) {
            result.leftOut.append(fields.first());
            continue;
        }
        out << fields.join(QLatin1Char(',')) << '\n';
        ++result.written;
    }
    out.flush();
    file.close();
    result.ok = file.error() == QFileDevice::NoError;
    if (!result.leftOut.isEmpty()) {
        GM_MsgBox(QStringLiteral("These racers were not exported, because one of their fields holds a comma or a "
                                 "line break:\n\n") +
                  result.leftOut.join(QLatin1Char('\n')));
    }
    return result;
}

ImportResult importFrom(Database& db, raceObject& race, const QString& path)
{
    ImportResult result;
    QFile file(path);
    result.opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (result.opened) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            QString line = in.readLine();
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
            QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() != kFields) {
                GM_MsgBox(QStringLiteral("Error importing, check file for valid format"));
                result.aborted = true;
                break;
            }
            if (fields[0].compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
                continue;
            }
            for (QString& field : fields) {
                if (field == QString(QChar(0))) {
                    field.clear();
                }
            }
            const auto same = db.sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE name == ? AND uid == ?"),
                                           {fields[0], fields[1]});
            if (same && !same->eof()) {
                GM_MsgBox(QStringLiteral("Error, duplicate racer import attempted"));
                continue;
            }
            const auto codeRows = db.sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE UID==?"), {fields[1]});
            const int enabled = codeRows && !codeRows->eof() ? 0 : 1;
            QVariantList params;
            for (int i = 0; i < kFields - 1; ++i) {
                params.append(fields[i]);
            }
            params.append(enabled);
            DatabaseTransaction transaction(db);
            db.sqlExecute(QStringLiteral("INSERT INTO racer_table(name,uid,scale,chassis,class,make,model,motor,image,"
                                         "imagemask,name_pronounce,crystal,email,enabled) VALUES "
                                         "(?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
                          params);
            if (db.error() || !transaction.commit()) {
                GM_MsgBox(QStringLiteral("Error, possible duplicate UID"));
                continue;
            }
            ++result.inserted;
        }
    }
    GM_FillRacersControlStructure(race);
    return result;
}

} // namespace RacerExchangeFile
