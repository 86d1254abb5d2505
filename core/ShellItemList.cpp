/*
 * Represents file system paths as item lists: back-to-back items, each a two-byte little-endian
 * count followed by a name, closed by a zero count. The count includes its own two bytes, so
 * "/usr/lib" is two items of 5 bytes plus the terminator, 12 bytes in all. Parsing splits a path
 * into components, checks that the target exists and packs the names; going back, a folder joins
 * the names of a list onto its own path. An empty list is just the terminator and stands for the
 * folder itself, which is different from a null list.
 */
#include "core/ShellItemList.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Packs a Win32 code into the low 16 bits of a failure HRESULT: code 2 becomes 0x80070002.
constexpr HRESULT HResultFromWin32(DWORD code)
{
    return code == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

const std::byte* Bytes(LPCITEMIDLIST list)
{
    return reinterpret_cast<const std::byte*>(list);
}
LPCITEMIDLIST AsList(const std::byte* bytes)
{
    return reinterpret_cast<LPCITEMIDLIST>(bytes);
}

// The count of the item at position; items may lie at odd addresses, so it is copied out.
std::uint16_t ItemSize(const std::byte* item)
{
    std::uint8_t bytes[2];
    std::memcpy(bytes, item, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void PutItemSize(std::byte* item, std::uint16_t size)
{
    item[0] = static_cast<std::byte>(size & 0xFF);
    item[1] = static_cast<std::byte>(size >> 8);
}

// Bytes of the items without the terminator.
std::size_t ItemsSize(LPCITEMIDLIST list)
{
    return list ? GetPidlSize(list) - 2 : 0;
}

// Copies raw items and adds the terminator, so callers pass the bytes without one. Empty input
// gives a valid two-byte list; null means that the allocation failed. The block comes from
// ShellAlloc and has to be released through ShellFree.
UniquePidl MakeList(std::span<const std::byte> items)
{
    auto* bytes = static_cast<std::byte*>(ShellAlloc(items.size() + 2));
    if (!bytes)
        return nullptr;
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!items.empty())
        std::memcpy(bytes, items.data(), items.size());
    PutItemSize(bytes + items.size(), 0);
    return UniquePidl(reinterpret_cast<ITEMIDLIST*>(bytes));
}

// Normalises by text alone, without asking the file system, so ".." removes the previous name even
// if that name is a symbolic link. "/usr//lib/../bin/" gives "usr", "bin"; a ".." with nothing
// left to remove is dropped.
std::vector<std::string> SplitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

UniquePidl ListFromComponents(const std::vector<std::string>& parts, std::size_t from)
{
    std::vector<std::byte> items;
    for (std::size_t i = from; i < parts.size(); ++i) {
        const std::size_t size = parts[i].size() + 2;
        // The count field has 16 bits, so a name can have at most 65533 bytes.
        if (size > 0xFFFF)
            return nullptr;
        const std::size_t at = items.size();
        items.resize(at + size);
        // The address is taken from data() after the resize, which may have moved the buffer; only
        // the offset stays valid across it.
        PutItemSize(items.data() + at, static_cast<std::uint16_t>(size));
        std::memcpy(items.data() + at + 2, parts[i].data(), parts[i].size());
    }
    return MakeList(items);
}

std::string Join(const std::string& folder, std::string_view name)
{
    // Avoids a doubled slash below the root: "/" and "usr" give "/usr".
    if (folder.empty() || folder.back() != '/')
        return folder + "/" + std::string(name);
    return folder + std::string(name);
}

// Returns 0 if the path can't be examined. The mask only decides whether the costly subfolder
// search runs; the other bits are reported regardless, so callers must AND the result with what
// they asked for.
ULONG AttributesOfPath(const std::string& path, ULONG mask)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    ULONG attributes = SFGAO_FILESYSTEM;
    if (S_ISLNK(st.st_mode)) {
        attributes |= SFGAO_LINK;
        struct stat target;
        // From here on the target's type and mode count, so a link to a directory is both link and
        // folder. A dangling link keeps its own data and is reported as a stream.
        if (::stat(path.c_str(), &target) == 0)
            st = target;
    }
    if (S_ISDIR(st.st_mode))
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    else
        attributes |= SFGAO_STREAM;
    // Read-only means that nobody has a write bit, not that the current user lacks access.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= SFGAO_READONLY;
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash + 1 < path.size() && path[slash + 1] == '.')
        attributes |= SFGAO_HIDDEN;
    if ((mask & SFGAO_HASSUBFOLDER) && S_ISDIR(st.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view name = entry->d_name;
                struct stat child;
                // Follows links, so a link to a directory counts as a subfolder too. The first hit
                // ends the search.
                if (name != "." && name != ".." && ::stat(Join(path, name).c_str(), &child) == 0 &&
                    S_ISDIR(child.st_mode)) {
                    attributes |= SFGAO_HASSUBFOLDER;
                    break;
                }
            }
            ::closedir(dir);
        }
    }
    return attributes;
}

} // namespace

