/*
 * Finds the colour profile that an image's pixels are in. A lookup tries the cached profile file,
 * then a process-wide list of names known to have none, and then works it out from RAW settings,
 * the embedded profile or Exif; a name that yields nothing joins the list. The resolver class
 * wraps this with a cache folder and falls back to the input profile of the colour options. Those
 * options can be exchanged while workers resolve, so each use copies the reference under a lock. A
 * signature condenses the active preview settings into one number.
 */
#include "imageio/CImageProfileResolver.h"

#include "core/ColorProfiles.h"
#include "imageio/EncodeParams.h"
#include "imageio/OutputProfilePath.h"
#include "imaging/develop/RawOutputProfile.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMetadataList.h"
#include "platform/base/SpecialFolders.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::saving;

namespace {

constexpr std::size_t kMaxNoProfileNames = 10000;
// Counts deletable files in the cache folder: below this number TrimProfileCache removes nothing,
// from it on it removes them all.
constexpr std::size_t kTrimThreshold = 1000;
constexpr UINT kAdobeRgbColorSpaceTextId = 37866;
constexpr const char16_t* kAdobeRgbProfileName = u"AdobeRGB1998.icc";
// Metadata fields that may name the colour space, in order of preference: the first one with a
// text decides.
constexpr int kColorSpaceFields[] = {217, 262, 342};

/// The no-profile list, shared by every resolver in the process. One lock for the life of the
/// process: resolvers on several threads come and go, and a lock created by the first and
/// deleted by the last could vanish under another thread's feet.
struct NoProfileList {
    std::mutex lock;
    std::vector<std::u16string> names;
};

NoProfileList& SharedList()
{
    static NoProfileList list;
    return list;
}

bool IsListed(const std::u16string& name)
{
    NoProfileList& list = SharedList();
    std::lock_guard guard(list.lock);
    const auto end = list.names.begin() + static_cast<std::ptrdiff_t>(std::min(list.names.size(), kMaxNoProfileNames));
    return std::find(list.names.begin(), end, name) != end;
}

void AddToList(const std::u16string& name)
{
    NoProfileList& list = SharedList();
    std::lock_guard guard(list.lock);
    // The list is emptied as a whole, not by age. Once it holds more than 10000 names, the next
    // add clears it and leaves just its own name; a forgotten name costs one more full lookup.
    if (list.names.size() > kMaxNoProfileNames)
        list.names.clear();
    list.names.push_back(name);
}

// Multiplies by 131 and adds each character, modulo 65536: "ab" gives 97 * 131 + 98 = 12805.
// Passing an earlier hash as start continues it, as if both texts were one.
std::uint16_t Hash16(std::u16string_view text, std::uint16_t start = 0)
{
    std::uint16_t hash = start;
    for (const char16_t c : text)
        hash = static_cast<std::uint16_t>(hash * 131u + c);
    return hash;
}

/// "R03" interoperability and an uncalibrated colour space: the camera's Adobe RGB mode.
bool ExifSaysAdobeRgb(MD_MetadataList* list)
{
    const ExifMetadataItem* chain = GetExifChain(list);
    const ExifMetadataItem* interop = FindExifTag(chain, 0xC001);
    const ExifMetadataItem* space = FindExifTag(chain, 0xA001);
    // Exif type 2 is ASCII text and type 3 a 16-bit number; with another type the value bytes
    // below would be misread.
    if (interop == nullptr || space == nullptr || interop->type != 2 || space->type != 3)
        return false;
    // Exif keeps up to four bytes inside the item and longer values outside it. "R03" with its
    // terminating zero has count 4 and so is read inline.
    const char* text = interop->count > 4 ? reinterpret_cast<const char*>(interop->value.bytes)
                                          : reinterpret_cast<const char*>(interop->value.inlineBytes);
    std::uint16_t value = 0;
    std::memcpy(&value, space->value.inlineBytes, sizeof value);
    // The count test keeps the comparison of three characters within the stored text.
    return text != nullptr && interop->count >= 3 && std::strncmp(text, "R03", 3) == 0 && value == 0xFFFF;
}

} // namespace

