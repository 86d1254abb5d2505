// The repair tab's render: the cached view image, and the rectangle under a stroke being painted.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

using orquil::test::RecordingDevelopStages;

namespace {

class RepairChainTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(&stages);
        view = Factory().GetDIB(40, 30, 24);
        orquil::test::FillRandom(view, 4);
    }
    void TearDown() override
    {
        processor.reset();
        view = CDIBPtr();
        ImagingTest::TearDown();
    }
    DevelopRequest Request(int final = 0)
    {
        DevelopRequest r;
        r.mode = 4;
        r.final = final;
        r.viewSource = view;
        r.fullSource = view;
        return r;
    }
    CDIBPtr Render(const DevelopRequest& request, CDevelopParams settings)
    {
        processor->SetRequest(request);
        CDIBPtr out;
        return processor->Run(out, view, settings);
    }
    CDevelopParams Painting(RECT rect, POINT source, POINT target)
    {
        CDevelopParams s(0);
        s.CloneHeal.Active = 1;
        s.CloneHeal.strokeMask = Factory().GetDIB(40, 30, 8);
        s.CloneHeal.strokeRect = rect;
        s.CloneHeal.strokeSourcePoint = source;
        s.CloneHeal.strokeTargetPoint = target;
        return s;
    }
    int Tunes() const
    {
        const auto names = stages.Stages();
        return static_cast<int>(std::count(names.begin(), names.end(), "Tune"));
    }

    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
    CDIBPtr view;
};

} // namespace

TEST_F(RepairChainTest, TheViewIsCachedAndNeverHandedOut)
{
    const CDIBPtr out = Render(Request(), CDevelopParams(0));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetWidth(), 40);
    EXPECT_EQ(processor->GetStatus(), 1);
    const CDIBPtr cache = processor->Cache(DevelopCache::Repair);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetName(), u"DevelopMode.RepairCache");
    EXPECT_FALSE(out == cache);
    EXPECT_EQ(Tunes(), 1);

    // A final render uses the cache it finds.
    ASSERT_TRUE(Render(Request(1), CDevelopParams(0)));
    EXPECT_EQ(Tunes(), 1);
}

TEST_F(RepairChainTest, AStrokeRendersOnlyItsRectangle)
{
    // The live stroke is no part of the settings the caches are checked against.
    CDevelopParams committed(0);
    committed.CloneHeal.Active = 1;
    ASSERT_TRUE(Render(Request(), committed));
    const CDIBPtr cache = processor->Cache(DevelopCache::Repair);

    // Source 10 pixels left of the target, partly off the picture: clipped, not refused.
    const CDIBPtr stroke = Render(Request(), Painting(RECT{5, 5, 15, 12}, POINT{0, 5}, POINT{10, 5}));
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->GetWidth(), 10);
    EXPECT_EQ(stroke->GetHeight(), 7);
    EXPECT_TRUE(processor->Cache(DevelopCache::Repair) == cache);
    EXPECT_EQ(Tunes(), 1);

    // A source wholly outside the picture gives no image and leaves the cache.
    EXPECT_FALSE(Render(Request(), Painting(RECT{5, 5, 15, 12}, POINT{0, 5}, POINT{30, 5})));
    EXPECT_TRUE(processor->Cache(DevelopCache::Repair) == cache);
    EXPECT_FALSE(Render(Request(), Painting(RECT{5, 5, 5, 12}, POINT{0, 5}, POINT{1, 5})));
}
