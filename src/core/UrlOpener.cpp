/*
 * Keeps one process-wide opener pointer that GM_OpenUrl forwards each call to; the logging
 * fallback answers false.
 */
#include "core/UrlOpener.h"

#include <QDebug>

namespace {

class LogUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override
    {
        qWarning().noquote() << url.toString() << "(no URL opener installed: not opened)";
        return false;
    }
};

LogUrlOpener s_logOpener;
UrlOpener* s_opener = &s_logOpener;

} // namespace

void GM_SetUrlOpener(UrlOpener* opener)
{
    // Null puts the fallback back, so s_opener is never null.
    s_opener = opener ? opener : &s_logOpener;
}

UrlOpener* GM_UrlOpener()
{
    return s_opener;
}

bool GM_OpenUrl(const QUrl& url)
{
    return s_opener->openUrl(url);
}
