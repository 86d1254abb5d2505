#pragma once
// Profiles made with Little CMS for the colour tests, and small fakes of the option groups and
// the display and monitor-profile providers.

#include "core/CMultiMonitorColorManager.h"
#include "core/ColorManagementOptions.h"
#include "core/ColorProfiles.h"
#include "core/DisplayDevices.h"

#include <lcms2.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orquil::test {

struct RgbSpace {
    const char* description;
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    double gamma;
    cmsProfileClassSignature deviceClass = cmsSigDisplayClass;
};

inline const RgbSpace kAdobeRGB{"Adobe RGB (1998)",
                                {0.3127, 0.3290, 1.0},
                                {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                                563.0 / 256.0};
inline const RgbSpace kProPhoto{
    "ProPhoto RGB", {0.3457, 0.3585, 1.0}, {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 1.8};
inline const RgbSpace kColorMatch{
    "ColorMatch RGB", {0.3457, 0.3585, 1.0}, {{0.630, 0.340, 1.0}, {0.295, 0.605, 1.0}, {0.150, 0.075, 1.0}}, 1.8};
/// A printer whose gamut is a small triangle around white: saturated colours fall outside it.
inline const RgbSpace kNarrowPrinter{"Narrow Test Printer",
                                     {0.3127, 0.3290, 1.0},
                                     {{0.40, 0.33, 1.0}, {0.30, 0.40, 1.0}, {0.27, 0.27, 1.0}},
                                     2.2,
                                     cmsSigOutputClass};

inline void SetDescription(cmsHPROFILE profile, const char* description)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

/// Saves the profile with its id computed, so distinct profiles never share a header.
inline bool SaveProfile(cmsHPROFILE profile, const std::filesystem::path& path, bool withId = true)
{
    if (withId)
        cmsMD5computeID(profile);
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved;
}

inline bool WriteRgbProfile(const std::filesystem::path& path, const RgbSpace& space, bool withId = true)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, space.gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&space.white, &space.primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile)
        return false;
    cmsSetDeviceClass(profile, space.deviceClass);
    SetDescription(profile, space.description);
    return SaveProfile(profile, path, withId);
}

inline bool WriteSRGBProfile(const std::filesystem::path& path, const char* description = "sRGB IEC61966-2.1")
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    SetDescription(profile, description);
    return SaveProfile(profile, path);
}

/// Options whose values the test sets directly.
class CTestColorOptions : public IColorManagementOptions {
public:
    void Load() override {}
    void Save() override {}
    void SetDefaults() override {}
    void SetInputProfile(const CString& path) override { input = path; }
    void SetProofProfile(const CString& path) override { proofProfile = path; }
    void SetEngine(int value) override { engine = value; }
    void SetProofIntent(int value) override { intent = value; }
    void SetEnabled(int value) override { enabled = value; }
    void SetProof(int value) override { proof = value; }
    void SetPreviewEnabled(int value) override { preview = value; }
    CString GetInputProfile() const override { return input; }
    CString GetProofProfile() const override { return proofProfile; }
    int GetEngine() const override { return engine; }
    int GetProofIntent() const override { return intent; }
    int IsEnabled() const override { return enabled; }
    int IsProof() const override { return proof; }
    int IsPreviewActive() const override { return enabled && preview; }
    int IsPreviewEnabled() const override { return preview; }

    CString input;
    CString proofProfile;
    int engine = 0;
    int intent = 1;
    int enabled = 1;
    int proof = 0;
    int preview = 1;
};

class CTestPrintOptions : public IPrintColorManagementOptions {
public:
    CString GetPrinterProfile() const override { return printer; }
    int GetIntent() const override { return intent; }
    int GetColorManagementMode() const override { return mode; }
    int GetUseExif22() const override { return exif22; }
    int IsSoftProofEnabled() const override { return softProof; }
    int IsGamutWarningEnabled() const override { return gamutWarning; }

    CString printer;
    int intent = 1;
    int mode = 0;
    int exif22 = 0;
    int softProof = 1;
    int gamutWarning = 1;
};

