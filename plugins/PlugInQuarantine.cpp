#include "plugins/PlugInQuarantine.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <memory>

namespace {

constexpr char16_t kQuarantineKey[] = u"Software\\ZEL Systems\\PlugIns\\V2\\Quarantine";
constexpr char16_t kEnableValue[] = u"enable";
constexpr char16_t kFilesValue[] = u"quarantinedfiles";

std::u16string FileNameOf(const std::u16string& path)
{
    const auto slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

void PlugInQuarantine::Open()
{
    std::lock_guard lock(m_lock);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kQuarantineKey);
    m_enabled = settings.ReadInt(kEnableValue, 1) != 0 ? 1 : 0;
    m_opened = true;
    m_closed = false;
    ReadList();
}

void PlugInQuarantine::Close()
{
    std::lock_guard lock(m_lock);
    if (m_closed)
        return;
    m_closed = true;
    m_openFiles.clear();
}

void PlugInQuarantine::ReadList()
{
    m_files.clear();
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kQuarantineKey);
    DWORD size = 0;
    std::unique_ptr<BYTE[]> value(settings.ReadAlloc(kFilesValue, &size));
    if (!value)
        return;
    const char* text = reinterpret_cast<const char*>(value.get());
    std::size_t position = 0;
    while (position < size) {
        std::size_t end = position;
        while (end < size && text[end] != '\0')
            ++end;
        // The first empty string ends the list; a last string without its zero still counts.
        if (end == position)
            break;
        m_files.emplace_back(text + position, end - position);
        position = end + 1;
    }
}

void PlugInQuarantine::WriteList()
{
    std::string block;
    for (const std::string& file : m_files)
        block.append(file).push_back('\0');
    block.push_back('\0');
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kQuarantineKey);
    settings.WriteBinary(kFilesValue, block.data(), static_cast<DWORD>(block.size()));
}

bool PlugInQuarantine::IsEnabled()
{
    std::lock_guard lock(m_lock);
    return m_enabled != 0;
}

bool PlugInQuarantine::IsQuarantined(const std::u16string& path)
{
    std::lock_guard lock(m_lock);
    if (!m_enabled || path.find(u'/') == std::u16string::npos)
        return false;
    // File names are case-sensitive here: only the very path is refused.
    for (const std::string& file : m_files) {
        if (orquil::text::Utf8ToUtf16(file) == path)
            return true;
    }
    return false;
}

void PlugInQuarantine::RememberOpenFile(PlugInHandle handle, const std::u16string& path)
{
    std::lock_guard lock(m_lock);
    if (handle == nullptr || path.find(u'/') == std::u16string::npos)
        return;
    m_openFiles.emplace(handle, path);
}

void PlugInQuarantine::ForgetOpenFile(PlugInHandle handle)
{
    std::lock_guard lock(m_lock);
    m_openFiles.erase(handle);
}

std::size_t PlugInQuarantine::OpenFileCount()
{
    std::lock_guard lock(m_lock);
    return m_openFiles.size();
}

bool PlugInQuarantine::OfferOpenFile(PlugIn* plugIn, PlugInHandle handle, bool unattended)
{
    std::u16string path;
    {
        std::lock_guard lock(m_lock);
        if (!m_enabled || handle == nullptr || m_openFiles.empty())
            return false;
        auto found = m_openFiles.find(handle);
        if (found == m_openFiles.end())
            return false;
        path = found->second;
    }
    return OfferFile(plugIn, path, unattended);
}

bool PlugInQuarantine::OfferFile(PlugIn*, const std::u16string& path, bool unattended)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_enabled || path.empty())
            return false;
    }
    // Asked without our lock: the prompt service takes the question to the user-interface
    // thread, and every image open would otherwise wait for the answer.
    if (!unattended) {
        const std::u16string text = u"The file " + FileNameOf(path) +
                                    u" is corrupt and causing plug-in errors. Should this file be added to the "
                                    u"quarantine?";
        if (MessageBoxW(nullptr, text.c_str(), u"Unrecoverable Plug-in Error", MB_ICONERROR | MB_YESNO) != IDYES)
            return false;
    }
    std::lock_guard lock(m_lock);
    // Read again, so entries written meanwhile (by another instance too) survive.
    ReadList();
    m_files.push_back(orquil::text::Utf16ToUtf8(path));
    WriteList();
    return true;
}

std::vector<std::u16string> PlugInQuarantine::ReadFiles()
{
    std::lock_guard lock(m_lock);
    ReadList();
    std::vector<std::u16string> files;
    for (const std::string& file : m_files)
        files.push_back(orquil::text::Utf8ToUtf16(file));
    return files;
}

void PlugInQuarantine::StoreFiles(const std::vector<std::u16string>& files, bool enabled)
{
    std::lock_guard lock(m_lock);
    m_enabled = enabled ? 1 : 0;
    m_files.clear();
    for (const std::u16string& file : files)
        m_files.push_back(orquil::text::Utf16ToUtf8(file));
    WriteList();
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kQuarantineKey);
    settings.WriteInt(kEnableValue, m_enabled);
}
