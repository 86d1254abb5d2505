// Reads an icon file of the language bundle and loads each of its sizes: a damaged directory, image
// header or size must never read outside the bytes given.

#include "ui/CAlphaBitmap.h"
#include "ui/IconFile.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> file(data, size);
    for (const auto& entry : orquil::ui::ReadIconDirectory(file)) {
        IconImage_Tag image;
        CAlphaBitmap::ParseIconImage(&entry.header, &image);
        // The colour bits lie in the entry's own bytes, after its header and palette.
        const std::size_t bits = entry.header.biSize + CAlphaBitmap::GetIconPaletteSize(&entry.header);
        if (bits < entry.image.size()) {
            volatile BYTE sink = entry.image[bits];
            (void)sink;
        }
        if (HBITMAP bitmap = CAlphaBitmap::LoadIconFromFile(file, image.width, image.height, TRUE))
            DeleteObject(bitmap);
    }
    return 0;
}
