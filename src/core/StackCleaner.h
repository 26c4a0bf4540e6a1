#pragma once

#include <QString>
#include <QStringList>

/// Turns the frames of an error's stack into readable lines for the crash report.
///
/// A frame in the compact form "qualified.name%result codes%parameter codes" becomes a
/// declaration such as "Function Preferences.readS( string ) as string". A frame without "%"
/// is a native C++ frame, already readable (a demangled function name), and is passed through.
/// The frames that lie beneath every stack (process entry, main, the application's creation
/// and its event loop) are dropped.
namespace StackCleaner {

/// The readable lines of a stack, in the order of its frames; dropped frames leave no line.
QStringList CleanStack(const QStringList& frames);

/// The readable line of one frame, or the empty text for a frame that is dropped.
QString CleanMangledFunction(const QString& frame);

/// The type texts of a run of type codes ("o<raceObject>f8s" gives raceObject, double, string).
QStringList ParseParams(const QString& codes);

} // namespace StackCleaner
