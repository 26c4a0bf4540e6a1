#pragma once

#include <QVector>
#include <typeinfo>

/// The native stack of the exception last thrown on each thread, taken where it was thrown.
///
/// By the time a handler catches an exception, the stack it was thrown from is unwound; the
/// program's throw entry (the C++ runtime's __cxa_throw, which every throw calls) is wrapped so
/// that it records the return addresses first. Rethrowing keeps the original stack.
class ExceptionStack final
{
public:
    /// The type and return addresses (innermost first, starting with the function that threw)
    /// of the exception last thrown on the calling thread; false before the first throw.
    static bool lastThrown(const std::type_info** type, QVector<void*>* frames);
};
