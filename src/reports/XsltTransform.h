#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/// One style-sheet parameter: its name and its value as plain text (quoted for XPath here).
using XsltParameter = QPair<QByteArray, QString>;

/// The outcome of one transformation: the serialised result in the encoding that the style
/// sheet's xsl:output names, or the parser's and processor's messages.
struct XsltResult
{
    bool ok = false;
    QByteArray output;
    QString error;
};

/// Transforms an XML document, given as text, with a style sheet given as text (libxslt).
///
/// Neither text may reach the network (XML_PARSE_NONET, and the processor refuses network
/// reads and every file or folder write); entities are not expanded. Parameter values go
/// through xsltQuoteUserParams, so any text is passed as a string, never as an expression.
XsltResult
transformXml(const QByteArray& document, const QByteArray& styleSheet, const QList<XsltParameter>& parameters = {});
