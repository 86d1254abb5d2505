#pragma once
// What the batch tools do to the files they write: read-only bits, last-write times and the names
// of outputs.

#include "batch/tools/BatchOutputNames.h"
#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace batchfiles {

inline std::string Utf8(const std::u16string& text) { return orquil::text::Utf16ToUtf8(text); }

/// No write permission bit is set.
inline bool IsReadOnly(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

inline void SetReadOnly(const std::string& path, bool on)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        ::chmod(path.c_str(), on ? (info.st_mode & ~0222) : (info.st_mode | S_IWUSR));
}

inline std::uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

/// Sets the last-write time (UTC FILETIME); false for a time before 1970 or a failure.
inline bool SetWriteTime(const std::string& path, const FILETIME& time)
{
    constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;
    const std::uint64_t ticks = Ticks(time);
    if (ticks <= kEpochDifference)
        return false;
    const std::uint64_t unix100ns = ticks - kEpochDifference;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix100ns / 10000000ULL);
    times[1].tv_nsec = static_cast<long>((unix100ns % 10000000ULL) * 100);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

/// The path without its extension; a dot that starts the name (or a path without one) gives the path.
inline std::u16string StemOf(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash + 2))
        return path;
    return path.substr(0, dot);
}

/// The bundle's text with its "%s" replaced by the name.
inline std::u16string WithName(unsigned id, const std::u16string& name)
{
    std::u16string text = orquil::lang::LoadString(id);
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, name);
    return text;
}

/// The first of stem "_2", "_3" ... up to "_" highest, with the extension, that does not exist;
/// empty when every one does.
inline std::u16string FreeNumberedOutput(const std::u16string& path, int highest)
{
    const std::u16string stem = StemOf(path);
    const std::u16string extension = path.substr(stem.size());
    for (int n = 2; n <= highest; ++n) {
        std::u16string candidate = stem + u"_" + orquil::text::Utf8ToUtf16(std::to_string(n)) + extension;
        if (!PathExists(candidate))
            return candidate;
    }
    return {};
}

} // namespace batchfiles
