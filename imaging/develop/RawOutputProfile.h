#pragma once
// Which colour space a developed camera RAW picture comes out in. The develop render decides it,
// and whoever labels those pixels (a written file's embedded profile, the profile a view converts
// from) asks here, so the label and the pixels never part.

#include <string>
#include <string_view>

class CDevelopParams;

/// The develop key whose "DefaultOutputColorSpace" names the user's default output profile.
inline constexpr const char16_t* kRawOutputDefaultsKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop";

/// A RAW picture's output profile when its settings name none: the user's default output colour
/// space, else sRGB. The render applies this before it develops.
void ApplyRawOutputDefaults(CDevelopParams& settings);
/// The profile file name of the space the render writes prepared settings in: their working-space
/// profile when it is on, else sRGB.
std::u16string RawOutputProfileName(const CDevelopParams& prepared);
/// The same for a RAW picture developed by this settings text (read and given its defaults as the
/// render does). Empty for an empty text: nothing is developed, the decoder's picture stands.
std::u16string RawOutputProfileName(std::u16string_view settingsText);
