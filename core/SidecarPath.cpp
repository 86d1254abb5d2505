#include "core/SidecarPath.h"

std::u16string GetSidecarPath(std::u16string_view path, bool isRawFile)
{
    if (path.empty())
        return {};
    std::u16string sidecar(path);
    if (isRawFile) {
        const std::size_t slash = sidecar.find_last_of(u'/');
        const std::size_t dot = sidecar.find_last_of(u'.');
        // A leading dot names a hidden file, not an extension.
        const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
        if (dot != std::u16string::npos && dot > nameStart)
            sidecar.erase(dot);
    }
    sidecar += u".xmp";
    return sidecar;
}
