#pragma once
// Which ICC profile an image's pixels are encoded in: a profile embedded in the file (extracted
// once into the per-user profile cache folder), the output profile of a RAW file's develop
// settings, Adobe RGB for files whose EXIF says so, or none. Files found to have none are
// remembered, so browsing does not ask their decoder again.

#include "core/ColorManagementOptions.h"
#include "core/LockedSharedRef.h"
#include "imageio/SaverServices.h"

#include <cstdint>
#include <mutex>
#include <string>

using ColorOptionsRef = LockedSharedRef<IColorManagementOptions>;

/// The cache file of an image's embedded profile: the folder, the hash of the file name,
/// "[time and size]" and ".icm"; at most 387 characters.
std::u16string MakeCachedProfileName(const std::u16string& cacheFolder, const std::u16string& sourceName);
/// The path of an existing profile file for the image, or empty (the name is then remembered).
std::u16string GetImageColorProfile(const std::u16string& cacheFolder, ISaverDocument* image,
                                    const SaverEntryPtr& entry);
/// Forgets the name; with deleteFile also deletes its cache file (the result: whether that
/// succeeded); without it, whether the name was remembered.
bool DeleteCachedProfile(const std::u16string& cacheFolder, const std::u16string& sourceName, bool deleteFile);
/// Empties a cache folder that holds 1,000 files or more.
void TrimProfileCache(const std::u16string& cacheFolder);
/// The user's profile cache folder, with a trailing '/'; made when missing.
std::u16string ProfileCacheFolder();
/// "AdobeRGB1998.icc" when the entry's colour-space field reads like string 37866, else the sRGB profile.
std::u16string DefaultProfileForEntry(const SaverEntryPtr& entry);
/// The profile file a camera RAW file's pixels are in: developed by the settings text, the space
/// the develop render converts into; with no settings (the decoder's own picture) the entry's
/// default. Empty when no such profile file is found.
std::u16string RawPictureProfilePath(const std::u16string& developSettings, const SaverEntryPtr& entry);
/// The profile's description, read by the colour engine; false and an empty text when it has none.
bool GetProfileDescription(const std::u16string& path, std::u16string& description);
/// The number of names remembered as having no profile (diagnostics and tests).
std::size_t NoProfileListSize();

class CImageProfileResolver {
public:
    explicit CImageProfileResolver(ColorOptionsRef colorOptions, ISaverDataManager* dataManager = nullptr);
    ~CImageProfileResolver();
    CImageProfileResolver(const CImageProfileResolver&) = delete;
    CImageProfileResolver& operator=(const CImageProfileResolver&) = delete;

    std::u16string GetProfilePath(ISaverDocument* image);
    bool DeleteCachedProfileFile(const std::u16string& path);
    std::u16string GetCacheFolder();
    void SetColorOptions(ColorOptionsRef colorOptions);
    void UpdateSignature();
    std::uint32_t GetSignature() const { return m_signature; }

private:
    void SetUpCacheFolder();

    std::u16string m_cacheFolder;
    std::uint32_t m_signature = 0;
    ISaverDataManager* m_dataManager;
    std::mutex m_optionsLock; // guards the holder itself; the options have their own lock
    ColorOptionsRef m_colorOptions;
};