// Builds folder, hash, "[", stamp, "].icm". The hash covers the file name without its folder; the
// stamp holds day, time and size, so a changed source gets a new name and its old profile is no
// longer found. A file "ab" of 2048 bytes, modified on the 5th at 14:03:09, gives
// "3205[5-14392048].icm". The folder must end with a slash because the hash is appended directly.
std::u16string MakeCachedProfileName(const std::u16string& cacheFolder, const std::u16string& sourceName)
{
    std::uint32_t hash = 0;
    for (const char16_t c : NameOf(sourceName))
        hash = hash * 131u + c;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", hash);
    std::u16string name = cacheFolder + orquil::text::Utf8ToUtf16(hex) + u"[";
    struct stat info {};
    // If the source cannot be read the brackets stay empty. The length test also keeps the
    // unsigned subtraction below from wrapping.
    if (::stat(NativePath(sourceName).c_str(), &info) == 0 && name.size() < 124) {
        std::tm local{};
        ::localtime_r(&info.st_mtim.tv_sec, &local);
        char stamp[128];
        std::snprintf(stamp, sizeof stamp, "%d-%d%d%d%lld", local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<long long>(info.st_size));
        // Room left for the stamp: a name of 20 characters gives min(104, 100) - 1 = 99, one of
        // 123 gives min(1, 100) - 1 = 0, an empty stamp.
        const std::size_t room = std::min<std::size_t>(124 - name.size(), 100) - 1;
        std::string text(stamp);
        if (text.size() > room)
            text.resize(room);
        name += orquil::text::Utf8ToUtf16(text);
    }
    name += u"].icm";
    if (name.size() > 387)
        name.resize(387);
    return name;
}

std::u16string DefaultProfileForEntry(const SaverEntryPtr& entry)
{
    if (entry) {
        for (const int field : kColorSpaceFields) {
            std::u16string value;
            if (!entry->GetMetadataText(field, value) || value.empty())
                continue;
            // The metadata text is compared exactly with the wording of the loaded language
            // strings.
            const std::u16string adobe = orquil::lang::LoadString(kAdobeRgbColorSpaceTextId);
            if (!adobe.empty() && value == adobe)
                return kAdobeRgbProfileName;
            // The first field that has a text settles the matter: if it names another colour
            // space, the later fields are not asked and the result is sRGB.
            break;
        }
    }
    return kSRGBProfileName;
}

std::u16string RawPictureProfilePath(const std::u16string& developSettings, const SaverEntryPtr& entry)
{
    // Develop settings fix the output profile themselves; the camera's colour space matters just
    // when there are none.
    const std::u16string name =
        developSettings.empty() ? DefaultProfileForEntry(entry) : RawOutputProfileName(developSettings);
    return std::u16string(FindColorProfilePath(CString(name)));
}

std::u16string GetImageColorProfile(const std::u16string& cacheFolder, ISaverDocument* image,
                                    const SaverEntryPtr& entry)
{
    if (image == nullptr)
        return {};
    const std::u16string name = image->GetName();
    const std::u16string cached = MakeCachedProfileName(cacheFolder, name);
    // A cached file wins over the list and over anything the image says, and its presence spares
    // the work below.
    if (PathExists(cached))
        return cached;
    if (IsListed(name))
        return {};
    std::u16string profile;
    if (entry && entry->IsRawFile()) {
        // Settings of the open image come before the stored ones, as they may not have been saved
        // yet.
        std::u16string settings = image->GetDevelopSettings();
        if (settings.empty())
            settings = entry->GetDevelopSettings();
        profile = RawPictureProfilePath(settings, entry);
    } else if (image->HasColorProfile()) {
        profile = image->GetOutputProfilePath();
        if (profile.empty()) {
            // An embedded profile without a file of its own is written to the cache and used from
            // there. The result of saving is not looked at: if no file appears, the existence test
            // below turns the image into one without a profile.
            profile = cached;
            image->SaveColorProfile(cached);
        }
    } else if (std::unique_ptr<ISaverDocument> second = OpenSaverDocument(name)) {
        if (MD_MetadataList* list = second->GetPageMetadataList(0)) {
            if (ExifSaysAdobeRgb(list))
                profile = std::u16string(FindColorProfilePath(CString(kAdobeRgbProfileName)));
            // The list is released by hand, while the document it came from is still open.
            list->Release();
        }
    }
    if (!profile.empty() && PathExists(profile))
        return profile;
    // From now on the name is answered at the list check without opening the file. The list knows
    // names and no dates, so after a change to the file DeleteCachedProfile has to take the name
    // off, or the list has to be cleared.
    AddToList(name);
    return {};
}

