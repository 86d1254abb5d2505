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
/// The grab is read once, row by row, into a mask: the benchmark calls this on every pass of the
/// event loop, so its cost is taken from the program it watches.
inline std::vector<QRect> FindThumbnails(const QImage& grab, int minArea = 150)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    // 1: magenta not yet taken; 0: anything else, or taken.
    std::vector<unsigned char> open(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = open.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x)
            out[x] = IsMagenta(row[x]) ? 1 : 0;
    }
    std::vector<QRect> found;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!open[static_cast<std::size_t>(start)])
            continue;
        int area = 0;
        int left = start % w, right = left, top = start / w, bottom = top;
        open[static_cast<std::size_t>(start)] = 0;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++area;
            const int x = at % w;
            const int y = at / w;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            const auto visit = [&](int next) {
                if (open[static_cast<std::size_t>(next)]) {
                    open[static_cast<std::size_t>(next)] = 0;
                    stack.push_back(next);
                }
            };
            if (x + 1 < w)
                visit(at + 1);
            if (x > 0)
                visit(at - 1);
            if (y + 1 < h)
                visit(at + w);
            if (y > 0)
                visit(at - w);
        }
        if (area >= minArea)
            found.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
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
