// The detail tab's magnifier: what rebuilds its cache, what it hands back, and the demosaic window.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

using orquil::test::RecordingDevelopStages;

namespace {

// The processor runs with recording stages in place of the bound ones, so the tests read from the
// log which stages ran and which rectangles they were given. Preview sends a rectangle and
// settings through RenderDetailPreview, and Builds counts the geometry runs, which stand for
// rebuilds of the cache. The log is not cleared within a test, so its counts add up from call to
// call. The last test needs no processor and checks the demosaic window of a request directly.
class DetailPreviewTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(&stages);
        DevelopRequest r;
        r.mode = 2;
        r.isRaw = 1;
        r.fullSource = Factory().GetDIB(64, 48, 64);
        processor->SetRequest(r);
    }
    void TearDown() override
    {
        // The processor holds the source and its caches, so it is released before the base class
        // tears down.
        processor.reset();
        ImagingTest::TearDown();
    }
    CDIBPtr Preview(const RECT& rect, const CDevelopParams& settings)
    {
        CDIBPtr out;
        return processor->RenderDetailPreview(out, rect, settings);
    }
    // Changes of the detail settings alone must leave this number as it was, while a new rectangle
    // raises it by one.
    int Builds() const
    {
        const auto names = stages.Stages();
        return static_cast<int>(std::count(names.begin(), names.end(), "PreviewGeometry"));
    }
    static CDevelopParams Sharpened(int amount)
    {
        CDevelopParams s(1);
        s.Sharpening.Active = 1;
        s.Sharpening.Amount = amount;
        return s;
    }

    // Declared before the processor, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the stages outlive their user.
    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
};

} // namespace

TEST_F(DetailPreviewTest, TheMagnifierRebuildsTheSliderDoesNot)
{
    const RECT first{8, 8, 24, 20};
    const CDIBPtr a = Preview(first, Sharpened(40));
    ASSERT_TRUE(a);
    // The 64-bit source comes out as a 24-bit picture of the rectangle's size, 24 - 8 = 16 columns
    // wide.
    EXPECT_EQ(a->GetBitCount(), 24);
    EXPECT_EQ(a->GetWidth(), 16);
    EXPECT_EQ(a->GetName(), u"DevelopMode.DetailPreview");
    EXPECT_EQ(Builds(), 1);

    // Only the sharpening amount changes, from 40 to 90, so the detail stage runs again on the
    // cached picture and the count stays at 1.
    ASSERT_TRUE(Preview(first, Sharpened(90)));
    EXPECT_EQ(Builds(), 1);

    ASSERT_TRUE(Preview(RECT{30, 8, 46, 20}, Sharpened(90)));
    EXPECT_EQ(Builds(), 2);

    // With nothing for the detail stage to do, a copy of the cache comes back.
    const CDIBPtr plain = Preview(RECT{30, 8, 46, 20}, CDevelopParams(1));
    ASSERT_TRUE(plain);
    const CDIBPtr& cache = processor->Cache(DevelopCache::DetailPreview);
    ASSERT_TRUE(cache);
    // Neither the handle nor the pixels may be shared, otherwise a caller writing into the result
    // would change the cache.
    EXPECT_FALSE(plain == cache);
    EXPECT_NE(plain->GetBits(), cache->GetBits());
}

TEST_F(DetailPreviewTest, NoImageWithoutARectangleOrASource)
{
    // Left equals right, so the rectangle has a height but no width.
    EXPECT_FALSE(Preview(RECT{5, 5, 5, 9}, Sharpened(40)));
    EXPECT_FALSE(Preview(RECT{100, 100, 120, 120}, Sharpened(40))); // outside the source
    processor->SetRequest(DevelopRequest{});
    EXPECT_FALSE(Preview(RECT{0, 0, 8, 8}, Sharpened(40)));
}

TEST_F(DetailPreviewTest, CloneSourcesGrowTheRenderedRegion)
{
    CDevelopParams settings = Sharpened(40);
    settings.CloneHeal.Active = 1;
    settings.CloneHeal.strokes = {u"1, 0.5,0.5, 0.1, 0.5, 11, 0.2,0.2, 0.5,0.5"};
    ASSERT_TRUE(Preview(RECT{10, 10, 20, 20}, settings));
    // The stroke widens the region by two columns on each side, from 10..20 to 8..22. The cut-out
    // must hold the pixels that the stroke copies from.
    EXPECT_EQ(stages.lastNeeded.left, 8);
    EXPECT_EQ(stages.lastNeeded.right, 22);
}

