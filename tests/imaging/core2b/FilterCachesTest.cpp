#include "imaging/FilterCaches.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/FastScaling.h"
#include "tests/imaging/core2b/Core2bSupport.h"

#include <vector>

namespace {

using namespace orquil::test;

class FilterCachesTest : public TwoThreadImagingTest {};

int Count(void* user, int, int)
{
    ++*static_cast<int*>(user);
    return 1;
}

TEST_F(FilterCachesTest, CachedBlurHitsMissesAndClears)
{
    const CDIBPtr source = RandomImage(Kind::Rgb24, 40, 30, 1);
    CachedBlur cache;
    EXPECT_FALSE(cache.IsCachedFor(CachedBlur::kEmpty));
    EXPECT_EQ(cache.GetRadius(), CachedBlur::kEmpty);

    int calls = 0;
    const CDIBPtr first = cache.GetBlurred(source, 2.0f, 0, &Count, &calls);
    ASSERT_TRUE(first);
    const int oneBlur = calls;
    EXPECT_GT(oneBlur, 0);
    EXPECT_TRUE(cache.IsCachedFor(2.0f));
    EXPECT_TRUE(cache.IsCachedFor(2.000001f));
    EXPECT_FALSE(cache.IsCachedFor(2.1f));

    // Within 0.00001: the held buffer, no second blur.
    EXPECT_EQ(cache.GetBlurred(source, 2.000001f, 0, &Count, &calls), first);
    EXPECT_EQ(calls, oneBlur);

    // Another radius blurs again and replaces the held buffer.
    const CDIBPtr second = cache.GetBlurred(source, 2.1f, 0, &Count, &calls);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_GT(calls, oneBlur);
    EXPECT_TRUE(cache.IsCachedFor(2.1f));
    EXPECT_FALSE(cache.IsCachedFor(2.0f));

    // The held buffer is what the blur filter itself gives.
    CGaussianBlurParams params;
    params.Radius = 2.1f;
    CGaussianBlur blur;
    CDIBPtr direct;
    EXPECT_TRUE(SamePixels(blur.Apply(direct, source, params), second));

    cache.Clear();
    for (float radius : {2.1f, 0.0f, CachedBlur::kEmpty})
        EXPECT_FALSE(cache.IsCachedFor(radius)) << radius;
    EXPECT_EQ(cache.GetRadius(), CachedBlur::kEmpty);
}

TEST_F(FilterCachesTest, CachedBlurPassesItsOptionsAndStaysEmptyOnFailure)
{
    const CDIBPtr source = RandomImage(Kind::Grey8, 25, 20, 2);
    CachedBlur cache;
    EXPECT_FALSE(cache.GetBlurred(source, -1.0f, 0, nullptr, nullptr));
    EXPECT_FALSE(cache.IsCachedFor(-1.0f));
    EXPECT_EQ(cache.GetRadius(), CachedBlur::kEmpty);

    // The integer tent and the progress range reach the blur.
    std::vector<int> percents;
    auto record = [](void* user, int done, int) {
        static_cast<std::vector<int>*>(user)->push_back(done);
        return 1;
    };
    const CDIBPtr blurred = cache.GetBlurred(source, 4.0f, 1, record, &percents, 0.2, 0.4);
    ASSERT_TRUE(blurred);
    ASSERT_FALSE(percents.empty());
    for (int p : percents) {
        EXPECT_GE(p, 20);
        EXPECT_LE(p, 40);
    }
    CGaussianBlurParams params;
    params.Radius = 4.0f;
    params.IntegerKernel = 1;
    CGaussianBlur blur;
    CDIBPtr direct;
    EXPECT_TRUE(SamePixels(blur.Apply(direct, source, params), blurred));

    // A cancelled blur leaves the cache empty.
    cache.Clear();
    auto cancel = [](void*, int, int) { return 0; };
    EXPECT_FALSE(cache.GetBlurred(source, 4.0f, 1, cancel, nullptr));
    EXPECT_FALSE(cache.IsCachedFor(4.0f));
}

TEST_F(FilterCachesTest, CachedGreyMapKeyedBySetting)
{
    CachedGreyMap cache;
    EXPECT_FALSE(cache.IsCachedFor(CachedGreyMap::kEmpty));
    const CDIBPtr map = RandomImage(Kind::Grey8, 5, 5, 3);
    cache.Store(map, 7);
    EXPECT_TRUE(cache.IsCachedFor(7));
    EXPECT_FALSE(cache.IsCachedFor(8));
    EXPECT_EQ(cache.Get(), map);
    cache.Store(CDIBPtr(), 9); // a failed map leaves nothing
    EXPECT_FALSE(cache.IsCachedFor(9));
    EXPECT_EQ(cache.GetSetting(), CachedGreyMap::kEmpty);
    cache.Store(map, 7);
    cache.Clear();
    EXPECT_FALSE(cache.IsCachedFor(7));
    EXPECT_FALSE(cache.Get());
}

TEST_F(FilterCachesTest, PixelHSLTableOfBothDepths)
{
    for (Kind kind : {Kind::Rgb24, Kind::Rgb64}) {
        const CDIBPtr source = RandomImage(kind, 19, 11, 4);
        PixelHSLTable slot;
        int calls = 0;
        const PixelHSL* table = GetPixelHSL(slot, source, &Count, &calls);
        ASSERT_TRUE(table);
        EXPECT_EQ(table, slot.get());
        EXPECT_GT(calls, 0);
        for (int row = 0; row < 11; ++row)
            for (int x = 0; x < 19; ++x) {
                const BYTE* p = source->GetScanLine(row);
                float h, s, l;
                if (kind == Kind::Rgb24)
                    RGBToHSL(p[3 * x + 2], p[3 * x + 1], p[3 * x], &h, &s, &l);
                else
                    RGBToHSL16(WordAt(p + 8 * x), WordAt(p + 8 * x + 2), WordAt(p + 8 * x + 4), &h, &s, &l);
                const PixelHSL& entry = table[row * 19 + x];
                ASSERT_EQ(entry.hue, h);
                ASSERT_EQ(entry.saturation, s);
                ASSERT_EQ(entry.lightness, l);
            }
        // A filled slot is handed back without building again.
        const int before = calls;
        EXPECT_EQ(GetPixelHSL(slot, source, &Count, &calls), table);
        EXPECT_EQ(calls, before);
        FreePixelHSL(slot);
        EXPECT_FALSE(slot);
    }

    PixelHSLTable slot;
    EXPECT_FALSE(GetPixelHSL(slot, RandomImage(Kind::Grey8, 4, 4, 5), nullptr, nullptr));
    EXPECT_FALSE(GetPixelHSL(slot, CDIBPtr(), nullptr, nullptr));
    EXPECT_FALSE(slot);
}

TEST_F(FilterCachesTest, CancelledHSLBuildLeavesTheSlotEmptyAndTheNextCallBuilds)
{
    const CDIBPtr source = RandomImage(Kind::Rgb24, 16, 40, 6);
    PixelHSLTable slot;
    int calls = 0;
    auto cancel = [](void* user, int, int) {
        ++*static_cast<int*>(user);
        return 0;
    };
    EXPECT_FALSE(GetPixelHSL(slot, source, cancel, &calls));
    EXPECT_FALSE(slot);
    EXPECT_EQ(calls, 1); // the stop reaches every thread at its next row
    EXPECT_TRUE(GetPixelHSL(slot, source, nullptr, nullptr));
    EXPECT_TRUE(slot);
}

TEST_F(FilterCachesTest, ParallelHSLBuildEqualsASingleThread)
{
    const CDIBPtr source = RandomImage(Kind::Rgb64, 33, 57, 7);
    PixelHSLTable single, parallel;
    {
        ThreadCount one(1);
        ASSERT_TRUE(GetPixelHSL(single, source, nullptr, nullptr));
    }
    {
        ThreadCount four(4);
        ASSERT_TRUE(GetPixelHSL(parallel, source, nullptr, nullptr));
    }
    EXPECT_EQ(0, std::memcmp(single.get(), parallel.get(), sizeof(PixelHSL) * 33 * 57));
}

// A filter that shows its caches.
class CachingFilter : public CGaussianBlur {
public:
    CachedBlur& Blur() { return m_cachedBlur; }
    CachedGreyMap& GreyMap() { return m_cachedGreyMap; }
    PixelHSLTable& HSL() { return m_pixelHSL; }
};

TEST_F(FilterCachesTest, FiltersFreeTheirCachesWhenTheyStopKeepingThem)
{
    const CDIBPtr source = RandomImage(Kind::Rgb24, 10, 10, 8);
    CachingFilter filter;
    filter.SetKeepCache(1);
    ASSERT_TRUE(filter.Blur().GetBlurred(source, 1.5f, 0, nullptr, nullptr));
    filter.GreyMap().Store(RandomImage(Kind::Grey8, 10, 10, 9), 3);
    ASSERT_TRUE(GetPixelHSL(filter.HSL(), source, nullptr, nullptr));
    filter.SetKeepCache(1);
    EXPECT_TRUE(filter.Blur().IsCachedFor(1.5f));
    filter.SetKeepCache(0);
    EXPECT_FALSE(filter.Blur().IsCachedFor(1.5f));
    EXPECT_FALSE(filter.GreyMap().IsCachedFor(3));
    EXPECT_FALSE(filter.HSL());
}

} // namespace
