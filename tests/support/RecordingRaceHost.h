#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "core/Sound.h"
#include "race/RaceHost.h"

/// A main window stand-in that records what the engine asks of it; installed as the race host
/// for its lifetime.
class RecordingRaceHost final : public RaceHost
{
public:
    struct Speech
    {
        QString text;
        bool urgent;

        bool operator==(const Speech&) const = default;
    };

    RecordingRaceHost()
    {
        GM_SetRaceHost(this);
    }

    ~RecordingRaceHost() override
    {
        GM_SetRaceHost(nullptr);
    }

    void DisableInRaceControls() override
    {
        calls << QStringLiteral("DisableInRaceControls");
    }

    void AnimateRaceScreen() override
    {
        ++raceScreenRedraws;
        events << QStringLiteral("AnimateRaceScreen");
    }

    void AnimateStatisticScreen() override
    {
        ++graphRedraws;
        events << QStringLiteral("AnimateStatisticScreen");
    }

    void robotSpeak(const QString& text, bool urgent) override
    {
        speech.push_back({text, urgent});
        events << (urgent ? QStringLiteral("speak! ") : QStringLiteral("speak ")) + text;
    }

    void appendSound(const Sound& sound) override
    {
        sounds.push_back(sound);
        events << QStringLiteral("sound");
    }

    void playSound(const Sound& sound) override
    {
        played.push_back(sound);
        events << QStringLiteral("play");
    }

    void resetRaceRows() override
    {
        calls << QStringLiteral("resetRaceRows");
    }

    void showRaceScreen() override
    {
        calls << QStringLiteral("showRaceScreen");
    }

    void setTimeHeaderText(const QString& text) override
    {
        calls << QStringLiteral("setTimeHeaderText ") + text;
    }

    void refreshTimeRemaining() override
    {
        calls << QStringLiteral("refreshTimeRemaining");
    }

    QStringList calls;
    /// Speech, sounds and redraws in the order they were asked for.
    QStringList events;
    std::vector<Speech> speech;
    /// Sounds appended to the sound queue (the lap sounds).
    std::vector<Sound> sounds;
    /// Sounds played at once, past the queue (the race clock's).
    std::vector<Sound> played;
    int raceScreenRedraws = 0;
    int graphRedraws = 0;
};
