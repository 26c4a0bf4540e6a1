#pragma once

#include <QString>
#include <QVector>

/// One child node of a theme document's root, as the theme readers see it.
struct ThemeXmlSetting
{
    /// The element's name; "#comment", "#text" or "#pi" for the other kinds of node.
    QString name;
    /// False for an empty element, a comment, a processing instruction or stray text:
    /// nodes without a first child.
    bool hasValue = false;
    /// The text of the element's first child node.
    QString value;
};

enum class ThemeXmlStatus
{
    Ok,
    CannotOpen,
    Malformed, ///< not well-formed, or no root element
};

/// Reads the children of the root element of the XML file at path, in document order.
/// White space between the elements is dropped, so indented files read as written.
ThemeXmlStatus readThemeXml(const QString& path, QVector<ThemeXmlSetting>* settings);
