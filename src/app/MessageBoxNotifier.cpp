#include "app/MessageBoxNotifier.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxNotifier::notice(const QString& text)
{
    QMessageBox box(
        QMessageBox::NoIcon, QStringLiteral("Brenmoor Racing"), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool MessageBoxNotifier::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question,
                    QStringLiteral("Brenmoor Racing"),
                    text,
                    QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
