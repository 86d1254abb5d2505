#pragma once
// The solid-colour pictures of the file-list benchmarks: one colour an item for our list's
// thumbnails, and the same colours as images for the reference views.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QImage>

#include <vector>

namespace orquil::bench {

inline COLORREF SolidThumbnailColour(int i)
{
    return RGB((i * 53) % 256, (i * 97) % 256, (i * 151) % 256);
}

/// 80 x 60 pictures in the first count colours.
inline std::vector<QImage> SolidThumbnailPictures(int count)
{
    std::vector<QImage> pictures;
    for (int i = 0; i < count; ++i) {
        QImage picture(80, 60, QImage::Format_RGB32);
        const COLORREF c = SolidThumbnailColour(i);
        picture.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        pictures.push_back(picture);
    }
    return pictures;
}

} // namespace orquil::bench
