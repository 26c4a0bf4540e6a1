#include "core/ExceptionStack.h"

#include <cstdlib>

#include <dlfcn.h>
#include <execinfo.h>

namespace {

constexpr int kMaxFrames = 64;

struct Thrown
{
    const std::type_info* type;
    int count;
    void* frames[kMaxFrames];
};

// Plain data, so that taking it costs no constructor on any thread.
thread_local Thrown t_thrown;

// The type travels as void*: the compiler's own declaration of the entry spells it so.
using ThrowEntry = void (*)(void*, void*, void (*)(void*));

ThrowEntry runtimeThrow()
{
    static const ThrowEntry entry = reinterpret_cast<ThrowEntry>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return entry;
}

} // namespace

// Every throw of the program and of the libraries it loads comes here first (the program
// exports its symbols), then goes on to the runtime's own entry.
extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destructor)(void*))
{
    Thrown& thrown = t_thrown;
    thrown.type = static_cast<const std::type_info*>(type);
    thrown.count = backtrace(thrown.frames, kMaxFrames);
    const ThrowEntry entry = runtimeThrow();
    if (!entry) {
        std::abort();
    }
    entry(object, type, destructor);
    std::abort();
}

bool ExceptionStack::lastThrown(const std::type_info** type, QVector<void*>* frames)
{
    const Thrown& thrown = t_thrown;
    if (!thrown.type) {
        return false;
    }
    *type = thrown.type;
    frames->clear();
    // Frame 0 is the wrapper itself.
    for (int i = 1; i < thrown.count; ++i) {
        frames->append(thrown.frames[i]);
    }
    return true;
}
