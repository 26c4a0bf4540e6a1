/*
 * Parses one settings file with QXmlStreamReader into a flat list of the document element's direct
 * children, each with its name and its first child's value. It tracks element depth and gathers
 * the character tokens into one pending text. That text is flushed before every other token, so it
 * is counted at the depth where it ended, and blank text is dropped. On any parse error, or when
 * no element is found, fail() empties the list, so a caller gets the whole result or nothing.
 */
#include "prefs/XmlResourceReader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// The empty text counts as blank too, though flushText never passes one.
bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Clearing here drops the nodes gathered before the error.
bool XmlResourceReader::fail(const QString& message)
{
    m_children.clear();
    m_hasError = true;
    m_errorString = message;
    return false;
}

bool XmlResourceReader::read(const QString& path)
{
    // A reader used for a second file starts afresh.
    m_children.clear();
    m_hasError = false;
    m_errorString.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    QXmlStreamReader xml(&file);

    // depth 0: before the document element, 1: inside it, 2: inside one of its children.
    int depth = 0;
    bool seenDocumentElement = false;
    // A run of character tokens is one text node; entities may split it into several tokens.
    QString pendingText;

    // Trace of "<a>x</a>" inside the document element: "x" is gathered at depth 2; the EndElement
    // token flushes it into a's first child value, and only then does depth drop to 1.
    auto flushText = [&]() {
        if (pendingText.isEmpty()) {
            return;
        }
        if (!isBlank(pendingText)) {
            // Non-blank text lying directly in the document element becomes a "#text" node with no
            // value.
            if (depth == 1) {
                m_children.append({QStringLiteral("#text"), false, QString()});
            } else if (depth == 2 && !m_children.isEmpty() && !m_children.last().hasFirstChild) {
                m_children.last().hasFirstChild = true;
                m_children.last().firstChildValue = pendingText;
            }
        }
        pendingText.clear();
    };

    // A node other than plain text that is a direct child of the document element, or the
    // first child of one.
    auto otherNode = [&](const QString& name, const QString& value) {
        // Nodes nested deeper than depth 2 are ignored.
        if (depth == 1) {
            m_children.append({name, false, QString()});
        } else if (depth == 2 && !m_children.isEmpty() && !m_children.last().hasFirstChild) {
            m_children.last().hasFirstChild = true;
            m_children.last().firstChildValue = value;
        }
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // CDATA is left out here because it becomes a node of its own kind below.
        if (token == QXmlStreamReader::Characters && !xml.isCDATA()) {
            if (depth >= 1) {
                pendingText += xml.text();
            }
            continue;
        }
        flushText();
        switch (token) {
        case QXmlStreamReader::StartElement:
            // The document element's own name is never recorded.
            if (depth == 0) {
                seenDocumentElement = true;
            } else if (depth == 1) {
                m_children.append({xml.name().toString(), false, QString()});
            } else {
                // A child element gives its parent the empty text as first child value.
                otherNode(xml.name().toString(), QString());
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters: // CDATA section
            otherNode(QStringLiteral("#cdata-section"), xml.text().toString());
            break;
        case QXmlStreamReader::Comment:
            otherNode(QStringLiteral("#comment"), xml.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            // A processing instruction is recorded under its target, with its data as the value.
            otherNode(xml.processingInstructionTarget().toString(), xml.processingInstructionData().toString());
            break;
        // Start and end of document, DTD and the like add nothing, though they still end a pending
        // text.
        default:
            break;
        }
    }
    // The message carries the position of the error.
    if (xml.hasError()) {
        return fail(QStringLiteral("%1 (line %2, column %3)")
                        .arg(xml.errorString())
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber()));
    }
    // This catches a parse that ended without any element even though the reader reported no
    // error.
    if (!seenDocumentElement) {
        return fail(QStringLiteral("The document has no document element"));
    }
    return true;
}
