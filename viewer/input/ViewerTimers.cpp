/*
 * Builds the exposure line from a field reader passed in by the caller, and probes through a Linux
 * file lease whether a file is still being written. Neither function keeps state between calls or
 * needs the frame.
 */
#include "viewer/input/ViewerTimers.h"

#include "platform/base/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orquil::viewer {

namespace {

// Compares without regard to ASCII case, so "iso 200" counts as already labelled.
bool StartsWithIso(const std::u16string& text)
{
    if (text.size() < 3)
        return false;
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    return upper(text[0]) == u'I' && upper(text[1]) == u'S' && upper(text[2]) == u'O';
}

bool IsUnknown(const std::u16string& text)
{
    static const std::u16string unknown = u"UNKNOWN";
    if (text.size() != unknown.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i] >= u'a' && text[i] <= u'z' ? static_cast<char16_t>(text[i] - 32) : text[i];
        if (c != unknown[i])
            return false;
    }
    return true;
}

} // namespace

std::u16string BuildExposureSummary(const std::function<std::u16string(int field)>& field)
{
    std::u16string summary;
    std::u16string iso = field(kIsoField);
    // The fallback fields are asked in order until one gives text.
    for (int fallback : kIsoFallbackFields) {
        if (!iso.empty())
            break;
        iso = field(fallback);
    }
    if (!iso.empty() && !IsUnknown(iso)) {
        summary += u"   ";
        if (!StartsWithIso(iso))
            summary += u"ISO ";
        summary += iso;
    }
    // The 35 mm equivalent wins over the plain focal length.
    std::u16string focal = field(kFocalLength35Field);
    if (focal.empty())
        focal = field(kFocalLengthField);
    for (const std::u16string& item : {focal, field(kFNumberField), field(kExposureTimeField)})
        if (!item.empty())
            summary += u"   " + item;
    return summary;
}

bool IsFileHeldByWriter(const std::u16string& path)
{
    const std::string native = orquil::text::Utf16ToUtf8(path);
    // O_NONBLOCK keeps the open from waiting, for instance on a pipe without a writer. A file that
    // cannot be opened counts as not held.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A read lease is refused exactly while a descriptor for writing is open on the file, ours
    // or another program's; it is given back at once.
    bool held = false;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        held = errno == EAGAIN || errno == EBUSY;
    ::close(fd);
    return held;
}

} // namespace orquil::viewer
