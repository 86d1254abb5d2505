/*
 * Opens, reads, writes, lists, copies and deletes registry data, mostly through an object that
 * holds a primary and a fallback handle for each direction. Reads of values go through
 * ReadWithFallback, which runs the same query against the second key when the first one fails;
 * most writes go through WriteValue, which chooses the key and clears the fallback copy. A read
 * and a write role may share one handle, so Close and the Set functions check for sharing before
 * they close anything. Two free functions at the end delete and copy whole subtrees without such
 * an object.
 */
#include "core/RegistrySettings.h"

#include "core/PathFunctions.h"

#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

HKEY OpenRead(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    if (!root || RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CreateWrite(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    if (!root || RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, CRegistrySettings::kWriteRights,
                                 nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void CloseKey(HKEY& key)
{
    if (key)
        RegCloseKey(key);
    key = nullptr;
}

std::size_t Units(const char16_t* text)
{
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

template <class C> void AppendCopy(Table<C>& table, const C* text, std::size_t length)
{
    C* copy = new C[length + 1];
    if (length)
        std::memcpy(copy, text, length * sizeof(C));
    copy[length] = C(0);
    table.Append(copy);
}

// Names of a key's sub-keys (or values) into the table; false when the key has none.
template <class Enumerate> bool AppendNames(HKEY key, StringTable& table, Enumerate enumerate)
{
    if (!key)
        return false;
    bool any = false;
    for (DWORD index = 0;; ++index) {
        char16_t name[1024];
        DWORD size = 1024;
        const LONG result = enumerate(key, index, name, &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // Set before the error check: a key whose first name cannot be read still counts as having
        // names, and the callers then do not turn to the fallback key.
        any = true;
        if (result != ERROR_SUCCESS)
            break; // a name that does not fit ends the enumeration
        AppendCopy(table, name, size);
    }
    return any;
}

std::string AnsiName(const char16_t* name)
{
    return orquil::text::Utf16ToUtf8(name ? name : u"");
}

} // namespace

void CRegistrySettings::SetPath(const char16_t* path)
{
    delete[] m_path;
    m_path = path ? DuplicateWideString(path) : nullptr;
}

// Close frees m_path before path is copied, so path must not be the pointer this object's own
// GetPath returned.
void CRegistrySettings::Open(HKEY root, const char16_t* path)
{
    Close();
    SetPath(path);
    m_writeKey = CreateWrite(root, path);
    // A writable key serves both roles through one handle, which Close later recognises and closes
    // once.
    m_readKey = m_writeKey ? m_writeKey : OpenRead(root, path);
}

// Each role is opened below the parent's key of the same role, and a pair that shares one handle
// in the parent shares one here too if the sub-key can be created. The parent must be another
// object, since Close would empty it first.
void CRegistrySettings::OpenChild(const CRegistrySettings& parent, const char16_t* path)
{
    Close();
    SetPath(path);
    if (parent.m_writeKey)
        m_writeKey = CreateWrite(parent.m_writeKey, path);
    if (parent.m_fallbackWriteKey)
        m_fallbackWriteKey = CreateWrite(parent.m_fallbackWriteKey, path);
    if (m_writeKey && parent.m_readKey == parent.m_writeKey)
        m_readKey = m_writeKey;
    else
        m_readKey = OpenRead(parent.m_readKey, path);
    if (m_fallbackWriteKey && parent.m_fallbackReadKey == parent.m_fallbackWriteKey)
        m_fallbackReadKey = m_fallbackWriteKey;
    else if (parent.m_fallbackReadKey)
        m_fallbackReadKey = OpenRead(parent.m_fallbackReadKey, path);
}

void CRegistrySettings::OpenWithFallbacks(HKEY readRoot, HKEY writeRoot, HKEY fallbackReadRoot, HKEY fallbackWriteRoot,
                                          const char16_t* path)
{
    Close();
    SetPath(path);
    // The keys that may be created first: a per-user key that does not exist yet is then
    // readable from the start, so what is written to it is read back.
    m_writeKey = CreateWrite(writeRoot, path);
    m_fallbackWriteKey = CreateWrite(fallbackWriteRoot, path);
    m_readKey = OpenRead(readRoot, path);
    m_fallbackReadKey = OpenRead(fallbackReadRoot, path);
}

namespace {

// Replaces the handle of one role; the old one is closed unless another role shares it.
LONG Replace(HKEY& role, HKEY opened, LONG error, std::initializer_list<HKEY> others)
{
    // The new handle is checked before the old one is touched, so a failed open leaves the role as
    // it was. ERROR_CANTOPEN covers the case of no handle and no error.
    if (!opened)
        return error ? error : ERROR_CANTOPEN;
    // After Open the read and write roles hold the same handle; SetReadKey must then leave the old
    // handle open, because the write role still uses it.
    bool shared = false;
    for (HKEY other : others)
        shared = shared || (role && other == role);
    if (!shared)
        CloseKey(role);
    role = opened;
    return ERROR_SUCCESS;
}

} // namespace

LONG CRegistrySettings::SetReadKey(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    const LONG error = root ? RegOpenKeyExW(root, path, 0, KEY_READ, &key) : ERROR_INVALID_HANDLE;
    return Replace(m_readKey, error == ERROR_SUCCESS ? key : nullptr, error,
                   {m_writeKey, m_fallbackReadKey, m_fallbackWriteKey});
}

LONG CRegistrySettings::SetFallbackReadKey(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    const LONG error = root ? RegOpenKeyExW(root, path, 0, KEY_READ, &key) : ERROR_INVALID_HANDLE;
    return Replace(m_fallbackReadKey, error == ERROR_SUCCESS ? key : nullptr, error,
                   {m_readKey, m_writeKey, m_fallbackWriteKey});
}

LONG CRegistrySettings::SetWriteKey(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    const LONG error =
        root ? RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kWriteRights, nullptr, &key, nullptr)
             : ERROR_INVALID_HANDLE;
    return Replace(m_writeKey, error == ERROR_SUCCESS ? key : nullptr, error,
                   {m_readKey, m_fallbackReadKey, m_fallbackWriteKey});
}

LONG CRegistrySettings::SetFallbackWriteKey(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    const LONG error =
        root ? RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kWriteRights, nullptr, &key, nullptr)
             : ERROR_INVALID_HANDLE;
    return Replace(m_fallbackWriteKey, error == ERROR_SUCCESS ? key : nullptr, error,
                   {m_readKey, m_writeKey, m_fallbackReadKey});
}

void CRegistrySettings::Close()
{
    // Shared handles are dropped from the write roles first, so that each is closed only once.
    // When both are null the comparison also holds and changes nothing.
    if (m_writeKey == m_readKey)
        m_writeKey = nullptr;
    if (m_fallbackWriteKey == m_fallbackReadKey)
        m_fallbackWriteKey = nullptr;
    CloseKey(m_readKey);
    CloseKey(m_fallbackReadKey);
    CloseKey(m_writeKey);
    CloseKey(m_fallbackWriteKey);
    delete[] m_path;
    m_path = nullptr;
}

// Any failure sends the query to the fallback key, not just a missing value, and the fallback's
// result then replaces the first one. Because query may run twice, it must set its sizes afresh on
// each run. With no key at all the answer is ERROR_INVALID_HANDLE.
template <class Query> LONG CRegistrySettings::ReadWithFallback(Query query)
{
    LONG result = m_readKey ? query(m_readKey) : ERROR_INVALID_HANDLE;
    if (result != ERROR_SUCCESS && m_fallbackReadKey)
        result = query(m_fallbackReadKey);
    return result;
}

// The stored type is not checked. A value longer than 4 bytes fails with ERROR_MORE_DATA, and the
// default is returned if the fallback fails as well; a shorter one succeeds and fills the low
// bytes, the rest staying zero.
std::int32_t CRegistrySettings::ReadInt(const char16_t* name, std::int32_t defaultValue)
{
    std::int32_t value = 0;
    const LONG result = ReadWithFallback([&](HKEY key) {
        value = 0;
        DWORD size = sizeof value;
        return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    });
    return result == ERROR_SUCCESS ? value : defaultValue;
}

std::int64_t CRegistrySettings::ReadInt64(const char16_t* name, std::int64_t defaultValue)
{
    std::int64_t value = 0;
    const LONG result = ReadWithFallback([&](HKEY key) {
        // Zeroing matters for short values: a stored REG_DWORD of 0xFFFFFFFF fills only the low
        // half and reads as 4294967295, not as -1.
        value = 0;
        DWORD size = sizeof value;
        return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    });
    return result == ERROR_SUCCESS ? value : defaultValue;
}

LONG CRegistrySettings::ReadTyped(const char16_t* name, DWORD* type, void* buffer, DWORD* size)
{
    const DWORD given = size ? *size : 0;
    const LONG result = ReadWithFallback([&](HKEY key) {
        // A failed query overwrites the size. With a 16-byte buffer and 40 bytes under the read
        // key, the size comes back as 40; without this reset the fallback query would be told that
        // the buffer holds 40 bytes and could write past its end.
        if (size)
            *size = given;
        return RegQueryValueExW(key, name, nullptr, type, static_cast<BYTE*>(buffer), size);
    });
    return (result == ERROR_MORE_DATA && !buffer) ? ERROR_SUCCESS : result;
}

LONG CRegistrySettings::ReadValue(const char16_t* name, void* buffer, DWORD* size)
{
    return ReadTyped(name, nullptr, buffer, size);
}

LONG CRegistrySettings::ReadAnsi(const char16_t* name, DWORD* type, void* buffer, DWORD* size)
{
    const std::string ansiName = AnsiName(name);
    const DWORD given = size ? *size : 0;
    const LONG result = ReadWithFallback([&](HKEY key) {
        if (size)
            *size = given;
        return RegQueryValueExA(key, name ? ansiName.c_str() : nullptr, nullptr, type, static_cast<BYTE*>(buffer),
                                size);
    });
    return (result == ERROR_MORE_DATA && !buffer) ? ERROR_SUCCESS : result;
}

BYTE* CRegistrySettings::ReadAlloc(const char16_t* name, DWORD* size)
{
    HKEY answered = nullptr;
    DWORD length = 0;
    // This first pass only asks for the size and remembers which key gave it, so that the data
    // below is read from that same key.
    ReadWithFallback([&](HKEY key) {
        length = 0;
        const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &length);
        if (result == ERROR_SUCCESS)
            answered = key;
        return result;
    });
    if (!answered)
        return nullptr;
    // Three zero bytes end the text even when a hand-made value has an odd length.
    BYTE* buffer = new (std::nothrow) BYTE[std::size_t(length) + 3]();
    if (!buffer)
        return nullptr;
    DWORD read = length;
    if (RegQueryValueExW(answered, name, nullptr, nullptr, buffer, &read) != ERROR_SUCCESS) {
        delete[] buffer;
        return nullptr;
    }
    if (size)
        *size = read;
    return buffer;
}

char16_t* CRegistrySettings::ReadString(const char16_t* name, DWORD* size)
{
    // The buffer is suitably aligned for char16_t: new[] of bytes aligns for any fundamental type.
    return reinterpret_cast<char16_t*>(ReadAlloc(name, size));
}

LONG CRegistrySettings::ReadStringList(const char16_t* name, StringTable& table)
{
    table.SetOwnsItems(true);
    // Emptied before the first query, so a failed read leaves an empty table and not the previous
    // list.
    table.RemoveAll();
    DWORD size = 0;
    LONG result = ReadWithFallback([&](HKEY key) {
        size = 0;
        return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size);
    });
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA)
        return result;
    if (size % 2)
        return -1;
    // One spare unit keeps the buffer pointer non-null for a value of zero bytes; a null pointer
    // would turn the read into another size query.
    std::vector<char16_t> data(size / 2 + 1, 0);
    DWORD read = 0;
    result = ReadWithFallback([&](HKEY key) {
        read = size;
        return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &read);
    });
    if (result != ERROR_SUCCESS)
        return result;
    if (read % 2)
        return -1;
    const std::size_t count = read / 2;
    // An empty item inside the list is kept. The units a b 0 0 c d 0 0 give ab at 0, an empty
    // string at 3 and cd at 4; at 7 the lone zero is the last unit and ends the list. Text that
    // runs to the end without a terminator is still taken as an item.
    for (std::size_t pos = 0; pos < count;) {
        std::size_t end = pos;
        while (end < count && data[end])
            ++end;
        if (end == pos && pos == count - 1)
            break; // the list's final terminator
        AppendCopy(table, data.data() + pos, end - pos);
        pos = end + 1;
    }
    return ERROR_SUCCESS;
}

