#pragma once

#include <QString>
#include <QtGlobal>

class QObject;
class QSerialPort;

/// Takes in an error of an open serial port. Records its text in `lastError`; for the first
/// failure since the port opened (`failed` still false) sets `failed` and closes the port on the
/// next pass of the event loop, unless it has been reopened by then (`openGeneration` moved on),
/// and returns true, so the owner reports the failure once. A hung-up line raises errors in a
/// loop until the port closes, and the port is still inside its own notifier here.
/// Failures of an open attempt are the opener's to report: they return false.
bool takePortFailure(
    QSerialPort& port, QObject* owner, const quint64& openGeneration, bool& failed, QString& lastError);
