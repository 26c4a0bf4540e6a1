#pragma once

#include "core/Notifier.h"

/// The program's notices and questions as modal message boxes: a notice with OK, a question
/// with Yes and No and the question icon, where only Yes goes on.
class MessageBoxNotifier final : public Notifier
{
public:
    void notice(const QString& text) override;
    bool question(const QString& text) override;
};
