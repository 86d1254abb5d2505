/*
 * Locates ICC profiles in the colour folders, opens them through Little CMS and turns them into
 * lists of descriptions with the paths behind them. Lookups by file name go through LocateProfile,
 * which fetches the folders anew, so an override takes effect on the next lookup. The folder
 * override and the monitor profile provider are process-wide state behind one mutex, which is
 * released before files are searched or the provider is asked. A standard working space that is
 * not installed is built in the user's data folder and found there afterwards.
 */
#include "core/ColorProfiles.h"

#include "core/DisplayDevices.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kMonitorProfilesKey = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Monitor Profiles";
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kProfileIdOffset = 84;
constexpr std::size_t kProfileIdSize = 16;

// Guards FolderOverride and ProviderOverride, whose callers must hold it. The mutex is not
// recursive: nothing that runs under it may call GetColorProfileFolders or MonitorProfileProvider,
// which lock it again.
std::mutex& SettingsLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<orquil::color::ColorProfileFolders>& FolderOverride()
{
    static std::optional<orquil::color::ColorProfileFolders> folders;
    return folders;
}

std::shared_ptr<IMonitorProfileProvider>& ProviderOverride()
{
    static std::shared_ptr<IMonitorProfileProvider> provider;
    return provider;
}

fs::path ToPath(const CString& text)
{
    return fs::path(text.ToUtf8());
}

CString FromPath(const fs::path& path)
{
    return CString::FromUtf8(path.string());
}

bool IsFile(const fs::path& path)
{
    // With an error code a vanished or unreachable path counts as no file instead of throwing. A
    // directory is refused even when it is named like a profile.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHolder = std::unique_ptr<void, ProfileCloser>;

ProfileHolder OpenProfile(const CString& path)
{
    if (path.IsEmpty())
        return nullptr;
    // A failed open gives an empty holder, for which the closer is not called. Otherwise the
    // holder closes the profile on every return path of the caller.
    return ProfileHolder(cmsOpenProfileFromFile(path.ToUtf8().c_str(), "r"));
}

// nullopt means that reading failed, while an empty file gives an empty string; IsSameColorProfile
// rejects that one by its length.
std::optional<std::string> ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool EndsWithNoCase(const fs::path& path, std::u16string_view extension)
{
    const std::u16string name = orquil::text::Utf8ToUtf16(path.filename().string());
    // The length test keeps the subtraction from wrapping. "a.ICC" has 5 characters, so its last 4
    // are compared; a file called just ".icc" has 4 and is refused.
    return name.size() > extension.size() &&
           orquil::text::EqualsNoCase(std::u16string_view(name).substr(name.size() - extension.size()), extension);
}

/// Files of the folder matching "*.icc" and then "*.icm" (extensions without case), each group in
/// name order.
std::vector<fs::path> ListProfiles(const fs::path& folder)
{
    std::vector<fs::path> result;
    if (folder.empty())
        return result;
    for (std::u16string_view extension : {u".icc", u".icm"}) {
        std::vector<fs::path> found;
        std::error_code ec;
        // Errors arrive in ec: a missing or unreadable folder adds nothing, and a failure midway
        // ends the walk but keeps the files found so far.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (IsFile(it->path()) && EndsWithNoCase(it->path(), extension))
                found.push_back(it->path());
        }
        // Directory order is unspecified. Sorting makes the lists repeatable, and with them the
        // path that AddProfileToList keeps when two files share a description.
        std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
            return orquil::text::CompareNoCase(orquil::text::Utf8ToUtf16(a.filename().string()),
                                               orquil::text::Utf8ToUtf16(b.filename().string())) < 0;
        });
        result.insert(result.end(), found.begin(), found.end());
    }
    return result;
}

/// True when a listed profile's file has this file name (without case).
bool IsFileNameListed(const fs::path& file, const ColorProfileDescriptions& descriptions, const ColorProfileMap& map)
{
    // The list holds descriptions only, so file names are reached through the map's paths. Folder
    // and contents play no part in the comparison.
    const std::u16string name = orquil::text::Utf8ToUtf16(file.filename().string());
    for (const CString& description : descriptions) {
        auto it = map.find(description);
        if (it == map.end())
            continue;
        const std::u16string listed = orquil::text::Utf8ToUtf16(ToPath(it->second).filename().string());
        if (orquil::text::EqualsNoCase(listed, name))
            return true;
    }
    return false;
}

