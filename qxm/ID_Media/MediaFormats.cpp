/*
 * Resolves a path to its entry in kMediaFormats by the text after the last dot of the file name,
 * ignoring ASCII case only; the result points into that constant table, so callers need not free
 * it.
 */
#include "qxm/ID_Media/MediaFormats.h"

#include <cstring>

namespace orquil::qxm::media {

namespace {

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The listed text must already be lower case, since just the path's side is folded: "MP3" matches
// "mp3".
bool SameExtension(std::u16string_view extension, const char* listed)
{
    if (extension.size() != std::strlen(listed))
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (Lower(extension[i]) != static_cast<char16_t>(listed[i]))
            return false;
    return true;
}

} // namespace

const MediaFormat* FormatOfPath(std::u16string_view path)
{
    // Cutting at the last separator first keeps a dot in a folder name out: "a.mp3/readme" has no
    // extension and gives null.
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos)
        return nullptr;
    const std::u16string_view extension = name.substr(dot + 1);
    // Each step jumps over one entry and its zero, so "wav\0wave\0" yields "wav", then "wave",
    // then the empty entry that ends the loop.
    for (const MediaFormat& format : kMediaFormats)
        for (const char* listed = format.extensions; *listed != 0; listed += std::strlen(listed) + 1)
            if (SameExtension(extension, listed))
                return &format;
    return nullptr;
}

} // namespace orquil::qxm::media
