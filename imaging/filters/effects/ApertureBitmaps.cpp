/*
 * Maps an aperture shape to its bitmap id and decodes a BMP file's bytes into a pixel buffer.
 * LoadApertureBitmap reads the whole file and passes the bytes to ReadApertureBitmap, which checks
 * the header fields against the byte count before it asks the factory for a buffer. A failed step
 * gives a null pointer, so callers have one case to test.
 */
#include "imaging/filters/effects/ApertureBitmaps.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>

#include <cstdint>
#include <cstring>

namespace {

constexpr int kApertureIds[21] = {8207, 8211, 8212, 8213, 8214, 8215, 8216, 8217, 8218, 8209, 8223,
                                  8222, 8219, 8221, 8220, 8208, 8226, 8210, 8225, 8224, 8227};
// Aperture pictures are small; anything larger is not one of ours.
constexpr int kMaxApertureSide = 4096;

std::uint32_t Read32(const unsigned char* p)
{
    // The top byte becomes unsigned before its shift; as a promoted int, a value of 128 or more
    // would be shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Read16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

int ApertureBitmapId(int shape)
{
    return shape >= 0 && shape < 21 ? kApertureIds[shape] : 0;
}

CDIBPtr ReadApertureBitmap(const unsigned char* data, std::size_t size)
{
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M')
        return CDIBPtr();
    const std::uint32_t offset = Read32(data + 10);
    const std::uint32_t headerSize = Read32(data + 14);
    const std::int32_t width = static_cast<std::int32_t>(Read32(data + 18));
    const std::int32_t rawHeight = static_cast<std::int32_t>(Read32(data + 22));
    const int bits = Read16(data + 28);
    const std::uint32_t compression = Read32(data + 30);
    std::uint32_t colours = Read32(data + 46);
    // The lower bound on rawHeight also keeps the negation below from overflowing.
    if (headerSize < 40 || compression != 0 || (bits != 8 && bits != 24) || width <= 0 || width > kMaxApertureSide ||
        rawHeight == 0 || rawHeight < -kMaxApertureSide || rawHeight > kMaxApertureSide)
        return CDIBPtr();
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    // A count of 0 in a BMP header means the full table of 256 entries.
    if (bits == 8 && (colours == 0 || colours > 256))
        colours = 256;
    const std::size_t paletteStart = 14 + static_cast<std::size_t>(headerSize);
    const std::size_t paletteBytes = bits == 8 ? 4 * static_cast<std::size_t>(colours) : 0;
    // File rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // offset > size is tested before size - offset, because the unsigned subtraction would
    // otherwise wrap to a huge value.
    if (paletteStart + paletteBytes > size || offset < paletteStart + paletteBytes ||
        offset > size || size - offset < stride * height)
        return CDIBPtr();

    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return CDIBPtr();
    CDIBPtr dib = factory->GetDIB(width, height, bits);
    if (!dib)
        return dib;
    // Grey levels through the file's own colour table (bitmaps may carry any palette).
    BYTE levels[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Entries past the file's colour count become black, so a pixel with such an index does
        // not read beyond the palette.
        if (bits == 8 && i < colours) {
            const unsigned char* q = data + paletteStart + 4 * i;
            levels[i] = static_cast<BYTE>((q[0] + q[1] + q[2]) / 3);
        } else {
            levels[i] = 0;
        }
    }
    for (int y = 0; y < height; ++y) {
        // Buffer row 0 is the bottom of the picture. A negative height marks a top-down file, so
        // its rows are read in reverse: with 10 rows, y = 0 takes file row 9.
        const int fileRow = rawHeight < 0 ? height - 1 - y : y;
        const unsigned char* from = data + offset + stride * fileRow;
        BYTE* to = dib->GetScanLine(y);
        if (bits == 8)
            for (int x = 0; x < width; ++x)
                to[x] = levels[from[x]];
        else
            std::memcpy(to, from, 3 * static_cast<std::size_t>(width));
    }
    return dib;
}

CDIBPtr LoadApertureBitmap(int bitmapId)
{
    // The 0 that ApertureBitmapId gives for an unknown shape ends here, before the disk is
    // touched.
    if (bitmapId <= 0)
        return CDIBPtr();
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(bitmapId)));
    if (!file.open(QIODevice::ReadOnly))
        return CDIBPtr();
    const QByteArray bytes = file.readAll();
    return ReadApertureBitmap(reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size()));
}
