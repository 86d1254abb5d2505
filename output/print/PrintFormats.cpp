/*
 * Supplies the page layouts and full-page formats that printing offers, and converts custom
 * formats to and from their stored text. Layout sizes are in tenths of a millimetre, while
 * full-page formats are in inches. List rows refer to layouts by id, and LayoutListForPaper joins
 * the two tables, keeping what fits the paper. ParseCustomFormats and FormatCustomFormats are a
 * pair and have to agree on the separators and on height coming before width.
 */
#include "output/print/PrintFormats.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <string>

namespace orquil::print {

namespace {

RECT Cell(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

// Cells run row by row, left to right. Lefts {0, 915} and tops {0, 1295} with 890 x 1270 cells
// give corners (0,0), (915,0), (0,1295), (915,1295); the last cell ends at 1805, 2565, the size of
// that layout's block.
std::vector<RECT> Grid(const std::vector<int>& lefts, const std::vector<int>& tops, int width, int height)
{
    std::vector<RECT> cells;
    for (int top : tops)
        for (int left : lefts)
            cells.push_back(Cell(left, top, width, height));
    return cells;
}

std::vector<int> Steps(int count, int pitch)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i * pitch);
    return values;
}

// The whole token has to be a number, so "5in" is refused instead of being read as 5. The finite
// test is needed because from_chars also accepts "inf" and "nan".
std::optional<float> ReadNumber(const std::string& token)
{
    float value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// Fixed-point text with a point whatever the process locale says.
std::string Fixed(double value, int precision)
{
    // The largest float has 39 digits before the point, so with a sign and the one or six decimals
    // used here it fits in 64 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

} // namespace

// Each layout carries its places twice, first for upright and then for sideways paper. Both lists
// need the same number of places. Grid orders each list by its own rows, so the same index can
// mean a different spot: in layout 9 the second upright place starts at (660,0), the second
// sideways one at (851,0).
std::vector<CLayout> BuildStandardLayouts()
{
    std::vector<CLayout> layouts;
    layouts.push_back({0, 0, 1, 1, 1, {RECT{0, 0, 100, 100}}, {RECT{0, 0, 100, 100}}});
    layouts.push_back({0, 0, 2, 0, 1, {RECT{0, 0, 100, 100}}, {RECT{0, 0, 100, 100}}});
    layouts.push_back({1970, 2525, 3, 1, 0, Grid(Steps(5, 400), Steps(7, 365), 375, 260),
                       Grid(Steps(7, 365), Steps(5, 400), 340, 295)});
    layouts.push_back({2032, 2540, 4, 0, 1, {RECT{0, 0, 2032, 2540}}, {RECT{0, 0, 2540, 2032}}});
    // A 5 x 7 inch picture is 1270 x 1778. Two of them with a gap of 25 make 1270 + 25 + 1270 =
    // 2565, the block's height.
    layouts.push_back({1778, 2565, 5, 0, 1, {RECT{0, 0, 1778, 1270}, RECT{0, 1295, 1778, 2565}},
                       {RECT{0, 0, 1270, 1778}, RECT{1295, 0, 2565, 1778}}});
    layouts.push_back({2057, 2565, 6, 0, 1,
                       {RECT{0, 0, 1016, 1524}, RECT{1041, 0, 2057, 1524}, RECT{238, 1549, 1762, 2565}},
                       {RECT{0, 0, 1524, 1016}, RECT{0, 1041, 1524, 2057}, RECT{1549, 238, 2565, 1762}}});
    layouts.push_back({1524, 2082, 7, 0, 0, {RECT{0, 0, 1524, 1016}, RECT{0, 1066, 1524, 2082}},
                       {RECT{0, 0, 1016, 1524}, RECT{1066, 0, 2082, 1524}}});
    layouts.push_back({1500, 2250, 10, 0, 1, {RECT{0, 0, 1500, 1100}, RECT{0, 1150, 1500, 2250}},
                       {RECT{0, 0, 1100, 1500}, RECT{1150, 0, 2250, 1500}}});
    layouts.push_back({1805, 2565, 8, 0, 1, Grid({0, 915}, {0, 1295}, 890, 1270), Grid({0, 1300}, {0, 920}, 1270, 890)});
    layouts.push_back({1952, 2528, 9, 0, 1, Grid({0, 660, 1320}, {0, 851, 1702}, 635, 826),
                       Grid({0, 851, 1702}, {0, 660, 1320}, 826, 635)});
    return layouts;
}

// Layouts are searched by id because their position does not follow it: id 10 stands before 8. The
// pointer goes into the caller's vector and is valid only while that vector lives unchanged.
const CLayout* FindLayout(const std::vector<CLayout>& layouts, int id)
{
    for (const CLayout& layout : layouts)
        if (layout.Id == id)
            return &layout;
    return nullptr;
}

// A zero-sized layout fits any paper. Paper sizes have to come in the layouts' own unit: the 1778
// x 2565 block fits A4 (2100 x 2970) but not 8 x 10 inch paper (2032 x 2540).
bool LayoutFitsPaper(const CLayout& layout, int paperWidth, int paperHeight)
{
    if (layout.PageWidth == 0 && layout.PageHeight == 0)
        return true;
    // The block itself must fit, whichever way the paper is turned; a fixed 200 x 250 mm test
    // lets the taller blocks run off 8 x 10 inch paper.
    const int shortSide = std::min(paperWidth, paperHeight), longSide = std::max(paperWidth, paperHeight);
    return layout.PageWidth <= shortSide && layout.PageHeight <= longSide;
}

// Order matters here: a row with layout id 0 is a heading for the rows after it, up to the next
// heading. A new layout needs a row with its id as well as an entry in BuildStandardLayouts, or it
// is not offered.
const std::vector<LayoutListRow>& LayoutListRows()
{
    constexpr const char* kCropped = "Cropped to fill each place";
    static const std::vector<LayoutListRow> rows = {
        {0, 0, 0, 13405, 13405, 0, false, "Full page", "Full page", ""},
        {0, 0, 1, 13406, 13406, 13408, false, "Fit the page", "Fit the page", "The whole picture, as large as it goes"},
        {0, 0, 2, 13407, 13407, 13409, false, "Fill the page", "Fill the page", kCropped},
        {2000, 2500, 0, 13411, 13411, 0, false, "Index prints", "Index prints", ""},
        {2000, 2500, 3, 13412, 13412, 13410, false, "35 pictures with names", "35 pictures with names",
         "Whole pictures, each with its name below"},
        {2000, 2500, 0, 13418, 13419, 0, false, "8 x 10 in", "20 x 25 cm", ""},
        {2000, 2500, 4, 13420, 13421, 13409, false, "One 8 x 10 in picture", "One 20 x 25 cm picture", kCropped},
        {2000, 2500, 0, 13413, 13414, 0, false, "5 x 7 in", "13 x 18 cm", ""},
        {2000, 2500, 5, 13415, 13416, 13409, false, "Two 5 x 7 in pictures", "Two 13 x 18 cm pictures", kCropped},
        {2000, 2500, 0, 13422, 13423, 0, false, "4 x 6 in", "10 x 15 cm", ""},
        {2000, 2500, 6, 13424, 13425, 13409, false, "Three 4 x 6 in pictures", "Three 10 x 15 cm pictures", kCropped},
        {2000, 2500, 7, 13426, 13427, 13417, false, "Two 4 x 6 in pictures", "Two 10 x 15 cm pictures",
         "Cropped to fill each place, never turned"},
        {2000, 2500, 0, 13445, 13445, 0, true, "11 x 15 cm", "11 x 15 cm", ""},
        {2000, 2500, 10, 13446, 13446, 13409, true, "Two 11 x 15 cm pictures", "Two 11 x 15 cm pictures", kCropped},
        {2000, 2500, 0, 13428, 13429, 0, false, "3.5 x 5 in", "9 x 13 cm", ""},
        {2000, 2500, 8, 13430, 13431, 13409, false, "Four 3.5 x 5 in pictures", "Four 9 x 13 cm pictures", kCropped},
        {2000, 2500, 0, 13432, 13433, 0, false, "Wallet size", "Wallet size", ""},
        {2000, 2500, 9, 13434, 13435, 13409, false, "Nine 2.5 x 3.25 in pictures", "Nine 6.5 x 8.5 cm pictures", kCropped},
    };
    return rows;
}

std::vector<LayoutListRow> LayoutListForPaper(const std::vector<CLayout>& layouts, int paperWidth, int paperHeight,
                                              bool metric)
{
    const int shortSide = std::min(paperWidth, paperHeight), longSide = std::max(paperWidth, paperHeight);
    std::vector<LayoutListRow> offered;
    std::optional<LayoutListRow> heading;
    for (const LayoutListRow& row : LayoutListRows()) {
        // A heading needs limits no stricter than those of its rows. If it were skipped while a
        // row passed, that row would appear under the previous heading.
        if (shortSide < row.minShortSide || longSide < row.minLongSide || (row.metricOnly && !metric))
            continue;
        if (row.layoutId == 0) {
            // A heading waits until one of its layouts fits. On 2032 x 2540 paper layout 5 is too
            // tall, so the 5 x 7 heading is replaced by the 4 x 6 one, which layout 7 then brings
            // out.
            heading = row;
            continue;
        }
        const CLayout* layout = FindLayout(layouts, row.layoutId);
        if (!layout || !LayoutFitsPaper(*layout, paperWidth, paperHeight))
            continue;
        // A heading without a layout under it is left out.
        if (heading) {
            offered.push_back(*heading);
            heading.reset();
        }
        offered.push_back(row);
    }
    return offered;
}

// The fields are type, width, height. Types 1 to 6 are taken here, and 7 marks a custom format.
std::vector<FullPageFormat> BuiltInFullPageFormats()
{
    return {{1, 0, 0}, {2, 5.0f, 3.5f}, {3, 6.0f, 4.0f}, {4, 7.0f, 5.0f}, {5, 8.0f, 10.0f}, {6, 0, 0}};
}

std::u16string FullPageFormatText(const FullPageFormat& format)
{
    // Millimetres are cut off, not rounded: height 4 and width 6 give 4.0" x 6.0" (101 x 152 mm),
    // from 101.6 and 152.4.
    const std::string text = Fixed(format.Height, 1) + "\" x " + Fixed(format.Width, 1) + "\" (" +
                             std::to_string(static_cast<int>(static_cast<double>(format.Height) * 25.4)) + " x " +
                             std::to_string(static_cast<int>(static_cast<double>(format.Width) * 25.4)) + " mm)";
    return std::u16string(text.begin(), text.end());
}

// Unusable parts are skipped without failing the rest, and tokens after the second are ignored. "4
// 6|abc 5|0 3|4.0 6.0 x" yields one format, height 4 and width 6: the second part is no number,
// the third has a zero height and the last repeats the first.
std::vector<FullPageFormat> ParseCustomFormats(const std::u16string& text)
{
    std::vector<FullPageFormat> formats;
    std::string part;
    auto flush = [&formats](const std::string& item) {
        std::vector<std::string> tokens;
        std::string token;
        for (char c : item) {
            if (c == ' ' || c == '\t') {
                if (!token.empty())
                    tokens.push_back(token);
                token.clear();
            } else {
                token.push_back(c);
            }
        }
        if (!token.empty())
            tokens.push_back(token);
        if (tokens.size() < 2)
            return;
        const auto height = ReadNumber(tokens[0]), width = ReadNumber(tokens[1]);
        if (!height || !width || *height <= 0 || *width <= 0)
            return;
        for (const FullPageFormat& known : formats)
            if (known.Height == *height && known.Width == *width)
                return;
        formats.push_back({7, *width, *height});
    };
    for (char16_t c : text) {
        if (c == u'|') {
            flush(part);
            part.clear();
        } else {
            // Replacing other characters with '?' makes ReadNumber refuse the token. A plain cast
            // would keep only the low byte and could turn U+0135 into the digit 5.
            part.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
    }
    // The last part has no bar after it, so it is flushed here; empty text adds nothing, having
    // fewer than two tokens.
    flush(part);
    return formats;
}

std::u16string FormatCustomFormats(const std::vector<FullPageFormat>& formats)
{
    std::string text;
    for (const FullPageFormat& format : formats) {
        if (format.Type != 7)
            continue;
        // Testing the text and not the index keeps skipped built-in formats from leaving a stray
        // bar.
        if (!text.empty())
            text += '|';
        text += Fixed(format.Height, 6) + ' ' + Fixed(format.Width, 6);
    }
    return std::u16string(text.begin(), text.end());
}

} // namespace orquil::print