class CTestDisplays : public IDisplayDeviceProvider {
public:
    std::vector<DisplayDevice> EnumDisplayDevices() override { return devices; }
    std::u16string GetMonitorDeviceName(HWND window) override
    {
        auto it = windows.find(window);
        return it != windows.end() ? it->second : primary;
    }

    std::vector<DisplayDevice> devices;
    std::map<HWND, std::u16string> windows;
    std::u16string primary;
};

class CTestMonitorProfiles : public IMonitorProfileProvider {
public:
    std::u16string GetDeviceProfile(const std::u16string& deviceName) override
    {
        auto it = profiles.find(deviceName);
        return it != profiles.end() ? it->second : std::u16string();
    }
    std::map<std::u16string, std::u16string> profiles;
};

/// Runs Little CMS's own tificc (relative colorimetric) over 24-bit pixels (blue, green, red), written
/// as an 8-bit RGB TIFF; answers the converted pixels in the same order, or nothing when tificc is
/// absent or fails.
std::vector<BYTE> TificcOracle(const std::filesystem::path& folder, const std::filesystem::path& in,
                               const std::filesystem::path& out, const std::vector<BYTE>& bgr, int width, int height);

/// A 24-bit test image (blue, green, red bytes) spread over the cube, with saturated corners first.
inline std::vector<BYTE> TestRows(int width, int height)
{
    std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        const std::size_t n = i / 3;
        pixels[i] = static_cast<BYTE>((n * 37) % 256);
        pixels[i + 1] = static_cast<BYTE>((n * 101 + 17) % 256);
        pixels[i + 2] = static_cast<BYTE>((n * 53 + 200) % 256);
    }
    const BYTE corners[][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}};
    for (std::size_t c = 0; c < std::size(corners); ++c)
        std::copy(corners[c], corners[c] + 3, pixels.begin() + static_cast<std::ptrdiff_t>(c * 3));
    return pixels;
}

inline CString PathText(const std::filesystem::path& path)
{
    return CString::FromUtf8(path.string());
}

/// Colour management as on one wide-gamut screen: sRGB pictures shown on the display "DP-1",
/// whose profile is Adobe RGB; the profiles are written into the folder given. The providers are
/// put back when it goes.
class WideGamutScreen {
public:
    explicit WideGamutScreen(const std::filesystem::path& folder)
        : sRGB(folder / "sRGB Color Space Profile.icm"), wide(folder / "AdobeRGB1998.icc")
    {
        if (!WriteSRGBProfile(sRGB) || !WriteRgbProfile(wide, kAdobeRGB))
            return;
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{folder}, {}});
        auto monitors = std::make_shared<CTestMonitorProfiles>();
        monitors->profiles[u"DP-1"] = PathText(wide).Str();
        orquil::color::SetMonitorProfileProvider(monitors);
        auto displays = std::make_shared<CTestDisplays>();
        displays->devices = {{u"DP-1", u"Main", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE}};
        displays->primary = u"DP-1";
        orquil::display::SetDisplayDeviceProvider(displays);
        options.input = PathText(sRGB);
        options.proofProfile = options.input;
        holder.Reset(&options);
        managers = std::make_shared<CMultiMonitorColorManager>(holder, CMultiMonitorColorManager::Display, nullptr);
    }
    ~WideGamutScreen()
    {
        managers.reset();
        holder.Release();
        orquil::color::SetColorProfileFolders(std::nullopt);
        orquil::color::SetMonitorProfileProvider(nullptr);
        orquil::display::SetDisplayDeviceProvider(nullptr);
    }
    WideGamutScreen(const WideGamutScreen&) = delete;
    WideGamutScreen& operator=(const WideGamutScreen&) = delete;

    /// The manager of the one screen; empty when the profiles could not be written.
    ColorManagerPtr Screen() const { return managers ? managers->GetManagerForWindow(nullptr) : ColorManagerPtr(); }

    const std::filesystem::path sRGB; ///< the pictures' profile
    const std::filesystem::path wide; ///< the screen's profile
    CTestColorOptions options;
    std::shared_ptr<CMultiMonitorColorManager> managers;

private:
    ColorOptionsRef holder;
};

} // namespace orquil::test