LONG CRegistrySettings::ReadAnsiStringList(const char16_t* name, AnsiStringTable& table)
{
    table.SetOwnsItems(true);
    table.RemoveAll();
    const std::string ansiName = AnsiName(name);
    DWORD size = 0;
    LONG result = ReadWithFallback([&](HKEY key) {
        size = 0;
        return RegQueryValueExA(key, ansiName.c_str(), nullptr, nullptr, nullptr, &size);
    });
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA)
        return result;
    std::vector<char> data(std::size_t(size) + 1, 0);
    DWORD read = 0;
    result = ReadWithFallback([&](HKEY key) {
        read = size;
        return RegQueryValueExA(key, ansiName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &read);
    });
    if (result != ERROR_SUCCESS)
        return result;
    for (std::size_t pos = 0; pos < read;) {
        std::size_t end = pos;
        while (end < read && data[end])
            ++end;
        // Here the first empty item ends the list: a 0 0 b 0 0 gives only a, where ReadStringList
        // gives a, an empty string and b.
        if (end == pos)
            break;
        AppendCopy(table, data.data() + pos, end - pos);
        pos = end + 1;
    }
    return ERROR_SUCCESS;
}

bool CRegistrySettings::WriteKeyHolds(const char16_t* name, const void* data, DWORD length, DWORD type) const
{
    if (!m_writeKey || (!data && length != 0))
        return false;
    // A buffer of exactly the new length: a longer stored value answers ERROR_MORE_DATA.
    BYTE small[256];
    std::vector<BYTE> large;
    BYTE* buffer = small;
    if (length > sizeof small) {
        large.resize(length);
        buffer = large.data();
    }
    DWORD storedType = 0;
    DWORD size = length;
    if (RegQueryValueExW(m_writeKey, name, nullptr, &storedType, buffer, &size) != ERROR_SUCCESS)
        return false;
    return storedType == type && size == length && (length == 0 || std::memcmp(buffer, data, length) == 0);
}

