#pragma once
// What the user sets for printing: the full-page record (full page and layouts) and the
// contact-sheet record (sheets on paper and sheet files), their defaults and ranges, and their
// storage under the print settings key. The stored layout is shared with earlier versions of the
// program, so value names, types and byte sizes are fixed.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orquil::print {

#pragma pack(push, 1)
/// The stored font description: height in points, the rest as the system describes fonts.
struct PrintLogFont {
    std::int32_t lfHeight = 12;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 400;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 1;       // default character set
    std::uint8_t lfOutPrecision = 0;  // default
    std::uint8_t lfClipPrecision = 0; // default
    std::uint8_t lfQuality = 4;       // antialiased
    std::uint8_t lfPitchAndFamily = 0x10; // roman
    char16_t lfFaceName[32] = {};
};
#pragma pack(pop)
static_assert(sizeof(PrintLogFont) == 92);
inline constexpr DWORD kPrintLogFontSize = 92;

/// The printer's device mode: the public 220-byte header followed by a driver-extra area that
/// holds the queue's options as "key=value" lines.
class DevModeBlock {
public:
    static constexpr std::size_t kHeaderSize = 220;
    static constexpr std::size_t kCopiesOffset = 86;
    static constexpr std::size_t kPaperSizeOffset = 78;
    static constexpr std::size_t kOrientationOffset = 76;

    DevModeBlock() = default;
    /// A fresh block for a queue.
    static DevModeBlock Make(const std::u16string& printer, short paper, short orientation, short copies,
                             const std::string& options = {});
    /// A stored block, when its header size and driver-extra length agree with its length.
    static std::optional<DevModeBlock> FromBytes(const BYTE* data, std::size_t size);

    bool IsEmpty() const { return m_bytes.empty(); }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    short Copies() const { return ReadShort(kCopiesOffset); }
    void SetCopies(short copies) { WriteShort(kCopiesOffset, copies); }
    short PaperSize() const { return ReadShort(kPaperSizeOffset); }
    short Orientation() const { return ReadShort(kOrientationOffset); }
    std::u16string DeviceName() const;
    std::string DriverOptions() const;

private:
    short ReadShort(std::size_t offset) const;
    void WriteShort(std::size_t offset, short value);

    std::vector<BYTE> m_bytes;
};

/// The fields both records share, in the stored order.
struct CommonPrintSettings {
    float marginLeft = 1.0f, marginRight = 1.0f, marginTop = 1.0f, marginBottom = 1.0f;
    std::uint16_t netDPI = 0;
    std::uint8_t nPosition = 1;
    std::uint8_t nSize = 6;
    std::uint8_t fMaintainAspect = 1;
    std::uint8_t fGamma = 0;
    float gamma = 1.2f;
    float xSize = 6.0f, ySize = 6.0f;
    std::int16_t thumbColumns = 5, thumbRows = 5;
    float xThumbSpacing = 0.1f, yThumbSpacing = 0.1f;
    std::uint8_t fUseHeader = 0, fUseFooter = 0, fUseCaption = 0;
    std::uint8_t fInches = 1;
    PrintLogFont fntCaption, fntHeader, fntFooter;
    std::int32_t headerNumLines = 1, footerNumLines = 1, captionNumLines = 1;
    std::int32_t bHeaderNumLines = 0, bFooterNumLines = 0, bCaptionNumLines = 0;
    std::uint8_t hdrAlign = 1, ftrAlign = 1, capAlign = 1;
    std::u16string lastPrinter;
    DevModeBlock lastDevMode;
    std::u16string strHdrText, strFtrText, strCaptionText;
    COLORREF clrHeader = 0, clrFooter = 0, clrCaption = 0;
    std::int32_t nFilter = -1;
};

struct FullPageSettings : CommonPrintSettings {
    FullPageSettings();
    std::uint8_t fIsAutoRotate = 0;
    std::uint8_t fIsCropToFit = 0;
    std::u16string customFormats;
    std::int32_t iLastUsedFormat = -1;
    std::int32_t iLastUsedLayout = -1;
};