// The result depends on deleteFile: without it, whether the name was on the no-profile list; with
// it, whether a cached file was removed, whatever the list held.
bool DeleteCachedProfile(const std::u16string& cacheFolder, const std::u16string& sourceName, bool deleteFile)
{
    bool found = false;
    {
        NoProfileList& list = SharedList();
        std::lock_guard guard(list.lock);
        const auto end =
            list.names.begin() + static_cast<std::ptrdiff_t>(std::min(list.names.size(), kMaxNoProfileNames));
        const auto it = std::find(list.names.begin(), end, sourceName);
        if (it != end) {
            list.names.erase(it);
            found = true;
        }
    }
    if (!deleteFile)
        return found;
    std::error_code error;
    // The cached name comes from the source's present time and size, so this has to run before the
    // source is changed or deleted; later it looks for a different name and the old file stays
    // behind.
    return fs::remove(NativePath(MakeCachedProfileName(cacheFolder, sourceName)), error);
}

void TrimProfileCache(const std::u16string& cacheFolder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(NativePath(cacheFolder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        struct stat info {};
        // Hidden files, folders and files without any write permission neither count nor get
        // deleted. lstat judges a link itself, not its target.
        if (name.starts_with(".") || ::lstat(it->path().c_str(), &info) != 0 || S_ISDIR(info.st_mode) ||
            (info.st_mode & 0222) == 0)
            continue;
        files.push_back(it->path());
        if (files.size() >= kTrimThreshold)
            break;
    }
    if (files.size() < kTrimThreshold)
        return;
    // Starts again from the top because the first pass stopped at the 1000th file: with 1500
    // deletable files the list holds 1000, yet all 1500 are to go.
    for (fs::directory_iterator it(NativePath(cacheFolder), error), end; !error && it != end; it.increment(error)) {
        struct stat info {};
        if (!it->path().filename().string().starts_with(".") && ::lstat(it->path().c_str(), &info) == 0 &&
            !S_ISDIR(info.st_mode) && (info.st_mode & 0222) != 0) {
            // A separate error code, since the loop ends when its own is set: one file that cannot
            // be deleted must not stop the rest.
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

bool GetProfileDescription(const std::u16string& path, std::u16string& description)
{
    // Cleared first so that a failure leaves no old text behind. A profile with an empty
    // description also gives false.
    description.clear();
    CString text;
    if (!GetColorProfileDescription(CString(path), text))
        return false;
    description = std::u16string(text);
    return !description.empty();
}

std::size_t NoProfileListSize()
{
    NoProfileList& list = SharedList();
    std::lock_guard guard(list.lock);
    return list.names.size();
}

CImageProfileResolver::CImageProfileResolver(ColorOptionsRef colorOptions, ISaverDataManager* dataManager)
    : m_dataManager(dataManager), m_colorOptions(std::move(colorOptions))
{
    SetUpCacheFolder();
}

CImageProfileResolver::~CImageProfileResolver() = default;

std::u16string ProfileCacheFolder()
{
    const fs::path folder =
        orquil::SpecialFolderPath(orquil::SpecialFolder::LocalAppData, true) / "ZEL Systems" / "ICMCache";
    std::error_code error;
    fs::create_directories(folder, error);
    // The slash at the end is part of the contract: MakeCachedProfileName appends the file name
    // without adding one. A failure to create the folder is not reported here; it shows when a
    // profile cannot be saved.
    return WidePath(folder) + u"/";
}

void CImageProfileResolver::SetUpCacheFolder()
{
    m_cacheFolder = ProfileCacheFolder();
}

std::u16string CImageProfileResolver::GetCacheFolder()
{
    if (m_cacheFolder.empty())
        SetUpCacheFolder();
    return m_cacheFolder;
}

std::u16string CImageProfileResolver::GetProfilePath(ISaverDocument* image)
{
    SaverEntryPtr entry;
    // Without a data manager or a name the entry stays null, and GetImageColorProfile then skips
    // its RAW branch.
    if (image != nullptr && m_dataManager != nullptr && !image->GetName().empty())
        entry = m_dataManager->GetDirEntryFromPath(image->GetName());
    std::u16string profile = GetImageColorProfile(GetCacheFolder(), image, entry);
    ColorOptionsRef colorOptions;
    {
        // The data manager may hand over new options while a worker resolves.
        std::lock_guard lock(m_optionsLock);
        // Copied so that m_optionsLock is free again before the options' own guard is taken; the
        // two are never held together here.
        colorOptions = m_colorOptions;
    }
    // The fallback belongs to the current options, so it is neither cached nor listed: the next
    // call asks the options again.
    if (profile.empty() && colorOptions) {
        auto guard = colorOptions.GetGuard();
        if (IColorManagementOptions* options = guard.Lock())
            profile = std::u16string(options->GetInputProfile());
    }
    return profile;
}

bool CImageProfileResolver::DeleteCachedProfileFile(const std::u16string& path)
{
    std::error_code error;
    // Takes the name of a cache file, not of a source image as DeleteCachedProfile does. Folders
    // in the path are ignored: the file of that name in the cache folder goes, and the no-profile
    // list stays as it is.
    return fs::remove(NativePath(JoinPath(GetCacheFolder(), NameOf(path))), error);
}

// A lookup that has already copied the old reference finishes with it. The signature is not
// recomputed here; UpdateSignature does that.
void CImageProfileResolver::SetColorOptions(ColorOptionsRef colorOptions)
{
    std::lock_guard lock(m_optionsLock);
    m_colorOptions = std::move(colorOptions);
}

void CImageProfileResolver::UpdateSignature()
{
    // Zero stands for no active preview. It is set first so that each early return below leaves
    // it.
    m_signature = 0;
    ColorOptionsRef colorOptions;
    {
        std::lock_guard lock(m_optionsLock);
        colorOptions = m_colorOptions;
    }
    if (!colorOptions)
        return;
    auto guard = colorOptions.GetGuard();
    IColorManagementOptions* options = guard.Lock();
    if (options == nullptr || !options->IsEnabled() || !options->IsPreviewActive())
        return;
    const std::u16string input(options->GetInputProfile());
    std::u16string monitor(GetPrimaryMonitorProfile());
    if (monitor.empty())
        monitor = std::u16string(FindColorProfilePath(CString(kSRGBProfileName)));
    if (input.empty() || monitor.empty())
        return;
    const std::uint32_t u = Hash16(input);
    const std::uint16_t v = Hash16(monitor);
    // The proof hash continues from the monitor's, so it depends on both; with no proof profile it
    // equals the monitor hash.
    const std::uint32_t w = Hash16(std::u16string(options->GetProofProfile()), v);
    const std::uint32_t proof = options->IsProof() ? 1 : 0;
    const auto engine = static_cast<std::uint32_t>(options->GetEngine());
    const auto intent = static_cast<std::uint32_t>(options->GetProofIntent());
    // The input hash fills the upper 16 bits and the monitor hash the lower ones without its last
    // three. The settings are added on top: proof on, engine 0 and intent 1 give 0x20 | 0x100 | 4
    // = 0x124. As these are sums of hashes, different settings can meet in one value.
    m_signature =
        ((u << 16) | (v & 0xFFF8u)) + (((proof + 1) << 4) | ((engine + 1) << 8) | (intent * 2 + 2)) + (w & 0xAA4u);
}