LONG CRegistrySettings::WriteValue(const char16_t* name, const void* data, DWORD length, DWORD type)
{
    if (SkipsUnchangedWrites() && WriteKeyHolds(name, data, length, type))
        return ERROR_SUCCESS;
    const LONG result = m_writeKey ? RegSetValueExW(m_writeKey, name, 0, type, static_cast<const BYTE*>(data), length)
                                   : ERROR_CANTWRITE;
    if (!m_fallbackWriteKey)
        return result;
    // Also reached with no write key, since the result is then ERROR_CANTWRITE; the caller sees
    // the fallback's own result.
    if (result != ERROR_SUCCESS)
        return RegSetValueExW(m_fallbackWriteKey, name, 0, type, static_cast<const BYTE*>(data), length);
    // The write key now has the current value, so the copy under the fallback key is removed. The
    // result is ignored, as there may be nothing to delete.
    RegDeleteValueW(m_fallbackWriteKey, name);
    return ERROR_SUCCESS;
}

LONG CRegistrySettings::WriteInt(const char16_t* name, std::int32_t value)
{
    return WriteValue(name, &value, sizeof value, REG_DWORD);
}

LONG CRegistrySettings::WriteInt64(const char16_t* name, std::int64_t value)
{
    return WriteValue(name, &value, sizeof value, REG_QWORD);
}

