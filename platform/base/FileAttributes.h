#pragma once
// The one file-attribute facility: what Windows keeps as attribute bits and times, read from
// and written to Linux file systems.
// - hidden: the name begins with a dot, or the "user.hidden" extended attribute is set (for
//   items whose name cannot change);
// - read-only: no write permission bit is set;
// - creation time: the "user.orquil.ctime" extended attribute (8 bytes, little-endian FILETIME
//   ticks) when the program stored one, else the file system's birth time (statx);
// - a symbolic link (a shortcut) is described itself, not its target, and carries the
//   reparse-point bit.

#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

/// One found item, as a folder listing gives it. Names are at most 255 bytes on Linux, which
/// is at most 255 UTF-16 units.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    char16_t cFileName[256] = {};
};

/// The attribute word of the item; INVALID_FILE_ATTRIBUTES when it cannot be read.
DWORD GetFileAttributesW(std::u16string_view path);
/// The item can be read (a symbolic link is the item itself, even one that leads nowhere):
/// GetFileAttributesW would not fail. One status read, no attribute listing.
bool ItemExists(std::u16string_view path);
/// Fills the find record of one item (times in UTC); false when the item cannot be read.
bool GetFileFindData(std::u16string_view path, WIN32_FIND_DATAW& data);
/// The find record as a folder listing shows the item: a symbolic link takes the type, size,
/// times and read-only state of what it finally leads to, and keeps its own name, hidden state
/// and the reparse-point bit. A link that leads nowhere (dangling, a loop) is described itself.
bool GetListedFindData(std::u16string_view path, WIN32_FIND_DATAW& data);
/// GetListedFindData for an item's path already in native form, leaving the record's name as it
/// was: a refresh keeps the name it has. A link is not followed here: false, with link set, tells
/// the caller to ask GetListedFindData.
bool GetListedFindDataNative(const std::string& native, WIN32_FIND_DATAW& data, bool& link);

/// GetListedFindData for the item name of an open folder, read relative to the folder's
/// descriptor: an item that is no link takes one status read and one attribute listing, and no
/// path is converted. folderPath is the folder's native path ending in "/"; path is scratch
/// space the caller keeps from item to item.
bool GetListedFindDataAt(int folderFd, std::string_view folderPath, const char* name, std::string& path,
                         WIN32_FIND_DATAW& data);

/// The hidden mark is set, or the item's name begins with a dot.
bool HasHiddenMark(std::u16string_view path);
/// Sets or clears the "user.hidden" attribute (without following a link); false when the file
/// system keeps no extended attributes.
bool SetHiddenMark(std::u16string_view path, bool on);

/// The creation time: the stored one, else the birth time; none when neither is known.
std::optional<FILETIME> GetFileCreationTime(std::u16string_view path);
/// Stores a creation time (the file system's own cannot be set); false when it cannot be kept.
bool SetFileCreationTime(std::u16string_view path, const FILETIME& time);

namespace orquil {
/// Gives a new version of a file the old one's user attributes (the hidden mark, the kept
/// creation time, those other programs set); one the new file already has keeps its value. An
/// attribute the file system refuses is skipped: it is no reason to lose the new content.
void CopyUserAttributes(const char* from, int to);
} // namespace orquil
