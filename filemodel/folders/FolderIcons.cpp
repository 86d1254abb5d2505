/*
 * Keeps one process-wide icon callback behind a mutex and sends icon queries to it.
 */
#include "filemodel/folders/FolderIcons.h"

#include <mutex>

namespace {

std::mutex g_iconProviderLock;
FileIconIndexProvider g_iconProvider;

} // namespace

void SetFileIconIndexProvider(FileIconIndexProvider provider)
{
    std::lock_guard<std::mutex> lock(g_iconProviderLock);
    g_iconProvider = std::move(provider);
}

std::int32_t GetFileIconIndexByName(const std::u16string& name, bool folder, bool open)
{
    // The copy is called after the lock is released, so a provider may call
    // SetFileIconIndexProvider without deadlock.
    FileIconIndexProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_iconProviderLock);
        provider = g_iconProvider;
    }
    return provider ? provider(name, folder, open) : -1;
}
