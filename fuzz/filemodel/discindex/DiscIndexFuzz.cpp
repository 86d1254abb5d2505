// Feeds arbitrary bytes to the disc-index reader: a 4-byte little-endian length (clamped to what
// follows) of the folder file, the folder file, then the main index file.

#include "filemodel/folders/DiscIndex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::uint32_t claimed = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const std::size_t folderBytes = claimed < rest.size() ? claimed : rest.size();
    const std::string_view folders = rest.substr(0, folderBytes);
    const std::string_view main = rest.substr(folderBytes);
    CDiscIndex index;
    if (index.LoadFromBytes(CDiscIndex::kLoadHeader | CDiscIndex::kLoadItems, main, folders) == 0) {
        std::size_t sum = index.Header().DiscID().size() + index.Header().RootPath().size();
        for (const PictItem& item : index.Items())
            sum += item.texts[0].size() + item.Width();
        for (const ImageFolder& folder : index.Folders())
            sum += folder.name.size() + folder.parentPath.size();
        (void)ResolveDiscItemPath(u"/media/sr0", index.Items().empty() ? u"" : index.Items()[0].texts[0],
                                  index.Header().RootPath());
        (void)sum;
    }
    // Loading the items again from a valid header reads the same bytes a second way.
    (void)index.LoadFromBytes(CDiscIndex::kLoadItems, main, folders);
    return 0;
}
