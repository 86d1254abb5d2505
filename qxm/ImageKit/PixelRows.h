#pragma once
// Row conversions from any buffer layout the host hands an encoder into the few forms the
// file libraries take.

#include "qxm/ImageKit/ImageCodec.h"

#include <cstdint>

namespace orquil::qxm {

/// What a page holds, as far as an encoder cares.
enum class PageKind {
    Grey8,   ///< palette of greys, or 8-bit grey values
    Grey16,  ///< one 16-bit grey channel
    Colour8, ///< 8 bits per channel colour (palettes, 5-5-5, 24 and 32 bits)
    Colour16 ///< 16 bits per channel colour (48 and 64 bits)
};

PageKind KindOfPage(const PageRows& rows);

/// One row as 8-bit grey (palette entries through their red value, 16-bit values by their high byte).
void RowToGrey8(const PageRows& rows, std::int32_t y, std::uint8_t* out);
/// One row as 16-bit grey (8-bit values widened by 257).
void RowToGrey16(const PageRows& rows, std::int32_t y, std::uint16_t* out);
/// One row as 8-bit RGB (or BGR when bgr is set).
void RowToRgb8(const PageRows& rows, std::int32_t y, std::uint8_t* out, bool bgr = false);
/// One row as 16-bit RGB (8-bit values widened by 257).
void RowToRgb16(const PageRows& rows, std::int32_t y, std::uint16_t* out);

} // namespace orquil::qxm
