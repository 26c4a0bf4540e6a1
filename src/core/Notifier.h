#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QObject;

/// A notice that closes itself after its time limit, for a confirmation or to cover a long
/// operation. No call blocks; once the notice has closed (by its limit, by close() or by the
/// user) every call does nothing, so a caller may keep its handle as long as it likes.
class TimedNotice
{
public:
    virtual ~TimedNotice() = default;
    /// The text shown; a change shows from the notice's next tick.
    virtual void setMessage(const QString& text) = 0;
    /// The notice's life in seconds from its opening; 0 or less closes it at its first tick.
    virtual void setTimeLimit(int seconds) = 0;
    /// Brings the notice to the front and puts it on the screen with its text before returning:
    /// a caller that goes on to hold the event loop with a long operation calls it first.
    virtual void show() = 0;
    /// The covered operation has ended: the notice closes about a second after it opened, or
    /// at once when it has been up longer.
    virtual void timeOut() = 0;
    /// Removes the notice now, for instance before an error message box.
    virtual void close() = 0;
};

/// The button of a question that Return presses.
enum class QuestionDefault
{
    Yes,
    No,
};

/// The picture beside a question's text.
enum class QuestionIcon
{
    Question,
    Caution,
};

/// How lower layers show a message box or ask a question without knowing about windows.
/// The program installs one that shows QMessageBox; tests install a recording one.
class Notifier
{
public:
    virtual ~Notifier() = default;
    /// A modal notice with an OK button.
    virtual void notice(const QString& text) = 0;
    /// A Yes/No question with the default button and icon the caller names; true only for Yes.
    virtual bool question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon) = 0;
    /// Opens a notice with the text that closes itself after `seconds`; returns at once. The
    /// default logs the text and returns a handle that does nothing.
    virtual std::shared_ptr<TimedNotice> timedNotice(const QString& text, int seconds);
    /// Asks modally for one line of text; returns (confirmed, text). With requireInput, an
    /// empty text is refused and the prompt stays open. The default logs and answers
    /// (false, empty text).
    virtual std::pair<bool, QString> promptInput(const QString& title, const QString& message, bool requireInput);

    /// Whether a modal window is open (a box, a prompt, a dialog). The default knows of none.
    virtual bool modalWindowOpen() const
    {
        return false;
    }

    /// Closes the open modal windows as Escape closes them; their callers get a No.
    virtual void closeModalWindows() {}
};

/// Installs the notifier (not owned); null restores the default, which logs and answers No.
void GM_SetNotifier(Notifier* notifier);
Notifier* GM_Notifier();

/// Shows a notice through the installed notifier.
void GM_MsgBox(const QString& text);
/// Shows a notice once the event loop is back at its top and no box is open, for callers inside
/// a passing, a serial handler or a race-clock tick: a modal box there would run further
/// passings inside the handler.
void GM_MsgBoxLater(const QString& text);
/// Runs `work` on the event loop of `context` (deleted with it) once no box is open and every box
/// asked through these functions has had its answer: one box at a time, and a box queued behind
/// another asks only after the code that asked the other has gone on.
void GM_WhenNoBoxIsOpen(QObject* context, std::function<void()> work);
/// Nobody is left to answer (a logout, a shutdown): the open boxes close as Escape closes them,
/// and from now on a question is answered No, a notice and a prompt are logged, without a box.
void GM_AnswerNoMore();
/// Boxes are shown again (a test's next window).
void GM_AnswerAgain();
/// Asks a Yes/No question through the installed notifier; the caller names which button is
/// the default and which icon shows.
bool GM_Question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon);
/// Opens a self-closing notice through the installed notifier (never blocks).
std::shared_ptr<TimedNotice> GM_TimedNotice(const QString& text, int seconds);
/// Asks for one line of text through the installed notifier; returns (confirmed, text).
std::pair<bool, QString> GM_PromptInput(const QString& title, const QString& message, bool requireInput);
