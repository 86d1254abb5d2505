#pragma once
// The settings registry: Windows registry calls over one SQLite database per hive.
// Every call answers a Windows error code (ERROR_SUCCESS on success) and never throws.
// Hives are shared safely between processes; the calls may be used from many threads.

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using REGSAM = DWORD;
using PHKEY = HKEY*;

// Predefined roots, sign-extended as on 64-bit Windows. Only the current user's and the
// machine's hives exist; the other roots answer ERROR_INVALID_HANDLE.
inline HKEY const HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000000u)));
inline HKEY const HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000001u)));
inline HKEY const HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000002u)));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000003u)));
inline HKEY const HKEY_PERFORMANCE_DATA =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000004u)));
inline HKEY const HKEY_CURRENT_CONFIG =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000005u)));
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000006u)));
inline HKEY const HKEY_PERFORMANCE_TEXT =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000050u)));
inline HKEY const HKEY_PERFORMANCE_NLSTEXT =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000060u)));

// Access rights.
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;
inline constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Creation options and dispositions. Volatile keys are kept like the others.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Change notification filters.
inline constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;
inline constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2;
inline constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;
inline constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;
inline constexpr DWORD REG_NOTIFY_THREAD_AGNOSTIC = 0x10000000;

struct SECURITY_ATTRIBUTES;

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, DWORD* disposition);
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegCloseKey(HKEY key);

/// Null data with a size pointer is a size query; a buffer too small answers ERROR_MORE_DATA
/// with the needed size. Data come back exactly as stored (no terminator is added).
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);

/// Fails with ERROR_ACCESS_DENIED while the key has sub-keys, as Windows does.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
/// Deletes subKey with its whole tree; with no subKey, the values and sub-keys of key itself.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);
/// Copies the values and sub-keys of source\subKey into destination (merging), from one snapshot.
LONG RegCopyTreeW(HKEY source, LPCWSTR subKey, HKEY destination);

/// Renames subKey (a path below key; null or empty for key itself) to newName, a single name within
/// the same parent. The tree is copied under the new name and the old one deleted in one hive
/// transaction, so a failure leaves the old key whole and no new key. A new name that differs
/// only in letter case respells the key. ERROR_ALREADY_EXISTS when another key has the new name.
LONG RegRenameKey(HKEY key, LPCWSTR subKey, LPCWSTR newName);

/// nameSize is in characters including the terminator on the way in, without it on the way out.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved, LPWSTR keyClass,
                   DWORD* classSize, FILETIME* lastWriteTime);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, DWORD* valueNameSize, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* dataSize);
LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                      DWORD* maxValueLength, DWORD* securityDescriptorSize, FILETIME* lastWriteTime);

/// Signals event once at the next change of the key (or its subtree) that the filter selects,
/// made by this or any other process. Closing the key signals it too.
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event, BOOL asynchronous);

// The 8-bit interface: names and string data in the ANSI code page (UTF-8); string types are
// stored as UTF-16LE like every other string, and converted back on reading.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);

namespace orquil::registry {
/// One value of ReplaceKeyValues.
struct ValueToWrite {
    std::u16string name;
    DWORD type = REG_BINARY;
    std::string data; // the bytes as stored
};

/// Replaces every value of the open key (its sub-keys stay) with the given ones in one hive
/// transaction: on any failure the key keeps all its old values.
LONG ReplaceKeyValues(HKEY key, const std::vector<ValueToWrite>& values);

/// One sub-key of ReplaceSubKeys: a single key name and its values.
struct SubKeyToWrite {
    std::u16string name;
    std::vector<ValueToWrite> values;
};

/// Makes the sub-keys of the open key exactly the given ones (each with only its given values),
/// deleting every other sub-key, in one hive transaction: on any failure every old sub-key stays as
/// it was. Names are single key names; two that differ only in letter case are refused.
LONG ReplaceSubKeys(HKEY key, const std::vector<SubKeyToWrite>& subKeys);

/// Writes the given values into sub-keys of the open key, named by paths below it ("a\\b\\c"),
/// creating the keys that are missing, in one hive transaction: on any failure nothing is written.
/// Other values and sub-keys stay.
LONG WriteSubKeys(HKEY key, const std::vector<SubKeyToWrite>& subKeys);

/// Reads one REG_DWORD of the user's hive once, opening and closing the hive file itself, without
/// the process-wide state of the Reg* calls (no cached connections, no fork handler). For
/// plug-ins: each carries its own copy of this layer and may be unloaded while the program runs.
/// Empty when the key or value is missing or of another type.
std::optional<DWORD> ReadUserDwordOnce(std::u16string_view keyPath, std::u16string_view valueName);

/// Called with the file a corrupt hive was moved aside to (every setting of that hive starts again
/// from its default), once for each such file: at once for those moved aside before the handler
/// was set, later on the thread that found the damage. Null stops the calls.
void SetHiveMovedAsideHandler(std::function<void(const std::string& keptFile)> handler);

/// For tests of failure paths: after that many further key or value writes, the next one fails as
/// an I/O error would (its transaction rolls back) and the fault disarms itself; negative disarms.
void SetWriteFaultForTest(int writesBeforeFault);
} // namespace orquil::registry
