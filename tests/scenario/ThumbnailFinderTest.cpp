// The finder of thumbnails on a grab: magenta areas joined by a side, as a flood fill finds them.

#include "tests/scenario/ThumbnailFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <string>
#include <vector>

namespace orquil::test::day {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr QRgb kGrey = 0xFF808080;

QImage Drawn(const std::vector<std::string>& rows)
{
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? kMagenta : kGrey);
    return image;
}

// A plain flood fill, pixel by pixel: what the finder must agree with.
std::vector<QRect> FloodFilled(const QImage& image, int minArea)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<char> taken(static_cast<std::size_t>(w * h), 0);
    std::vector<QRect> found;
    for (int start = 0; start < w * h; ++start) {
        if (taken[static_cast<std::size_t>(start)] || !IsMagenta(image.pixel(start % w, start / w)))
            continue;
        QRect box(start % w, start / w, 1, 1);
        int area = 0;
        std::vector<int> stack{start};
        taken[static_cast<std::size_t>(start)] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++area;
            const int x = at % w;
            const int y = at / w;
            box = box.united(QRect(x, y, 1, 1));
            const int neighbours[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& n : neighbours) {
                const int next = n[1] * w + n[0];
                if (n[0] >= 0 && n[0] < w && n[1] >= 0 && n[1] < h && !taken[static_cast<std::size_t>(next)] &&
                    IsMagenta(image.pixel(n[0], n[1]))) {
                    taken[static_cast<std::size_t>(next)] = 1;
                    stack.push_back(next);
                }
            }
        }
        if (area >= minArea)
            found.push_back(box);
    }
    return found;
}

TEST(ThumbnailFinder, AreasJoinBySidesNotCornersAndSmallOnesAreLeftOut)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int minArea;
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        {"two blocks", {"##..##", "##..##"}, 1, {QRect(0, 0, 2, 2), QRect(4, 0, 2, 2)}},
        {"a U joins at its foot", {"#...#", "#...#", "#####"}, 1, {QRect(0, 0, 5, 3)}},
        {"three prongs join on the last row", {"#.#.#", "#.#.#", "#.#.#", "#####"}, 1, {QRect(0, 0, 5, 4)}},
        {"corners do not join", {"#.", ".#"}, 1, {QRect(0, 0, 1, 1), QRect(1, 1, 1, 1)}},
        {"a hook joins back into the area it left", {"#####", "....#", "###.#", "#...#", "#####"}, 1,
         {QRect(0, 0, 5, 5)}},
        {"an area below the least is left out", {"###..#", "###...", "###..."}, 2, {QRect(0, 0, 3, 3)}},
        {"none", {"....", "...."}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindThumbnails(Drawn(c.rows), c.minArea), c.expected);
    }
}

TEST(ThumbnailFinder, AgreesWithAFloodFillOnNoise)
{
    // Half magenta at random: areas of every shape, many of them winding into each other.
    std::mt19937 random(7);
    QImage image(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random() % 2 ? kMagenta : kGrey);
    for (const int minArea : {1, 5, 40}) {
        SCOPED_TRACE(minArea);
        std::vector<QRect> expected = FloodFilled(image, minArea);
        std::vector<QRect> found = FindThumbnails(image, minArea);
        const auto byCorner = [](const QRect& a, const QRect& b) {
            return std::make_tuple(a.top(), a.left(), a.bottom(), a.right()) <
                   std::make_tuple(b.top(), b.left(), b.bottom(), b.right());
        };
        std::sort(expected.begin(), expected.end(), byCorner);
        std::sort(found.begin(), found.end(), byCorner);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(found, expected);
    }
}

} // namespace
} // namespace orquil::test::day
