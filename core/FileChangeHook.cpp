#include "core/FileChangeHook.h"

#include <mutex>

namespace {

// Held across the call, so a listener being removed is never called after removal returns.
std::recursive_mutex g_hookLock;
IFileChangeHook* g_hook = nullptr;

} // namespace

void SetFileChangeHook(IFileChangeHook* hook)
{
    std::lock_guard guard(g_hookLock);
    g_hook = hook;
}

void NotifyPathChanged(const std::u16string& oldPath, const std::u16string& newPath)
{
    std::lock_guard guard(g_hookLock);
    if (g_hook != nullptr && !oldPath.empty() && !newPath.empty())
        g_hook->OnPathChanged(oldPath, newPath);
}
