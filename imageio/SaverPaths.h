#pragma once
// Small helpers on '/' path text shared by the savers.

#include "platform/base/Text.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace orquil::saving {

/// The folder part without the trailing '/'; empty when the path has none.
inline std::u16string FolderOf(std::u16string_view path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string_view::npos)
        return {};
    return std::u16string(path.substr(0, slash == 0 ? 1 : slash));
}

/// The last component.
inline std::u16string NameOf(std::u16string_view path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

/// folder + '/' + name (no doubled separator); empty when either is empty.
inline std::u16string JoinPath(std::u16string_view folder, std::u16string_view name)
{
    if (folder.empty() || name.empty())
        return {};
    std::u16string joined(folder);
    if (joined.back() != u'/')
        joined += u'/';
    joined += name;
    return joined;
}

/// The extension after the last dot of the last component, without the dot; empty when none.
inline std::u16string ExtensionOf(std::u16string_view path)
{
    const std::u16string name = NameOf(path);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

/// The path with the extension of its last component replaced by extension (with its dot).
inline std::u16string ReplaceExtensionOf(std::u16string_view path, std::u16string_view extension)
{
    std::u16string result(path);
    const std::size_t slash = result.find_last_of(u'/');
    const std::size_t dot = result.find_last_of(u'.');
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1))
        result.erase(dot);
    result += extension;
    return result;
}

inline std::filesystem::path NativePath(std::u16string_view path)
{
    return std::filesystem::path(orquil::text::Utf16ToUtf8(path));
}

inline std::u16string WidePath(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

/// The file or folder exists (a dangling link counts as existing).
inline bool PathExists(std::u16string_view path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(NativePath(path), error));
}

/// Creates one folder: 1 when made; 0 otherwise, with alreadyExists set when a folder was there.
inline int CreateFolderOnDisk(std::u16string_view path, bool& alreadyExists)
{
    alreadyExists = false;
    std::error_code error;
    if (std::filesystem::create_directory(NativePath(path), error))
        return 1;
    alreadyExists = !error && std::filesystem::is_directory(NativePath(path), error);
    return 0;
}

/// Case-folded key of a path, for sets that compare paths without case.
inline std::u16string PathKey(std::u16string_view path)
{
    return orquil::text::FoldCase(path);
}

} // namespace orquil::saving
