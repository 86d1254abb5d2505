/*
 * Checks a cache of scaled copies of one source picture through the images it returns and the
 * order of its entries. A request is answered from a matching entry or by scaling anew, and the
 * newest entry stands first. When the limit of two is exceeded, the last entry goes. The
 * conversion flag is part of the match, but only in one direction.
 */
#include "edit/session/CCachedScaledImageFactory.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The factory is a shared instance that has to exist before a picture can be requested, so the
// first call creates it.
CDIBPtr Picture(int bits)
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(40, 30, bits);
    std::memset(image->GetBits(), 0x70, image->GetImageSize());
    return image;
}

} // namespace

TEST(ScaledImageCache, HitsShareThePixelsAndTheLeastRecentGoes)
{
    CCachedScaledImageFactory cache(Picture(24), 2);
    cache.SetFiltered(1);
    CDIBPtr a, again, b, c, a2;
    cache.GetScaledImage(a, SIZE{20, 15}, 0);
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a->GetWidth(), 20);
    cache.GetScaledImage(again, SIZE{20, 15}, 0);
    EXPECT_TRUE(again == a) << "the same pixels, no second scaling";
    cache.GetScaledImage(b, SIZE{10, 8}, 0);
    cache.GetScaledImage(c, SIZE{30, 20}, 0);
    ASSERT_EQ(cache.GetEntries().size(), 2u);
    EXPECT_EQ(cache.GetEntries()[0].size.cx, 30);
    EXPECT_EQ(cache.GetEntries()[1].size.cx, 10);
    // This pushes out the 10 x 8 copy and leaves 30 x 20 second, so the next hit really has to
    // move its entry.
    cache.GetScaledImage(a2, SIZE{20, 15}, 0);
    EXPECT_FALSE(a2 == a) << "evicted: scaled again";
    // A hit moves its entry to the front.
    CDIBPtr hit;
    cache.GetScaledImage(hit, SIZE{30, 20}, 0);
    EXPECT_TRUE(hit == c);
    EXPECT_EQ(cache.GetEntries()[0].size.cx, 30);
}

TEST(ScaledImageCache, DeepSourcesGiveConvertedCopiesOnlyWhenAsked)
{
    CCachedScaledImageFactory cache(Picture(64), 2);
    CDIBPtr converted, plain, deepAgain;
    cache.GetScaledImage(converted, SIZE{20, 15}, 1);
    ASSERT_TRUE(converted.IsValid());
    EXPECT_EQ(converted->GetBitCount(), 24);
    EXPECT_EQ(cache.GetEntries()[0].converted, 1);
    cache.GetScaledImage(plain, SIZE{20, 15}, 0);
    EXPECT_FALSE(plain == converted) << "a converted copy does not answer a request for the deep one";
    EXPECT_EQ(cache.GetEntries().size(), 2u);
    // Both entries could serve this request, and the more recent, unconverted one is returned.
    cache.GetScaledImage(deepAgain, SIZE{20, 15}, 1);
    EXPECT_TRUE(deepAgain == plain) << "an unconverted entry answers a converting request";

    // No source, or a size that cannot be: an empty copy, cached like any other.
    CCachedScaledImageFactory none(CDIBPtr(), 2);
    CDIBPtr empty;
    none.GetScaledImage(empty, SIZE{10, 10}, 0);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(none.GetEntries().size(), 1u);
}
