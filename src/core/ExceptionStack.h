#pragma once

#include <QVector>

/// The native stacks of the exceptions last thrown on each thread, taken where they were thrown.
///
/// By the time a handler catches an exception, the stack it was thrown from is unwound; the
/// program's throw entry (the C++ runtime's __cxa_throw, which every throw calls) is wrapped so
/// that it records the return addresses first. The last few throws of a thread are kept, so
/// that an exception thrown and caught on the way (in a destructor, in the handler) does not
/// take the place of the one being handled. Rethrowing keeps the original stack.
class ExceptionStack final
{
public:
    /// The return addresses (innermost first, starting with the function that threw) of the
    /// exception being handled on the calling thread; false outside a handler, or when it was
    /// thrown too many throws ago.
    static bool ofCurrentException(QVector<void*>* frames);
};
