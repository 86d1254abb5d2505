/*
 * Decides which items the two lists keep, and carries lists of paths through global memory as
 * zero-ended 8-bit texts. Inside, paths are UTF-16; ToBoundaryPath yields the UTF-8 form that
 * MakeResultList packs into a block and ReadResultList unpacks again. ReadPreselection walks the
 * same layout but hands back UTF-16. The functions share no state, and the two readers unlock a
 * block without freeing it, so it stays with the caller.
 */
#include "tools/fileops/ItemSelection.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstring>

namespace orquil::fileops {

namespace {

std::u16string Extension(const std::u16string& path)
{
    // A dot before the last separator belongs to a folder name: "/a.b/c" has no extension, while
    // "/a/c.JPG" gives "jpg".
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return orquil::text::ToLower(std::u16string_view(path).substr(dot + 1));
}

} // namespace

bool BrowseListKeeps(const CXSelectRequest* request, const SelectItem& item)
{
    if (!request || request->size <= 0 || !request->filter)
        return true;
    const std::uint32_t flags = request->filter->flags;
    if ((flags & kFilterNoRoots) && item.root)
        return false;
    if ((flags & kFilterNoFolders) && item.folder)
        return false;
    if ((flags & kFilterNoFiles) && item.file)
        return false;
    if ((flags & kFilterImagesOnly) && !item.image)
        return false;
    if ((flags & kFilterNoReadOnly) && item.readOnly)
        return false;
    // A path without an extension fails here even when the item is marked encodable.
    if ((flags & kFilterEncodableOnly) && (Extension(item.path).empty() || !item.encodable))
        return false;
    // The flag alone does nothing; the filter's switch must be set as well.
    if (request->filter->extensionSwitch != 0 && (flags & kFilterBmpJpgOnly)) {
        const std::u16string extension = Extension(item.path);
        if (extension != u"bmp" && extension != u"jpg")
            return false;
    }
    return true;
}

bool ChosenListKeeps(const SelectItem& item)
{
    return !item.path.empty() && item.image && !item.archive && !item.media;
}

std::optional<std::string> ToBoundaryPath(const std::u16string& path)
{
    if (path.find_first_of(u"*?\"<>|") != std::u16string::npos)
        return std::nullopt;
    std::string bytes = orquil::text::Utf16ToUtf8(path);
    // A zero inside the path would end it early in the block, so such a path is refused too.
    if (orquil::text::Utf8ToUtf16(bytes) != path || bytes.find('\0') != std::string::npos)
        return std::nullopt;
    return bytes;
}

std::vector<std::u16string> ReadPreselection(HGLOBAL block)
{
    std::vector<std::u16string> paths;
    const std::size_t size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return paths;
    std::size_t at = 0;
    while (at < size) {
        const void* end = std::memchr(bytes + at, 0, size - at);
        const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - (bytes + at)) : size - at;
        if (length == 0)
            break;
        paths.push_back(orquil::text::Utf8ToUtf16Lossless(std::string_view(bytes + at, length)));
        // The extra one steps over the ending zero. After a last text without a zero, the position
        // lies past the size and the loop ends.
        at += length + 1;
    }
    GlobalUnlock(block);
    return paths;
}

HGLOBAL MakeResultList(const std::vector<std::string>& paths)
{
    // Sized from the bytes of the 8-bit texts, not from their characters.
    std::size_t size = 1;
    // Two paths "ab" and "c" need 1 + 3 + 2 = 6 bytes; an empty list still gets its one closing
    // zero.
    for (const std::string& path : paths)
        size += path.size() + 1;
    HGLOBAL block = GlobalAlloc(GPTR, size);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    std::size_t at = 0;
    for (const std::string& path : paths) {
        std::memcpy(bytes + at, path.data(), path.size());
        at += path.size();
        bytes[at++] = 0;
    }
    bytes[at] = 0;
    GlobalUnlock(block);
    return block;
}

std::vector<std::string> ReadResultList(HGLOBAL block)
{
    std::vector<std::string> paths;
    const std::size_t size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return paths;
    std::size_t at = 0;
    // The closing zero ends the list, not the block's size, because GlobalSize may report more
    // than was asked for.
    while (at < size && bytes[at] != 0) {
        const void* end = std::memchr(bytes + at, 0, size - at);
        const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - (bytes + at)) : size - at;
        paths.emplace_back(bytes + at, length);
        at += length + 1;
    }
    GlobalUnlock(block);
    return paths;
}

BoxSize SelectThumbnailBox(double aspect, int width)
{
    // At width 80, an aspect of 1.25 gives 60 by 80 and an aspect of 0.75 gives 80 by 60.
    if (aspect > 1)
        return {static_cast<int>((2 - aspect) * width), width};
    return {width, static_cast<int>(width * aspect)};
}

} // namespace orquil::fileops
