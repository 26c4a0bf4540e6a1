#include "race/RacerExchangeFile.h"

#include <QFile>
#include <QPair>
#include <QSet>
#include <QTextStream>

#include "core/BoundedList.h"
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

QString racerLabel(const QStringList& fields)
{
    return fields[0] + QStringLiteral(" (") + fields[1] + QLatin1Char(')');
}

/// The names and codes of the rows there are: the duplicate test and the enabled flag are
/// answered from these instead of two table scans per line, which made a big file crawl.
struct KnownRacers
{
    QSet<QPair<QString, QString>> nameAndCode;
    QSet<QString> codes;

    bool load(Database& db)
    {
        const auto rows = db.sqlSelect(QStringLiteral("SELECT name, uid FROM racer_table"));
        if (!rows) {
            return false;
        }
        for (; !rows->eof(); rows->moveNext()) {
            // A null never equals a value in SQL, so it matches no line.
            const DatabaseField uid = rows->field(QStringLiteral("uid"));
            if (uid.isNull()) {
                continue;
            }
            codes.insert(uid.stringValue());
            const DatabaseField name = rows->field(QStringLiteral("name"));
            if (!name.isNull()) {
                nameAndCode.insert({name.stringValue(), uid.stringValue()});
            }
        }
        return true;
    }
};

/// Reads the lines into one transaction: the racers before a line of the wrong shape are
/// kept, and a whole club's file is one commit instead of one per racer. Every problem of the
/// file is gathered into `message`, which the caller shows once the transaction has ended.
RacerExchangeFile::ImportResult importLines(Database& db, QFile& file, QString* message)
{
    RacerExchangeFile::ImportResult result;
    QStringList problems;
    QStringList duplicates;
    QStringList refused;
    KnownRacers known;
    DatabaseTransaction transaction(db);
    if (!known.load(db)) {
        *message = QStringLiteral("Error importing, ") + db.errorMessage();
        return result;
    }
    DatabaseStatement insert(db,
                             QStringLiteral("INSERT INTO racer_table(name,uid,scale,chassis,class,make,model,motor,"
                                            "image,imagemask,name_pronounce,crystal,email,enabled) VALUES "
                                            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?);"));
    QTextStream in(&file);
    int lineNumber = 0;
    bool writeFailed = false;
    while (!in.atEnd()) {
        QString line = in.readLine();
        ++lineNumber;
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() != kFields) {
            problems.append(QStringLiteral("Error importing, check file for valid format\n\nLine %1 does not "
                                           "hold %2 fields.")
                                .arg(lineNumber)
                                .arg(kFields));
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
        if (known.nameAndCode.contains({fields[0], fields[1]})) {
            duplicates.append(racerLabel(fields));
            continue;
        }
        QVariantList params;
        for (int i = 0; i < kFields - 1; ++i) {
            params.append(fields[i]);
        }
        params.append(known.codes.contains(fields[1]) ? 0 : 1);
        // A row a constraint refuses undoes only its own statement; the transaction goes on.
        // Any other failure (a locked or full file) would meet every row alike: the import ends.
        if (!insert.execute(params)) {
            if (!db.errorIsConstraint()) {
                problems.append(QStringLiteral("Error importing, no racer was stored: ") + db.errorMessage());
                writeFailed = true;
                result.inserted = 0;
                result.aborted = true;
                break;
            }
            refused.append(racerLabel(fields));
            continue;
        }
        known.codes.insert(fields[1]);
        known.nameAndCode.insert({fields[0], fields[1]});
        ++result.inserted;
    }
    // After a failed write nothing is kept: the transaction's destructor rolls it back.
    if (!writeFailed && result.inserted > 0 && !transaction.commit()) {
        problems.append(QStringLiteral("Error importing, no racer was stored: ") + db.errorMessage());
        result.inserted = 0;
    }
    QStringList parts;
    if (!duplicates.isEmpty()) {
        parts.append(QStringLiteral("Error, duplicate racer import attempted (%1):\n").arg(duplicates.size()) +
                     GM_BoundedList(duplicates));
    }
    if (!refused.isEmpty()) {
        parts.append(QStringLiteral("Error, possible duplicate UID (%1):\n").arg(refused.size()) +
                     GM_BoundedList(refused));
    }
    *message = (parts + problems).join(QStringLiteral("\n\n"));
    return result;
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
        QString message;
        result = importLines(db, file, &message);
        result.opened = true;
        if (!message.isEmpty()) {
            GM_MsgBox(message);
        }
    }
    GM_FillRacersControlStructure(race);
    return result;
}

} // namespace RacerExchangeFile
