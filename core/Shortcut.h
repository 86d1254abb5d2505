#pragma once
// Shortcut files. New shortcuts are symbolic links. Shortcuts made on Windows are read:
// shell links (.lnk, the target path and the relative path) and internet shortcuts (.url).

#include "core/ShellItemList.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// Makes (or replaces) the shortcut file as a link to the item. A symbolic link has no room
/// for a description: it is not kept.
HRESULT CreateShortcut(LPCITEMIDLIST target, std::u16string_view shortcutPath, const char16_t* description);
/// The same for a path; E_FAIL when the path names no existing item.
HRESULT CreateShortcutForPath(std::u16string_view targetPath, std::u16string_view shortcutPath,
                              const char16_t* description);

/// Reads the target of a shortcut: a symbolic link or a Windows shell link, and (when the
/// shell-link steps fail and tryInternetShortcut is set) an internet shortcut's address.
/// With resolve set, a link whose target does not exist fails. S_FALSE when the link names no
/// file-system path. Answers the result of the last step taken; target is emptied first.
HRESULT ResolveShortcut(HWND owner, std::u16string_view shortcutPath, std::u16string& target, DWORD resolveFlags,
                        bool resolve, bool tryInternetShortcut, UniquePidl* itemList);

/// What is read from a Windows shell link; '\' is turned into '/' on the way in.
struct WindowsShortcut {
    std::u16string targetPath;   // local base path + common path suffix, or network share + suffix
    std::u16string relativePath; // relative to the link's own folder
    std::u16string description;
    std::u16string workingFolder;
    std::u16string arguments;
};

/// Parses a .lnk file's bytes; none when they are not a shell link or are cut short.
std::optional<WindowsShortcut> ReadWindowsShortcut(std::span<const std::byte> bytes);
/// The URL value of the [InternetShortcut] section; none when there is no non-empty one.
std::optional<std::u16string> ReadInternetShortcutUrl(std::string_view text);