LONG CRegistrySettings::WriteBinary(const char16_t* name, const void* data, DWORD length)
{
    return WriteValue(name, data, length, REG_BINARY);
}

LONG CRegistrySettings::WriteString(const char16_t* name, const char16_t* text)
{
    const char16_t* value = text ? text : u"";
    // The size is in bytes and counts the terminator: ab gives 2 * 2 + 2 = 6.
    return WriteValue(name, value, DWORD(Units(value) * 2 + 2), REG_SZ);
}

// Calls the 8-bit registry function itself and not WriteValue, so SkipUnchangedWrites has no
// effect here and the text is written each time.
LONG CRegistrySettings::WriteAnsiString(const char16_t* name, const char* text)
{
    const std::string ansiName = AnsiName(name);
    const char* value = text ? text : "";
    const DWORD length = DWORD(std::strlen(value) + 1);
    const LONG result = m_writeKey ? RegSetValueExA(m_writeKey, ansiName.c_str(), 0, REG_SZ,
                                                    reinterpret_cast<const BYTE*>(value), length)
                                   : ERROR_CANTWRITE;
    if (!m_fallbackWriteKey)
        return result;
    if (result != ERROR_SUCCESS)
        return RegSetValueExA(m_fallbackWriteKey, ansiName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                              length);
    RegDeleteValueW(m_fallbackWriteKey, name);
    return ERROR_SUCCESS;
}

