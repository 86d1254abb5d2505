// The program's side of the scan source manager: the module opened on the first call, with the
// language bundle's texts for the source's dialog.

#include "platform/scan/SaneSourceManager.h"

#include "platform/scan/ReaderCancelType.h"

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

// A function-local static is built at the first call, by whichever of DSM_Entry and
// SetSourceManagerModule comes first, so neither depends on static initialization order.
orquil::ProgramModule<ISaneSourceManager>& Module()
{
    static orquil::ProgramModule<ISaneSourceManager> module(kSaneSourceModuleName, kSaneSourceEntryName);
    return module;
}

std::mutex g_lock;
std::u16string g_error;
// Holds the result of the last Manager call; atomic because SourceDialog reads it without g_lock.
std::atomic<ISaneSourceManager*> g_opened{nullptr};

std::u16string LanguageText(std::uint32_t id)
{
    return orquil::lang::LoadString(id);
}

// Runs for every DSM_Entry, so g_error and g_opened follow the latest attempt: a success empties
// the error, a failure resets the pointer to null.
ISaneSourceManager* Manager()
{
    std::u16string error;
    ISaneSourceManager* manager = Module().Open(error);
    const std::lock_guard<std::mutex> guard(g_lock);
    // The texts must be in place before the manager's first Entry call, hence before the pointer
    // is published or returned.
    if (manager)
        manager->SetTexts(&LanguageText);
    g_error = manager ? std::u16string() : std::move(error);
    g_opened = manager;
    return manager;
}

} // namespace

QWidget* SourceDialog()
{
    // Reads the pointer instead of calling Manager, so asking for the dialog never opens the
    // module.
    ISaneSourceManager* manager = g_opened.load();
    return manager ? manager->SourceDialog() : nullptr;
}

std::u16string SourceManagerError()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    // The copy is made before the guard releases the lock.
    return g_error;
}

void SetSourceManagerModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

bool ReaderCancellationDeferred()
{
    return ReaderCancelTypeDeferred();
}

} // namespace orquil::scan

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF data)
{
    orquil::scan::ISaneSourceManager* manager = orquil::scan::Manager();
    return manager ? manager->Entry(origin, dest, dg, dat, msg, data) : TWRC_FAILURE;
}
