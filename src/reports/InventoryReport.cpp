/*
 * Builds the racer inventory as an XML document and writes it out as report files.
 * racerInventoryDocument streams the club's name and logo, the translated headings and one record
 * per non-null racer into a byte array that carries a stylesheet processing instruction.
 * racerInventoryReport makes a time-stamped folder under the reports folder and reads the
 * inventory and indent sheets. It then copies the inventory sheet into that folder and hands the
 * document to writeReportPages, which writes the HTML and XML pages. Each failure is added to the
 * result's messages, and the function returns early without throwing.
 */
#include "reports/InventoryReport.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include "reports/RaceReportDocument.h"
#include "reports/XsltTransform.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"

QByteArray racerInventoryDocument(const QVector<raceCarPtr>& racers, const QString& logoFile, const QString& clubName)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    // The instruction names the sheet by a relative path, so the XML file resolves it only because
    // racerInventoryReport copies that sheet into the same folder.
    xml.writeProcessingInstruction(QStringLiteral("xml-stylesheet"),
                                   QStringLiteral("type='text/xsl' href='racerinventory.xsl'"));
    xml.writeStartElement(QStringLiteral("racers"));

    xml.writeStartElement(QStringLiteral("club"));
    writeReportElement(xml, "name", clubName);
    xml.writeEmptyElement(QStringLiteral("image"));
    // The path goes into the document as given; writeReportPages copies the logo into the report
    // folder by its file name alone.
    xml.writeAttribute(QStringLiteral("URI"), xmlSafeText(logoFile));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("translations"));
    for (const auto& [name, text] : Translations::inventoryReportLabels()) {
        xml.writeTextElement(name, xmlSafeText(text));
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("inventory"));
    for (const raceCarPtr& racer : racers) {
        // A null entry is skipped, so the inventory can hold fewer racer elements than the list
        // has entries.
        if (!racer) {
            continue;
        }
        xml.writeStartElement(QStringLiteral("racer"));
        writeReportElement(xml, "name", racer->theName);
        writeReportElement(xml, "class", racer->theClass);
        writeReportElement(xml, "chassis", racer->theChassis);
        writeReportElement(xml, "make", racer->theMake);
        writeReportElement(xml, "model", racer->theModel);
        writeReportElement(xml, "motor", racer->theMotor);
        writeReportElement(xml, "uid", racer->UID);
        writeReportElement(xml, "crystal", racer->theCrystal);
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

ReportFilesResult racerInventoryReport(const QVector<raceCarPtr>& racers,
                                       const QString& logoFile,
                                       const QString& clubName,
                                       const ReportPaths& paths,
                                       const QDateTime& now)
{
    ReportFilesResult result;
    // Colons are replaced so the time can be part of a folder name: 14:03:27 becomes 14-03-27. A
    // second report made within the same second reuses the folder.
    const QString folderName =
        QStringLiteral("Racer Inventory ") +
        now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('-'));
    const QDir reports(paths.reportsFolder);
    // The result of mkdir is not checked here: a folder that already exists is reused, and the
    // folder's existence is checked only after both sheets are read.
    reports.mkdir(folderName);
    const QString inventorySheetFile = reports.filePath(QStringLiteral("racerinventory.xsl"));
    const auto inventorySheet = readWholeFile(inventorySheetFile);
    const auto indentSheet = readWholeFile(reports.filePath(QStringLiteral("indent.xsl")));
    // Both sheets are needed before anything is written. If either is missing, the folder may
    // already exist but stays empty.
    if (!inventorySheet || !indentSheet) {
        result.messages.append(reportNotTransformedMessage());
        return result;
    }
    const QDir folder(reports.filePath(folderName));
    if (!folder.exists()) {
        result.messages.append(QStringLiteral("Error getting folder item!"));
        return result;
    }
    result.folder = folder.path();
    // The sheet is copied beside the XML page so that the processing instruction's relative href
    // finds it.
    copyIntoFolder(inventorySheetFile, folder.path());

    const QByteArray document = racerInventoryDocument(racers, logoFile, clubName);
    writeReportPages(result,
                     folder.path(),
                     QStringLiteral("racerinventory"),
                     document,
                     *inventorySheet,
                     *indentSheet,
                     logoFile,
                     paths);
    return result;
}
