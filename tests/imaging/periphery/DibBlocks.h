#pragma once
// Headers for the packed DIB blocks the tests build.

#include "platform/gdi/WinGdi.h"

namespace orquil::test {

inline BITMAPINFOHEADER InfoHeader(int width, int height, int bits)
{
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    return header;
}

} // namespace orquil::test
