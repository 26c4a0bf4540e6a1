#pragma once

#include "core/Notifier.h"

/// The program's notices and questions as modal message boxes: a notice with OK, a question
/// with Yes and No, where only Yes goes on, its default button and icon (the caution icon is
/// the warning picture) as the caller names them; the self-closing notice window and the
/// one-line prompt window. A box never grows past the screen: a text too tall for it is
/// shortened in the box and shown whole behind its details button.
class MessageBoxNotifier final : public Notifier
{
public:
    void notice(const QString& text) override;
    bool question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon) override;
    std::shared_ptr<TimedNotice> timedNotice(const QString& text, int seconds) override;
    std::pair<bool, QString> promptInput(const QString& title, const QString& message, bool requireInput) override;
    bool modalWindowOpen() const override;
    void closeModalWindows() override;
};
