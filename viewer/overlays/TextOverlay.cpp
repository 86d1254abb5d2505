/*
 * Stores header and footer caption lines in the registry, expands their placeholders for a
 * picture, and measures and paints them over a view. Each target has its own prefix for the value
 * names, so several targets can share one key. Loading falls back to a default value by value, so
 * one bad entry does not spoil the rest. Painting does not resolve placeholders: expansion has to
 * run on the pair first. Measuring and painting share one layout helper, which keeps the box and
 * the text in step.
 */
#include "viewer/overlays/TextOverlay.h"

#include "core/CFeatureTable.h"
#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/MetadataTemplate.h"
#include "options/BrowserOptions.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Indexes for GetSysColor, used by Defaults() for the text and the background colour.
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
// Space between the view's edge and the box, and between the box and its text.
inline constexpr int kOverlayMargin = 4;

// Joins the three parts into a value name: "ViewerCaption", "Header" and "Text" give
// "ViewerCaptionHeaderText". Loading and saving both build names here, so a change affects
// settings already stored.
std::u16string Name(const char16_t* prefix, const char16_t* line, const char16_t* field)
{
    return std::u16string(prefix) + line + field;
}

QColor FromColorRef(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

void LoadLine(CRegistrySettings& settings, const char16_t* prefix, const char16_t* line, TextOverlay& out)
{
    // Defaults() returns the same line twice, so its header serves for the footer as well.
    const TextOverlay defaults = TextOverlayPair::Defaults().header;
    out = defaults;
    std::u16string name = Name(prefix, line, u"Text");
    DWORD type = 0;
    DWORD size = 0;
    // Only a string counts as the text; anything else reads as empty.
    if (settings.ReadTyped(name.c_str(), &type, nullptr, &size) == 0 && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        DWORD length = 0;
        // The unique_ptr takes ownership of the returned array. The text is copied up to its first
        // zero character.
        std::unique_ptr<char16_t[]> text(settings.ReadString(name.c_str(), &length));
        if (text)
            out.text = text.get();
    }
    name = Name(prefix, line, u"Font");
    OverlayLogFont font{};
    type = 0;
    size = kOverlayLogFontSize;
    // A record of another size or type is not a font: the menu font stands in.
    DWORD stored = 0;
    // The first read passes no buffer and just asks for type and size. The record is fetched when
    // both fit, and the size is checked again after the second read.
    if (settings.ReadTyped(name.c_str(), &type, nullptr, &stored) == 0 && type == REG_BINARY &&
        stored == kOverlayLogFontSize && settings.ReadTyped(name.c_str(), &type, &font, &size) == 0 &&
        size == kOverlayLogFontSize) {
        // The stored bytes need not contain a terminator, so the last of the 32 characters is
        // forced to zero.
        font.lfFaceName[31] = 0;
        out.font = font;
    }
    // Returns the fallback unless the value exists, is a REG_DWORD and fills four bytes. Ranges
    // are not checked here, so horzPos can come out as any number; drawing treats values other
    // than 1 and 2 as left.
    const auto readDword = [&](const char16_t* field, DWORD fallback) {
        const std::u16string valueName = Name(prefix, line, field);
        DWORD valueType = 0;
        DWORD value = 0;
        DWORD valueSize = sizeof(value);
        if (settings.ReadTyped(valueName.c_str(), &valueType, &value, &valueSize) != 0 || valueType != REG_DWORD ||
            valueSize != sizeof(value))
            return fallback;
        return value;
    };
    out.color = readDword(u"Color", defaults.color);
    out.showBackground = readDword(u"ShowBackground", static_cast<DWORD>(defaults.showBackground)) != 0;
    out.backColor = readDword(u"BackColor", defaults.backColor);
    out.horzPos = static_cast<int>(readDword(u"HorzPos", static_cast<DWORD>(defaults.horzPos)));
    out.enabled = readDword(u"Enabled", static_cast<DWORD>(defaults.enabled)) != 0;
}

void SaveLine(CRegistrySettings& settings, const char16_t* prefix, const char16_t* line, const TextOverlay& in)
{
    settings.WriteString(Name(prefix, line, u"Text").c_str(), in.text.c_str());
    settings.WriteBinary(Name(prefix, line, u"Font").c_str(), &in.font, kOverlayLogFontSize);
    settings.WriteInt(Name(prefix, line, u"Color").c_str(), static_cast<std::int32_t>(in.color));
    settings.WriteInt(Name(prefix, line, u"ShowBackground").c_str(), in.showBackground);
    settings.WriteInt(Name(prefix, line, u"BackColor").c_str(), static_cast<std::int32_t>(in.backColor));
    settings.WriteInt(Name(prefix, line, u"HorzPos").c_str(), in.horzPos);
    settings.WriteInt(Name(prefix, line, u"Enabled").c_str(), in.enabled);
}

// An unknown target has no prefix and is refused, so callers may use the prefix without a null
// check after this succeeds. The viewer target also needs its feature enabled, while the slide
// show target does not.
bool TargetAllowed(int target)
{
    const char16_t* prefix = TextOverlayPrefix(target);
    return prefix && (target != kOverlayTargetViewer || IsFeatureEnabled(kFeatureTextOverlays));
}

// The line's text as laid out: each line of the text cut with an ellipsis to the width.
QStringList LaidOutLines(const TextOverlay& line, const QFontMetrics& metrics, int width)
{
    // A text of "a\r\nb" gives "a" and "b". An empty text still gives one empty line, so the
    // height is never zero lines.
    QStringList lines = QString::fromStdU16String(line.text).split(QLatin1Char('\n'));
    for (QString& text : lines) {
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // A view narrower than its two margins gives a negative width, which is raised to 0.
        text = metrics.elidedText(text, Qt::ElideRight, std::max(width, 0));
    }
    return lines;
}

// An inverted rectangle counts as empty, so two negative sides cannot multiply to a positive area.
// The 64-bit product holds large views: 50000 x 50000 is 2.5 billion, too much for 32 bits.
long long Area(const RECT& rect)
{
    const long long width = std::max<long long>(rect.right - rect.left, 0);
    const long long height = std::max<long long>(rect.bottom - rect.top, 0);
    return width * height;
}

} // namespace

