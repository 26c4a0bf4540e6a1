#pragma once

#include <QString>

/// How lower layers show a message box or ask a question without knowing about windows.
/// The program installs one that shows QMessageBox; tests install a recording one.
class Notifier
{
public:
    virtual ~Notifier() = default;
    /// A modal notice with an OK button.
    virtual void notice(const QString& text) = 0;
    /// A Yes/No question; true only for Yes.
    virtual bool question(const QString& text) = 0;
};

/// Installs the notifier (not owned); null restores the default, which logs and answers No.
void GM_SetNotifier(Notifier* notifier);
Notifier* GM_Notifier();

/// Shows a notice through the installed notifier.
void GM_MsgBox(const QString& text);
/// Shows a notice once the event loop is back at its top, for callers inside a passing, a serial
/// handler or a race-clock tick: a modal box there would run further passings inside the handler.
void GM_MsgBoxLater(const QString& text);
/// Asks a Yes/No question through the installed notifier.
bool GM_Question(const QString& text);
