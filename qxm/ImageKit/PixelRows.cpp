#include "qxm/ImageKit/PixelRows.h"

#include <cstring>
#include <vector>

namespace orquil::qxm {
namespace {

std::uint8_t IndexAt(const std::uint8_t* row, std::int32_t x, std::uint16_t bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
    }
}

std::uint16_t Word(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

PageKind KindOfPage(const PageRows& rows)
{
    if (rows.Compression() == BI_GREY16 && rows.BitCount() == 16)
        return PageKind::Grey16;
    if (rows.BitCount() == 48 || rows.BitCount() == 64)
        return PageKind::Colour16;
    if (rows.BitCount() <= 8)
        return rows.IsGreyPalette() ? PageKind::Grey8 : PageKind::Colour8;
    return PageKind::Colour8;
}

void RowToRgb8(const PageRows& rows, std::int32_t y, std::uint8_t* out, bool bgr)
{
    const std::uint8_t* row = rows.Row(y);
    const std::int32_t width = rows.Width();
    const int r = bgr ? 2 : 0;
    const int b = bgr ? 0 : 2;
    if (rows.BitCount() == 24) {
        // The common page: one pass without the per-pixel choice of depth.
        if (bgr) {
            std::memcpy(out, row, static_cast<std::size_t>(width) * 3);
            return;
        }
        for (std::int32_t x = 0; x < width; ++x, out += 3, row += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
        return;
    }
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
        std::uint8_t red = 0, green = 0, blue = 0;
        switch (rows.BitCount()) {
        case 1:
        case 4:
        case 8: {
            const std::uint8_t index = IndexAt(row, x, rows.BitCount());
            if (index < rows.ColorCount()) {
                red = rows.Colors()[index].rgbRed;
                green = rows.Colors()[index].rgbGreen;
                blue = rows.Colors()[index].rgbBlue;
            }
            break;
        }
        case 16:
            if (rows.Compression() == BI_GREY16) {
                red = green = blue = row[2 * x + 1];
            } else {
                const std::uint16_t v = Word(row + 2 * x);
                red = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
                green = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
                blue = static_cast<std::uint8_t>((v & 31) * 255 / 31);
            }
            break;
        case 24:
            blue = row[3 * x];
            green = row[3 * x + 1];
            red = row[3 * x + 2];
            break;
        case 32:
            blue = row[4 * x];
            green = row[4 * x + 1];
            red = row[4 * x + 2];
            break;
        case 48:
        case 64: {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * (rows.BitCount() / 8);
            red = p[1];
            green = p[3];
            blue = p[5];
            break;
        }
        }
        out[r] = red;
        out[1] = green;
        out[b] = blue;
    }
}

void RowToRgb16(const PageRows& rows, std::int32_t y, std::uint16_t* out)
{
    const std::int32_t width = rows.Width();
    if (rows.BitCount() == 48 || rows.BitCount() == 64) {
        const std::uint8_t* row = rows.Row(y);
        const int step = rows.BitCount() / 8;
        for (std::int32_t x = 0; x < width; ++x, out += 3) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * step;
            out[0] = Word(p);
            out[1] = Word(p + 2);
            out[2] = Word(p + 4);
        }
        return;
    }
    if (rows.Compression() == BI_GREY16) {
        const std::uint8_t* row = rows.Row(y);
        for (std::int32_t x = 0; x < width; ++x, out += 3)
            out[0] = out[1] = out[2] = Word(row + 2 * x);
        return;
    }
    std::uint8_t* rgb = reinterpret_cast<std::uint8_t*>(out);
    // Widen in place from the back so the 8-bit values are read before they are overwritten.
    RowToRgb8(rows, y, rgb + static_cast<std::size_t>(width) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 3; ++i)
        out[i] = static_cast<std::uint16_t>(rgb[static_cast<std::size_t>(width) * 3 + i] * 257);
}

void RowToGrey8(const PageRows& rows, std::int32_t y, std::uint8_t* out)
{
    const std::uint8_t* row = rows.Row(y);
    const std::int32_t width = rows.Width();
    if (rows.BitCount() <= 8) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t index = IndexAt(row, x, rows.BitCount());
            out[x] = index < rows.ColorCount() ? rows.Colors()[index].rgbRed : 0;
        }
    } else if (rows.Compression() == BI_GREY16) {
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = row[2 * x + 1];
    } else {
        // Colour rows as grey: ITU-R 601 luma, as the JPEG library computes it.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
        RowToRgb8(rows, y, rgb.data());
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[static_cast<std::size_t>(x) * 3];
            out[x] = static_cast<std::uint8_t>((p[0] * 19595 + p[1] * 38470 + p[2] * 7471 + 32768) >> 16);
        }
    }
}

void RowToGrey16(const PageRows& rows, std::int32_t y, std::uint16_t* out)
{
    const std::int32_t width = rows.Width();
    if (rows.Compression() == BI_GREY16 && rows.BitCount() == 16) {
        const std::uint8_t* row = rows.Row(y);
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = Word(row + 2 * x);
        return;
    }
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width));
    RowToGrey8(rows, y, grey.data());
    for (std::int32_t x = 0; x < width; ++x)
        out[x] = static_cast<std::uint16_t>(grey[x] * 257);
}

} // namespace orquil::qxm