void* ShellAlloc(std::size_t size)
{
    // malloc(0) may return null, which callers would take for a failed allocation.
    return std::malloc(size == 0 ? 1 : size);
}

void ShellFree(void* list)
{
    std::free(list);
}

// Total bytes including the two of the terminator: 2 for an empty list, 0 for null.
UINT GetPidlSize(LPCITEMIDLIST list)
{
    if (!list)
        return 0;
    const std::byte* item = Bytes(list);
    UINT size = 2;
    for (std::uint16_t count; (count = ItemSize(item)) != 0; item += count)
        size += count;
    return size;
}

UniquePidl DuplicatePidl(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    return MakeList({Bytes(list), ItemsSize(list)});
}

// A null list counts as empty as long as the other one is given; two nulls give null.
UniquePidl ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    if (!first && !second)
        return nullptr;
    std::vector<std::byte> items(Bytes(first), Bytes(first) + ItemsSize(first));
    items.insert(items.end(), Bytes(second), Bytes(second) + ItemsSize(second));
    return MakeList(items);
}

// Returns a pointer into the same list, or null when the current item is the last one, so a loop
// never sees the terminator as an item.
LPCITEMIDLIST NextPidlItem(LPCITEMIDLIST position)
{
    if (!position)
        return nullptr;
    const std::uint16_t count = ItemSize(Bytes(position));
    if (count == 0)
        return nullptr;
    const std::byte* next = Bytes(position) + count;
    return ItemSize(next) == 0 ? nullptr : AsList(next);
}

// Returns a copy of everything before the last item and, if wanted, that item as a list of its
// own. An empty list yields two empty lists, because last then still points at the terminator.
UniquePidl SplitLastPidlItem(LPCITEMIDLIST list, UniquePidl* lastItem)
{
    if (lastItem)
        lastItem->reset();
    if (!list)
        return nullptr;
    const std::byte* start = Bytes(list);
    const std::byte* last = start;
    for (const std::byte* item = start; ItemSize(item) != 0; item += ItemSize(item))
        last = item;
    if (lastItem)
        *lastItem = MakeList({last, ItemSize(last)});
    return MakeList({start, static_cast<std::size_t>(last - start)});
}

UniquePidl CopyFirstPidlItem(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    return MakeList({Bytes(list), ItemSize(Bytes(list))});
}

// Returns a position inside the first list, not a copy, so it lives only as long as that list. If
// every item matches, it points at the terminator, an empty list. Without a second list nothing is
// skipped.
LPCITEMIDLIST SkipCommonPidlPrefix(LPCITEMIDLIST list, LPCITEMIDLIST other)
{
    if (!list || !other)
        return list;
    const std::byte* a = Bytes(list);
    const std::byte* b = Bytes(other);
    for (std::uint16_t size; (size = ItemSize(a)) != 0 && size == ItemSize(b) && std::memcmp(a, b, size) == 0;) {
        a += size;
        b += size;
    }
    return AsList(a);
}

BOOL IsSamePidl(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    return first && second && SHGetDesktopFolder()->CompareIDs(0, first, second) == 0;
}

std::span<const std::byte> PidlBytes(LPCITEMIDLIST list)
{
    return {Bytes(list), GetPidlSize(list)};
}

