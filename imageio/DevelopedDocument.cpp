/*
 * Opens an image and sets on it the develop settings read from XMP. An empty path or a file
 * CanEncodeFile accepts yields no settings, and then the image is left as it was opened.
 */
#include "imageio/DevelopedDocument.h"

#include "imageio/CFileSystemDataManager.h"

std::u16string KeptDevelopSettings(const std::u16string& path)
{
    if (path.empty() || CanEncodeFile(path))
        return {};
    return ReadDevelopSettingsFromXmp(path);
}

void ApplyKeptDevelopSettings(Image& image, const std::u16string& path)
{
    const std::u16string settings = KeptDevelopSettings(path);
    if (!settings.empty())
        image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
}

std::unique_ptr<Image> OpenDevelopedDocument(const std::u16string& path)
{
    auto image = std::make_unique<Image>(path.c_str(), 0);
    ApplyKeptDevelopSettings(*image, path);
    return image;
}
