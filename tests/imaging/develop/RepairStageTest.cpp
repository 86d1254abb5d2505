// The repair stage: strokes already recorded at their position are not applied again, a stroke
// with nothing to do keeps its slot, and failures leave the patch cache as it was.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopedSize.h"

#include <gtest/gtest.h>

#include <algorithm>

using orquil::test::RecordingDevelopStages;

namespace {

class RepairStageTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(&stages);
        processor->SetRequest(DevelopRequest{});
        base = Factory().GetDIB(16, 12, 24);
        base->GetScanLine(0)[0] = 0;
        patches = MakeCloneHealCache(base);
    }
    void TearDown() override
    {
        processor.reset();
        patches.reset();
        base = CDIBPtr();
        ImagingTest::TearDown();
    }
    CDIBPtr Replay(const std::vector<std::u16string>& strokes, int active = 1)
    {
        CDevelopParams settings(0);
        settings.CloneHeal.Active = active;
        settings.CloneHeal.strokes = strokes;
        CDIBPtr result;
        return processor->ApplyCloneHeal(result, settings, patches, SIZE{16, 12});
    }
    int Applications() const { return patches->GetImage()->GetScanLine(0)[0]; }

    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
    CDIBPtr base;
    std::shared_ptr<DevelopCloneHealCache> patches;
};

const std::u16string kA = u"1, 0.5,0.5, 0.1, 0.5, 11, 0.2,0.2, 0.5,0.5";
const std::u16string kB = u"1, 0.3,0.3, 0.1, 0.5, 1, 0.6,0.6, 0.3,0.3";
const std::u16string kC = u"1, 0.7,0.2, 0.1, 0.5, 11, 0.1,0.9, 0.7,0.2";
const std::u16string kOutside = u"1, 5.0,5.0, 0.1, 0.5, 1, 0.2,0.2, 5.0,5.0";

} // namespace

TEST_F(RepairStageTest, AnAddedStrokeAppliesOnlyItself)
{
    const CDIBPtr first = Replay({kA, kB});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->GetFlags() & 16);
    EXPECT_EQ(Applications(), 2);
    // The caller's picture is not the one painted on.
    EXPECT_EQ(base->GetScanLine(0)[0], 0);

    stages.strokesTried.clear();
    ASSERT_TRUE(Replay({kA, kB, kC}));
    EXPECT_EQ(stages.strokesTried, std::vector<std::u16string>{kC});
    EXPECT_EQ(Applications(), 3);

    // Nothing new: the recorded image itself, and no work.
    stages.strokesTried.clear();
    EXPECT_TRUE(Replay({kA, kB, kC}) == patches->GetImage());
    EXPECT_TRUE(stages.strokesTried.empty());
}

TEST_F(RepairStageTest, ASkippedStrokeKeepsItsSlot)
{
    stages.skippedStrokes = {kOutside};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Replay({kOutside, kA, kB}));
        // The strokes after the skipped one are applied once, on the first run only.
        EXPECT_EQ(Applications(), 2);
        EXPECT_EQ(patches->GetStroke(1), kA);
        EXPECT_EQ(patches->GetStroke(2), kB);
    }
    // The skipped stroke is tried on every run.
    EXPECT_EQ(std::count(stages.strokesTried.begin(), stages.strokesTried.end(), kOutside), 3);
    EXPECT_EQ(stages.strokesTried.size(), 5u);

    // Once it has something to do it is applied in its own slot, and nothing else again.
    stages.skippedStrokes.clear();
    stages.strokesTried.clear();
    ASSERT_TRUE(Replay({kOutside, kA, kB}));
    EXPECT_EQ(stages.strokesTried, std::vector<std::u16string>{kOutside});
    EXPECT_EQ(Applications(), 3);
}

TEST_F(RepairStageTest, OffFailuresAndRawGamma)
{
    ASSERT_TRUE(Replay({kA}));
    const CDIBPtr kept = patches->GetImage();

    stages.failing = {"ApplyRepairStroke"};
    EXPECT_FALSE(Replay({kA, kB}));
    EXPECT_TRUE(patches->GetImage() == kept);
    EXPECT_EQ(patches->GetStrokeCount(), 1u);
    stages.failing.clear();

    EXPECT_FALSE(Replay({kA, kB}, 0));
    EXPECT_FALSE(patches->GetImage());
    EXPECT_FALSE(Replay({kA}));

    DevelopRequest raw;
    raw.isRaw = 1;
    raw.channelMultipliers = {2.0, 1.0, 1.5, 1.0};
    processor->SetRequest(raw);
    patches = MakeCloneHealCache(Factory().GetDIB(8, 8, 64));
    stages.calls.clear();
    ASSERT_TRUE(Replay({kA}));
    EXPECT_EQ(stages.Stages(), (std::vector<std::string>{"RawGamma", "ApplyRepairStroke", "RawGamma"}));
    EXPECT_EQ(stages.calls[0].option, 0);
    EXPECT_EQ(stages.calls[2].option, 1);
}

TEST(DevelopedSizeTest, ModesOrientationAndFitting)
{
    CDevelopParams cropped(0);
    cropped.Crop.Active = 1;
    cropped.Crop.Right = 0.5;
    cropped.Crop.Bottom = 0.25;
    DevelopRequest request;
    struct Case {
        int mode;
        SIZE expected;
    };
    for (const Case c : {Case{0, {500, 100}}, Case{1, {1000, 400}}, Case{2, {1000, 400}}, Case{3, {500, 100}},
                         Case{4, {1000, 400}}}) {
        const SIZE s = GetDevelopedSize(SIZE{1000, 400}, c.mode, cropped, request);
        EXPECT_EQ(s.cx, c.expected.cx) << c.mode;
        EXPECT_EQ(s.cy, c.expected.cy) << c.mode;
    }
    request.isRaw = 1;
    request.rawSettings.orientation = 90;
    const SIZE turned = GetDevelopedSize(SIZE{1000, 400}, 0, CDevelopParams(1), request);
    EXPECT_EQ(turned.cx, 400);
    EXPECT_EQ(turned.cy, 1000);

    // Without geometry the target itself; with it, a source whose developed picture about fits.
    const DevelopRequest plain;
    const SIZE target{300, 300};
    const SIZE same = GetFittingSourceSize(target, SIZE{1000, 400}, CDevelopParams(0), plain);
    EXPECT_EQ(same.cx, 300);
    EXPECT_EQ(same.cy, 300);
    // 60 per cent is the first step whose crop fits (300 x 60); the answer is the step before it.
    const SIZE fitting = GetFittingSourceSize(target, SIZE{1000, 400}, cropped, plain);
    EXPECT_EQ(fitting.cx, 610);
    EXPECT_EQ(fitting.cy, 244);
}
