#include "ImagingTestSupport.h"

#include "imaging/filters/adjust/ImagePyramid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

CDIBPtr GreyPicture(int bits, int width, int height, int value)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, bits, bits == 8 ? 256 : 0, nullptr, nullptr, bits == 16, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (bits == 8)
                dib->GetScanLine(y)[x] = static_cast<BYTE>(value);
            else
                reinterpret_cast<WORD*>(dib->GetScanLine(y))[x] = static_cast<WORD>(value);
        }
    return dib;
}

int At(const CDIBPtr& dib, int x, int y)
{
    return dib->GetBitCount() == 8 ? dib->GetScanLine(y)[x] : reinterpret_cast<const WORD*>(dib->GetScanLine(y))[x];
}

void Set(const CDIBPtr& dib, int x, int y, int v)
{
    if (dib->GetBitCount() == 8)
        dib->GetScanLine(y)[x] = static_cast<BYTE>(v);
    else
        reinterpret_cast<WORD*>(dib->GetScanLine(y))[x] = static_cast<WORD>(v);
}

int StopPyramid(void*, int, int) { return 0; }

} // namespace

TEST_F(ImagingTest, PyramidReducesByHalfAndKeepsFlatLevels)
{
    ImagePyramid pyramid;
    pyramid.Init();
    ASSERT_EQ(pyramid.BuildGaussian(GreyPicture(8, 5, 3, 90), 2, nullptr, nullptr, 0, 1), 1);
    const CDIBPtr reduced = pyramid.GetLevel(1);
    ASSERT_TRUE(reduced.IsValid());
    EXPECT_EQ(reduced->GetWidth(), 3);
    EXPECT_EQ(reduced->GetHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(reduced, x, y), 90);
    EXPECT_FALSE(pyramid.GetLevel(2).IsValid());
    EXPECT_EQ(pyramid.SetLevel(-1, reduced), 0);
    EXPECT_EQ(pyramid.SetLevel(1, reduced), 1);

    // A level under 2 pixels a side cannot be reduced; other depths are refused.
    EXPECT_EQ(pyramid.BuildGaussian(GreyPicture(8, 1, 9, 5), 2, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(pyramid.GetCount(), 0);
    EXPECT_EQ(pyramid.BuildGaussian(GreyPicture(8, 1, 9, 5), 1, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(pyramid.BuildGaussian(GreyPicture(8, 4, 4, 5), 0, nullptr, nullptr, 0, 1), 0);
    CDIBPtr colour = CDIBFactory::Acquire()->GetDIB(8, 8, 24);
    EXPECT_EQ(pyramid.BuildGaussian(colour, 2, nullptr, nullptr, 0, 1), 0);
    // A stop during the build leaves an empty pyramid.
    EXPECT_EQ(pyramid.BuildLaplacian(GreyPicture(8, 16, 16, 5), 3, &StopPyramid, nullptr, 0, 1), 0);
    EXPECT_EQ(pyramid.GetCount(), 0);
}

TEST_F(ImagingTest, PyramidLaplacianKeepsItsBiasAndCollapsesExactly)
{
    // Flat 100: level 0 becomes 100 - (100 - 127) truncated = 126; level 1 stays 100.
    CDIBPtr flat = GreyPicture(8, 8, 6, 100);
    ImagePyramid pyramid;
    ASSERT_EQ(pyramid.BuildLaplacian(flat, 2, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(At(pyramid.GetLevel(0), 3, 3), 126);
    EXPECT_EQ(At(pyramid.GetLevel(1), 1, 1), 100);
    ASSERT_TRUE(pyramid.Collapse(nullptr, nullptr, 0, 1).IsValid());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(At(flat, x, y), 100);

    // A one-pixel white line on black, and random pictures, come back exactly (8 and 16 bits).
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const int white = bits == 8 ? 255 : 65535;
        CDIBPtr line = GreyPicture(bits, 32, 24, 0);
        for (int x = 0; x < 32; ++x)
            Set(line, x, 11, white);
        CDIBPtr random = GreyPicture(bits, 31, 17, 0);
        FillRandom(random, 3);
        for (const CDIBPtr& picture : {line, random}) {
            CDIBPtr before = CDIBFactory::Acquire()->CopyDIB(picture);
            ImagePyramid p;
            ASSERT_EQ(p.BuildLaplacian(picture, 4, nullptr, nullptr, 0, 1), 1);
            const CDIBPtr back = p.Collapse(nullptr, nullptr, 0, 1);
            ASSERT_TRUE(back.IsValid());
            EXPECT_EQ(back.Get(), picture.Get()); // collapsed into the picture it was built from
            for (int y = 0; y < picture->GetHeight(); ++y)
                for (int x = 0; x < picture->GetWidth(); ++x)
                    ASSERT_EQ(At(picture, x, y), At(before, x, y)) << x << "," << y;
        }
        EXPECT_EQ(At(line, 5, 11), white);
    }

    // A coarser level pushed onto a Gaussian pyramid turns the old coarsest into a Laplacian one.
    ImagePyramid pushed;
    ASSERT_EQ(pushed.BuildGaussian(GreyPicture(8, 8, 8, 100), 1, nullptr, nullptr, 0, 1), 1);
    ASSERT_TRUE(pushed.PushCoarserLevel(nullptr, nullptr, 0, 1).IsValid());
    EXPECT_EQ(pushed.GetCount(), 2);
    EXPECT_EQ(At(pushed.GetLevel(0), 4, 4), 126);
}
