/*
 * Tests transformXml: string parameters must come out as literal text, each kind of broken input
 * must fail with a telling error and no output, and nothing may be fetched over the network.
 */
#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "QtPrinters.h"
#include "reports/XsltTransform.h"

namespace {

// A text-output sheet that writes the parameter who and the text of doc in brackets, split by a
// bar, so one string shows both inputs.
const QByteArray kEcho = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:param name="who"/>
  <xsl:template match="/">[<xsl:value-of select="$who"/>|<xsl:value-of select="/doc"/>]</xsl:template>
</xsl:stylesheet>)";

} // namespace

TEST(XsltTransform, PassesParametersAsPlainStrings)
{
    // Both quote characters at once: text that xsltQuoteUserParams must carry, not evaluate.
    const XsltResult result =
        transformXml("<doc>Zoë</doc>", kEcho, {{"who", QStringLiteral("O'Brien \"Fast\" & <Co>")}});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The apostrophe, double quotes, ampersand and angle brackets come back unchanged, and the
    // non-ASCII document text survives the UTF-8 round trip.
    EXPECT_EQ(QString::fromUtf8(result.output), QStringLiteral("[O'Brien \"Fast\" & <Co>|Zoë]"));
}

TEST(XsltTransform, ReportsBrokenInputWithoutOutput)
{
    struct Case
    {
        const char* what;
        QByteArray document;
        QByteArray sheet;
        const char* error;
    };

    const Case cases[] = {
        {"empty document", "", kEcho, "document is empty"},
        {"broken document", "<doc>", kEcho, "not well-formed"},
        {"empty sheet", "<doc/>", "", "style sheet is empty"},
        {"sheet not XML", "<doc/>", "<xsl:stylesheet", "not well-formed"},
        {"not XSLT", "<doc/>", "<html/>", "not valid XSLT"},
        {"run-time error",
         "<doc/>",
         R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
              <xsl:template match="/"><xsl:message terminate="yes">stop</xsl:message></xsl:template>
            </xsl:stylesheet>)",
         "transformation failed"},
    };
    // Each case must fail, leave the output empty and name its cause with the given phrase; the
    // case name tags any failed expectation.
    for (const Case& c : cases) {
        const XsltResult result = transformXml(c.document, c.sheet);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.output.isEmpty()) << c.what;
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << c.what << ": " << result.error.toStdString();
    }
}

TEST(XsltTransform, NeverReachesTheNetworkNorExpandsEntities)
{
    LoopbackHttpServer server;
    const QByteArray url = "http://" + server.hostAndPort().toLatin1() + "/x.xml";
    // The document's external entity and the sheet's document() call both point at the loopback
    // server, so either path would show up there as a request.
    const QByteArray document = "<!DOCTYPE doc [<!ENTITY secret SYSTEM \"" + url + "\">]><doc>&secret;</doc>";
    const QByteArray sheet = R"x(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
          <xsl:output method="text"/>
          <xsl:template match="/">[<xsl:value-of select="count(document(')x" +
                             url + R"x('))"/>]</xsl:template>
        </xsl:stylesheet>)x";

    const XsltResult result = transformXml(document, sheet);

    // Waits up to 500 ms for one request; none may arrive, and the load must be reported as
    // refused.
    EXPECT_FALSE(server.waitForRequests(1, 500));
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QLatin1String("refused"))) << result.error.toStdString();
}
