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

/// The magenta areas of at least minArea pixels (pixels joined by a side, not by a corner), in
/// reading order: top to bottom, then left to right. The benchmark looks at a window many times a
/// second and its cost is taken from the program it watches, so the grab is read once, as runs of
/// magenta along each row, and a run joins the areas of the runs above it that it touches.
inline std::vector<QRect> FindThumbnails(const QImage& grab, int minArea = 150)
{
    const QImage image = grab.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    struct Area {
        int parent;
        int area;
        int left, top, right, bottom;
    };
    std::vector<Area> areas;
    const auto root = [&areas](int at) {
        while (areas[static_cast<std::size_t>(at)].parent != at) {
            Area& area = areas[static_cast<std::size_t>(at)];
            area.parent = areas[static_cast<std::size_t>(area.parent)].parent;
            at = area.parent;
        }
        return at;
    };
    const auto join = [&](int a, int b) {
        a = root(a);
        b = root(b);
        if (a == b)
            return;
        Area& into = areas[static_cast<std::size_t>(std::min(a, b))];
        Area& from = areas[static_cast<std::size_t>(std::max(a, b))];
        from.parent = into.parent;
        into.area += from.area;
        into.left = std::min(into.left, from.left);
        into.top = std::min(into.top, from.top);
        into.right = std::max(into.right, from.right);
        into.bottom = std::max(into.bottom, from.bottom);
    };
    struct Run {
        int from, to, area; // columns [from, to]; the area it first made
    };
    std::vector<Run> above;
    std::vector<Run> here;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        here.clear();
        std::size_t next = 0; // the first run above that can still touch one here
        for (int x = 0; x < w;) {
            if (!IsMagenta(row[x])) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < w && IsMagenta(row[x]))
                ++x;
            const int to = x - 1;
            const int made = static_cast<int>(areas.size());
            areas.push_back(Area{made, to - from + 1, from, y, to, y});
            while (next < above.size() && above[next].to < from)
                ++next;
            for (std::size_t at = next; at < above.size() && above[at].from <= to; ++at)
                join(made, above[at].area);
            here.push_back(Run{from, to, made});
        }
        std::swap(above, here);
    }
    std::vector<QRect> found;
    for (std::size_t at = 0; at < areas.size(); ++at) {
        const Area& area = areas[at];
        if (area.parent == static_cast<int>(at) && area.area >= minArea)
            found.push_back(QRect(QPoint(area.left, area.top), QPoint(area.right, area.bottom)));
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