/// The system folder's copy of the file, else the program folder's; empty when neither exists.
fs::path LocateProfile(const fs::path& fileName)
{
    // One copy of the folders serves the whole search, so an override set meanwhile on another
    // thread cannot mix two sets.
    const auto folders = orquil::color::GetColorProfileFolders();
    for (const fs::path& folder : folders.system) {
        if (IsFile(folder / fileName))
            return folder / fileName;
    }
    // An empty program folder must be skipped: joined with a file name it would give a relative
    // path and search the current directory.
    if (!folders.program.empty() && IsFile(folders.program / fileName))
        return folders.program / fileName;
    return {};
}

/// The default monitor profile source: a setting per display device.
class CSettingMonitorProfileProvider : public IMonitorProfileProvider {
public:
    std::u16string GetDeviceProfile(const std::u16string& deviceName) override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kMonitorProfilesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        // Room for 1024 characters, 2048 bytes. A longer value makes the query answer something
        // other than ERROR_SUCCESS, so it counts as no profile and not as a cut-off path.
        std::u16string value(1024, u'\0');
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(value.size() * sizeof(char16_t));
        const LONG status =
            RegQueryValueExW(key, deviceName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return {};
        // The size is in bytes and may include the terminator: "a.icm" stored with one is 12
        // bytes, so 6 characters here and 5 after the next line, which cuts at the first null.
        value.resize(size / sizeof(char16_t));
        value.resize(std::char_traits<char16_t>::length(value.c_str()));
        return value;
    }
};

std::shared_ptr<IMonitorProfileProvider> MonitorProfileProvider()
{
    // The default is created on first use and again after a null was set. The returned shared
    // pointer keeps the provider alive for a caller that uses it outside the lock while another
    // thread replaces it.
    std::lock_guard lock(SettingsLock());
    if (!ProviderOverride())
        ProviderOverride() = std::make_shared<CSettingMonitorProfileProvider>();
    return ProviderOverride();
}

} // namespace

namespace orquil::color {

ColorProfileFolders GetColorProfileFolders()
{
    {
        std::lock_guard lock(SettingsLock());
        if (FolderOverride())
            return *FolderOverride();
    }
    ColorProfileFolders folders;
    folders.system = ColorFolders();
    // Without a known application data folder the program folder stays empty, which LocateProfile
    // and ListProfiles take as nothing to search.
    if (fs::path common = SpecialFolderPath(SpecialFolder::CommonAppData); !common.empty())
        folders.program = common / "ZEL Systems" / "color";
    return folders;
}

void SetColorProfileFolders(std::optional<ColorProfileFolders> folders)
{
    std::lock_guard lock(SettingsLock());
    FolderOverride() = std::move(folders);
}

std::shared_ptr<IMonitorProfileProvider> CreateSettingMonitorProfileProvider()
{
    return std::make_shared<CSettingMonitorProfileProvider>();
}

void SetMonitorProfileProvider(std::shared_ptr<IMonitorProfileProvider> provider)
{
    std::lock_guard lock(SettingsLock());
    ProviderOverride() = std::move(provider);
}

} // namespace orquil::color

CString FindColorProfilePath(const CString& fileName)
{
    if (fileName.IsEmpty())
        return {};
    return FromPath(LocateProfile(ToPath(fileName)));
}

int GetColorProfileDescription(const CString& path, CString& description)
{
    // When the open fails, the caller's description is left untouched. A profile that opens but
    // has no such text sets it to empty and still answers 1.
    ProfileHolder profile = OpenProfile(path);
    if (!profile)
        return 0;
    // Little CMS answers wide characters (UTF-32 here); 260 of them hold 259 and the terminator.
    std::array<wchar_t, 260> buffer{};
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile.get(), cmsInfoDescription, "en", "US", buffer.data(),
                                                    static_cast<cmsUInt32Number>(buffer.size() * sizeof(wchar_t)));
    std::u16string text;
    // The count from Little CMS is in bytes, hence the division. The second bound keeps the index
    // within the 259 usable characters whatever count is returned.
    for (std::size_t i = 0; i < bytes / sizeof(wchar_t) && i < buffer.size() - 1 && buffer[i] != 0; ++i) {
        const auto code = static_cast<char32_t>(buffer[i]);
        if (code >= 0x10000) {
            // Characters above 0xFFFF need a surrogate pair in UTF-16: for 0x1F600 the remainder
            // is 0xF600, its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
            text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
    }
    description = CString(text);
    return 1;
}

