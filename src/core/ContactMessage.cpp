/*
 * Builds the field list of a contact form submission, with the user's entries and a system info
 * block appended to the message. GM_CountStoredRows fills that block's racer and race counts from
 * the database.
 */
#include "core/ContactMessage.h"

#include "core/Database.h"

namespace {

QString orDefault(const QString& text, const char* fallback)
{
    // Text that is only white space counts as empty, but text with content is returned untrimmed.
    return text.trimmed().isEmpty() ? QString::fromLatin1(fallback) : text;
}

// Empty when there is no connected database, when the query gives no result set or when it returns
// no row; the count is read from the column named after the expression itself.
QString countOf(Database* db, const char* sql)
{
    if (!db || !db->isConnected()) {
        return {};
    }
    std::unique_ptr<RecordSet> rows = db->sqlSelect(QString::fromLatin1(sql));
    if (!rows || rows->eof()) {
        return {};
    }
    return rows->field(QStringLiteral("COUNT(*)")).stringValue();
}

} // namespace

void GM_CountStoredRows(Database* db, ContactSystemInfo& info)
{
    info.racers = countOf(db, "SELECT COUNT(*) FROM racer_table");
    info.races = countOf(db, "SELECT COUNT(*) FROM race_table");
}

QList<FormField> GM_ContactForm(const ContactEntries& entries, const ContactSystemInfo& info)
{
    // The defaulted name is used both in the name field and in the system info, while the email is
    // passed as entered, empty included.
    const QString name = orDefault(entries.name, "No Name");
    const QString subject = QStringLiteral("[BMRContact] ") + orDefault(entries.subject, "No Subject");
    const QString lineEnd = QStringLiteral("\n");
    // The message is the user's text and a blank line, then one "key: value" line per system-info
    // item, joined with \n and with no trailing line end; empty values still get their key.
    const QString message = orDefault(entries.message, "No Message") + lineEnd + lineEnd +
                            QStringLiteral("System Info") + lineEnd + QStringLiteral("name: ") + name + lineEnd +
                            QStringLiteral("version: ") + info.version + lineEnd + QStringLiteral("os: ") + info.os +
                            lineEnd + QStringLiteral("clubName: ") + info.clubName + lineEnd +
                            QStringLiteral("lapCounter: ") + info.lapCounter + lineEnd + QStringLiteral("racers: ") +
                            info.racers + lineEnd + QStringLiteral("races: ") + info.races;
    // A fixed _formname field is sent along with the four entries.
    return {{QStringLiteral("name"), name},
            {QStringLiteral("email"), entries.email},
            {QStringLiteral("subject"), subject},
            {QStringLiteral("message"), message},
            {QStringLiteral("_formname"), QStringLiteral("messages/create")}};
}
