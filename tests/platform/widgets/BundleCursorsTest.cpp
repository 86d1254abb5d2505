// Cursor files of the language bundle: hot spot, AND mask, colour bits, and damaged files.
#include "platform/widgets/BundleCursors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A cursor file with one 32-bit entry of the size; the left half opaque red, the right half
// cleared by the AND mask.
std::vector<std::uint8_t> MakeCursorFile(int size, int hotX, int hotY, int bits = 32)
{
    std::vector<std::uint8_t> image(40);
    const int colourStride = ((size * bits + 31) / 32) * 4;
    const int maskStride = ((size + 31) / 32) * 4;
    auto put16 = [](std::vector<std::uint8_t>& v, std::size_t at, int value) {
        v[at] = static_cast<std::uint8_t>(value);
        v[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    auto put32 = [&](std::vector<std::uint8_t>& v, std::size_t at, int value) {
        put16(v, at, value & 0xFFFF);
        put16(v, at + 2, (value >> 16) & 0xFFFF);
    };
    put32(image, 0, 40);
    put32(image, 4, size);
    put32(image, 8, size * 2);
    put16(image, 12, 1);
    put16(image, 14, bits);
    if (bits == 1) { // black and white table
        for (std::uint8_t b : {0, 0, 0, 0, 255, 255, 255, 0})
            image.push_back(b);
    }
    for (int y = 0; y < size; ++y)
        for (int i = 0; i < colourStride; ++i) {
            std::uint8_t byte = 0;
            if (bits == 32 && i % 4 == 2)
                byte = 255; // red
            if (bits == 1)
                byte = 0xFF; // white
            image.push_back(byte);
        }
    for (int y = 0; y < size; ++y)
        for (int i = 0; i < maskStride; ++i) {
            std::uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (i * 8 + bit >= size / 2)
                    byte |= static_cast<std::uint8_t>(0x80 >> bit);
            image.push_back(byte);
        }
    std::vector<std::uint8_t> file(6 + 16);
    put16(file, 2, 2);
    put16(file, 4, 1);
    file[6] = static_cast<std::uint8_t>(size);
    file[7] = static_cast<std::uint8_t>(size);
    put16(file, 10, hotX);
    put16(file, 12, hotY);
    put32(file, 14, static_cast<int>(image.size()));
    put32(file, 18, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(BundleCursorFiles, ReadsHotSpotAndMask)
{
    for (int bits : {32, 1}) {
        const auto cursor = orquil::widgets::ReadCursorFile(MakeCursorFile(16, 3, 5, bits));
        ASSERT_TRUE(cursor.has_value()) << bits;
        EXPECT_EQ(cursor->image.size(), QSize(16, 16));
        EXPECT_EQ(cursor->hotSpot, QPoint(3, 5));
        EXPECT_EQ(qAlpha(cursor->image.pixel(2, 2)), 255);
        EXPECT_EQ(qAlpha(cursor->image.pixel(12, 2)), 0);
        EXPECT_EQ(qRed(cursor->image.pixel(2, 2)), 255);
    }
    // A hot spot outside the picture is brought inside it.
    const auto far = orquil::widgets::ReadCursorFile(MakeCursorFile(16, 300, 300));
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->hotSpot, QPoint(15, 15));
}

TEST(BundleCursorFiles, DamagedFilesGiveNoCursor)
{
    const auto good = MakeCursorFile(16, 1, 1);
    std::vector<std::vector<std::uint8_t>> cases;
    cases.emplace_back();                                // empty
    cases.emplace_back(good.begin(), good.begin() + 5);  // shorter than the header
    cases.emplace_back(good.begin(), good.begin() + 30); // entry cut off
    cases.emplace_back(good.begin(), good.end() - 10);   // mask cut short
    auto icon = good;                                    // an icon, not a cursor
    icon[2] = 1;
    cases.push_back(icon);
    auto many = good; // more entries than the file holds
    many[4] = 200;
    cases.push_back(many);
    auto offset = good; // entry offset past the end
    offset[18] = 0xFF;
    offset[19] = 0xFF;
    cases.push_back(offset);
    auto depth = good; // unsupported depth
    depth[22 + 14] = 7;
    cases.push_back(depth);
    auto odd = good; // the AND mask needs an even doubled height
    odd[22 + 8] = 33;
    cases.push_back(odd);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(orquil::widgets::ReadCursorFile(cases[i]).has_value()) << "case " << i;
}

} // namespace
