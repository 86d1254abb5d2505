#include "platform/base/FileAttributes.h"

#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kHiddenAttribute[] = "user.hidden";
constexpr char kCreationTimeAttribute[] = "user.orquil.ctime";

std::string Native(std::u16string_view path)
{
    return orquil::text::Utf16ToUtf8(path);
}

/// The native form of path in a buffer of the calling thread's, valid until its next call there:
/// a refresh converts a path for every item, and the buffer keeps its room from one to the next.
const std::string& NativeInScratch(std::u16string_view path)
{
    thread_local std::string native;
    orquil::text::Utf16ToUtf8(path, native);
    return native;
}

std::u16string_view LastComponent(std::u16string_view path)
{
    while (path.size() > 1 && path.back() == u'/')
        path.remove_suffix(1);
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

bool IsDotItemName(std::u16string_view name)
{
    return name.size() > 1 && name.front() == u'.' && name != u"..";
}

bool IsDotName(std::u16string_view path)
{
    return IsDotItemName(LastComponent(path));
}

FILETIME FromStatx(const statx_timestamp& stamp)
{
    timespec converted{static_cast<time_t>(stamp.tv_sec), static_cast<long>(stamp.tv_nsec)};
    FILETIME out;
    if (!orquil::time::TimespecToFileTime(converted, out))
        return FILETIME{};
    return out;
}

std::optional<FILETIME> StoredCreationTime(const std::string& native)
{
    unsigned char value[8];
    if (::lgetxattr(native.c_str(), kCreationTimeAttribute, value, sizeof value) != 8)
        return std::nullopt;
    std::uint64_t ticks = 0;
    for (int i = 7; i >= 0; --i)
        ticks = (ticks << 8) | value[i];
    return orquil::time::FromTicks(ticks);
}

/// Which of the layer's own attributes the item carries: one listing spares a lookup of each
/// attribute on the many items that have none.
struct OwnAttributes {
    bool hidden = false;
    bool creationTime = false;
};

OwnAttributes OwnAttributesIn(ssize_t size, const char* names)
{
    OwnAttributes own;
    if (size < 0 && errno == ERANGE) {
        // Too many to list here: ask for each.
        own.hidden = own.creationTime = true;
        return own;
    }
    for (ssize_t at = 0; at < size;) {
        const std::string_view name(names + at);
        own.hidden |= name == kHiddenAttribute;
        own.creationTime |= name == kCreationTimeAttribute;
        at += static_cast<ssize_t>(name.size()) + 1;
    }
    return own;
}

OwnAttributes ListOwnAttributes(const std::string& native)
{
    char names[1024];
    const ssize_t size = ::llistxattr(native.c_str(), names, sizeof names);
    return OwnAttributesIn(size, names);
}

// Listing the attributes relative to an open folder spares the kernel a walk of the whole path for
// every item. The call is newer than the kernels we run on (its number is the same on every
// architecture); where it is missing or refused, the full path is listed from then on.
#ifdef SYS_listxattrat
constexpr long kListAttributesAt = SYS_listxattrat;
#else
constexpr long kListAttributesAt = 465;
#endif
std::atomic<bool> g_listAtMissing{false};

OwnAttributes ListOwnAttributesAt(int folderFd, const char* name, const std::string& native)
{
    if (!g_listAtMissing.load(std::memory_order_relaxed)) {
        char names[1024];
        const long size = ::syscall(kListAttributesAt, folderFd, name, AT_SYMLINK_NOFOLLOW, names, sizeof names);
        if (size >= 0 || (errno != ENOSYS && errno != EPERM))
            return OwnAttributesIn(static_cast<ssize_t>(size), names);
        g_listAtMissing.store(true, std::memory_order_relaxed);
    }
    return ListOwnAttributes(native);
}

/// Only the fields a find record holds.
constexpr unsigned kWantedFields = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

bool StatItem(const std::string& native, struct statx& info)
{
    return ::statx(AT_FDCWD, native.c_str(), AT_SYMLINK_NOFOLLOW, kWantedFields, &info) == 0;
}

DWORD AttributesOf(bool dotName, const std::string& native, const struct statx& info, const OwnAttributes& own)
{
    DWORD attributes = 0;
    if (S_ISDIR(info.stx_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(info.stx_mode))
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if ((info.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (dotName) {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    } else if (own.hidden) {
        char value[8];
        const ssize_t size = ::lgetxattr(native.c_str(), kHiddenAttribute, value, sizeof value);
        if (size > 0 && value[0] != '0')
            attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    if (attributes == 0)
        attributes = S_ISREG(info.stx_mode) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

/// Every field of a find record but the name, from the item's status and its own attributes: the
/// record need not be cleared first.
void FillFindData(bool dotName, const std::string& native, const struct statx& info, const OwnAttributes& own,
                  WIN32_FIND_DATAW& data)
{
    data.dwFileAttributes = AttributesOf(dotName, native, info, own);
    data.ftLastWriteTime = FromStatx(info.stx_mtime);
    data.ftLastAccessTime = FromStatx(info.stx_atime);
    const auto stored = own.creationTime ? StoredCreationTime(native) : std::nullopt;
    if (stored)
        data.ftCreationTime = *stored;
    else if (info.stx_mask & STATX_BTIME)
        data.ftCreationTime = FromStatx(info.stx_btime);
    else
        data.ftCreationTime = FILETIME{};
    const std::uint64_t size = S_ISDIR(info.stx_mode) ? 0 : info.stx_size;
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

void CopyName(std::u16string_view name, WIN32_FIND_DATAW& data)
{
    const std::size_t length = std::min<std::size_t>(name.size(), 255);
    std::copy_n(name.data(), length, data.cFileName);
    data.cFileName[length] = 0;
}

} // namespace

DWORD GetFileAttributesW(std::u16string_view path)
{
    if (path.empty())
        return INVALID_FILE_ATTRIBUTES;
    const std::string native = Native(path);
    struct statx info {};
    if (!StatItem(native, info))
        return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(IsDotName(path), native, info, ListOwnAttributes(native));
}

bool ItemExists(std::u16string_view path)
{
    struct statx info {};
    return !path.empty() && ::statx(AT_FDCWD, Native(path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &info) == 0;
}

bool GetFileFindData(std::u16string_view path, WIN32_FIND_DATAW& data)
{
    if (path.empty()) {
        data = WIN32_FIND_DATAW{};
        return false;
    }
    const std::string& native = NativeInScratch(path);
    struct statx info {};
    if (!StatItem(native, info)) {
        data = WIN32_FIND_DATAW{};
        return false;
    }
    const std::u16string_view name = LastComponent(path);
    FillFindData(IsDotItemName(name), native, info, ListOwnAttributes(native), data);
    CopyName(name, data);
    return true;
}

bool GetListedFindData(std::u16string_view path, WIN32_FIND_DATAW& data)
{
    if (!GetFileFindData(path, data))
        return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return true;
    // realpath fails on a dangling link or a loop: such a link stays what it is.
    char* resolved = ::realpath(Native(path).c_str(), nullptr);
    if (resolved == nullptr)
        return true;
    const std::u16string target = orquil::text::Utf8ToUtf16Lossless(resolved);
    std::free(resolved);
    WIN32_FIND_DATAW led;
    if (!GetFileFindData(target, led))
        return true;
    const DWORD own = data.dwFileAttributes;
    data.dwFileAttributes = (led.dwFileAttributes & ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL)) |
                            (own & FILE_ATTRIBUTE_HIDDEN) | FILE_ATTRIBUTE_REPARSE_POINT;
    data.ftCreationTime = led.ftCreationTime;
    data.ftLastAccessTime = led.ftLastAccessTime;
    data.ftLastWriteTime = led.ftLastWriteTime;
    data.nFileSizeHigh = led.nFileSizeHigh;
    data.nFileSizeLow = led.nFileSizeLow;
    return true;
}

bool GetListedFindDataNative(const std::string& native, WIN32_FIND_DATAW& data, bool& link)
{
    link = false;
    struct statx info {};
    if (native.empty() || !StatItem(native, info))
        return false;
    if (S_ISLNK(info.stx_mode)) {
        link = true;
        return false;
    }
    // The dot test of the last component, as the wide path's: '.' and '/' are single bytes here.
    // The separator before the name is found by the C library's block-wise search, not a
    // character at a time along the whole path: a refresh tests every item.
    std::string_view name(native);
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    if (const void* slash = ::memrchr(name.data(), '/', name.size()))
        name.remove_prefix(static_cast<const char*>(slash) - name.data() + 1);
    FillFindData(name.size() > 1 && name.front() == '.' && name != "..", native, info, ListOwnAttributes(native), data);
    return true;
}

bool GetListedFindDataAt(int folderFd, std::string_view folderPath, const char* name, std::string& path,
                         WIN32_FIND_DATAW& data)
{
    path.assign(folderPath);
    path += name;
    struct statx info {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW, kWantedFields, &info) != 0)
        return false;
    // A link is described by what it leads to: rare enough to take the path of one item.
    if (S_ISLNK(info.stx_mode))
        return GetListedFindData(orquil::text::Utf8ToUtf16Lossless(path), data);
    const std::string_view native(name);
    FillFindData(native.size() > 1 && native.front() == '.' && native != "..", path, info,
                 ListOwnAttributesAt(folderFd, name, path), data);
    if (std::all_of(native.begin(), native.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const std::size_t length = std::min<std::size_t>(native.size(), 255);
        std::copy_n(native.data(), length, data.cFileName);
        data.cFileName[length] = 0;
    } else {
        CopyName(orquil::text::Utf8ToUtf16Lossless(native), data);
    }
    return true;
}

bool HasHiddenMark(std::u16string_view path)
{
    if (IsDotName(path))
        return true;
    char value[8];
    const ssize_t size = ::lgetxattr(Native(path).c_str(), kHiddenAttribute, value, sizeof value);
    return size > 0 && value[0] != '0';
}

bool SetHiddenMark(std::u16string_view path, bool on)
{
    const std::string native = Native(path);
    if (on)
        return ::lsetxattr(native.c_str(), kHiddenAttribute, "1", 1, 0) == 0;
    return ::lremovexattr(native.c_str(), kHiddenAttribute) == 0 || errno == ENODATA;
}

std::optional<FILETIME> GetFileCreationTime(std::u16string_view path)
{
    const std::string native = Native(path);
    if (const auto stored = StoredCreationTime(native))
        return stored;
    struct statx info {};
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    return FromStatx(info.stx_btime);
}

bool SetFileCreationTime(std::u16string_view path, const FILETIME& time)
{
    const std::uint64_t ticks = orquil::time::ToTicks(time);
    unsigned char value[8];
    for (int i = 0; i < 8; ++i)
        value[i] = static_cast<unsigned char>((ticks >> (8 * i)) & 0xFF);
    return ::setxattr(Native(path).c_str(), kCreationTimeAttribute, value, sizeof value, 0) == 0;
}

void orquil::CopyUserAttributes(const char* from, int to)
{
    const int savedErrno = errno;
    char names[1024];
    std::vector<char> longList;
    const char* list = names;
    ssize_t size = ::listxattr(from, names, sizeof names);
    if (size < 0 && errno == ERANGE) {
        size = ::listxattr(from, nullptr, 0);
        if (size > 0) {
            longList.resize(static_cast<std::size_t>(size));
            size = ::listxattr(from, longList.data(), longList.size());
            list = longList.data();
        }
    }
    char value[1024];
    std::vector<char> longValue;
    for (const char* name = list; size > 0 && name < list + size; name += std::strlen(name) + 1) {
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        const char* data = value;
        ssize_t got = ::getxattr(from, name, value, sizeof value);
        if (got < 0 && errno == ERANGE) {
            got = ::getxattr(from, name, nullptr, 0);
            if (got > 0) {
                longValue.resize(static_cast<std::size_t>(got));
                got = ::getxattr(from, name, longValue.data(), longValue.size());
                data = longValue.data();
            }
        }
        if (got >= 0)
            ::fsetxattr(to, name, data, static_cast<std::size_t>(got), XATTR_CREATE);
    }
    errno = savedErrno;
}
