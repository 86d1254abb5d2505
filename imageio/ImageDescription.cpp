/*
 * Turns image facts into a short lower-case description, and does the size and palette arithmetic
 * that decoding needs. Format names and known extensions come from the plug-in manager, so those
 * answers depend on the decoders it knows. The two size functions are pure integer and
 * floating-point calculations; Image::WantedSize uses them to choose the size to ask a decoder
 * for.
 */
#include "imageio/ImageDescription.h"

#include "plugins/PlugInManager.h"

#include "platform/base/Text.h"

#include <cmath>
#include <string>

namespace {

// Widens char by char, which is right only for ASCII. The callers here pass nothing but digits.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Up to 8 bits the suffix is the number of colours, so 8 gives x256; the listed higher depths name
// the bits, so 24 gives x24b. Other depths add nothing.
std::u16string BitSuffix(int bits)
{
    if (bits >= 1 && bits <= 8)
        return u"x" + Ascii(std::to_string(1 << bits));
    switch (bits) {
    case 12:
    case 15:
    case 16:
    case 18:
    case 24:
    case 32:
    case 48: return u"x" + Ascii(std::to_string(bits)) + u"b";
    default: return {};
    }
}

bool IsMediaDecoderFormat(std::uint32_t formatId)
{
    const ID_PlugIn* decoder = ThePlugInManager().FindDecoderByFormatId(formatId);
    if (decoder == nullptr)
        return false;
    const std::u16string file = decoder->GetFileName();
    return orquil::text::EqualsNoCase(file, u"ID_Media.qxm") || orquil::text::EqualsNoCase(file, u"ID_Media2.qxm");
}

} // namespace

void DescribeImageFormat(std::u16string& text, const char16_t* path, std::uint32_t formatId, int width, int height,
                         int bitsPerPixel, int pageCount, bool parentheses, bool withFolder, bool withFormatName)
{
    text.clear();
    if (path != nullptr && *path != 0) {
        const std::u16string full(path);
        const std::size_t slash = full.rfind(u'/');
        std::u16string head;
        if (withFolder && slash != std::u16string::npos)
            head = full.substr(0, slash) + u"/";
        std::u16string title = slash == std::u16string::npos ? full : full.substr(slash + 1);
        head += title;
        // The cut is made at the end, so a very long folder can push out part or all of the title.
        if (head.size() > 256)
            head.resize(256);
        text = head + u" ";
    }

    bool showSize = true;
    if (withFormatName && width == 32 && IsMediaDecoderFormat(formatId)) {
        // Media decoders report 32 x 32 for an icon-sized stand-in: no size for that.
        if (height == 0)
            return;
        showSize = height != 32;
    } else if (width == 0 || height == 0) {
        return;
    }

    if (parentheses)
        text += u"(";
    if (showSize) {
        if (pageCount > 1)
            text += Ascii(std::to_string(pageCount)) + u"@";
        text += Ascii(std::to_string(width)) + u"x" + Ascii(std::to_string(height));
        text += BitSuffix(bitsPerPixel);
        text += u" ";
    }
    if (withFormatName) {
        std::u16string name;
        if (ThePlugInManager().GetFormatText(name, formatId, false))
            text += name;
    }
    if (parentheses)
        text += u")";
    // This lowers the folder and title too, so the text is for display and not for opening the
    // file.
    text = orquil::text::ToLower(text);
}

bool IsKnownImageExtension(const char16_t* path)
{
    if (path == nullptr)
        return false;
    const std::u16string full(path);
    const std::size_t dot = full.rfind(u'.');
    const std::size_t slash = full.rfind(u'/');
    // A dot in a folder name, as in /a.b/c, is no extension, and neither is a trailing dot.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || dot + 1 == full.size())
        return false;
    return ThePlugInManager().IsDecoderExtension(full.substr(dot + 1));
}

SIZE FitSizeWithin(int boxWidth, int boxHeight, int width, int height)
{
    if (width == 0 || height == 0)
        return SIZE{width, height};
    if (boxWidth == 0)
        boxWidth = width;
    if (boxHeight == 0)
        boxHeight = height;
    // 64 bits keep the products below from overflowing.
    std::int64_t w = width;
    std::int64_t h = height;
    const auto scaled = [](std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
        return (value * numerator + denominator / 2) / denominator;
    };
    // Compares the two aspect ratios without dividing. For 6000x4000 in a 600x600 box, 2400000 is
    // less than 3600000, so the width limits and the height becomes 400.
    if (h * boxWidth < w * boxHeight) {
        if (boxWidth < w) {
            h = scaled(h, boxWidth, w);
            w = boxWidth;
        }
    } else if (boxHeight < h) {
        w = scaled(w, boxHeight, h);
        h = boxHeight;
    }
    // Rounding can reach zero: 10000x10 in a 100x100 box gives a height of 0, raised to 1 here.
    return SIZE{static_cast<LONG>(std::max<std::int64_t>(w, 1)), static_cast<LONG>(std::max<std::int64_t>(h, 1))};
}

SIZE ScaleSizeToArea(std::int64_t area, int width, int height)
{
    if (width <= 0 || height <= 0 || area <= 0)
        return SIZE{width, height};
    // The root spreads the area factor over both sides: 1000x1000 with an area of 250000 gives 0.5
    // and 500x500. Larger areas enlarge.
    const double factor = std::sqrt(static_cast<double>(area) / (static_cast<double>(width) * height));
    return SIZE{static_cast<LONG>(width * factor), static_cast<LONG>(height * factor)};
}

HPALETTE CreatePaletteFromColorTable(const BITMAPINFOHEADER* header, int count)
{
    if (header == nullptr || header->biBitCount > 8)
        return nullptr;
    // The colour table starts biSize bytes after the start of the header. The caller must make
    // sure it holds count entries.
    const auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    return CreatePaletteFromEntries(colors, count);
}