// Checks a serialised list before copying it, since the other functions here trust the counts they
// walk. The input must end exactly with the terminator, as PidlBytes delivers it; trailing bytes
// are refused.
UniquePidl PidlFromBytes(std::span<const std::byte> bytes)
{
    std::size_t at = 0;
    while (true) {
        // at never exceeds the size, because each count is checked against the remaining bytes
        // before it is added, so the subtraction can't wrap.
        if (bytes.size() - at < 2)
            return nullptr;
        const std::uint16_t count = ItemSize(bytes.data() + at);
        if (count == 0)
            break;
        // A count of 1 couldn't even cover its own field.
        if (count < 2 || count > bytes.size() - at)
            return nullptr;
        at += count;
    }
    if (at + 2 != bytes.size())
        return nullptr;
    return MakeList(bytes.first(at));
}

ShellFolder::ShellFolder(std::string nativePath) : m_path(nativePath.empty() ? "/" : std::move(nativePath)) {}

// Fails on null or on an unsuitable name, and path may then hold a partly built result. An empty
// list gives the folder's own path.
bool ShellFolder::PathOf(LPCITEMIDLIST list, std::string& path) const
{
    if (!list)
        return false;
    path = m_path;
    for (const std::byte* item = Bytes(list); ItemSize(item) != 0; item += ItemSize(item)) {
        const std::string_view name(reinterpret_cast<const char*>(item + 2), ItemSize(item) - 2u);
        // Items hold single names: nothing that would lead outside the folder.
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
            return false;
        path = Join(path, name);
    }
    return true;
}

HRESULT ShellFolder::ParseDisplayName(std::u16string_view path, UniquePidl& list, ULONG* attributes) const
{
    list.reset();
    if (path.empty())
        return E_INVALIDARG;
    const std::string native = orquil::text::Utf16ToUtf8(path);
    // A relative path is taken below this folder; either way the item must lie inside it.
    const std::vector<std::string> base = SplitComponents(m_path);
    const std::vector<std::string> parts = SplitComponents(native.front() == '/' ? native : m_path + "/" + native);
    // Compares whole components, so a folder "/a/b" refuses "/a/bc". A path equal to the folder
    // passes and leaves no components, which gives an empty list.
    if (parts.size() < base.size() || !std::equal(base.begin(), base.end(), parts.begin()))
        return E_INVALIDARG;
    const std::size_t from = base.size();
    std::string full = "/";
    for (const std::string& part : parts)
        full = Join(full, part);
    struct stat st;
    // lstat accepts a dangling link as an existing item. The errno must be converted at once,
    // before another call can change it.
    if (::lstat(full.c_str(), &st) != 0) {
        const DWORD code = orquil::SetLastErrorFromErrno();
        return HResultFromWin32(code);
    }
    list = ListFromComponents(parts, from);
    if (!list)
        return E_OUTOFMEMORY;
    // On input the mask of wanted attributes, on output those of them that apply.
    if (attributes)
        *attributes &= AttributesOfPath(full, *attributes);
    return S_OK;
}

HRESULT ShellFolder::GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, std::u16string& name) const
{
    std::string path;
    if (!PathOf(list, path))
        return E_INVALIDARG;
    // SHGDN_INFOLDER wins over SHGDN_FORPARSING: the full path is given only without it, otherwise
    // just the last component.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
        name = orquil::text::Utf8ToUtf16(path);
        return S_OK;
    }
    const std::size_t slash = path.rfind('/');
    name = orquil::text::Utf8ToUtf16(path == "/" || slash == std::string::npos ? path : path.substr(slash + 1));
    return S_OK;
}

HRESULT ShellFolder::GetAttributesOf(UINT count, const LPCITEMIDLIST* lists, ULONG* attributes) const
{
    if (!attributes || (count > 0 && !lists))
        return E_INVALIDARG;
    // Starts from the requested mask and keeps the bits shared by all items; with no items the
    // mask comes back unchanged. The caller's value is overwritten only at the end, as each pass
    // still reads it as the mask and a failure must leave it alone.
    ULONG answer = *attributes;
    for (UINT i = 0; i < count; ++i) {
        std::string path;
        struct stat st;
        if (!PathOf(lists[i], path) || ::lstat(path.c_str(), &st) != 0)
            return E_INVALIDARG;
        answer &= AttributesOfPath(path, *attributes);
    }
    *attributes = answer;
    return S_OK;
}