// Flags compare as truth values, so 1 equals 5. The font is compared byte by byte, including the
// characters after the end of the face name, which is why LogFontFromQFont starts from a zeroed
// record.
bool TextOverlay::operator==(const TextOverlay& other) const
{
    return text == other.text && std::memcmp(&font, &other.font, sizeof(font)) == 0 && color == other.color &&
           (showBackground != 0) == (other.showBackground != 0) && backColor == other.backColor &&
           horzPos == other.horzPos && (enabled != 0) == (other.enabled != 0);
}

OverlayLogFont LogFontFromQFont(const QFont& font)
{
    OverlayLogFont out{};
    const QFontInfo info(font);
    // A negative height means character height in a LOGFONT. QFontInfo supplies the resolved pixel
    // size, as QFont::pixelSize() is -1 for a font set in points. The floor of 1 avoids 0, which
    // QFontFromLogFont would read as 12.
    out.lfHeight = -std::max(info.pixelSize(), 1);
    out.lfWeight = font.weight();
    out.lfItalic = font.italic() ? 1 : 0;
    out.lfUnderline = font.underline() ? 1 : 0;
    out.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const std::u16string family = font.family().toStdU16String();
    // At most 31 characters are copied; the 32nd stays zero from the initialisation and ends the
    // name.
    const std::size_t count = std::min<std::size_t>(family.size(), 31);
    std::copy_n(family.begin(), count, out.lfFaceName);
    return out;
}

