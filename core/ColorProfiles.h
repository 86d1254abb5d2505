#pragma once
// ICC profile files: finding them in the colour folders, describing them and building the
// profile lists of the options page, the print and export dialogs, batch output and develop.
//
// The system colour folder is the machine's (/usr/share/color/icc) followed by the user's
// (~/.local/share/icc); the program's own folder, where the working-space profiles are
// installed, is "ZEL Systems/color" under the machine-wide application data.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A profile opened by the system engine (a Little CMS profile here).
using HPROFILE = void*;

/// Descriptions in the order found, and the first path found for each description.
using ColorProfileDescriptions = std::vector<CString>;
using ColorProfileMap = std::map<CString, CString>;

inline constexpr const char16_t* kSRGBProfileName = u"sRGB Color Space Profile.icm";
inline constexpr DWORD kPrinterDeviceClass = 0x70727472; // 'prtr'

/// Full path of the file in the system colour folder, else in the program's folder; empty when
/// neither has it.
CString FindColorProfilePath(const CString& fileName);
/// "sRGB Color Space Profile.icm" as FindColorProfilePath finds it, else the colour engine's own
/// sRGB kept in the user's data folder; empty only when neither can be had.
CString FindSRGBProfilePath();

/// 1 and the English ("en", "US") description, at most 259 characters; 0 for an empty path or
/// a file that is not a profile.
int GetColorProfileDescription(const CString& path, CString& description);

/// True when both files are profiles with equal 128-byte headers. A header without a profile
/// id says little (tools stamp only the class, the spaces and the second), so then the whole
/// files must be equal too.
bool IsSameColorProfile(const CString& first, const CString& second);

/// True when the file is a profile of the printer device class.
bool IsPrinterProfile(const CString& path);

/// The opened profile, or null for a null path, a file that does not open or a profile that the
/// engine cannot use in either direction. Close it with CloseColorProfile.
HPROFILE OpenValidColorProfile(LPCWSTR path);
BOOL CloseColorProfile(HPROFILE profile);

/// Path of the profile associated with the display device (from the monitor profile provider);
/// empty when it has none.
CString GetDeviceColorProfile(const CString& deviceName);
/// GetDeviceColorProfile of the primary monitor.
CString GetPrimaryMonitorProfile();

/// Adds the profiles of the colour folders (below); true when the description list is not empty.
bool EnumerateColorProfiles(ColorProfileDescriptions& descriptions, ColorProfileMap& map, bool printersOnly);

/// The profile lists of the options page: as EnumerateColorProfiles, but an empty list is no
/// failure (the page then shows empty boxes); FALSE only when the lists cannot be built.
BOOL EnumColorProfiles(ColorProfileDescriptions& descriptions, ColorProfileMap& map, bool printersOnly);

/// Adds "ColorMatchRGB.icc", "ProPhoto.icm", "AdobeRGB1998.icc" and "sRGB Color Space Profile.icm"
/// in this order, each from the system colour folder, else from the program's folder, else a copy
/// built with the colour engine (its standard primaries, white point and gamma) and kept in the
/// user's data folder ("color"), so the list is never empty.
void AddWorkingSpaceProfiles(ColorProfileDescriptions& descriptions, ColorProfileMap& map);

/// 0 when the file does not exist; else appends its description to the list, enters it in the map
/// unless the description is there already (the first path stays), and answers 1.
int AddProfileToList(const CString& path, ColorProfileDescriptions& descriptions, ColorProfileMap& map);

/// Where a display's profile comes from. The default reads the setting "Monitor Profiles" (a value
/// named after the device, holding a profile path or a file name of the colour folders) under the
/// program key; the user interface may install one that asks the display server.
class IMonitorProfileProvider {
public:
    virtual ~IMonitorProfileProvider() = default;
    /// The profile path or file name for the display device; empty when it has none.
    virtual std::u16string GetDeviceProfile(const std::u16string& deviceName) = 0;
};

namespace orquil::color {

struct ColorProfileFolders {
    std::vector<std::filesystem::path> system; // the system colour folder, in search order
    std::filesystem::path program;             // the program's own folder; empty when unknown
};

/// The folders in use: the override when one is set, else the machine's.
ColorProfileFolders GetColorProfileFolders();
/// Replaces the folders for the whole process (tests, portable use); nullopt restores the default.
void SetColorProfileFolders(std::optional<ColorProfileFolders> folders);

/// The default provider: the setting "Monitor Profiles" alone.
std::shared_ptr<IMonitorProfileProvider> CreateSettingMonitorProfileProvider();

/// Replaces the monitor profile provider; null restores the default.
void SetMonitorProfileProvider(std::shared_ptr<IMonitorProfileProvider> provider);

} // namespace orquil::color
