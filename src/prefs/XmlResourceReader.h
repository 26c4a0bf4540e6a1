#pragma once

#include <QString>
#include <QVector>

/// One direct child node of a resource file's document element.
struct XmlResourceNode
{
    /// The element's name; "#text", "#cdata-section", "#comment" or "#processing-instruction"
    /// for nodes that are not elements, so that they never match a setting name.
    QString name;
    /// Whether the node has a first child (an element with content).
    bool hasFirstChild = false;
    /// The value of that first child: its text, or the empty text for a child element.
    QString firstChildValue;
};

/// Reads the settings files beside the program ("preferences.xml", "crystals.xml",
/// "raceparts.xml", spoken-phrase files), which all share one layout: only the direct children
/// of the document element count (its own name does not), and of each only its name and the
/// value of its first child. White space between elements is dropped, so an indented file
/// reads like a compact one.
///
/// The whole document is parsed before anything is handed out: a file that is not well-formed
/// gives an error and no nodes at all.
class XmlResourceReader
{
public:
    /// Parses the file; hasError() tells whether it could be read.
    bool read(const QString& path);

    bool hasError() const
    {
        return m_hasError;
    }

    QString errorString() const
    {
        return m_errorString;
    }

    /// The direct children of the document element, in document order.
    const QVector<XmlResourceNode>& children() const
    {
        return m_children;
    }

private:
    bool fail(const QString& message);

    QVector<XmlResourceNode> m_children;
    bool m_hasError = false;
    QString m_errorString;
};
