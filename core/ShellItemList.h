#pragma once
// Shell item identifier lists: the byte form that names folders and files of the shell
// namespace. A list is a sequence of items, each starting with its 16-bit little-endian byte
// count (the two count bytes included), ended by a 16-bit zero. Here an item holds one path
// component (its bytes as the file system has them); the empty list is the namespace root "/".
// Lists are allocated with ShellAlloc and freed with ShellFree (UniquePidl does that).

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct ITEMIDLIST; // only ever handled through pointers to its bytes
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

void* ShellAlloc(std::size_t size);
void ShellFree(void* list);
struct ShellFreeDeleter {
    void operator()(ITEMIDLIST* list) const { ShellFree(list); }
};
using UniquePidl = std::unique_ptr<ITEMIDLIST, ShellFreeDeleter>;

/// Size in bytes including the terminator; 0 for null.
UINT GetPidlSize(LPCITEMIDLIST list);
/// A copy of the whole list; null for null.
UniquePidl DuplicatePidl(LPCITEMIDLIST list);
/// The items of the first followed by the second; a copy of the other when one is null.
UniquePidl ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second);
/// The next item, or null when the current item or the next one is the terminator.
LPCITEMIDLIST NextPidlItem(LPCITEMIDLIST position);
/// A copy cut before the last item (the parent); lastItem receives a one-item list of it.
UniquePidl SplitLastPidlItem(LPCITEMIDLIST list, UniquePidl* lastItem);
/// A one-item list holding the first item.
UniquePidl CopyFirstPidlItem(LPCITEMIDLIST list);
/// The position in list after the leading items it shares byte for byte with other.
LPCITEMIDLIST SkipCommonPidlPrefix(LPCITEMIDLIST list, LPCITEMIDLIST other);
/// TRUE when both are non-null and name the same item.
BOOL IsSamePidl(LPCITEMIDLIST first, LPCITEMIDLIST second);

/// The list's bytes, terminator included.
std::span<const std::byte> PidlBytes(LPCITEMIDLIST list);
/// A list from stored or exchanged bytes; null unless the framing is whole (every count within
/// the bytes, a terminator at the end, nothing after it).
UniquePidl PidlFromBytes(std::span<const std::byte> bytes);

// Attribute bits asked of and answered by the namespace.
inline constexpr ULONG SFGAO_LINK = 0x00010000;
inline constexpr ULONG SFGAO_READONLY = 0x00040000;
inline constexpr ULONG SFGAO_HIDDEN = 0x00080000;
inline constexpr ULONG SFGAO_STREAM = 0x00400000;
inline constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr ULONG SFGAO_FOLDER = 0x20000000;
inline constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
inline constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

// Display-name forms.
inline constexpr DWORD SHGDN_NORMAL = 0x0000;
inline constexpr DWORD SHGDN_INFOLDER = 0x0001;
inline constexpr DWORD SHGDN_FOREDITING = 0x1000;
inline constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
inline constexpr DWORD SHGDN_FORPARSING = 0x8000;

/// Paths longer than the system takes are refused before the file system is asked.
inline constexpr std::size_t kMaxShellPathLength = 4095;

/// A folder of the namespace; lists handed to it are relative to it.
class ShellFolder {
public:
    explicit ShellFolder(std::string nativePath);

    /// The folder's native path ("/" for the root).
    const std::string& GetPath() const { return m_path; }

    /// A list for an existing item: a relative path below this folder, or an absolute path
    /// inside it. attributes (when given) is the mask asked for and receives the answers.
    HRESULT ParseDisplayName(std::u16string_view path, UniquePidl& list, ULONG* attributes) const;
    /// The item's name: its full path for SHGDN_FORPARSING (without SHGDN_INFOLDER), else its own name.
    HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, std::u16string& name) const;
    /// The attributes that every one of the items has, within the mask given.
    HRESULT GetAttributesOf(UINT count, const LPCITEMIDLIST* lists, ULONG* attributes) const;
    /// The folder named by the (non-empty) list.
    HRESULT BindToObject(LPCITEMIDLIST list, std::shared_ptr<ShellFolder>& folder) const;
    /// -1, 0 or 1 in the order of the items' names, item by item.
    int CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) const;

    /// The native path of an item below this folder; false for a list that does not name one.
    bool PathOf(LPCITEMIDLIST list, std::string& path) const;

private:
    std::string m_path;
};

/// The namespace root "/".
std::shared_ptr<ShellFolder> SHGetDesktopFolder();

/// Parses through the folder; null for a path that is too long or that does not exist.
UniquePidl ParsePathToPidl(const ShellFolder& folder, std::u16string_view path, ULONG* attributes);
/// The same through the root folder.
UniquePidl PathToPidl(std::u16string_view path, ULONG* attributes);
/// A list for a typed or stored path of at most MAX_PATH (260) characters, parsed through the
/// root folder; null for a longer text or one that names no existing item.
UniquePidl GetPidlDisplayName(std::u16string_view path);
/// The item's name in the given form; none when the list does not name an item.
std::optional<std::u16string> ShellFolderGetDisplayName(const ShellFolder& folder, LPCITEMIDLIST list, DWORD flags);
/// The attributes of children of the parent; on failure attributes become 0 and FALSE is answered.
BOOL GetPidlAttributes(LPCITEMIDLIST parent, UINT count, const LPCITEMIDLIST* children, ULONG* attributes);
/// The folder of the list; the root folder for the empty list; null when it is no folder.
std::shared_ptr<ShellFolder> BindToShellFolder(LPCITEMIDLIST list);
std::shared_ptr<ShellFolder> GetShellFolderForPath(std::u16string_view path);
