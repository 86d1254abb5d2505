/*
 * Supplies the pictures shown for online items and recolours them. An item's picture comes from
 * the thumbnail cache; when it is to look dimmed, a separate copy is blended half-way to dark
 * grey, working on pixel bytes or on the palette as the format requires. Gamma correction and the
 * folder preview are independent paths beside that one. Nothing is kept between calls, and a null
 * image means there is nothing to show.
 */
#include "online/model/OnlineThumbnail.h"

#include "filemodel/CDirEntry.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// Halving each side before adding keeps the sum at 254 or below, so it fits a byte: 255 toward 50
// gives 127 + 25 = 152. Two odd values lose one to rounding: 51 toward 51 gives 50.
int Half(int channel, int towards)
{
    return channel / 2 + towards / 2;
}

QRgb HalfColour(QRgb c, QRgb towards)
{
    return qRgba(Half(qRed(c), qRed(towards)), Half(qGreen(c), qGreen(towards)), Half(qBlue(c), qBlue(towards)), qAlpha(c));
}

} // namespace

QImage GammaCorrected(const QImage& picture, const GammaCurve& curve)
{
    if (picture.isNull() || std::fabs(curve.GetGamma() - 1.0) <= 0.001)
        return picture;
    // The loop needs one QRgb per pixel, so indexed, grey and 24-bit pictures are widened first.
    // Premultiplied ones become plain ARGB, so the curve sees the colours themselves and not
    // values scaled by alpha.
    QImage corrected =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < corrected.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(corrected.scanLine(y));
        for (int x = 0; x < corrected.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(curve.Map(BYTE(qRed(p))), curve.Map(BYTE(qGreen(p))), curve.Map(BYTE(qBlue(p))), qAlpha(p));
        }
    }
    return corrected;
}

void BlendHalfWithColor(QImage& image, QRgb colour)
{
    switch (image.format()) {
    case QImage::Format_Indexed8: {
        // Rewriting the table recolours the pixels through it, with no pass over the pixels
        // themselves.
        QList<QRgb> table = image.colorTable();
        for (QRgb& entry : table)
            entry = HalfColour(entry, colour);
        image.setColorTable(table);
        break;
    }
    case QImage::Format_Grayscale8:
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                line[x] = static_cast<uchar>(Half(line[x], qGray(colour)));
        }
        break;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            // Stopping at width * 3 leaves out the padding bytes that may end a line.
            for (int x = 0; x < image.width() * 3; x += 3) {
                // The three channels in their order in the line, each toward its own component.
                const bool rgb = image.format() == QImage::Format_RGB888;
                line[x] = static_cast<uchar>(Half(line[x], rgb ? qRed(colour) : qBlue(colour)));
                line[x + 1] = static_cast<uchar>(Half(line[x + 1], qGreen(colour)));
                line[x + 2] = static_cast<uchar>(Half(line[x + 2], rgb ? qBlue(colour) : qRed(colour)));
            }
        }
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = HalfColour(line[x], colour);
        }
        break;
    default: break;
    }
}

QImage GetOnlineEntryThumbnail(IOnlineThumbnailCache* cache, const DirEntryRefCountPtr& entry, QSize box, bool dim)
{
    if (!cache || !entry)
        return {};
    QImage thumbnail;
    // For a folder insert is false, so the cache is not asked to keep its picture.
    if (!cache->GetFittedThumbnail(entry, box, thumbnail, !entry->IsFolder(0)) || thumbnail.isNull())
        return {};
    if (!dim)
        return thumbnail;
    // The copy is deep, so the blend cannot reach pixels the cache still holds. If it cannot be
    // allocated, the undimmed picture is returned rather than none.
    QImage copy = thumbnail.copy();
    if (copy.isNull())
        return thumbnail;
    BlendHalfWithColor(copy, qRgb(50, 50, 50));
    return copy;
}

QImage ComposeFolderPreview(int width, const std::vector<QImage>& thumbnails)
{
    if (width <= 4)
        return {};
    const int height = width * 2 / 3;
    QImage preview(width, height, QImage::Format_RGB888);
    if (preview.isNull())
        return {};
    QPainter painter(&preview);
    QLinearGradient gradient(0, -5, 0, height);
    gradient.setColorAt(0, QColor(255, 251, 158));
    gradient.setColorAt(1, QColor(250, 208, 102));
    painter.fillRect(preview.rect(), gradient);
    // Four pixels separate the cells, which is why widths up to 4 are turned away. Width 100 gives
    // height 66, cells of 48 x 31, the right column at x = 52 and the lower row at y = 35.
    const int cellWidth = (width - 4) / 2;
    const int cellHeight = (height - 4) / 2;
    const QPoint cells[4] = {{0, 0}, {cellWidth + 4, 0}, {0, cellHeight + 4}, {cellWidth + 4, cellHeight + 4}};
    for (std::size_t i = 0; i < thumbnails.size() && i < 4; ++i) {
        const QImage& thumbnail = thumbnails[i];
        // A null picture leaves its own cell empty; later ones do not move up.
        if (thumbnail.isNull())
            continue;
        const QSize room(std::max(1, cellWidth - 1), std::max(1, cellHeight - 1));
        QImage fitted = thumbnail;
        // Smaller pictures are not enlarged. In the 47 x 30 room of a 100-wide preview, a 94 x 40
        // picture has the ratios 0.5 and 0.75; the smaller one gives 47 x 20, drawn 5 pixels down
        // in its cell. The minimum of 1 keeps very thin pictures from vanishing.
        if (thumbnail.width() > room.width() || thumbnail.height() > room.height()) {
            const double scale = std::min(static_cast<double>(room.width()) / thumbnail.width(),
                                          static_cast<double>(room.height()) / thumbnail.height());
            const QSize size(std::max(1, static_cast<int>(thumbnail.width() * scale)),
                             std::max(1, static_cast<int>(thumbnail.height() * scale)));
            fitted = thumbnail.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        const QPoint at = cells[i] + QPoint((cellWidth - fitted.width()) / 2, (cellHeight - fitted.height()) / 2);
        painter.drawImage(at, fitted);
    }
    painter.end();
    return preview;
}
