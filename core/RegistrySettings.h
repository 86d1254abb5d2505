#pragma once
// The one way the program reads and writes its settings. An object holds up to four keys for
// one key path: reads try the read key, then the fallback read key; writes try the write key,
// then the fallback write key, and a successful write to the write key deletes the stale copy
// under the fallback write key. So the same code serves a machine-wide key that only some
// users may write and a per-user key that everybody may write.

#include "core/StringTable.h"
#include "core/Table.h"

#include "platform/base/WinTypes.h"

#include <cstdint>

using AnsiStringTable = Table<char>; // new[] 8-bit strings

class CRegistrySettings {
public:
    static constexpr DWORD kReadRights = 0x20019;  // KEY_READ
    static constexpr DWORD kWriteRights = 0x2001F; // KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE

    CRegistrySettings() = default;
    CRegistrySettings(const CRegistrySettings&) = delete;
    CRegistrySettings& operator=(const CRegistrySettings&) = delete;
    ~CRegistrySettings() { Close(); }

    /// One key for reading and writing (read-only when it cannot be created); no fallbacks.
    void Open(HKEY root, const char16_t* path);
    /// A sub-key of another object's keys.
    void OpenChild(const CRegistrySettings& parent, const char16_t* path);
    void OpenWithFallbacks(HKEY readRoot, HKEY writeRoot, HKEY fallbackReadRoot, HKEY fallbackWriteRoot,
                           const char16_t* path);
    /// Each answers 0 or the registry error (the old handle is then kept).
    LONG SetReadKey(HKEY root, const char16_t* path);
    LONG SetFallbackReadKey(HKEY root, const char16_t* path);
    LONG SetWriteKey(HKEY root, const char16_t* path);
    LONG SetFallbackWriteKey(HKEY root, const char16_t* path);
    void Close();

    /// The stored 4 (8) bytes, or the default when neither key yields them.
    std::int32_t ReadInt(const char16_t* name, std::int32_t defaultValue);
    std::int64_t ReadInt64(const char16_t* name, std::int64_t defaultValue);
    /// Raw query; ERROR_MORE_DATA without a buffer counts as success (a size query).
    LONG ReadValue(const char16_t* name, void* buffer, DWORD* size);
    LONG ReadBinary(const char16_t* name, void* buffer, DWORD* size) { return ReadValue(name, buffer, size); }
    LONG ReadTyped(const char16_t* name, DWORD* type, void* buffer, DWORD* size);
    /// Through the 8-bit interface.
    LONG ReadAnsi(const char16_t* name, DWORD* type, void* buffer, DWORD* size);
    /// The whole value in a new[] buffer (null when absent). Two zero bytes follow the data,
    /// outside the size, so that text without a terminator is still terminated.
    BYTE* ReadAlloc(const char16_t* name, DWORD* size = nullptr);
    char16_t* ReadString(const char16_t* name, DWORD* size = nullptr);
    /// Clears the table (it then owns its items) and fills it from a double-null list;
    /// -1 for a value of an odd byte count.
    LONG ReadStringList(const char16_t* name, StringTable& table);
    LONG ReadAnsiStringList(const char16_t* name, AnsiStringTable& table);

    /// From now on a write that would store what the write key holds already (same type, same
    /// bytes) is skipped and answers success: a settings group saves every value, nearly all
    /// unchanged. Not with a fallback write key, whose copy each write also deletes.
    void SkipUnchangedWrites() { m_skipUnchanged = true; }
    bool SkipsUnchangedWrites() const { return m_skipUnchanged && m_writeKey && !m_fallbackWriteKey; }
    /// Whether the write key holds exactly this value.
    bool WriteKeyHolds(const char16_t* name, const void* data, DWORD length, DWORD type) const;

    LONG WriteValue(const char16_t* name, const void* data, DWORD length, DWORD type);
    LONG WriteInt(const char16_t* name, std::int32_t value);
    LONG WriteInt64(const char16_t* name, std::int64_t value);
    LONG WriteBinary(const char16_t* name, const void* data, DWORD length);
    LONG WriteString(const char16_t* name, const char16_t* text);
    LONG WriteAnsiString(const char16_t* name, const char* text);
    LONG WriteStringList(const char16_t* name, const StringTable& table);
    LONG WriteAnsiStringList(const char16_t* name, const AnsiStringTable& table);
    /// block is a double-null list already.
    LONG WriteMultiString(const char16_t* name, const char16_t* block);

    /// Deletes the fallback copy, then the value of the write key; the latter's result.
    LONG DeleteValue(const char16_t* name);
    LONG DeleteSubKey(const char16_t* path);
    /// The read key's names, or the fallback read key's when the read key has none. The names are
    /// new copies appended to the table: give it SetOwnsItems(true) so they are freed with it.
    void EnumSubKeyNames(StringTable& table);
    void EnumValueNames(StringTable& table);

    HKEY GetReadKey() const { return m_readKey; }
    HKEY GetFallbackReadKey() const { return m_fallbackReadKey; }
    HKEY GetWriteKey() const { return m_writeKey; }
    HKEY GetFallbackWriteKey() const { return m_fallbackWriteKey; }
    const char16_t* GetPath() const { return m_path; }

private:
    template <class Query> LONG ReadWithFallback(Query query);
    void SetPath(const char16_t* path);

    HKEY m_readKey = nullptr;
    HKEY m_fallbackReadKey = nullptr;
    HKEY m_writeKey = nullptr;
    HKEY m_fallbackWriteKey = nullptr;
    char16_t* m_path = nullptr;
    bool m_skipUnchanged = false;
};

/// Deletes root\path with its whole subtree, depth first.
LONG RegDeleteKeyTree(HKEY root, const char16_t* path);
/// Copies source (values, then sub-keys, recursively) to destinationParent\destinationName.
/// Copying a key into a sub-key of itself skips that sub-key, so the copy is not copied into itself.
LONG RegCopyKeyTree(HKEY source, HKEY destinationParent, const char16_t* destinationName);