LONG CRegistrySettings::WriteStringList(const char16_t* name, const StringTable& table)
{
    // Each item is followed by a zero and the block ends with one more: ab and c make a b 0 c 0 0,
    // which is 6 units or 12 bytes. An empty table gives one zero unit, which ReadStringList reads
    // back as no items.
    std::u16string block;
    for (const char16_t* item : table) {
        block += item ? item : u"";
        block += u'\0';
    }
    block += u'\0';
    return WriteBinary(name, block.data(), DWORD(block.size() * 2));
}

LONG CRegistrySettings::WriteAnsiStringList(const char16_t* name, const AnsiStringTable& table)
{
    std::string block;
    for (const char* item : table) {
        block += item ? item : "";
        block += '\0';
    }
    block += '\0';
    return WriteBinary(name, block.data(), DWORD(block.size()));
}

LONG CRegistrySettings::WriteMultiString(const char16_t* name, const char16_t* block)
{
    if (!block)
        return ERROR_INVALID_PARAMETER;
    // Walks from item to item until one starts with a zero. For a b 0 c 0 0 the count goes 0, 3, 5
    // and stops, and the last zero is added below to make 6 units. A block without the second zero
    // would be read past its end.
    std::size_t units = 0;
    while (block[units])
        units += Units(block + units) + 1;
    return WriteBinary(name, block, DWORD((units + 1) * 2));
}

LONG CRegistrySettings::DeleteValue(const char16_t* name)
{
    if (m_fallbackWriteKey)
        RegDeleteValueW(m_fallbackWriteKey, name);
    return m_writeKey ? RegDeleteValueW(m_writeKey, name) : ERROR_CANTWRITE;
}

// RegDeleteKeyW refuses a key that still has sub-keys; RegDeleteKeyTree handles those. The
// fallback key's result is not reported.
LONG CRegistrySettings::DeleteSubKey(const char16_t* path)
{
    if (m_fallbackWriteKey)
        RegDeleteKeyW(m_fallbackWriteKey, path);
    return m_writeKey ? RegDeleteKeyW(m_writeKey, path) : ERROR_CANTWRITE;
}

void CRegistrySettings::EnumSubKeyNames(StringTable& table)
{
    auto enumerate = [](HKEY key, DWORD index, char16_t* name, DWORD* size) {
        return RegEnumKeyExW(key, index, name, size, nullptr, nullptr, nullptr, nullptr);
    };
    // The two keys are not merged: one name under the read key is enough to leave the fallback's
    // names out.
    if (!AppendNames(m_readKey, table, enumerate))
        AppendNames(m_fallbackReadKey, table, enumerate);
}

