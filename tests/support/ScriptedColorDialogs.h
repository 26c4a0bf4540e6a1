#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <deque>

#include "core/ColorDialogs.h"

/// Answers colour dialogs with queued colours (an empty queue cancels) and records each prompt
/// and starting colour; installed as the program's colour dialogs for its lifetime.
class ScriptedColorDialogs final : public ColorDialogs
{
public:
    ScriptedColorDialogs()
    {
        GM_SetColorDialogs(this);
    }

    ~ScriptedColorDialogs() override
    {
        GM_SetColorDialogs(nullptr);
    }

    ScriptedColorDialogs(const ScriptedColorDialogs&) = delete;
    ScriptedColorDialogs& operator=(const ScriptedColorDialogs&) = delete;

    std::optional<QColor> pickColor(const QString& prompt, const QColor& start) override
    {
        prompts.append(prompt);
        starts.append(start);
        if (answers.empty()) {
            return std::nullopt;
        }
        const QColor answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<QColor> answers;
    QStringList prompts;
    QList<QColor> starts;
};