QFont QFontFromLogFont(const OverlayLogFont& font)
{
    QFont out;
    // The search is bounded by the array, so a name without a terminator takes all 32 characters.
    // With an empty name the default family stays.
    std::u16string face(font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + 32, u'\0'));
    if (!face.empty())
        out.setFamily(QString::fromStdU16String(face));
    // The sign is dropped, so -16 and 16 both give 16 pixels. Widening first lets the smallest
    // 32-bit value be negated without overflow.
    const std::int64_t height = font.lfHeight < 0 ? -static_cast<std::int64_t>(font.lfHeight) : font.lfHeight;
    // Heights beyond any screen are taken as the largest that still makes sense.
    out.setPixelSize(static_cast<int>(std::clamp<std::int64_t>(height == 0 ? 12 : height, 1, 2000)));
    // Zero or a negative weight leaves Qt's default; larger ones are limited to Qt's range of 1 to
    // 1000.
    if (font.lfWeight > 0)
        out.setWeight(static_cast<QFont::Weight>(std::clamp(font.lfWeight, 1, 1000)));
    out.setItalic(font.lfItalic != 0);
    out.setUnderline(font.lfUnderline != 0);
    out.setStrikeOut(font.lfStrikeOut != 0);
    return out;
}

OverlayLogFont MenuLogFont()
{
    return LogFontFromQFont(QApplication::font("QMenu"));
}

const char16_t* TextOverlayPrefix(int target)
{
    switch (target) {
    case kOverlayTargetViewer: return u"ViewerCaption";
    case kOverlayTargetSlideShow: return u"SlideShowCaption";
    default: return nullptr;
    }
}

// Both lines start switched off and centred, with a background box, in the menu font and the
// system's tooltip colours.
TextOverlayPair TextOverlayPair::Defaults()
{
    TextOverlay line;
    line.font = MenuLogFont();
    line.color = GetSysColor(COLOR_INFOTEXT);
    line.showBackground = 1;
    line.backColor = GetSysColor(COLOR_INFOBK);
    line.horzPos = 1;
    line.enabled = 0;
    return TextOverlayPair{line, line};
}

// Returns FALSE with both lines unchanged for a null path or a refused target. TRUE means the
// lines were read, even if each value fell back to its default.
BOOL TextOverlayPair::Load(const char16_t* keyPath, int target)
{
    if (!keyPath || !TargetAllowed(target))
        return FALSE;
    const char16_t* prefix = TextOverlayPrefix(target);
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, keyPath);
    LoadLine(settings, prefix, u"Header", header);
    LoadLine(settings, prefix, u"Footer", footer);
    return TRUE;
}

BOOL TextOverlayPair::Save(const char16_t* keyPath, int target) const
{
    if (!keyPath || !TargetAllowed(target))
        return FALSE;
    const char16_t* prefix = TextOverlayPrefix(target);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath);
    SaveLine(settings, prefix, u"Header", header);
    SaveLine(settings, prefix, u"Footer", footer);
    return TRUE;
}

// Gives the box at the view's top left corner, whatever the line's position; DrawTextOverlay moves
// it. A line that is not shown gives an empty rectangle.
RECT MeasureTextOverlay(const TextOverlay& line, const RECT& view)
{
    if (!line.IsShown())
        return RECT{0, 0, 0, 0};
    const QFont font = QFontFromLogFont(line.font);
    const QFontMetrics metrics(font);
    // A margin is kept on both sides of the text: a view 300 wide leaves 292 for it.
    const int available = (view.right - view.left) - 2 * kOverlayMargin;
    const QStringList lines = LaidOutLines(line, metrics, available);
    int width = 0;
    for (const QString& text : lines)
        width = std::max(width, metrics.horizontalAdvance(text));
    // Two lines at a spacing of 18 give 36, and the margins make the box 44 high.
    const int height = metrics.lineSpacing() * static_cast<int>(lines.size());
    // The measured text, grown by the margin again: the box around it.
    RECT rect{view.left, view.top, view.left + kOverlayMargin + width + kOverlayMargin,
              view.top + kOverlayMargin + height + kOverlayMargin};
    return rect;
}

