/*
 * Checks how a report mail becomes SMTP text. composeMailMessage builds the header block and a
 * base64 body from a MailMessage, a date and a message id, and SmtpSink::parse reads that text
 * back so the decoded body and single headers can be compared. newMessageId and sanitizeMailText
 * are tested on their own. SmtpSettings::fromPreferences is tested through the preferences that
 * ReportsFixture provides.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ReportsFixture.h"
#include "SmtpSink.h"
#include "reports/MailMessage.h"

TEST(MailMessage, ComposesHeadersAndABase64HtmlBodyWithCrlfLines)
{
    // The leading 7 is the message id. The body holds a non-ASCII letter, a bare newline and a
    // line that starts with a dot, all of which must come through the base64 body unchanged.
    const MailMessage message{7,
                              QStringLiteral("club@example.org"),
                              QStringLiteral("ann@example.org"),
                              QStringLiteral("Riverside RC, Sunday Final"),
                              QStringLiteral("<p>Zoë\n.</p>")};
    // A fixed offset of 3600 seconds makes the Date header exactly "+0100", so it can be compared
    // as text.
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 3, 27), QTimeZone(3600));

    const QByteArray text = composeMailMessage(message, date, QStringLiteral("<id-1@example.org>"));

    // Takes everything up to and including the first blank line, which is the whole header block,
    // and compares it in one piece, so the header order matters too.
    EXPECT_EQ(text.left(text.indexOf("\r\n\r\n") + 4).toStdString(),
              "Date: Tue, 05 Mar 2024 14:03:27 +0100\r\n"
              "From: club@example.org\r\n"
              "To: ann@example.org\r\n"
              "Message-ID: <id-1@example.org>\r\n"
              "Subject: Riverside RC, Sunday Final\r\n"
              "X-Mailer: Brenmoor Racing SMTP\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/html; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "\r\n");
    EXPECT_EQ(SmtpSink::parse(text).body, QStringLiteral("<p>Zoë\n.</p>").toUtf8());
    // No two line feeds sit side by side anywhere, because every line, the blank separator
    // included, ends in CRLF.
    EXPECT_FALSE(text.contains("\n\n"));
}

TEST(MailMessage, NonAsciiSubjectsAreEncodedWordsThatNeverSplitACharacter)
{
    // The 40 extra é characters, each two bytes in UTF-8, make the subject too long for one
    // encoded word, so it must be split.
    const QString subject = QStringLiteral("Résultats du Club Ærøskøbing, Finale – ") + QString(40, QChar(0x00e9));
    const MailMessage message{1, QStringLiteral("a@b.c"), QStringLiteral("d@e.f"), subject, QStringLiteral("x")};

    const QByteArray text = composeMailMessage(message, QDateTime::currentDateTime(), newMessageId(message.from));
    const QByteArray header = SmtpSink::parse(text).header("Subject");

    QByteArray decoded;
    for (const QByteArray& word : header.split(' ')) {
        // Each space-separated piece must be a complete B-encoded UTF-8 word of at most 75
        // characters.
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
        ASSERT_LE(word.size(), 75);
        // Drops the 10-character "=?UTF-8?B?" prefix and the 2-character "?=" suffix before
        // decoding.
        const QByteArray part = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // A UTF-8 sequence cut in two does not survive the round trip through QString, because the
        // decoder replaces the broken bytes.
        EXPECT_TRUE(QString::fromUtf8(part).toUtf8() == part) << "a character was split";
        decoded += part;
    }
    EXPECT_EQ(QString::fromUtf8(decoded), subject);
}

TEST(MailMessage, MessageIdsAreUniqueAndCarryTheSenderDomain)
{
    const QString first = newMessageId(QStringLiteral("club@racing.example.org"));
    // Two ids made from the same sender must still differ.
    EXPECT_NE(first, newMessageId(QStringLiteral("club@racing.example.org")));
    EXPECT_TRUE(first.startsWith(QLatin1Char('<')) && first.endsWith(QLatin1String("@racing.example.org>")));
    // An empty sender gives the fallback domain.
    EXPECT_TRUE(newMessageId(QString()).endsWith(QLatin1String("@brenmoor.invalid>")));
}

TEST(MailMessage, SanitizingRemovesControlCharactersOnly)
{
    // The tab, CR, LF and 0x01 are dropped without any replacement, so the "Bcc:" text stays
    // inside the value and cannot start a header line of its own.
    EXPECT_EQ(sanitizeMailText(QStringLiteral("Ann\t<a@b.c>\r\nBcc: x@y.z\x01")),
              QStringLiteral("Ann<a@b.c>Bcc: x@y.z"));
    // Non-ASCII letters and plain spaces are kept.
    EXPECT_EQ(sanitizeMailText(QStringLiteral("Zoë ü")), QStringLiteral("Zoë ü"));
}

class SmtpSettingsTest : public ReportsFixture
{
};

TEST_F(SmtpSettingsTest, SettingsComeFromThePreferencesWithTheSenderDerivedFromTheServer)
{
    // The trailing newline on the server and the tab in the password show that the server is
    // trimmed but the password is not.
    prefs->write(QStringLiteral("emailServer"), QStringLiteral("smtp.example.org\n"));
    prefs->write(QStringLiteral("emailUsername"), QStringLiteral("club"));
    prefs->write(QStringLiteral("emailPassword"), QStringLiteral("se\tcret"));
    // The port is stored as a double and read back as an integer.
    prefs->write(QStringLiteral("emailPort"), 587.0);
    prefs->write(QStringLiteral("emailEncrypt"), true);

    SmtpSettings settings = SmtpSettings::fromPreferences(*prefs);

    EXPECT_EQ(settings.server, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(settings.password, QStringLiteral("se\tcret"));
    EXPECT_EQ(settings.port, 587);
    EXPECT_TRUE(settings.encrypt);
    // No emailFrom is written, so the sender is built from the server name.
    EXPECT_EQ(settings.from, QStringLiteral("racereport@smtp.example.org"));
    EXPECT_TRUE(settings.complete());
    // A zero port alone is enough to make the settings incomplete.
    settings.port = 0;
    EXPECT_FALSE(settings.complete());
}
