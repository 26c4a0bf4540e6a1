#include "app/MessageBoxNotifier.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "ui/main/messageWindow.h"
#include "ui/main/strInputWindow.h"

namespace {

/// Room left for the frame that a window manager puts around the box.
constexpr int kFrameAllowance = 48;

/// A message box that fits the screen with its buttons. A text too tall for the screen is
/// shortened in the box, keeping its last paragraph (where a question asks what the buttons
/// answer), and is shown whole behind the details button.
class ScreenFittingBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The whole message, even where the box shows it shortened, for a director to pass on.
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(detailedText().isEmpty() ? text() : detailedText());
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        // The box takes the size of its text here.
        QMessageBox::showEvent(event);
        fitToScreen();
    }

private:
    void fitToScreen()
    {
        const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!shownOn) {
            return;
        }
        const QRect room = shownOn->availableGeometry();
        const int tallest = room.height() - kFrameAllowance;
        if (height() > tallest) {
            shorten(tallest);
        }
        // Placed for its first size, the box may stand partly off the screen.
        QRect frame = frameGeometry();
        if (!room.contains(frame)) {
            frame.moveCenter(parentWidget() ? parentWidget()->window()->frameGeometry().center() : room.center());
            frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
            frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
            move(frame.topLeft());
        }
    }

    void shorten(int tallest)
    {
        const QString whole = text();
        setDetailedText(whole);
        const qsizetype lastParagraph = whole.lastIndexOf(QStringLiteral("\n\n"));
        QString head = lastParagraph < 0 ? whole : whole.left(lastParagraph);
        QString tail = lastParagraph < 0 ? QString() : whole.mid(lastParagraph);
        const auto shortened = [&](qsizetype length) { return head.left(length) + QStringLiteral(" …") + tail; };
        setText(shortened(0));
        if (height() > tallest) {
            // The last paragraph alone is too tall: it is shortened like the rest.
            head = whole;
            tail.clear();
        }
        // The longest beginning of the head that still fits (the box sizes itself on each text).
        qsizetype low = 0;
        qsizetype high = head.size();
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            setText(shortened(middle));
            if (height() <= tallest) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        // Cut at a line or word end where one is near.
        const qsizetype lineEnd = head.lastIndexOf(QLatin1Char('\n'), low);
        const qsizetype wordEnd = head.lastIndexOf(QLatin1Char(' '), low);
        const qsizetype cut = std::max(lineEnd, wordEnd);
        setText(shortened(cut > low / 2 ? cut : low));
    }
};

/// The window a box stands over: the active one, but not a self-closing notice, which would take
/// the box with it when its time is up.
QWidget* boxParent()
{
    QWidget* active = QApplication::activeWindow();
    while (qobject_cast<messageWindow*>(active)) {
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    }
    return active;
}

/// Names from a file or typed by a user are shown as they are written, never as markup.
ScreenFittingBox* plainBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    auto* box = new ScreenFittingBox(icon, QStringLiteral("Brenmoor Racing"), QString(), buttons, boxParent());
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

/// Runs the box modally and returns its answer. The box lives on the heap: a window deleted while
/// the box is open deletes it too, and the answer is then the Escape answer.
int runBox(ScreenFittingBox* made)
{
    QPointer<ScreenFittingBox> box = made;
    const int answer = box->exec();
    delete box.data();
    return answer;
}

} // namespace

void MessageBoxNotifier::notice(const QString& text)
{
    runBox(plainBox(QMessageBox::NoIcon, text, QMessageBox::Ok));
}

bool MessageBoxNotifier::question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon)
{
    ScreenFittingBox* box = plainBox(icon == QuestionIcon::Caution ? QMessageBox::Warning : QMessageBox::Question,
                                     text,
                                     QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(defaultButton == QuestionDefault::Yes ? QMessageBox::Yes : QMessageBox::No);
    return runBox(box) == QMessageBox::Yes;
}

std::shared_ptr<TimedNotice> MessageBoxNotifier::timedNotice(const QString& text, int seconds)
{
    return messageWindow::open(text, seconds);
}

bool MessageBoxNotifier::modalWindowOpen() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void MessageBoxNotifier::closeModalWindows()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->isModal()) {
            continue;
        }
        // A box ends its loop with no button pressed, which its caller takes as No; the program's
        // own modal windows end their loops as they do when they are closed.
        if (auto* dialog = qobject_cast<QDialog*>(top)) {
            dialog->reject();
        } else {
            top->close();
        }
    }
}

std::pair<bool, QString>
MessageBoxNotifier::promptInput(const QString& title, const QString& message, bool requireInput)
{
    strInputWindow prompt;
    return prompt.promptInput(title, message, requireInput);
}