bool IsSameColorProfile(const CString& first, const CString& second)
{
    // These opens only test that both files are profiles; the temporary holders close them again
    // before the files are read as plain bytes.
    if (!OpenProfile(first) || !OpenProfile(second))
        return false;
    const auto a = ReadWholeFile(ToPath(first));
    const auto b = ReadWholeFile(ToPath(second));
    if (!a || !b || a->size() < kHeaderSize || b->size() < kHeaderSize)
        return false;
    if (a->compare(0, kHeaderSize, *b, 0, kHeaderSize) != 0)
        return false;
    // The id fills bytes 84 to 99, inside the header just compared, so an id found in one file is
    // also in the other and settles the answer. Sixteen zero bytes mean no id, and the whole
    // contents decide.
    const bool hasId = std::any_of(a->begin() + kProfileIdOffset, a->begin() + kProfileIdOffset + kProfileIdSize,
                                   [](char c) { return c != 0; });
    return hasId || *a == *b;
}

bool IsPrinterProfile(const CString& path)
{
    ProfileHolder profile = OpenProfile(path);
    return profile && static_cast<DWORD>(cmsGetDeviceClass(profile.get())) == kPrinterDeviceClass;
}

HPROFILE OpenValidColorProfile(LPCWSTR path)
{
    if (!path)
        return nullptr;
    ProfileHolder profile = OpenProfile(CString(path));
    if (!profile)
        return nullptr;
    bool usable = false;
    // One supported pairing of these two intents with input or output is enough.
    for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC}) {
        usable = usable || cmsIsIntentSupported(profile.get(), intent, LCMS_USED_AS_INPUT) ||
                 cmsIsIntentSupported(profile.get(), intent, LCMS_USED_AS_OUTPUT);
    }
    // Releasing hands ownership to the caller; a refused profile is closed by the holder.
    return usable ? profile.release() : nullptr;
}

BOOL CloseColorProfile(HPROFILE profile)
{
    return profile && cmsCloseProfile(profile) ? TRUE : FALSE;
}

CString GetDeviceColorProfile(const CString& deviceName)
{
    if (deviceName.IsEmpty())
        return {};
    const std::u16string profile = MonitorProfileProvider()->GetDeviceProfile(deviceName.Str());
    if (profile.empty())
        return {};
    const fs::path path = ToPath(CString(profile));
    // An absolute path is answered in its stored spelling. If that file is missing the result is
    // empty, with no search for the same name in the colour folders.
    if (path.is_absolute())
        return IsFile(path) ? CString(profile) : CString();
    // A bare file name lives in the colour folders; nothing else may steer the lookup.
    if (path.has_parent_path())
        return {};
    return FromPath(LocateProfile(path));
}

CString GetPrimaryMonitorProfile()
{
    return GetDeviceColorProfile(CString(orquil::display::GetMonitorDeviceName(nullptr)));
}

int AddProfileToList(const CString& path, ColorProfileDescriptions& descriptions, ColorProfileMap& map)
{
    if (!IsFile(ToPath(path)))
        return 0;
    CString description;
    GetColorProfileDescription(path, description);
    // Two files both described "X" give two list entries but one map entry, so both entries lead
    // to the first path.
    map.try_emplace(description, path);
    descriptions.push_back(description);
    return 1;
}

bool EnumerateColorProfiles(ColorProfileDescriptions& descriptions, ColorProfileMap& map, bool printersOnly)
{
    const auto folders = orquil::color::GetColorProfileFolders();
    const std::u16string_view sRGB = kSRGBProfileName;
    bool firstSystemFolder = true;
    for (const fs::path& folder : folders.system) {
        for (const fs::path& file : ListProfiles(folder)) {
            // The user's folder stands beside the machine's as one system folder: a name
            // already listed is the same profile.
            if (!firstSystemFolder && IsFileNameListed(file, descriptions, map))
                continue;
            const CString path = FromPath(file);
            // A printer list also keeps system profiles whose path contains the sRGB file name,
            // whatever their device class. The match is case-sensitive.
            if (!printersOnly || IsPrinterProfile(path) || path.View().find(sRGB) != std::u16string_view::npos)
                AddProfileToList(path, descriptions, map);
        }
        firstSystemFolder = false;
    }
    for (const fs::path& file : ListProfiles(folders.program)) {
        if (IsFileNameListed(file, descriptions, map))
            continue;
        const CString path = FromPath(file);
        // In the program folder the sRGB profile is left out, with or without printersOnly, so
        // this function takes it from the system folders alone.
        if ((!printersOnly || IsPrinterProfile(path)) && path.View().find(sRGB) == std::u16string_view::npos)
            AddProfileToList(path, descriptions, map);
    }
    // Entries that the caller passed in count too, so true does not prove that this call added
    // one.
    return !descriptions.empty();
}

