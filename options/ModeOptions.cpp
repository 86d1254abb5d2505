#include "options/ModeOptions.h"

#include "options/OptionValueTable.h"

#include "platform/base/Text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

using orquil::options::IntOption;

namespace {

using DisplayOption = IntOption<CDisplayOptions>;
// In the order Save writes them; "GammaVal" follows "BackupTimeInterval", then "UseRAWEmbeddedPreview".
const std::array kDisplayValues{
    DisplayOption{u"Dither8", &CDisplayOptions::Dither8, 1, 1},
    DisplayOption{u"Dither16", &CDisplayOptions::Dither16, 1, 1},
    DisplayOption{u"Dither8PV", &CDisplayOptions::Dither8PV, 1, 1},
    DisplayOption{u"Dither16PV", &CDisplayOptions::Dither16PV, 1, 1},
    DisplayOption{u"Dither8TN", &CDisplayOptions::Dither8TN, 1, 1},
    DisplayOption{u"Dither16TN", &CDisplayOptions::Dither16TN, 1, 1},
    DisplayOption{u"UseGamma", &CDisplayOptions::UseGamma, 0, 0},
    DisplayOption{u"ViewingResampleLevel", &CDisplayOptions::ViewingResampleLevel, 0, 0},
    DisplayOption{u"UseImageAnimation", &CDisplayOptions::UseImageAnimation, 1, 1},
    DisplayOption{u"ShowBackupReminder", &CDisplayOptions::ShowBackupReminder, 1, 1},
    DisplayOption{u"BackupTimeInterval", &CDisplayOptions::BackupTimeInterval, 3, 2},
};
const DisplayOption kRawEmbeddedPreviewValue{u"UseRAWEmbeddedPreview", &CDisplayOptions::UseRAWEmbeddedPreview, 1, 1};

constexpr double kDefaultGamma = 1.0;

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

} // namespace

std::u16string FormatGammaValue(double gamma)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, gamma, std::chars_format::fixed, 6);
    if (error != std::errc())
        return u"1.000000";
    return orquil::text::Utf8ToUtf16(std::string_view(buffer, std::size_t(end - buffer)));
}

double ParseGammaValue(std::u16string_view text)
{
    const std::string narrow = orquil::text::Utf16ToUtf8(text);
    std::size_t first = 0;
    std::size_t last = narrow.size();
    while (first < last && IsBlank(narrow[first]))
        ++first;
    while (last > first && IsBlank(narrow[last - 1]))
        --last;
    // from_chars takes no leading plus sign, which the C library's conversion does.
    if (first < last && narrow[first] == '+')
        ++first;
    double value = 0.0;
    const char* begin = narrow.data() + first;
    const char* end = narrow.data() + last;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end || !std::isfinite(value) || value <= 0.0)
        return kDefaultGamma;
    return value;
}

CDisplayOptions::CDisplayOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CDisplayOptions::~CDisplayOptions()
{
    Save();
}

void CDisplayOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    orquil::options::LoadIntOptions<CDisplayOptions>(settings, *this, kDisplayValues);
    const std::unique_ptr<char16_t[]> gamma(settings.ReadString(u"GammaVal"));
    GammaVal = gamma ? ParseGammaValue(gamma.get()) : kDefaultGamma;
    orquil::options::LoadIntOptions<CDisplayOptions>(settings, *this, {&kRawEmbeddedPreviewValue, 1});
}

void CDisplayOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CDisplayOptions>(settings, *this, kDisplayValues);
    settings.WriteString(u"GammaVal", FormatGammaValue(GammaVal).c_str());
    orquil::options::SaveIntOptions<CDisplayOptions>(settings, *this, {&kRawEmbeddedPreviewValue, 1});
}

void CDisplayOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CDisplayOptions>(*this, kDisplayValues);
    orquil::options::ResetIntOptions<CDisplayOptions>(*this, {&kRawEmbeddedPreviewValue, 1});
    GammaVal = kDefaultGamma;
}

CDevelopModeOptions::CDevelopModeOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CDevelopModeOptions::~CDevelopModeOptions() = default;

void CDevelopModeOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    AutoSaveDevelopSettings = DWORD(settings.ReadInt(u"AutoSaveDevelopSettings", 0));
    AlwaysGenerateRIPs = DWORD(settings.ReadInt(u"AlwaysGenerateRIPs", 1));
}

void CDevelopModeOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    settings.WriteInt(u"AutoSaveDevelopSettings", std::int32_t(AutoSaveDevelopSettings));
    settings.WriteInt(u"AlwaysGenerateRIPs", std::int32_t(AlwaysGenerateRIPs));
}

void CDevelopModeOptions::SetDefaults()
{
    AutoSaveDevelopSettings = 0;
    AlwaysGenerateRIPs = 0;
}

CEditModeOptions::CEditModeOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CEditModeOptions::~CEditModeOptions() = default;

void CEditModeOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    ShowEditModeIcons = DWORD(settings.ReadInt(u"ShowEditModeIcons", 1));
}

void CEditModeOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    settings.WriteInt(u"ShowEditModeIcons", std::int32_t(ShowEditModeIcons));
}

void CEditModeOptions::SetDefaults()
{
    ShowEditModeIcons = 1;
}

CMediaOptions::CMediaOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CMediaOptions::~CMediaOptions()
{
    Save();
}

void CMediaOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    OpenMediaWithDefaultPlayer = DWORD(settings.ReadInt(u"OpenMediaWithDefaultPlayer", 0));
}

void CMediaOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    settings.WriteInt(u"OpenMediaWithDefaultPlayer", std::int32_t(OpenMediaWithDefaultPlayer));
}

void CMediaOptions::SetDefaults()
{
    OpenMediaWithDefaultPlayer = 0;
}
