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
        volatile BYTE sink = *CAlphaBitmap::GetIconBits(&entry.header);
        (void)sink;
        if (HBITMAP bitmap = CAlphaBitmap::LoadIconFromFile(file, image.width, image.height, TRUE))
            DeleteObject(bitmap);
    }
    return 0;
}