void CRegistrySettings::EnumValueNames(StringTable& table)
{
    auto enumerate = [](HKEY key, DWORD index, char16_t* name, DWORD* size) {
        return RegEnumValueW(key, index, name, size, nullptr, nullptr, nullptr, nullptr);
    };
    if (!AppendNames(m_readKey, table, enumerate))
        AppendNames(m_fallbackReadKey, table, enumerate);
}

LONG RegDeleteKeyTree(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key);
    if (opened != ERROR_SUCCESS)
        return opened;
    // All names are gathered before anything is deleted, because a deletion shifts the indexes and
    // the enumeration would skip keys.
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[1024];
        DWORD size = 1024;
        if (RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    // A child that cannot be deleted is not reported here, but it makes the final RegDeleteKeyW
    // fail, as that call refuses a key with sub-keys.
    for (const std::u16string& name : names)
        RegDeleteKeyTree(key, name.c_str());
    // A deleted key lives on until its last handle is closed, so this one is closed first.
    RegCloseKey(key);
    return RegDeleteKeyW(root, path);
}

namespace {

// Depth counts from 0 at the top, so levels 0 to 512 are copied; a deeper branch is cut off with
// ERROR_BADKEY, which also bounds the recursion.
constexpr int kMaxCopyDepth = 512;

// Copies as much as it can: once the destination is open, a failed value or sub-key is noted, the
// remaining sub-keys are still tried, and the first error is returned. An existing destination is
// merged into, not emptied.
LONG CopyTree(HKEY source, HKEY destinationParent, const char16_t* destinationName, int depth)
{
    if (depth > kMaxCopyDepth)
        return ERROR_BADKEY;
    HKEY destination = nullptr;
    LONG result = RegCreateKeyExW(destinationParent, destinationName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &destination, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    LONG firstError = ERROR_SUCCESS;
    auto note = [&firstError](LONG error) {
        if (firstError == ERROR_SUCCESS && error != ERROR_SUCCESS)
            firstError = error;
    };

    std::vector<BYTE> data;
    for (DWORD index = 0;; ++index) {
        char16_t name[261];
        DWORD nameSize = 261;
        DWORD type = 0;
        DWORD dataSize = 0;
        result = RegEnumValueW(source, index, name, &nameSize, nullptr, &type, nullptr, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) {
            note(result);
            break;
        }
        data.assign(std::size_t(dataSize) + 1, 0);
        // The size query above replaced the capacity with the name's length, which leaves no room
        // for the terminator.
        nameSize = 261;
        result = RegEnumValueW(source, index, name, &nameSize, nullptr, &type, data.data(), &dataSize);
        if (result != ERROR_SUCCESS) {
            note(result);
            break;
        }
        note(RegSetValueExW(destination, name, 0, type, data.data(), dataSize));
    }

    // The names first: the copy may be made inside the source.
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[1024];
        DWORD size = 1024;
        result = RegEnumKeyExW(source, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS) {
            note(result);
            break;
        }
        names.emplace_back(name, size);
    }
    // The destination was created above, so when it lies directly below source its name is in this
    // list. The test compares handles, not keys: a caller copying a key into itself must pass the
    // same handle as source and destinationParent. Deeper calls hold two separate handles and
    // never skip.
    for (const std::u16string& name : names) {
        // Only the destination itself is skipped, not every key whose name begins like it.
        if (source == destinationParent && orquil::text::EqualsNoCase(name, destinationName ? destinationName : u""))
            continue;
        HKEY child = nullptr;
        result = RegOpenKeyExW(source, name.c_str(), 0, KEY_READ, &child);
        if (result != ERROR_SUCCESS) {
            note(result);
            continue;
        }
        note(CopyTree(child, destination, name.c_str(), depth + 1));
        RegCloseKey(child);
    }
    RegCloseKey(destination);
    return firstError;
}

} // namespace

LONG RegCopyKeyTree(HKEY source, HKEY destinationParent, const char16_t* destinationName)
{
    return CopyTree(source, destinationParent, destinationName, 0);
}
