#pragma once

#include <QList>
#include <QUrl>

#include "core/UrlOpener.h"

/// Records the URLs handed to the system and opens none; installed for its lifetime. It answers
/// `opens`, as the system does when it could or could not start a program for the URL.
class RecordingUrlOpener final : public UrlOpener
{
public:
    RecordingUrlOpener()
    {
        GM_SetUrlOpener(this);
    }

    ~RecordingUrlOpener() override
    {
        GM_SetUrlOpener(nullptr);
    }

    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return opens;
    }

    QList<QUrl> opened;
    bool opens = true;
};
