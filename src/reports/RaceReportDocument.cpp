/*
 * Builds the race report's XML document from data whose texts are already worded, and supplies the
 * helpers that word stored race and round types. raceReportDocument streams club, event,
 * translations and summary into one byte array with QXmlStreamWriter. Every text and the logo
 * attribute pass through xmlSafeText, so characters XML 1.0 cannot hold are dropped rather than
 * written. Numeric fields go through writeNumberElement, which first turns the stored number text
 * into its readable form.
 */
#include "reports/RaceReportDocument.h"

#include <QXmlStreamWriter>

#include "race/RaceKinds.h"
#include "race/RaceNumbers.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"

namespace {

// One row of a lookup table: the stored name to match and the translation function that gives its
// text.
struct TypeText
{
    const char* stored;
    QString (*text)(const QString&);
};

// Returns the text of the first row whose stored name equals `stored` ignoring letter case,
// calling its translation with an empty argument; no match gives the empty text.
QString lookUp(const QString& stored, std::initializer_list<TypeText> table)
{
    for (const TypeText& row : table) {
        if (stored.compare(QLatin1String(row.stored), Qt::CaseInsensitive) == 0) {
            return row.text(QString());
        }
    }
    return QString();
}

/// Writes a value that may be a stored number, carrying at most 15 significant digits.
void writeNumberElement(QXmlStreamWriter& xml, const char* name, const QString& text)
{
    writeReportElement(xml, name, RaceNumbers::readable(text));
}

} // namespace

void writeReportElement(QXmlStreamWriter& xml, const char* name, const QString& text)
{
    xml.writeTextElement(QLatin1String(name), xmlSafeText(text));
}

QString xmlSafeText(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Drops code units below U+0020 other than tab, line feed and carriage return, and U+FFFE
        // and U+FFFF; surrogate pairs pass through unchanged.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff) {
            continue;
        }
        safe.append(c);
    }
    return safe;
}

QString raceTypeText(const QString& stored)
{
    // RaceType::Unknown leaves the switch and falls through to the empty text, so a stored type
    // that raceTypeOf does not recognise gives an empty type element.
    switch (raceTypeOf(stored)) {
    case RaceType::Timed:
        return Translations::t_timed(QString());
    case RaceType::Lap:
        return Translations::t_lap(QString());
    case RaceType::LapAndTimed:
        return Translations::t_lapandtimed(QString());
    case RaceType::StaggeredTime:
        return Translations::t_staggeredtime(QString());
    case RaceType::FreePlay:
        return Translations::t_freeplay(QString());
    case RaceType::Unknown:
        break;
    }
    return QString();
}

QString roundTypeText(const QString& stored)
{
    // Matching ignores letter case, so "main" and "MAIN" both give the t_main text.
    return lookUp(stored,
                  {{"Practice", &Translations::t_practice},
                   {"Heat", &Translations::t_heat},
                   {"Qualifier", &Translations::t_qualifier},
                   {"Main", &Translations::t_main}});
}

QByteArray raceReportDocument(const RaceReportData& data)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    // The relative href makes a browser that opens the XML apply the race.xsl lying in the same
    // folder as the document.
    xml.writeProcessingInstruction(QStringLiteral("xml-stylesheet"), QStringLiteral("type='text/xsl' href='race.xsl'"));
    xml.writeStartElement(QStringLiteral("race"));

    xml.writeStartElement(QStringLiteral("club"));
    writeReportElement(xml, "name", data.clubName);
    // The image element is empty and carries the logo only as its URI attribute, filtered like the
    // element texts.
    xml.writeEmptyElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("URI"), xmlSafeText(data.logoUri));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("event"));
    writeReportElement(xml, "name", data.eventName);
    writeReportElement(xml, "type", data.raceType);
    writeNumberElement(xml, "lap_limit", data.lapLimit);
    writeNumberElement(xml, "time_limit", data.timeLimit);
    writeReportElement(xml, "round_type", data.roundType);
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("translations"));
    // The label names become element names as they stand; only their texts pass through
    // xmlSafeText.
    for (const auto& [name, text] : Translations::raceReportLabels()) {
        xml.writeTextElement(name, xmlSafeText(text));
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("summary"));
    for (const ReportRacer& racer : data.racers) {
        xml.writeStartElement(QStringLiteral("racer"));
        writeReportElement(xml, "name", racer.name);
        writeNumberElement(xml, "position", racer.position);
        // A missing laps or time value leaves its element out rather than writing it empty; time
        // is written as text, not through RaceNumbers::readable.
        if (racer.laps) {
            writeNumberElement(xml, "laps", *racer.laps);
        }
        if (racer.time) {
            writeReportElement(xml, "time", *racer.time);
        }
        writeNumberElement(xml, "average", racer.average);
        writeNumberElement(xml, "best", racer.best);
        writeNumberElement(xml, "lapsleading", racer.lapsLeading);
        // The lapinfo elements nest inside their racer after lapsleading, one per entry, in
        // lapInfo's order.
        for (const ReportLap& lap : racer.lapInfo) {
            xml.writeStartElement(QStringLiteral("lapinfo"));
            writeNumberElement(xml, "lapnumber", lap.lapNumber);
            writeNumberElement(xml, "laptime", lap.lapDuration);
            writeNumberElement(xml, "timeatlap", lap.elapsedTime);
            writeNumberElement(xml, "laprank", lap.place);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    // This closes race; writeEndDocument then ends the document, and the bytes hold UTF-8,
    // QXmlStreamWriter's default encoding.
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}
