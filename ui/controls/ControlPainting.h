#pragma once
// Small painting glue of the standard controls: a painter over a device context, and colour
// conversions.

#include "platform/gdi/CDC.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace orquil::controls {

/// Runs the drawing on the context's painter (state saved and restored), or on a painter over
/// its image; false when the context has neither.
template <typename Draw> bool PaintOnDC(CDC* dc, Draw&& draw)
{
    if (!dc)
        return false;
    if (QPainter* painter = dc->GetPainter()) {
        painter->save();
        draw(*painter);
        painter->restore();
        return true;
    }
    QImage* image = dc->GetImage();
    if (!image || image->isNull())
        return false;
    QPainter painter(image);
    draw(painter);
    return true;
}

inline QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

inline QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

/// The 32-bit image of exactly width x height of the bundle's icon, straight alpha; null when the
/// icon is missing or has no such image.
QImage LoadBundleIcon(UINT id, int width, int height);

/// The icon in grey, lighter, with its alpha kept: the disabled look.
QImage GreyedIcon(const QImage& icon);

} // namespace orquil::controls
