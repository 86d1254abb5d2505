#include "imageio/DevelopedDocument.h"

#include "imageio/CFileSystemDataManager.h"

void ApplyKeptDevelopSettings(Image& image, const std::u16string& path)
{
    if (path.empty() || CanEncodeFile(path))
        return;
    const std::u16string settings = ReadDevelopSettingsFromXmp(path);
    if (!settings.empty())
        image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
}

std::unique_ptr<Image> OpenDevelopedDocument(const std::u16string& path)
{
    auto image = std::make_unique<Image>(path.c_str(), 0);
    ApplyKeptDevelopSettings(*image, path);
    return image;
}