HRESULT ShellFolder::BindToObject(LPCITEMIDLIST list, std::shared_ptr<ShellFolder>& folder) const
{
    folder.reset();
    std::string path;
    // The empty list is refused here, which is why BindToShellFolder treats the desktop
    // separately.
    if (!list || ItemSize(Bytes(list)) == 0 || !PathOf(list, path))
        return E_INVALIDARG;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return E_NOINTERFACE;
    folder = std::make_shared<ShellFolder>(path);
    return S_OK;
}

// Compares the names bytewise, item by item, without touching the file system; a list that is a
// prefix of the other sorts first. Both lists must be non-null, which IsSamePidl checks
// beforehand.
int ShellFolder::CompareIDs(LPARAM, LPCITEMIDLIST first, LPCITEMIDLIST second) const
{
    const std::byte* a = Bytes(first);
    const std::byte* b = Bytes(second);
    while (true) {
        const std::uint16_t sizeA = ItemSize(a);
        const std::uint16_t sizeB = ItemSize(b);
        if (sizeA == 0 || sizeB == 0)
            return sizeA == sizeB ? 0 : (sizeA == 0 ? -1 : 1);
        const std::string_view nameA(reinterpret_cast<const char*>(a + 2), sizeA - 2u);
        const std::string_view nameB(reinterpret_cast<const char*>(b + 2), sizeB - 2u);
        if (const int order = nameA.compare(nameB); order != 0)
            return order < 0 ? -1 : 1;
        a += sizeA;
        b += sizeB;
    }
}

std::shared_ptr<ShellFolder> SHGetDesktopFolder()
{
    return std::make_shared<ShellFolder>("/");
}

UniquePidl ParsePathToPidl(const ShellFolder& folder, std::u16string_view path, ULONG* attributes)
{
    if (path.size() > kMaxShellPathLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    UniquePidl list;
    // The HRESULT can be dropped because ParseDisplayName resets the list first and fills it only
    // on success, so null tells the failure.
    folder.ParseDisplayName(path, list, attributes);
    return list;
}

UniquePidl PathToPidl(std::u16string_view path, ULONG* attributes)
{
    return ParsePathToPidl(*SHGetDesktopFolder(), path, attributes);
}

// Returns an item list, not a string, and differs from PathToPidl by its MAX_PATH limit.
UniquePidl GetPidlDisplayName(std::u16string_view path)
{
    if (path.size() > std::size_t(MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return PathToPidl(path, nullptr);
}

std::optional<std::u16string> ShellFolderGetDisplayName(const ShellFolder& folder, LPCITEMIDLIST list, DWORD flags)
{
    std::u16string name;
    if (FAILED(folder.GetDisplayNameOf(list, flags, name)))
        return std::nullopt;
    return name;
}

BOOL GetPidlAttributes(LPCITEMIDLIST parent, UINT count, const LPCITEMIDLIST* children, ULONG* attributes)
{
    if (!attributes)
        return FALSE;
    const std::shared_ptr<ShellFolder> folder = BindToShellFolder(parent);
    // GetAttributesOf leaves the mask in place when it fails; clearing it keeps a caller from
    // reading the requested bits as attributes found.
    if (!folder || FAILED(folder->GetAttributesOf(count, children, attributes))) {
        *attributes = 0;
        return FALSE;
    }
    return TRUE;
}

std::shared_ptr<ShellFolder> BindToShellFolder(LPCITEMIDLIST list)
{
    const std::shared_ptr<ShellFolder> desktop = SHGetDesktopFolder();
    std::shared_ptr<ShellFolder> folder;
    if (SUCCEEDED(desktop->BindToObject(list, folder)))
        return folder;
    // Binding failed, but an empty list means the desktop itself. A null list, a file or a missing
    // folder ends in null.
    const UniquePidl desktopList = MakeList({});
    if (IsSamePidl(list, desktopList.get()))
        return desktop;
    return nullptr;
}

std::shared_ptr<ShellFolder> GetShellFolderForPath(std::u16string_view path)
{
    const UniquePidl list = PathToPidl(path, nullptr);
    return list ? BindToShellFolder(list.get()) : nullptr;
}
