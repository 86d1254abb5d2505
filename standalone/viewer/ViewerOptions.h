#pragma once
// The viewer's options: one record for the process, loaded from the registry at start-up and
// saved straight back (so every missing value gets its default), saved again on closing.
// Values under the options key are binary of a fixed width; one of another width is damaged and
// keeps the default.

#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>

namespace orquil::standalone {

struct VelquoOptions {
    std::int32_t autoFitWindow = 1;
    std::int32_t actualSize = 0;
    std::uint8_t gammaEnable = 0;
    double gammaFactor = 1.2;
    std::uint8_t disableAnim = 0;
    std::int32_t fullScreen = 0;
    std::int32_t showToolbar = 1;
    std::int32_t showStatus = 1;
    std::int32_t useEmbeddedJpegInRaw = 1;
    std::int32_t windowShow = 3; // "PViewWndPos": 3 maximised, 1 or 5 normal
    std::int32_t windowX = 0;
    std::int32_t windowY = 0;
    std::int32_t windowWidth = 640;
    std::int32_t windowHeight = 480;
    std::int32_t hideCursorInFullScreen = 1;
    std::int32_t alwaysOnTop = 0;
    std::int32_t defaultBackground = 1;
    std::uint32_t customColour = 0; // red in the low byte
    DWORD useVelquo = 1;
    DWORD verifyFileAssocs = 1;
    DWORD thumbColorScheme = 0;
    DWORD viewerSharpen = 1;
    /// The main program's conversion settings, kept and written back unchanged.
    std::array<std::int32_t, 7> convertOptions{3, 0, 0, 2, 1, 1, 0};
    // Kept in memory only, edited in the options dialog.
    std::int32_t flag4303 = 0;
    std::int32_t flag4306 = 0; // kept with the options; nothing acts on it
    // Dithering of pictures on an 8- or 16-bit screen (the decoders' modes: 0 none, 1 ordered,
    // 2 error diffusion, 3 an optimised palette). The picture view gives the image view mode B of
    // an 8-bit screen and mode A of a 16-bit one.
    std::int32_t dither8A = 3;
    std::int32_t dither8B = 1;
    std::int32_t dither16A = 1;
    std::int32_t dither16B = 1;
};

/// The process's record.
VelquoOptions& TheVelquoOptions();

/// 1 after reading, 0 when the options key cannot be opened (everything keeps its value). Fit
/// mode and actual size both set or both clear load as fit mode.
int LoadVelquoOptions(VelquoOptions& options, const char16_t* optionsKey);
/// 1 after writing the view values and "UseVelquo" and "VerifyFileAssocs".
int SaveVelquoOptions(const VelquoOptions& options, const char16_t* optionsKey);
/// The 28-byte "ConvertOptions" (seven little-endian 32-bit integers); a value of another size
/// gives the defaults.
int ReadConvertOptions(VelquoOptions& options, const char16_t* optionsKey);
int WriteConvertOptions(const VelquoOptions& options, const char16_t* optionsKey);

/// A number in the user's decimal notation: digits, the decimal separator, digits; no sign.
bool ParseLocaleNumber(const std::u16string& text, const std::u16string& separator, double& number);

} // namespace orquil::standalone
