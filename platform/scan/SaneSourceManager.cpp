// The program's side of the scan source manager: the module opened on the first call, with the
// language bundle's texts for the source's dialog.

#include "platform/scan/SaneSourceManager.h"

#include "platform/base/ProgramModule.h"
#include "platform/lang/LanguageBundle.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <utility>

namespace orquil::scan {
namespace {

orquil::ProgramModule<ISaneSourceManager>& Module()
{
    static orquil::ProgramModule<ISaneSourceManager> module(kSaneSourceModuleName, kSaneSourceEntryName);
    return module;
}

std::mutex g_lock;
std::u16string g_error;
std::atomic<ISaneSourceManager*> g_opened{nullptr};
std::atomic<bool> g_readerCancelDeferred{false};

std::u16string LanguageText(std::uint32_t id)
{
    return orquil::lang::LoadString(id);
}

ISaneSourceManager* Manager()
{
    std::u16string error;
    ISaneSourceManager* manager = Module().Open(error);
    const std::lock_guard<std::mutex> guard(g_lock);
    if (manager)
        manager->SetTexts(&LanguageText);
    g_error = manager ? std::u16string() : std::move(error);
    g_opened = manager;
    return manager;
}

} // namespace

QWidget* SourceDialog()
{
    ISaneSourceManager* manager = g_opened.load();
    return manager ? manager->SourceDialog() : nullptr;
}

std::u16string SourceManagerError()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    return g_error;
}

void SetSourceManagerModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

bool ReaderCancellationDeferred()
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

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF data)
{
    orquil::scan::ISaneSourceManager* manager = orquil::scan::Manager();
    return manager ? manager->Entry(origin, dest, dg, dat, msg, data) : TWRC_FAILURE;
}
