#pragma once

#include <QList>
#include <QString>

#include "core/WebService.h"

class Database;

/// The path of the contact message post on the maker's web service.
inline constexpr char kContactPostPath[] = "/bmrclients/messages/post/";

/// What the user typed into the contact form, as typed.
struct ContactEntries
{
    QString name;
    QString email;
    QString subject;
    QString message;
};

/// The system information the message carries.
struct ContactSystemInfo
{
    QString version;
    QString os;
    QString clubName;
    QString lapCounter;
    /// Rows of racer_table and race_table as text; empty when the count failed.
    QString racers;
    QString races;
};

/// The numbers of racers and races stored in the database, as text (empty for a failed count).
void GM_CountStoredRows(Database* db, ContactSystemInfo& info);

/// The form fields of the contact post: "name", "email", "subject", "message", "_formname". A
/// blank name, subject or message (only white space) takes its default; a text that is not blank
/// goes as typed, blanks around it included. The message ends in the system information block.
QList<FormField> GM_ContactForm(const ContactEntries& entries, const ContactSystemInfo& info);
