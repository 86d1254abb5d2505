/*
 * Loads bundled icons as QImages and makes their greyed form. LoadBundleIcon copies the pixels out
 * of a temporary DIB section into memory the QImage owns, so the section can be deleted before
 * returning. A size of zero or less, a failed load or an unsuitable bitmap gives a null image.
 */
#include "ui/controls/ControlPainting.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/CAlphaBitmap.h"

#include <cstring>

namespace orquil::controls {

QImage LoadBundleIcon(UINT id, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    CAlphaBitmap loader;
    HBITMAP section = loader.LoadIconResource(orquil::lang::GetResourceHandle(), id, width, height, FALSE);
    if (!section)
        return QImage();
    DIBSECTION info{};
    QImage icon;
    if (GetObject(section, sizeof(info), &info) == sizeof(info) && info.dsBm.bmBits && info.dsBm.bmWidth == width &&
        info.dsBm.bmBitsPixel == 32) {
        icon = QImage(width, height, QImage::Format_ARGB32);
        const auto* bits = static_cast<const BYTE*>(info.dsBm.bmBits);
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        // A positive biHeight means the rows are stored bottom-up: at height 16, image row 0 is
        // read from source row 15.
        const bool bottomUp = info.dsBmih.biHeight > 0;
        for (int y = 0; y < height; ++y) {
            const int source = bottomUp ? height - 1 - y : y;
            std::memcpy(icon.scanLine(y), bits + stride * static_cast<std::size_t>(source), stride);
        }
    }
    DeleteObject(section);
    return icon;
}

QImage GreyedIcon(const QImage& icon)
{
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Squeezes 0..255 into 128..255: black becomes 128, white stays at 128 + 127 = 255.
            const int level = 128 + qGray(row[x]) / 2;
            row[x] = qRgba(level, level, level, qAlpha(row[x]));
        }
    }
    return grey;
}

} // namespace orquil::controls
