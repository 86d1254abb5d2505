#pragma once
// Thumbnails on a grabbed window or screen. The pictures of the day's folder and of the
// first-screen benchmark show a magenta field around their content, so their thumbnails are the
// magenta areas of the image, while icons, placeholders and empty cells have none.
#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orquil::test::day {

inline bool IsMagenta(QRgb pixel)
{
    return qRed(pixel) > 190 && qGreen(pixel) < 90 && qBlue(pixel) > 190;
}

/// The magenta areas of at least minArea pixels, in reading order: top to bottom, then left to right.
inline std::vector<QRect> FindThumbnails(const QImage& grab, int minArea = 150)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<QRect> found;
    std::vector<QPoint> stack;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            if (seen[at] || !IsMagenta(image.pixel(x, y)))
                continue;
            int area = 0;
            QRect box(x, y, 1, 1);
            seen[at] = 1;
            stack.assign(1, QPoint(x, y));
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++area;
                box = box.united(QRect(p, QSize(1, 1)));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = p + d;
                    if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h)
                        continue;
                    const std::size_t next =
                        static_cast<std::size_t>(n.y()) * static_cast<std::size_t>(w) + static_cast<std::size_t>(n.x());
                    if (!seen[next] && IsMagenta(image.pixel(n))) {
                        seen[next] = 1;
                        stack.push_back(n);
                    }
                }
            }
            if (area >= minArea)
                found.push_back(box);
        }
    }
    // Reading order: rows of cells share roughly their centre line.
    std::sort(found.begin(), found.end(), [](const QRect& a, const QRect& b) {
        if (std::abs(a.center().y() - b.center().y()) > std::min(a.height(), b.height()) / 2)
            return a.center().y() < b.center().y();
        return a.center().x() < b.center().x();
    });
    return found;
}

} // namespace orquil::test::day