// Paints one line and reports its box in out, which may be null. The rectangle is zeroed first, so
// each early return reports that nothing was drawn.
void DrawTextOverlay(const TextOverlayPair& pair, QPainter& painter, const RECT& view, RECT* out, bool header)
{
    if (out)
        *out = RECT{0, 0, 0, 0};
    const TextOverlay& line = header ? pair.header : pair.footer;
    if (!line.IsShown())
        return;
    RECT rect = MeasureTextOverlay(line, view);
    if (!header) {
        // Moves the box from the top to the bottom edge: with a view ending at 800, a box from 0
        // to 28 lands at 772 to 800.
        const int shift = view.bottom - rect.bottom;
        rect.top += shift;
        rect.bottom += shift;
    }
    Qt::Alignment align = Qt::AlignLeft;
    if (line.horzPos == 1) {
        // The box starts at the view's left edge, so half of the space on its right centres it. A
        // box 200 wide in a view 1000 wide moves by 400.
        const int shift = (view.right - rect.right) / 2;
        rect.left += shift;
        rect.right += shift;
        align = Qt::AlignHCenter;
    } else if (line.horzPos == 2) {
        const int shift = view.right - rect.right;
        rect.left += shift;
        rect.right += shift;
        align = Qt::AlignRight;
    }
    // An overlay covering more than a tenth of the view is left out. In a view of 1000 x 800, a
    // box of 200 x 28 covers 0.7 percent and is drawn, while one of 1000 x 90 covers 11.25 percent
    // and is not. Testing the view's area first avoids a division by zero.
    const long long viewArea = Area(view);
    if (viewArea <= 0 || static_cast<double>(Area(rect)) / static_cast<double>(viewArea) > 0.1)
        return;
    const QFont font = QFontFromLogFont(line.font);
    const QFontMetrics metrics(font);
    painter.save();
    painter.setFont(font);
    const QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (line.showBackground) {
        // A box of the background colour framed in the text colour, its frame on the box's edge.
        painter.setPen(QPen(FromColorRef(line.color), 1));
        painter.setBrush(FromColorRef(line.backColor));
        // With a pen one pixel wide, drawRect paints one pixel beyond the given width and height,
        // so both are reduced by 1 to stay inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    // Needed when no background was drawn, as the pen is then still the caller's.
    painter.setPen(FromColorRef(line.color));
    painter.setBrush(Qt::NoBrush);
    const QRect textRect = box.adjusted(kOverlayMargin, kOverlayMargin, -kOverlayMargin, -kOverlayMargin);
    // The width must match the one in MeasureTextOverlay, or lines would be cut differently from
    // those the box was sized for.
    const QStringList lines = LaidOutLines(line, metrics, (view.right - view.left) - 2 * kOverlayMargin);
    // Drawn as it stands: an ampersand is a character, not a mnemonic.
    painter.drawText(textRect, static_cast<int>(align | Qt::AlignTop), lines.join(QLatin1Char('\n')));
    painter.restore();
    if (out)
        *out = rect;
}

// Replaces the template in the line with its expanded text, so the placeholders are gone
// afterwards. Pass a copy if the template is needed for the next picture or for saving. Without an
// entry the text becomes empty.
bool ExpandTextOverlay(TextOverlay& line, const DirEntryRefCountPtr& entry, const CBrowserOptions* options)
{
    if (!line.IsShown())
        return true;
    if (entry.IsNull()) {
        line.text.clear();
        return true;
    }
    IEntryDataManager* manager = entry->GetDataManager();
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    if (!handler) {
        // Without a metadata handler no placeholder can be resolved: the template shows as typed.
        return true;
    }
    // With no options given, the expansion runs with the defaults of this structure.
    MetadataTemplateOptions expand;
    if (options) {
        expand.customFormats = options->OutputCustomFormatSelected != 0;
        expand.datePicture = options->OutputCustomDateFormat;
        expand.timePicture = options->OutputCustomTimeFormat;
    }
    // The result goes to a separate string because the template is still being read from
    // line.text.
    std::u16string out;
    FormatMetadataTemplate(*handler, line.text, out, entry, expand);
    line.text = std::move(out);
    return true;
}

bool ExpandTextOverlays(TextOverlayPair& pair, const DirEntryRefCountPtr& entry, const CBrowserOptions* options)
{
    return ExpandTextOverlay(pair.header, entry, options) && ExpandTextOverlay(pair.footer, entry, options);
}
