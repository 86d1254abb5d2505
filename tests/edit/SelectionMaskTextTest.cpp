/*
 * Checks the text form of a selection mask in both directions. The text starts with the width and
 * height, followed by runs over the raw buffer, row padding included. Writing reduces each byte to
 * selected or not, so a mask made of 0 and 255 comes back byte for byte. Reading damaged text
 * gives either a null mask or one that is zero wherever no valid run reached.
 */
#include "edit/SelectionMaskText.h"

#include "EditTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using edit_test::MakeMask;

namespace {

// Copies the bytes in buffer order, not top-down. A short list leaves the rest at 0 and a long one
// is cut at the buffer's end.
CDIBPtr MaskOfBytes(int width, int height, const std::vector<BYTE>& bytes)
{
    CDIBPtr mask = MakeMask(width, height, 0);
    std::memcpy(mask->GetBits(), bytes.data(), std::min(bytes.size(), mask->GetImageSize()));
    return mask;
}

std::vector<BYTE> BytesOf(const CDIBPtr& mask)
{
    return std::vector<BYTE>(mask->GetBits(), mask->GetBits() + mask->GetImageSize());
}

} // namespace

// A run is its length followed by one digit, 1 for selected and 0 for not. So 20,51,10 means two
// clear, five selected and one clear, and a run may cross from one row into the next. The last
// case puts the threshold between 127 and 128.
TEST(SelectionMaskText, WritesTheRunsOfTheWholeBuffer)
{
    struct Case {
        int width, height;
        std::vector<BYTE> bytes;
        std::u16string text;
    } cases[] = {
        {4, 2, {0, 0, 255, 255, 255, 255, 255, 0}, u"Width=4,Height=2,20,51,10,"},
        {3, 1, {0, 0, 0, 0}, u"Width=3,Height=1,40,"}, // the padding byte is a pixel of the text
        {12, 1, std::vector<BYTE>(12, 255), u"Width=12,Height=1,121,"},
        {12, 1, std::vector<BYTE>(12, 0), u"Width=12,Height=1,120,"},
        // Bytes between 0 and 255 are written as selected or not, never as their value.
        {4, 1, {128, 128, 127, 5}, u"Width=4,Height=1,21,20,"},
    };
    for (const Case& c : cases) {
        std::u16string text = u"old";
        ASSERT_TRUE(MaskToRleText(MaskOfBytes(c.width, c.height, c.bytes), text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(SelectionMaskText, AnEmptyMaskLeavesTheTextAlone)
{
    std::u16string text = u"kept";
    EXPECT_FALSE(MaskToRleText(CDIBPtr(), text));
    EXPECT_EQ(text, u"kept");
}

TEST(SelectionMaskText, ReadsWhatItWrites)
{
    const CDIBPtr read = RleTextToMask(u"Width=4,Height=2,20,51,10,");
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read->GetWidth(), 4);
    EXPECT_EQ(read->GetHeight(), 2);
    EXPECT_EQ(BytesOf(read), (std::vector<BYTE>{0, 0, 255, 255, 255, 255, 255, 0}));
    // The last digit is the state and all digits before it are the length, so 121 is twelve
    // selected bytes.
    const CDIBPtr twelve = RleTextToMask(u"Width=12,Height=1,121,");
    ASSERT_TRUE(twelve.IsValid());
    EXPECT_EQ(BytesOf(twelve), std::vector<BYTE>(12, 255));
}

TEST(SelectionMaskText, RandomBinaryMasksRoundTrip)
{
    // The fixed seed gives the same masks on each run. Widths 1 to 9 cover every amount of row
    // padding from 0 to 3 bytes.
    std::mt19937 random(7);
    for (int width = 1; width <= 9; ++width) {
        for (int height = 1; height <= 4; ++height) {
            CDIBPtr mask = MakeMask(width, height, 0);
            BYTE* bits = mask->GetBits();
            // The padding is filled at random too, because the text has to carry it.
            for (std::size_t i = 0; i < mask->GetImageSize(); ++i)
                bits[i] = (random() & 1) ? 255 : 0;
            std::u16string text;
            ASSERT_TRUE(MaskToRleText(mask, text));
            const CDIBPtr read = RleTextToMask(text);
            ASSERT_TRUE(read.IsValid()) << width << "x" << height;
            EXPECT_EQ(BytesOf(read), BytesOf(mask)) << width << "x" << height;
        }
    }
}

// A usable header yields a mask even if the runs are bad: 991 asks for 99 bytes where 6 are left,
// and 21 without its comma is not applied. Sizes that are missing, zero, negative, too large to
// allocate or too long for an integer give null.
TEST(SelectionMaskText, DamagedTextsGiveAZeroedMaskOrNull)
{
    struct Case {
        std::u16string_view text;
        bool valid;
        std::vector<BYTE> bytes;
    } cases[] = {
        {u"Width=4,Height=2,21,", true, {255, 255, 0, 0, 0, 0, 0, 0}},             // short: the rest stays 0
        {u"Width=4,Height=2,20,991,", true, {0, 0, 255, 255, 255, 255, 255, 255}}, // long: cut at the end
        {u"Width=4,Height=2,21,x1,51,", true, {255, 255, 0, 0, 0, 0, 0, 0}},       // stops at a bad run
        {u"Width=4,Height=2,21", true, std::vector<BYTE>(8, 0)},                   // cut inside a run
        {u"Width=4,Height=2,", true, std::vector<BYTE>(8, 0)},
        {u"Width=0,Height=2,20,", false, {}},
        {u"Width=-4,Height=2,20,", false, {}},
        {u"Width=100000,Height=100000,10,", false, {}},
        {u"Width=4", false, {}},
        {u"", false, {}},
        {u"Width=99999999999999999999,Height=1,11,", false, {}},
    };
    for (const Case& c : cases) {
        const CDIBPtr read = RleTextToMask(c.text);
        ASSERT_EQ(read.IsValid() != nullptr, c.valid) << std::string(c.text.begin(), c.text.end());
        if (c.valid) {
            EXPECT_EQ(BytesOf(read), c.bytes) << std::string(c.text.begin(), c.text.end());
        }
    }
}
