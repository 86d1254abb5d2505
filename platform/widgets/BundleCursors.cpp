/*
 * Turns numbered .cur files of the language bundle into Qt cursors. LoadBundleCursor reads the
 * file, ReadCursorFile walks its directory of images, and DecodeCursorEntry decodes one image into
 * ARGB pixels with transparency taken from the alpha bytes or the mask. The first entry that
 * decodes wins, whatever its size or depth. Failures come back as an empty optional.
 */
#include "platform/widgets/BundleCursors.h"

#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>

#include <cstring>
#include <limits>
#include <vector>

namespace orquil::widgets {

namespace {

// Little-endian: the bytes 34 12 give 0x1234. Nothing is checked here, so the caller must have
// made sure that at + 1 lies inside the span.
std::uint32_t CursorRead16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t CursorRead32(std::span<const std::uint8_t> b, std::size_t at)
{
    return CursorRead16(b, at) | (CursorRead16(b, at + 2) << 16);
}

// An entry is a bitmap header, a colour table, the colour rows and then a 1-bit mask. The header's
// height counts colour and mask rows together, so a 32-pixel-high cursor says 64; hence the limit
// of 512 and the test for an even number.
std::optional<QImage> DecodeCursorEntry(std::span<const std::uint8_t> entry)
{
    if (entry.size() < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, entry.data(), sizeof header);
    const int bits = header.biBitCount;
    if (header.biSize < sizeof header || header.biSize > entry.size() || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biWidth > 256 || header.biHeight <= 0 || header.biHeight > 512 ||
        header.biHeight % 2 != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return std::nullopt;
    const int width = header.biWidth, height = header.biHeight / 2;
    // Zero colours used means a full table, 16 entries at 4 bits; a count above the full table is
    // read as full too. Depths over 8 bits have no table.
    const std::size_t colors =
        bits <= 8 ? (header.biClrUsed && header.biClrUsed < (1u << bits) ? header.biClrUsed : (1u << bits)) : 0;
    const std::size_t tableBytes = colors * 4;
    // Rows are padded to 4 bytes: 33 pixels at 1 bit take 8 bytes, 32 pixels at 4 bits take 16.
    const std::size_t colorStride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t colorAt = header.biSize + tableBytes;
    const std::size_t maskAt = colorAt + colorStride * static_cast<std::size_t>(height);
    // Covers every read of pixels and mask below, which are not checked again.
    if (maskAt + maskStride * static_cast<std::size_t>(height) > entry.size())
        return std::nullopt;
    // The colour part alone, as a plain DIB of the cursor's real height.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + tableBytes);
    BITMAPINFOHEADER plain = header;
    plain.biSize = sizeof(BITMAPINFOHEADER);
    plain.biHeight = height;
    plain.biClrUsed = static_cast<DWORD>(colors);
    std::memcpy(info.data(), &plain, sizeof plain);
    if (tableBytes)
        std::memcpy(info.data() + sizeof plain, entry.data() + header.biSize, tableBytes);
    QImage image = DibToQImage(reinterpret_cast<const BITMAPINFO*>(info.data()), entry.data() + colorAt);
    if (image.isNull())
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // A 32-bit image may leave its fourth bytes all zero and rely on the mask. One nonzero byte is
    // enough to take alpha from the pixels throughout; otherwise the image would come out fully
    // transparent.
    bool anyAlpha = false;
    if (bits == 32)
        for (int y = 0; y < height && !anyAlpha; ++y)
            for (int x = 0; x < width; ++x)
                if (entry[colorAt + colorStride * static_cast<std::size_t>(height - 1 - y) + 4 * x + 3]) {
                    anyAlpha = true;
                    break;
                }
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up: with a height of 32, the top line y = 0 is stored row 31.
        const std::uint8_t* mask = entry.data() + maskAt + maskStride * static_cast<std::size_t>(height - 1 - y);
        const std::uint8_t* color = entry.data() + colorAt + colorStride * static_cast<std::size_t>(height - 1 - y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1. A set bit means
            // transparent.
            const bool clear = (mask[x >> 3] >> (7 - (x & 7))) & 1;
            int alpha = clear ? 0 : 255;
            if (anyAlpha)
                alpha = color[4 * x + 3];
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return image;
}

} // namespace

std::optional<CursorImage> ReadCursorFile(std::span<const std::uint8_t> file)
{
    // The file starts with a zero word, type 2 for cursors and the image count.
    if (file.size() < 6 || CursorRead16(file, 0) != 0 || CursorRead16(file, 2) != 2)
        return std::nullopt;
    const std::size_t count = CursorRead16(file, 4);
    if (count == 0 || 6 + 16 * count > file.size())
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::size_t size = CursorRead32(file, at + 8);
        const std::size_t offset = CursorRead32(file, at + 12);
        // Written as a subtraction so that offset + size cannot wrap. A bad entry is skipped and
        // the next one tried.
        if (offset > file.size() || size > file.size() - offset)
            continue;
        auto image = DecodeCursorEntry(file.subspan(offset, size));
        if (!image)
            continue;
        QPoint hot(static_cast<int>(CursorRead16(file, at + 4)), static_cast<int>(CursorRead16(file, at + 6)));
        // Keeps the hot spot inside the image: 40 in a 32-pixel-wide cursor becomes 31.
        hot.setX(std::min(hot.x(), image->width() - 1));
        hot.setY(std::min(hot.y(), image->height() - 1));
        return CursorImage{*image, hot};
    }
    return std::nullopt;
}

std::optional<QCursor> LoadBundleCursor(int id)
{
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("cursors/%1.cur").arg(id)));
    if (id <= 0 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    auto cursor = ReadCursorFile(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (!cursor)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(cursor->image), cursor->hotSpot.x(), cursor->hotSpot.y());
}

} // namespace orquil::widgets
