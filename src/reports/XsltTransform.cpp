/*
 * Runs one XSLT transformation on in-memory texts with libxml2 and libxslt. The libraries are
 * prepared once per process, and their error output during the call is gathered into a string.
 * Then the style sheet is parsed, the document is parsed, the parameters are quoted, the style
 * sheet is applied and the result is serialised. A step that fails frees what was already built
 * and returns its own heading with the gathered detail.
 */
#include "reports/XsltTransform.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace {

// NONET stops any load from the network while parsing. NOCDATA turns CDATA sections into plain
// text nodes. The context gets the same options, so documents the style sheet loads are read the
// same way.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

void prepareLibraries()
{
    static std::once_flag once;
    // call_once runs the setup a single time even when several threads transform at once. The
    // prefs made the default then apply to every transform context created later.
    std::call_once(once, [] {
        xmlInitParser();
        // Style sheets lie beside the program: they may read local files (xsl:import), nothing more.
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

/// Collects the libraries' generic error messages of one transformation.
void collectError(void* context, const char* format, ...)
{
    // A longer message is cut to 1023 bytes; vsnprintf still ends the buffer with a terminator.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Messages are appended as they arrive, with nothing added between calls.
    static_cast<QString*>(context)->append(QString::fromUtf8(buffer));
}

/// Routes the error output of libxml2 and libxslt into `sink` for its lifetime.
class ErrorCapture
{
public:
    // Both libraries write into the same sink, so their messages stay in the order they arrived.
    explicit ErrorCapture(QString* sink)
    {
        xmlSetGenericErrorFunc(sink, collectError);
        xsltSetGenericErrorFunc(sink, collectError);
    }

    // Null handlers restore the libraries' default output, so nothing writes into the string after
    // it goes out of scope.
    ~ErrorCapture()
    {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }

    // A copy would reset the handlers a second time when it was destroyed.
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
};

QString failure(const QString& what, const QString& detail)
{
    const QString trimmed = detail.trimmed();
    // For example, the heading "The transformation failed" with detail " bad expression\n" gives
    // "The transformation failed: bad expression". Blank detail gives the heading alone.
    return trimmed.isEmpty() ? what : what + QStringLiteral(": ") + trimmed;
}

} // namespace

XsltResult
transformXml(const QByteArray& document, const QByteArray& styleSheet, const QList<XsltParameter>& parameters)
{
    prepareLibraries();
    XsltResult result;
    QString messages;
    // It is set up before any parsing, so every library message of this call is caught.
    ErrorCapture capture(&messages);

    if (styleSheet.isEmpty()) {
        result.error = QStringLiteral("The style sheet is empty");
        return result;
    }
    if (document.isEmpty()) {
        result.error = QStringLiteral("The document is empty");
        return result;
    }

    // The name serves as the document's URL in the libraries' messages and references.
    xmlDocPtr styleDoc =
        xmlReadMemory(styleSheet.constData(), int(styleSheet.size()), "stylesheet.xsl", nullptr, kParseOptions);
    if (!styleDoc) {
        result.error = failure(QStringLiteral("The style sheet is not well-formed XML"), messages);
        return result;
    }
    // On success the style sheet owns its document.
    xsltStylesheetPtr style = xsltParseStylesheetDoc(styleDoc);
    // On failure the document is still owned here, so it is freed. After success, freeing the
    // style sheet frees it too, which is why styleDoc is never freed further down.
    if (!style) {
        xmlFreeDoc(styleDoc);
        result.error = failure(QStringLiteral("The style sheet is not valid XSLT"), messages);
        return result;
    }

    xmlDocPtr doc = xmlReadMemory(document.constData(), int(document.size()), "document.xml", nullptr, kParseOptions);
    if (!doc) {
        xsltFreeStylesheet(style);
        result.error = failure(QStringLiteral("The document is not well-formed XML"), messages);
        return result;
    }

    // A null context leaves output null, which is reported below as a failed transformation.
    xsltTransformContextPtr context = xsltNewTransformContext(style, doc);
    xmlDocPtr output = nullptr;
    if (context) {
        xsltSetCtxtParseOptions(context, kParseOptions);
        // The texts hold names and UTF-8 values, alternating, and the pointer list ends with null,
        // as xsltQuoteUserParams expects. For example, ("title", "A's") gives {"title", "A's",
        // null}, and the value is passed as a string, not evaluated.
        std::vector<QByteArray> texts;
        texts.reserve(size_t(parameters.size()) * 2);
        std::vector<const char*> pointers;
        pointers.reserve(texts.capacity() + 1);
        for (const XsltParameter& parameter : parameters) {
            texts.push_back(parameter.first);
            texts.push_back(parameter.second.toUtf8());
        }
        for (const QByteArray& text : texts) {
            pointers.push_back(text.constData());
        }
        pointers.push_back(nullptr);
        // If quoting fails, nothing is applied and output stays null.
        if (xsltQuoteUserParams(context, pointers.data()) == 0) {
            output = xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, context);
        }
        // A tree returned while the context records an error or a stop is dropped, so a partial
        // result is never returned as success.
        if (output && context->state != XSLT_STATE_OK) {
            xmlFreeDoc(output);
            output = nullptr;
        }
        xsltFreeTransformContext(context);
    }

    if (output) {
        xmlChar* bytes = nullptr;
        int length = 0;
        // The tree is written with the style sheet's xsl:output settings, so the bytes are in the
        // encoding it names.
        if (xsltSaveResultToString(&bytes, &length, output, style) == 0) {
            result.ok = true;
            result.output = QByteArray(reinterpret_cast<const char*>(bytes), length);
        } else {
            result.error = failure(QStringLiteral("The result could not be written"), messages);
        }
        xmlFree(bytes);
        xmlFreeDoc(output);
    } else {
        result.error = failure(QStringLiteral("The transformation failed"), messages);
    }
    // The document is freed last, with the style sheet, which also frees styleDoc.
    xmlFreeDoc(doc);
    xsltFreeStylesheet(style);
    return result;
}
