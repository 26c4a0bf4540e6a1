#pragma once

#include <QString>
#include <memory>

#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

class QTimer;
class TimedNotice;

/// The notice: a small window with one line of text that closes itself after its time limit.
/// It is on the screen from its creation, blocks nobody and reports nothing; the caller only
/// sets its text and limit, and may shorten its life (timeOut) or close it. A text too long for
/// its line reads in lines over the whole window (see showMessage).
///
/// Its life is counted in ticks of closeTimer (ten a second) handled by the event loop, not in
/// time passed: while a caller's long operation holds the event loop, the notice stays up.
class messageWindow final : public DesignedWidget
{
    Q_OBJECT

public:
    /// Builds the window and puts it on the screen; the ticks count from here. The window
    /// deletes itself when it closes.
    explicit messageWindow(QWidget* parent = nullptr);

    /// Opens a notice with the text and limit and returns a handle that stays safe to use
    /// after the notice has closed (its calls then do nothing).
    static std::shared_ptr<TimedNotice> open(const QString& text, int seconds);

    /// Ticks handled since the window was made; never reset.
    int currentTime = 0;
    /// The text shown, from the next tick on (SetMessage shows it at once).
    QString message;
    /// The life in seconds (units of ten ticks): the window closes at tick 10 x timeLimit + 1.
    int timeLimit = 1;

    /// Brings the notice to the front and draws it with its message before returning, for a
    /// caller about to hold the event loop with a long operation (the framework's Show).
    void showNow();

    /// Stores the text and shows it at once.
    void SetMessage(const QString& text);
    /// The covered operation has ended: the limit becomes one second, the count stays, so a
    /// notice up for more than ten ticks closes at the next one.
    void timeOut();

    QTimer* closeTimer() const
    {
        return m_closeTimer;
    }

    /// One tick: refresh the label, count, close when the count passed the limit.
    void closeTimer_Action();

protected:
    void changeEvent(QEvent* event) override;

private:
    /// The window became the active one: the label shows the message.
    void Event_Activate();
    /// Puts `message` into the label. It stays on its designed line, in a smaller font if need
    /// be; one that does not fit there even in a label's smallest font is word-wrapped over the
    /// whole window, as small as it must be, so that it is read whole while the notice is up.
    void showMessage();

    QTimer* m_closeTimer = nullptr;
    /// The label's designed place and alignment: one line in the middle of the window.
    QRect m_lineBounds;
    Qt::Alignment m_lineAlignment;

#define BRENMOOR_CONTROLS "ui/main/messageWindow.def"
#include "ui/widgets/ControlDeclarations.inc"
};
