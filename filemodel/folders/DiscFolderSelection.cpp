#include "filemodel/folders/DiscFolderSelection.h"

#include "imageio/ImageDescription.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

/// Deeper than any disc's layout: a limit on recursion, not on what users do.
constexpr std::int32_t kDiscFolderDepthMax = 128;

struct DiscFolderItems {
    std::vector<std::u16string> folders;
    bool hasImage = false;
};

DiscFolderItems ReadDiscFolder(const std::u16string& folder, const DiscImageTest* isImage)
{
    DiscFolderItems items;
    std::error_code ec;
    fs::directory_iterator it(fs::path(orquil::text::Utf16ToUtf8(folder)), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::u16string name = orquil::text::Utf8ToUtf16Lossless(it->path().filename().string());
        if (name.size() > kDiscFolderNameMax || folder.size() + 1 + name.size() > kDiscFolderPathMax)
            continue;
        std::error_code statError;
        const fs::file_status status = it->symlink_status(statError);
        if (statError)
            continue;
        if (fs::is_directory(status))
            items.folders.push_back(name);
        else if (isImage != nullptr && !items.hasImage && fs::is_regular_file(status) && (*isImage)(name))
            items.hasImage = true;
    }
    std::sort(items.folders.begin(), items.folders.end());
    return items;
}

std::u16string JoinDiscPath(const std::u16string& folder, const std::u16string& name)
{
    return !folder.empty() && folder.back() == u'/' ? folder + name : folder + u'/' + name;
}

bool CollectDiscFoldersBelow(const std::u16string& folder, std::vector<ImageFolder>& folders, std::int32_t parentIndex,
                             std::int32_t depth, const DiscImageTest& isImage)
{
    const DiscFolderItems items = ReadDiscFolder(folder, &isImage);
    bool any = items.hasImage;
    if (depth >= kDiscFolderDepthMax)
        return any;
    for (const std::u16string& name : items.folders) {
        ImageFolder record;
        record.name = name;
        record.parentPath = folder;
        record.parentIndex = parentIndex;
        record.depth = depth + 1;
        folders.push_back(std::move(record));
        const auto index = static_cast<std::int32_t>(folders.size() - 1);
        if (CollectDiscFoldersBelow(JoinDiscPath(folder, name), folders, index, depth + 1, isImage)) {
            folders[static_cast<std::size_t>(index)].hasImages = 1;
            any = true;
        }
    }
    return any;
}

int CountDiscFoldersBelow(const std::u16string& folder, std::int32_t depth)
{
    if (depth >= kDiscFolderDepthMax)
        return 0;
    const DiscFolderItems items = ReadDiscFolder(folder, nullptr);
    int count = static_cast<int>(items.folders.size());
    for (const std::u16string& name : items.folders)
        count += CountDiscFoldersBelow(JoinDiscPath(folder, name), depth + 1);
    return count;
}

} // namespace

bool IsDiscImageName(const std::u16string& name)
{
    return IsKnownImageExtension(name.c_str());
}

bool HasImages(const std::u16string& folder, const DiscImageTest& isImage)
{
    return ReadDiscFolder(folder, &isImage).hasImage;
}

int CountSubfolders(const std::u16string& folder)
{
    return CountDiscFoldersBelow(folder, 0);
}

bool CollectFolders(const std::u16string& folder, std::vector<ImageFolder>& folders, std::int32_t parentIndex,
                    const DiscImageTest& isImage)
{
    const std::int32_t depth = parentIndex >= 0 && static_cast<std::size_t>(parentIndex) < folders.size()
                                   ? folders[static_cast<std::size_t>(parentIndex)].depth
                                   : 0;
    return CollectDiscFoldersBelow(folder, folders, parentIndex, depth, isImage);
}
