/*
 * Keeps workspaces as subkeys of one folder key under the current user, and the last used name as
 * a text value in the program key. Keys are opened for each call and closed on return, so no
 * handle outlives a method. Failures come back as Win32 codes, except when reading the last name,
 * where they give an empty string.
 */
#include "ui/workspaces/WorkspaceStore.h"

#include "platform/registry/Registry.h"

namespace {

constexpr char16_t kLastWorkspaceValue[] = u"LastWorkspaceName";

// A backslash would address a key further down, a null character would cut the name short at the
// API, and an empty name would leave Delete with just the folder's path.
bool IsPlainKeyName(std::u16string_view name)
{
    return !name.empty() && name.find(u'\\') == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

// Closes a key handle at the end of the scope.
class WorkspaceKey {
public:
    ~WorkspaceKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // For one open call per object; a second would overwrite the first handle without closing it.
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

// All or nothing: after an error the list is empty, never partly filled.
LONG WorkspaceStore::EnumerateNames(std::vector<std::u16string>& names) const
{
    names.clear();
    WorkspaceKey folder;
    const std::u16string path = m_location.Folder();
    if (LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, folder.Out()); rc != ERROR_SUCCESS)
        return rc;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        // Set anew on each pass, because the call replaces the capacity with the length found. 256
        // holds the longest key name, 255 characters, and its terminator.
        DWORD size = 256;
        const LONG rc = RegEnumKeyExW(folder.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS) {
            names.clear();
            return rc;
        }
        names.emplace_back(name, size);
    }
}

std::u16string WorkspaceStore::ReadLastWorkspaceName() const
{
    WorkspaceKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_location.programKey.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    // The first query yields only type and byte count, to size the buffer for the second.
    if (RegQueryValueExW(key.Get(), kLastWorkspaceValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::u16string text(size / sizeof(char16_t), u'\0');
    DWORD read = static_cast<DWORD>(text.size() * sizeof(char16_t));
    if (RegQueryValueExW(key.Get(), kLastWorkspaceValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) !=
        ERROR_SUCCESS)
        return {};
    text.resize(std::min<std::size_t>(read / sizeof(char16_t), kLastNameLongest));
    // Registry text may be stored with or without its terminator: "Main" with it is 10 bytes, read
    // as 5 characters and cut to 4.
    if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    return text;
}

LONG WorkspaceStore::WriteLastWorkspaceName(std::u16string_view name) const
{
    WorkspaceKey key;
    // Opens the key or creates it when absent, so the first save needs no preparation.
    if (LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, m_location.programKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  key.Out(), nullptr);
        rc != ERROR_SUCCESS)
        return rc;
    // A view need not end in a null character; the copy does, and the byte count includes it:
    // "Main" takes (4 + 1) * 2 = 10.
    const std::u16string text(name);
    return RegSetValueExW(key.Get(), kLastWorkspaceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

LONG WorkspaceStore::Rename(std::u16string_view oldName, std::u16string_view newName) const
{
    if (!IsPlainKeyName(oldName) || !IsPlainKeyName(newName))
        return ERROR_INVALID_PARAMETER;
    WorkspaceKey folder;
    const std::u16string path = m_location.Folder();
    if (LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, folder.Out()); rc != ERROR_SUCCESS)
        return rc;
    const std::u16string from(oldName);
    const std::u16string to(newName);
    // The stored last name is not adjusted here or in Delete, so it can still hold the old name.
    return RegRenameKey(folder.Get(), from.c_str(), to.c_str());
}

LONG WorkspaceStore::Delete(std::u16string_view name) const
{
    if (!IsPlainKeyName(name))
        return ERROR_INVALID_PARAMETER;
    const std::u16string path = m_location.Folder() + u"\\" + std::u16string(name);
    // Removes the workspace's key with everything beneath it.
    return RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}
