/*
 * Reads a theme file's XML with a streaming reader and flattens the root element's children into a
 * list of settings in document order. A depth counter tells the root (depth 0), its children (1)
 * and their contents (2) apart. For each setting only its first child node counts. Text is
 * gathered across pieces until a nested element, comment or processing instruction ends it. A
 * parse error or a missing root empties the list and returns Malformed.
 */
#include "themes/ThemeXml.h"

#include <QFile>
#include <QXmlStreamReader>

ThemeXmlStatus readThemeXml(const QString& path, QVector<ThemeXmlSetting>* settings)
{
    // Cleared first, so a caller never keeps the settings of an earlier read, not even on
    // CannotOpen.
    settings->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return ThemeXmlStatus::CannotOpen;
    }
    QXmlStreamReader xml(&file);
    // The number of open elements: 0 before the root, 1 inside the root, 2 inside a setting.
    int depth = 0;
    bool sawRoot = false;
    // While inside a child of the root: whether its first child node was met yet, and
    // whether that node is text still being gathered (entities and CDATA come in pieces).
    bool firstSeen = false;
    bool gatheringText = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (depth == 0) {
                sawRoot = true;
            } else if (depth == 1) {
                // A new setting starts without a value; its first child node, whatever its kind,
                // sets hasValue.
                settings->append({xml.name().toString(), false, QString()});
                firstSeen = false;
                gatheringText = false;
            } else if (depth == 2 && !firstSeen) {
                // An element's node value is empty, but it is a first child.
                settings->last().hasValue = true;
                firstSeen = true;
            }
            // A nested element ends gathering. In <a>x<b/>y</a> the value stays "x", since "y"
            // arrives with gathering off.
            if (depth == 2) {
                gatheringText = false;
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (depth == 2) {
                gatheringText = false;
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth == 1) {
                // White space between settings is dropped. Other stray text becomes a "#text"
                // setting without a value, which the importer rejects.
                if (!xml.isWhitespace()) {
                    settings->append({QStringLiteral("#text"), false, QString()});
                }
            } else if (depth == 2) {
                if (!firstSeen) {
                    firstSeen = true;
                    gatheringText = true;
                    settings->last().hasValue = true;
                }
                // Text that arrives as several Characters tokens is appended into one value.
                if (gatheringText) {
                    settings->last().value += xml.text();
                }
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 1) {
                settings->append(
                    {token == QXmlStreamReader::Comment ? QStringLiteral("#comment") : QStringLiteral("#pi"),
                     false,
                     QString()});
            } else if (depth == 2) {
                if (!firstSeen) {
                    firstSeen = true;
                    settings->last().hasValue = true;
                }
                // A comment or instruction ends gathering, so <a>x<!--c-->y</a> reads as "x".
                gatheringText = false;
            }
            break;
        default:
            break;
        }
    }
    // A partial list is never returned: errors found late still discard every setting read so far.
    if (xml.hasError() || !sawRoot) {
        settings->clear();
        return ThemeXmlStatus::Malformed;
    }
    return ThemeXmlStatus::Ok;
}
