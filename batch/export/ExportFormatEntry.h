#pragma once
// One export preset: how each file of an export is renamed, where it goes, its format, colour
// space, size and metadata; its settings text as the registry keeps it; and the size rules.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr char16_t kSrgbProfileName[] = u"sRGB Color Space Profile.icm";

struct ExportFormatEntry {
    struct RenameGroup {
        std::int32_t UseTemplateToRenameFiles = 0;
        std::u16string Template;
        std::int32_t UseNumbersToReplaceNumberSign = 1;
        std::int32_t NumberToStartRenaming = 0;
    };
    struct OutputFolderGroup {
        std::u16string OutputFolder;
        std::int32_t DestinationSameAsSource = 1;
        std::int32_t CreateSubFolder = 0;
        std::u16string SubFolderInSourceFolder;
        std::u16string ColorSpace = kSrgbProfileName;
    };
    struct OutputFormatGroup {
        std::uint32_t Format = 0x0047504A;
        std::int32_t PixelFormat = -1;
        /// The encoder settings, shared between copies; the first 32-bit word is the size.
        std::shared_ptr<const std::vector<std::uint8_t>> EncodeParams;
        std::int32_t ConvertColorSpace = 0;
    };
    struct ResizeGroup {
        std::int32_t ResizeImage = 0;
        std::int32_t ResizeUnits = 0;    ///< 0 pixels, 1 inches, 2 centimetres
        std::int32_t ResolutionUnit = 2; ///< 2 per inch, 3 per centimetre
        std::int32_t EnlargeReduceMode = 2;
        std::int32_t Mode = 1;
        std::int32_t PreserveAspectRatio = 1;
        std::int32_t Resolution = 240;
        double Width = 800.0;
        double Height = 600.0;
        std::int32_t ResampleFilter = 5;
        double DUDISharpness = 0.0;
    };
    struct MetadataGroup {
        std::int32_t PreserveMetadata = 1;
        std::int32_t PreserveDBInfo = 1;
        std::int32_t PreserveLastModifiedDate = 0;
    };

    void SetDefaults() { *this = ExportFormatEntry(); }

    RenameGroup Rename;
    OutputFolderGroup OutputFolder;
    OutputFormatGroup OutputFormat;
    /// Not stored with a preset: only the colour test sets it.
    std::int32_t RenderingIntent = 0;
    ResizeGroup Resize;
    MetadataGroup Metadata;
};

/// The preset's settings text: command "Export", its parameters in their fixed order.
std::u16string WritePresetText(const ExportFormatEntry& entry);
/// Starts from the defaults and takes the parameters present; false for a text that is no
/// settings document (entry then holds the defaults). A settings block whose size word does not
/// fit its bytes is dropped.
bool ReadPresetText(std::u16string_view text, ExportFormatEntry& entry);

/// Width and height in unit (0 pixels, 1 inches, 2 centimetres) at resolution per resolution
/// unit (2 inch, 3 centimetre), in whole pixels.
SIZE ConvertSizeToPixels(double width, double height, int unit, int resolution, int resolutionUnit);
/// Pixels back into unit at the resolution.
double ConvertPixelsToSize(double pixels, int unit, int resolution, int resolutionUnit);
/// Width and height from one unit and resolution into another, through unrounded pixels.
std::pair<double, double> ConvertSizeUnits(double width, double height, int fromUnit, int toUnit, int fromResolution,
                                           int fromResolutionUnit, int toResolutionUnit, int toResolution);
/// The size an export gives a source of size source for the box and fit mode; a source or box of
/// no area gives the box unchanged.
SIZE ComputeFitSize(SIZE source, SIZE box, int mode, bool keepAspect);
/// Whether the enlarge/reduce rule lets the source be resampled to the target.
bool ResizeAllowed(SIZE source, SIZE target, int enlargeReduceMode);
/// "name.ext" with "_n" before the extension.
std::u16string MakeNumberedFileName(const std::u16string& path, int n);
