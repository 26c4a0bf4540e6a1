#include "app/MessageBoxNotifier.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/main/messageWindow.h"
#include "ui/main/strInputWindow.h"

void MessageBoxNotifier::notice(const QString& text)
{
    QMessageBox box(
        QMessageBox::NoIcon, QStringLiteral("Brenmoor Racing"), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool MessageBoxNotifier::question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon)
{
    QMessageBox box(icon == QuestionIcon::Caution ? QMessageBox::Warning : QMessageBox::Question,
                    QStringLiteral("Brenmoor Racing"),
                    text,
                    QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultButton == QuestionDefault::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::shared_ptr<TimedNotice> MessageBoxNotifier::timedNotice(const QString& text, int seconds)
{
    return messageWindow::open(text, seconds);
}

std::pair<bool, QString>
MessageBoxNotifier::promptInput(const QString& title, const QString& message, bool requireInput)
{
    strInputWindow prompt;
    return prompt.promptInput(title, message, requireInput);
}
