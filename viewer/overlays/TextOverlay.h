#pragma once
// The two lines of text the viewer lays over the image: a header at the top of the view and a
// footer at its bottom. Each is a template with metadata placeholders, expanded for the shown
// entry before it is drawn. The pair is kept per user under the program key, one value per
// field, named after the target ("ViewerCaption" for the viewer, "SlideShowCaption" for the
// slideshow).

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CBrowserOptions;
class QFont;
class QPainter;

/// The font of an overlay line as it is stored: the 92 bytes of the Windows LOGFONTW record.
#pragma pack(push, 4)
struct OverlayLogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
};
#pragma pack(pop)
static_assert(sizeof(OverlayLogFont) == 92);
static_assert(offsetof(OverlayLogFont, lfItalic) == 20);
static_assert(offsetof(OverlayLogFont, lfFaceName) == 28);
inline constexpr DWORD kOverlayLogFontSize = 92;

/// The record of a Qt font, and back. A height below zero is the character height in pixels.
OverlayLogFont LogFontFromQFont(const QFont& font);
QFont QFontFromLogFont(const OverlayLogFont& font);
/// The menu font of the desktop: what a fresh profile draws its overlays in.
OverlayLogFont MenuLogFont();

struct TextOverlay {
    std::u16string text;
    OverlayLogFont font{};
    COLORREF color = 0;
    BOOL showBackground = 1;
    COLORREF backColor = 0;
    int horzPos = 1; ///< 0 left, 1 centre, 2 right
    BOOL enabled = 0;

    bool IsShown() const { return enabled && !text.empty(); }
    bool operator==(const TextOverlay& other) const;
};

inline constexpr int kOverlayTargetViewer = 0;
inline constexpr int kOverlayTargetSlideShow = 1;
/// The feature that offers the viewer's overlays.
inline constexpr int kFeatureTextOverlays = 16;

struct TextOverlayPair {
    TextOverlay header;
    TextOverlay footer;

    /// Reads the pair from keyPath under the current user with the prefix of the target. FALSE,
    /// reading nothing, for a target other than 0 and 1 or for the viewer without feature 16.
    /// A missing value, or one of the wrong type or size, reads as its default.
    BOOL Load(const char16_t* keyPath, int target);
    /// Writes the fourteen values, header first; the same targets as Load.
    BOOL Save(const char16_t* keyPath, int target) const;
    /// A fresh profile's pair: both lines off and empty, centred, menu font, tooltip colours.
    static TextOverlayPair Defaults();
    bool operator==(const TextOverlayPair& other) const { return header == other.header && footer == other.footer; }
};

/// The value prefix of a target; null for an unknown one.
const char16_t* TextOverlayPrefix(int target);

/// Draws the header (header true) or the footer of the pair into the view rectangle; out is the
/// rectangle used, empty when nothing was drawn (a line off or empty, or one whose box would
/// cover more than a tenth of the view).
void DrawTextOverlay(const TextOverlayPair& pair, QPainter& painter, const RECT& view, RECT* out, bool header);
/// Where a line would go in the view, whether it is drawn or not; empty for a line off or empty.
RECT MeasureTextOverlay(const TextOverlay& line, const RECT& view);

/// Turns an enabled line's template into the text to draw for the entry; without an entry the
/// text becomes empty. A line off or empty stays as it is. True on success.
bool ExpandTextOverlay(TextOverlay& line, const DirEntryRefCountPtr& entry, const CBrowserOptions* options);
/// The header, then (when it succeeded) the footer.
bool ExpandTextOverlays(TextOverlayPair& pair, const DirEntryRefCountPtr& entry, const CBrowserOptions* options);
