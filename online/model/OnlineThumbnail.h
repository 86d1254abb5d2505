#pragma once
// The picture of an online item: the thumbnail cache's, or a dimmed copy while a request on the item
// is pending. The cache's own picture is never changed.

#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/GammaCurve.h"

#include <QImage>
#include <QSize>

#include <vector>

/// What the online side asks of the thumbnail cache.
class IOnlineThumbnailCache {
public:
    virtual ~IOnlineThumbnailCache() = default;
    /// The thumbnail fitted to the box; insert asks the cache to keep it. False when there is none.
    virtual bool GetFittedThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool insert) = 0;
    /// Drops what is kept for the entry: the item it stood for is gone or replaced.
    virtual void RemoveEntry(const DirEntryRefCountPtr& entry) = 0;
};

/// Null when the cache has no thumbnail.
QImage GetOnlineEntryThumbnail(IOnlineThumbnailCache* cache, const DirEntryRefCountPtr& entry, QSize box, bool dim);
/// Every colour half-way toward the colour: the channels of true-colour pictures, the palette of
/// indexed ones (their indexes are no colours), the bytes of grey ones; other formats stay as they are.
void BlendHalfWithColor(QImage& image, QRgb colour);

/// The picture through the display gamma's curve, as a 32-bit copy with its alpha kept; the
/// picture itself for gamma 1 (within 0.001) or a null picture.
QImage GammaCorrected(const QImage& picture, const GammaCurve& curve);

/// A folder's picture made of up to four of its pictures on a yellow gradient, height width * 2 / 3;
/// each picture shrunk to fit its cell, keeping its aspect, and centred there. Null for width 0.
QImage ComposeFolderPreview(int width, const std::vector<QImage>& thumbnails);
