#include "reports/RaceReportDocument.h"

#include <QXmlStreamWriter>

#include "race/RaceKinds.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"

namespace {

void element(QXmlStreamWriter& xml, const char* name, const QString& text)
{
    xml.writeTextElement(QLatin1String(name), xmlSafeText(text));
}

struct TypeText
{
    const char* stored;
    QString (*text)(const QString&);
};

QString lookUp(const QString& stored, std::initializer_list<TypeText> table)
{
    for (const TypeText& row : table) {
        if (stored.compare(QLatin1String(row.stored), Qt::CaseInsensitive) == 0) {
            return row.text(QString());
        }
    }
    return QString();
}

} // namespace

QString xmlSafeText(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff) {
            continue;
        }
        safe.append(c);
    }
    return safe;
}

QString raceTypeText(const QString& stored)
{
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
    xml.writeProcessingInstruction(QStringLiteral("xml-stylesheet"), QStringLiteral("type='text/xsl' href='race.xsl'"));
    xml.writeStartElement(QStringLiteral("race"));

    xml.writeStartElement(QStringLiteral("club"));
    element(xml, "name", data.clubName);
    xml.writeEmptyElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("URI"), xmlSafeText(data.logoUri));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("event"));
    element(xml, "name", data.eventName);
    element(xml, "type", data.raceType);
    element(xml, "lap_limit", data.lapLimit);
    element(xml, "time_limit", data.timeLimit);
    element(xml, "round_type", data.roundType);
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("translations"));
    for (const auto& [name, text] : Translations::raceReportLabels()) {
        xml.writeTextElement(name, xmlSafeText(text));
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("summary"));
    for (const ReportRacer& racer : data.racers) {
        xml.writeStartElement(QStringLiteral("racer"));
        element(xml, "name", racer.name);
        element(xml, "position", racer.position);
        if (racer.laps) {
            element(xml, "laps", *racer.laps);
        }
        if (racer.time) {
            element(xml, "time", *racer.time);
        }
        element(xml, "average", racer.average);
        element(xml, "best", racer.best);
        element(xml, "lapsleading", racer.lapsLeading);
        for (const ReportLap& lap : racer.lapInfo) {
            xml.writeStartElement(QStringLiteral("lapinfo"));
            element(xml, "lapnumber", lap.lapNumber);
            element(xml, "laptime", lap.lapDuration);
            element(xml, "timeatlap", lap.elapsedTime);
            element(xml, "laprank", lap.place);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}
