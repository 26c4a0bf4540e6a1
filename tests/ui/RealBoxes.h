#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <deque>

#include "app/MessageBoxNotifier.h"
#include "core/Notifier.h"

/// The program's own message boxes for the life of this object, each answered from inside its
/// own loop by a click on one of its buttons: OK for a notice, for a question the next of
/// `answers` (Yes when none is left). The texts of the boxes are kept in the order they opened.
class RealBoxes
{
public:
    RealBoxes()
        : m_previous(GM_Notifier())
    {
        GM_SetNotifier(&m_program);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerShownBox(); });
        m_poll.start(20);
    }

    ~RealBoxes()
    {
        GM_SetNotifier(m_previous);
    }

    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    QStringList texts;
    std::deque<bool> answers;

private:
    void answerShownBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            return;
        }
        texts.append(box->text());
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (!button) {
            const bool yes = answers.empty() || answers.front();
            if (!answers.empty()) {
                answers.pop_front();
            }
            button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
        }
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    Notifier* m_previous;
    MessageBoxNotifier m_program;
    QTimer m_poll;
};