TEST_F(DetailPreviewTest, TheLensWarpWorksOnTheWindowItNeedsInTheWholePicture)
{
    // The request is read back, extended and set again, so the mode and the source from SetUp stay
    // in force.
    DevelopRequest r = processor->GetRequest();
    r.rawSettings.renderParams.LensWarp.radial[0] = {0.9, 0.1, 0.0, 0.0};
    processor->SetRequest(r);
    const RECT preview{20, 10, 36, 22};
    const CDIBPtr shown = Preview(preview, Sharpened(40));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetWidth(), 16);
    EXPECT_EQ(shown->GetHeight(), 12);
    // The warp reads four pixels round the preview (the stand-in's reach), placed in the 64 x 48 source.
    EXPECT_TRUE(orquil::test::SameRect(stages.warpWindow, RECT{16, 6, 40, 26}));
    EXPECT_EQ(stages.warpFullSize.cx, 64);
    EXPECT_EQ(stages.warpFullSize.cy, 48);
    const auto names = stages.Stages();
    EXPECT_EQ(std::count(names.begin(), names.end(), "LensWarp"), 0) << "never the cut-out as a picture of its own";
    // What reaches the geometry is the needed rectangle again, marked as warped.
    const auto geometry = std::find_if(stages.calls.begin(), stages.calls.end(),
                                       [](const auto& call) { return call.stage == "PreviewGeometry"; });
    // Checked before the iterator is used, since the end of the list has no call to read.
    ASSERT_NE(geometry, stages.calls.end());
    // The warp worked on 24 x 20 pixels; its margin is cut away again, which leaves the preview's
    // 16 x 12.
    EXPECT_EQ(geometry->size.cx, 16);
    EXPECT_EQ(geometry->size.cy, 12);
    EXPECT_TRUE(geometry->flags & 1);
}

TEST_F(DetailPreviewTest, DetailBrushesAreLaidWhereTheMagnifierLies)
{
    CDevelopParams settings(1);
    orquil::test::AddBlurringDetailBrush(settings, 64, 48);
    const RECT preview{20, 10, 36, 22};
    ASSERT_TRUE(Preview(preview, settings));
    // The blur area is given in coordinates of the source. An area of 0, 0, 16, 12 would mean that
    // the brush was placed as if the magnifier began at the picture's corner.
    EXPECT_TRUE(orquil::test::SameRect(stages.blurArea, preview))
        << stages.blurArea.left << "," << stages.blurArea.top << "," << stages.blurArea.right << ","
        << stages.blurArea.bottom;
}

TEST(DemosaicWindowTest, WidensWhereTheImageAllows)
{
    DevelopRequest raw;
    raw.isRaw = 1;
    raw.rawSettings.patternRows = raw.rawSettings.patternColumns = 2;
    struct Case {
        const char* name;
        RECT window, widened, inner;
    };
    // Traced for the first case: 10..20 grows to 7..23 both ways. The left drops to 4, and the
    // bottom moves to 24, which is 24 above the image's end at 48. The inner rectangle is the old
    // window seen from the new corner: 10 - 4 = 6 and 10 - 7 = 3.
    const Case cases[] = {
        // 3 out on each side, then the bottom to a multiple of 4 from the image's bottom and the left to one of 4.
        {"inside", {10, 10, 20, 20}, {4, 7, 23, 24}, {6, 3, 16, 13}},
        {"at the top left edge", {0, 0, 8, 8}, {0, 0, 11, 12}, {0, 0, 8, 8}},
        {"at the bottom right edge", {40, 30, 64, 48}, {36, 27, 64, 48}, {4, 3, 28, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT window = c.window, inner{};
        // The window is both input and output: it is widened in place, so each case works on a
        // copy.
        raw.GetDemosaicWindow(SIZE{64, 48}, window, inner);
        EXPECT_EQ(window.left, c.widened.left);
        EXPECT_EQ(window.top, c.widened.top);
        EXPECT_EQ(window.right, c.widened.right);
        EXPECT_EQ(window.bottom, c.widened.bottom);
        EXPECT_EQ(inner.left, c.inner.left);
        EXPECT_EQ(inner.top, c.inner.top);
        EXPECT_EQ(inner.right, c.inner.right);
        EXPECT_EQ(inner.bottom, c.inner.bottom);
    }
    // A request that is not raw has nothing to demosaic, so the window keeps its place.
    DevelopRequest rendered;
    RECT window{10, 10, 20, 20}, inner{};
    rendered.GetDemosaicWindow(SIZE{64, 48}, window, inner);
    EXPECT_EQ(window.left, 10);
    EXPECT_EQ(inner.left, 0);
    EXPECT_EQ(inner.right, 20);
}
