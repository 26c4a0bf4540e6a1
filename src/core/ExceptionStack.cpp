#include "core/ExceptionStack.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include <dlfcn.h>
#include <execinfo.h>

namespace {

constexpr int kMaxFrames = 64;
constexpr int kKept = 8;

struct Thrown
{
    const void* object;
    int count;
    void* frames[kMaxFrames];
};

struct Recent
{
    Thrown thrown[kKept];
    unsigned next;
};

// Plain data, so that taking it costs no constructor on any thread.
thread_local Recent t_recent;

// The type travels as void*: the compiler's own declaration of the entry spells it so.
using ThrowEntry = void (*)(void*, void*, void (*)(void*));

ThrowEntry runtimeThrow()
{
    static const ThrowEntry entry = reinterpret_cast<ThrowEntry>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return entry;
}

// The C++ runtime's exception_ptr is the address of the thrown object, the one its throw entry
// is given.
static_assert(sizeof(std::exception_ptr) == sizeof(void*));

} // namespace

// Every throw of the program and of the libraries it loads comes here first (the program
// exports its symbols), then goes on to the runtime's own entry.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own entry is wrapped on purpose.
extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destructor)(void*))
{
    Recent& recent = t_recent;
    Thrown& thrown = recent.thrown[recent.next++ % kKept];
    thrown.object = object;
    thrown.count = backtrace(thrown.frames, kMaxFrames);
    const ThrowEntry entry = runtimeThrow();
    if (!entry) {
        std::abort();
    }
    entry(object, type, destructor);
    std::abort();
}

bool ExceptionStack::ofCurrentException(QVector<void*>* frames)
{
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return false;
    }
    const void* object = nullptr;
    // Reads the runtime's pointer out of the exception_ptr's bytes; the exception_ptr itself is
    // never copied this way, and the size is checked above.
    // NOLINTNEXTLINE(bugprone-undefined-memory-manipulation)
    std::memcpy(&object, &current, sizeof object);
    const Recent& recent = t_recent;
    // The newest first: an address may be used again by a later exception.
    for (unsigned n = 1; n <= kKept && n <= recent.next; ++n) {
        const Thrown& thrown = recent.thrown[(recent.next - n) % kKept];
        if (thrown.object == object) {
            frames->clear();
            // Frame 0 is the wrapper itself.
            for (int i = 1; i < thrown.count; ++i) {
                frames->append(thrown.frames[i]);
            }
            return true;
        }
    }
    return false;
}
