#include "online/model/OnlineThumbnail.h"

#include "filemodel/CDirEntry.h"

namespace {

int Half(int channel, int towards)
{
    return channel / 2 + towards / 2;
}

QRgb HalfColour(QRgb c, QRgb towards)
{
    return qRgba(Half(qRed(c), qRed(towards)), Half(qGreen(c), qGreen(towards)), Half(qBlue(c), qBlue(towards)), qAlpha(c));
}

} // namespace

void BlendHalfWithColor(QImage& image, QRgb colour)
{
    switch (image.format()) {
    case QImage::Format_Indexed8: {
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
    if (!cache->GetFittedThumbnail(entry, box, thumbnail, !entry->IsFolder(0)) || thumbnail.isNull())
        return {};
    if (!dim)
        return thumbnail;
    QImage copy = thumbnail.copy();
    if (copy.isNull())
        return thumbnail;
    BlendHalfWithColor(copy, qRgb(50, 50, 50));
    return copy;
}
