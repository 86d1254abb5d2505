/*
 * Each page is one libtiff directory of 32 × 24 interleaved RGB pixels held in a single strip.
 * False comes back only when the file cannot be opened.
 */
#pragma once
// A TIFF of several small RGB pages, each a ramp of its own grey.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace orquil::test {

inline bool WriteMultiPageTiff(const std::filesystem::path& path, int pages)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    std::vector<unsigned char> row(32 * 3);
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 32);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 24);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 24);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        for (int y = 0; y < 24; ++y) {
            // Page 1, row 5 is 85. Three pages reach 2 * 80 + 23 = 183; on page 3 the cast wraps
            // from row 16 on.
            std::fill(row.begin(), row.end(), static_cast<unsigned char>(page * 80 + y));
            TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
        }
        // Ends this page's directory, so the next page has to set its tags again.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return true;
}

} // namespace orquil::test