BOOL EnumColorProfiles(ColorProfileDescriptions& descriptions, ColorProfileMap& map, bool printersOnly)
{
    EnumerateColorProfiles(descriptions, map, printersOnly);
    return TRUE;
}

namespace {

// The standard working spaces, built with the colour engine where no file of that name is
// installed: white point, red, green and blue primaries (xy) and a pure gamma curve.
struct WorkingSpace {
    const char16_t* fileName;
    const char* description;
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    double gamma; // 0: the engine's own sRGB
};

constexpr cmsCIExyY kD50{0.3457, 0.3585, 1.0};
constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};

// The order matters: AddWorkingSpaceProfiles lists the spaces as they stand here, and
// FindSRGBProfilePath takes the last, so sRGB must stay at the end.
const std::array<WorkingSpace, 4> kWorkingSpaces{{
    {u"ColorMatchRGB.icc", "ColorMatch RGB", kD50, {{0.630, 0.340, 1.0}, {0.295, 0.605, 1.0}, {0.150, 0.075, 1.0}}, 1.8},
    {u"ProPhoto.icm", "ROMM RGB", kD50, {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 1.8},
    {u"AdobeRGB1998.icc", "RGB (1998)", kD65, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
     563.0 / 256.0},
    {kSRGBProfileName, "sRGB IEC61966-2.1", kD65, {}, 0.0},
}};

cmsHPROFILE BuildWorkingSpace(const WorkingSpace& space)
{
    if (space.gamma == 0.0)
        return cmsCreate_sRGBProfile();
    cmsToneCurve* curve = cmsBuildGamma(nullptr, space.gamma);
    if (!curve)
        return nullptr;
    // One curve serves all three channels. The profile stores its own copies, so the curve is
    // freed once, whether or not the profile could be built.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&space.white, &space.primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

/// The generated copy of a working space in the user's data folder, written once (through a
/// temporary file, so that no reader sees half a profile); empty when it cannot be written.
fs::path GeneratedWorkingSpace(const WorkingSpace& space)
{
    const fs::path folder = orquil::store::DataFolder() / "color";
    const fs::path path = folder / fs::path(orquil::text::Utf16ToUtf8(space.fileName));
    // An existing copy is used as it is, so a changed entry in kWorkingSpaces does not reach users
    // whose folder already holds that file.
    if (IsFile(path))
        return path;
    if (!orquil::store::EnsureFolder(folder))
        return {};
    cmsHPROFILE profile = BuildWorkingSpace(space);
    if (!profile)
        return {};
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    const bool described = description && cmsMLUsetASCII(description, "en", "US", space.description) &&
                           cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    if (description)
        cmsMLUfree(description);
    // The id is a digest of the profile's contents, so it is computed after the description tag is
    // written. It also lets IsSameColorProfile decide by the header.
    cmsMD5computeID(profile);
    // A temporary file of this call's own: printing and uploads may build it on two threads at once.
    std::string temporary = path.string() + ".tmpXXXXXX";
    // mkstemp creates the file and replaces the six X in the string itself. The descriptor is
    // closed at once because Little CMS opens the file by name.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor >= 0)
        ::close(descriptor);
    const bool saved = descriptor >= 0 && described && cmsSaveProfileToFile(profile, temporary.c_str());
    cmsCloseProfile(profile);
    std::error_code error;
    // The temporary file lies in the target's folder, so the rename replaces the target in one
    // step. If two threads get here, the later one leaves its equally complete profile.
    if (saved)
        fs::rename(temporary, path, error);
    if (!saved || error) {
        // Without a descriptor no temporary file was created, so there is nothing to remove.
        if (descriptor >= 0)
            fs::remove(temporary, error);
        return {};
    }
    return path;
}

} // namespace

CString FindSRGBProfilePath()
{
    const WorkingSpace& srgb = kWorkingSpaces.back();
    fs::path path = LocateProfile(ToPath(CString(srgb.fileName)));
    if (path.empty())
        path = GeneratedWorkingSpace(srgb);
    return FromPath(path);
}

void AddWorkingSpaceProfiles(ColorProfileDescriptions& descriptions, ColorProfileMap& map)
{
    for (const WorkingSpace& space : kWorkingSpaces) {
        fs::path path = LocateProfile(ToPath(CString(space.fileName)));
        if (path.empty())
            path = GeneratedWorkingSpace(space);
        // A space that is neither installed nor can be written is left out, and the remaining ones
        // are still added.
        if (!path.empty())
            AddProfileToList(FromPath(path), descriptions, map);
    }
}
