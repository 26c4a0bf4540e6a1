#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "app/MessageBoxNotifier.h"
#include "core/Notifier.h"

/// The program's own message boxes for the object's life, answered from inside their own loop
/// as a user answers them: a box queued behind another, or asked again, shows as it would on the
/// screen. Each box that shows is recorded with the number of boxes open at that moment and
/// answered by a click on the button of the next answer, after that answer's step. A step may
/// let the event loop run: a box that opens meanwhile is seen and answered too. A box that has
/// gone by the end of its step (a signal closed it) gets no click.
class RealBoxes
{
public:
    struct Answer
    {
        QMessageBox::StandardButton button;
        /// Done before the click, while the box is open (another program lets go, say).
        std::function<void()> before;
    };

    RealBoxes()
        : m_previous(GM_Notifier())
    {
        GM_SetNotifier(&m_boxes);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { look(); });
        m_poll.start(20);
    }

    ~RealBoxes()
    {
        m_poll.stop();
        GM_SetNotifier(m_previous);
    }

    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    /// The answers, in the order the boxes show.
    std::deque<Answer> answers;
    /// Every box's text, in the order they showed.
    QStringList texts;
    /// The most boxes open at one time.
    int mostAtOnce = 0;
    /// Done once when a box shows with no answer left, before it is answered Yes (or OK), so
    /// that a program that asks without end still comes to an end.
    std::function<void()> onUnexpected;

private:
    void look()
    {
        int open = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) {
                continue;
            }
            ++open;
            if (!box->property("brenmoorSeen").toBool()) {
                box->setProperty("brenmoorSeen", true);
                texts.append(box->text());
            }
        }
        mostAtOnce = std::max(mostAtOnce, open);
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("brenmoorAnswering").toBool()) {
            return;
        }
        box->setProperty("brenmoorAnswering", true);
        Answer answer{box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok, {}};
        if (answers.empty()) {
            ADD_FAILURE() << "a box no answer was left for: " << box->text().toStdString();
            if (onUnexpected) {
                std::exchange(onUnexpected, nullptr)();
            }
        } else {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer.before) {
            // The poll's own timer does not fire again inside its handler.
            QTimer nested;
            QObject::connect(&nested, &QTimer::timeout, &nested, [this] { look(); });
            nested.start(20);
            answer.before();
        }
        if (!box || !box->isVisible()) {
            return;
        }
        QAbstractButton* button = box->button(answer.button);
        if (!button) {
            ADD_FAILURE() << "no such button on the box: " << box->text().toStdString();
            // The other button of the two, so that the box goes.
            button = box->buttons().isEmpty() ? nullptr : box->buttons().constLast();
        }
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    Notifier* m_previous;
    MessageBoxNotifier m_boxes;
    QTimer m_poll;
};
