#pragma once

#include "core/UrlOpener.h"

/// Opens documents and web addresses with the desktop's default program.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override;
};
