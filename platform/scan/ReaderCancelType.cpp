// The program's own definition of the C library's cancellation-type call, which SANE's backends
// find because the program exports it. It lies in the program itself, never in a shared library:
// the sanitizers' runtime defines the call too, and only a definition in the program comes first.

#include "platform/scan/ReaderCancelType.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

namespace orquil::scan {
namespace {

std::atomic<bool> g_readerCancelDeferred{false};

} // namespace

bool ReaderCancelTypeDeferred()
{
    return g_readerCancelDeferred.load();
}

} // namespace orquil::scan

// SANE's backends end their reader thread from sane_read and sane_cancel by cancelling it
// asynchronously, which may land while the reader is inside the allocator holding an arena lock:
// the reader's exit then waits on that lock for ever, and so does the join that follows the
// cancel, on the user-interface thread. The backends' own request for asynchronous cancellation
// is made deferred: their readers end at their next wait (the write to the pipe, a read from the
// device). The programs export this definition so that the backends, opened later, find it.
extern "C" int pthread_setcanceltype(int type, int* old)
{
    using Function = int (*)(int, int*);
    static const auto next = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    Dl_info caller{};
    if (type == PTHREAD_CANCEL_ASYNCHRONOUS && ::dladdr(__builtin_return_address(0), &caller) != 0 &&
        caller.dli_fname && std::strstr(caller.dli_fname, "/libsane-")) {
        type = PTHREAD_CANCEL_DEFERRED;
        orquil::scan::g_readerCancelDeferred = true;
    }
    return next ? next(type, old) : ENOSYS;
}

