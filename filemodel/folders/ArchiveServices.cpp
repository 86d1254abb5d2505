#include "filemodel/folders/ArchiveServices.h"

#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<IArchivePlugInHost*> g_archivePlugInHost{nullptr};
std::atomic<IArchivePasswordPrompt*> g_archivePasswordPrompt{nullptr};

} // namespace

AM_PlugIn* CManagerArchivePlugInHost::FindArchiver(const std::u16string& path)
{
    return m_manager.FindArchiverForFile(orquil::text::Utf16ToUtf8(path).c_str());
}

AM_PlugIn* IArchivePlugInHost::FindZipArchivePlugIn(std::uint32_t& formatId)
{
    AM_PlugIn* archiver = FindArchiver(u"archive.zip");
    return archiver != nullptr && FindZipWriterFormat(*archiver, &formatId) >= 0 ? archiver : nullptr;
}

AM_PlugIn* CManagerArchivePlugInHost::FindZipArchivePlugIn(std::uint32_t& formatId)
{
    return m_manager.FindZipArchivePlugIn(nullptr, &formatId);
}

IArchivePlugInHost* SetArchivePlugInHost(IArchivePlugInHost* host)
{
    return g_archivePlugInHost.exchange(host);
}

IArchivePlugInHost* GetArchivePlugInHost()
{
    return g_archivePlugInHost.load();
}

IArchivePasswordPrompt* SetArchivePasswordPrompt(IArchivePasswordPrompt* prompt)
{
    return g_archivePasswordPrompt.exchange(prompt);
}

IArchivePasswordPrompt* GetArchivePasswordPrompt()
{
    return g_archivePasswordPrompt.load();
}

void WipeSecret(std::string& secret)
{
    if (!secret.empty()) {
        // A volatile pointer keeps the compiler from dropping a store to memory about to be freed.
        volatile char* bytes = secret.data();
        for (std::size_t i = 0; i < secret.size(); ++i)
            bytes[i] = 0;
    }
    secret.clear();
}
