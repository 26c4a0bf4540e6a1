#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

/// Where the reports live: the folder "reports" (style sheets and the report folders) and the
/// folder "club_logo" (the club logo pictures), both beside the program unless a caller says else.
struct ReportPaths
{
    QString reportsFolder;
    QString clubLogoFolder;

    static ReportPaths besideProgram();
};

/// The name of a report folder made from a text (an event name): every character that is not
/// valid in a file name on the usual file systems (control characters, / \ : * ? " < > |) becomes
/// "-". The empty text, "." and ".." name no folder of their own and give nothing.
std::optional<QString> reportFolderName(const QString& name);

/// The bytes of a file, or nothing when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);

/// Writes the bytes as the whole file, replacing it only once everything is written.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

/// Copies a file into a folder under its own name, replacing a file of that name.
bool copyIntoFolder(const QString& file, const QString& folder);
