/*
 * Settles the colour space in two steps: an empty profile name is filled from the registry or with
 * sRGB, then the name is reduced to one the render converts into. The overload taking text runs
 * both steps on parsed settings, so the defaults must come after the parse and before the answer.
 */
#include "imaging/develop/RawOutputProfile.h"

#include "core/ColorProfiles.h"
#include "core/RegistrySettings.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/registry/Registry.h"

void ApplyRawOutputDefaults(CDevelopParams& settings)
{
    // A name already set stays untouched, even with the profile switched off; RawOutputProfileName
    // then answers sRGB.
    if (!settings.ColorProfile.ProfileName.empty())
        return;
    settings.ColorProfile.Active = 1;
    std::u16string name = kSRGBProfileName;
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kRawOutputDefaultsKey) == ERROR_SUCCESS) {
        DWORD size = 0;
        if (char16_t* text = key.ReadString(u"DefaultOutputColorSpace", &size)) {
            std::u16string stored(text);
            delete[] text;
            // An empty stored name, or one of 256 characters or more, leaves sRGB.
            if (!stored.empty() && stored.size() < 256)
                name = stored;
        }
    }
    settings.ColorProfile.ProfileName = name;
}

std::u16string RawOutputProfileName(const CDevelopParams& prepared)
{
    // The render converts into the four working spaces only; any other name leaves sRGB pixels.
    const std::u16string& name = prepared.ColorProfile.ProfileName;
    return prepared.ColorProfile.Active && IsWorkingSpaceProfile(name) ? name : std::u16string(kSRGBProfileName);
}

std::u16string RawOutputProfileName(std::u16string_view settingsText)
{
    if (settingsText.empty())
        return {};
    CDevelopParams settings(1);
    DevelopGroupMask groups;
    ParseDevelopSettingsGroups(settingsText, settings, groups);
    ApplyRawOutputDefaults(settings);
    return RawOutputProfileName(settings);
}
