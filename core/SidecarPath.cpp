#include "core/SidecarPath.h"

namespace {

/// The path without the extension of its last component; a leading dot names a hidden file,
/// not an extension.
std::u16string WithoutExtension(std::u16string_view path)
{
    std::u16string stem(path);
    const std::size_t slash = stem.find_last_of(u'/');
    const std::size_t dot = stem.find_last_of(u'.');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    if (dot != std::u16string::npos && dot > nameStart)
        stem.erase(dot);
    return stem;
}

} // namespace

std::u16string GetSidecarPath(std::u16string_view path, bool isRawFile)
{
    if (path.empty())
        return {};
    return (isRawFile ? WithoutExtension(path) : std::u16string(path)) + u".xmp";
}

std::u16string GetAudioSidecarPath(std::u16string_view imagePath)
{
    return WithoutExtension(imagePath) + u".wav";
}
