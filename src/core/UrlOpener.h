#pragma once

#include <QUrl>

/// How lower layers open a document or web address in the system's default program without
/// knowing about the desktop. The program installs one that calls QDesktopServices::openUrl
/// (never a shell); tests install a recording one.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    /// Hands the URL to the default program; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
};

/// Installs the opener (not owned); null restores the default, which logs and opens nothing.
void GM_SetUrlOpener(UrlOpener* opener);
UrlOpener* GM_UrlOpener();

/// Opens the URL through the installed opener.
bool GM_OpenUrl(const QUrl& url);