struct ContactSheetSettings : CommonPrintSettings {
    ContactSheetSettings();
    std::int32_t captionHeight = 0; // measured, not stored
    std::uint8_t captionBelow = 7;  // derived from the caption alignment, not stored
    std::int32_t fUseFrame = 0;
    std::int32_t fUseFrameSolidColor = 1;
    std::int32_t fUseBevelEdges = 0;
    std::int32_t fUseColorEdgeFrame = 0;
    std::int32_t fUseColorMatte = 0;
    std::int32_t fUseBkgndSolidColor = 1;
    float xFrameThickness = 0.25f, yFrameThickness = 0.25f;
    std::int32_t fUseDropShadow = 0;
    std::int32_t iMaxColumns = 0, iMaxRows = 0;
    SIZE siThumbFrame{0, 0};
    SIZE siThumbnail{0, 0};
    COLORREF clrFrame = 0xFFD7D7;
    COLORREF clrDropShadow = 0xBBBBBB;
    COLORREF clrColorMatte = 0xFFAEAE;
    COLORREF clrEdgeFade = 0xCACAFF;
    COLORREF clrBKGND = 0xFFFFFF;
    std::u16string strFrameImageFN, strBkgndImageFN;
    SIZE siOutputPage{1000, 1000};
    DWORD dwFormatID = 0x47504A; // "JPG"
    std::int32_t fImageMap = 0;
    std::u16string strLastOutputFilePath, strLastOutputImageMap;
    std::u16string strPresetName;
};

/// A float as the store keeps it: "%.8f" whatever the user's locale.
std::u16string FormatStoredFloat(float value);
/// Either decimal separator; none for text that is no number.
std::optional<float> ParseStoredFloat(const std::u16string& text);

/// The preset families under the settings key.
enum class PresetFamily { PrintContactSheet, OutputContactSheet };
PresetFamily PresetFamilyForMode(int dialogMode);
std::u16string PresetKey(const std::u16string& settingsKey, PresetFamily family, const std::u16string& name);
/// A name a preset may be saved under: not empty, not "Default" in any case, no key separator.
bool IsValidPresetName(const std::u16string& name);

void LoadFullPageSettings(const std::u16string& settingsKey, FullPageSettings& settings);
void SaveFullPageSettings(const std::u16string& settingsKey, const FullPageSettings& settings);
/// Writes only the full-page sizes of the user's own ("CustomFormats").
void SaveCustomFormats(const std::u16string& settingsKey, const std::u16string& customFormats);
/// Reads the preset the record names ("Default" when unnamed) of the mode's family.
void LoadContactSheetPreset(const std::u16string& settingsKey, int dialogMode, ContactSheetSettings& settings);
/// Saves as "Default" or under the record's own name; false when that name may not be used.
bool SaveContactSheetPreset(const std::u16string& settingsKey, int dialogMode, const ContactSheetSettings& settings,
                            bool asDefault);
/// The names of the saved presets of a family, "Default" left out, in key order.
std::vector<std::u16string> ListContactSheetPresets(const std::u16string& settingsKey, PresetFamily family);
bool DeleteContactSheetPreset(const std::u16string& settingsKey, PresetFamily family, const std::u16string& name);

/// Where the dialog's place is kept: the settings key, with "\\OutputContactSheet" for format 3.
std::u16string DialogPositionKey(const std::u16string& settingsKey, int format);
/// "DlgPosSize" (left, top, right, bottom in screen pixels) and "bIsMaximized"; no rectangle when
/// none of 16 bytes is stored.
struct StoredDialogPosition {
    std::optional<RECT> rect;
    bool maximized = false;
};
StoredDialogPosition LoadDialogPosition(const std::u16string& key);
void SaveDialogPosition(const std::u16string& key, const RECT& rect, bool maximized);
/// The rectangle the dialog opens at: the stored one, or the work area without one. One partly
/// off the screen or smaller than the minimum goes to 0, 0 with the minimum size; none is larger
/// than the work area.
RECT PlaceDialog(const std::optional<RECT>& stored, const RECT& screen, const RECT& workArea, SIZE minimum);

/// "CurPrintFormat": 1, 2 or 4 (any other stored value reads as 1).
int LoadCurrentPrintFormat(const std::u16string& settingsKey);
void SaveCurrentPrintFormat(const std::u16string& settingsKey, int format);

} // namespace orquil::print
