// The batch engine running the text overlay, the watermark, local contrast and brightness over
// real files: statuses, sizes, and a watermark without a picture logged as a failed step.

#include "batch/engine/BatchEngine.h"
#include "batch/engine/BatchEngineStrings.h"
#include "batch/settings/BatchProfile.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"

namespace {

using batchtest::kPng;

// Counts the final images and answers 1 to every message, so no run is held up by its host.
class QuietHost : public IBatchEngineHost {
public:
    std::intptr_t OnBatchEngineMessage(BatchEngineStatus& status) override
    {
        if (status.event == ID_FINAL_IMAGE_AVAILABLE)
            ++finals;
        return 1;
    }
    // Atomic, so that the count can be raised on the engine's worker and read on the test's
    // thread.
    std::atomic<int> finals{0};
};

class OverlayEngineTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
        // The format source is static and outlives the fixture, so TearDown sets it back to null.
        // PNG is the one format offered.
        CBatchOutputOption::SetFormatSource([] { return std::vector<BatchEncoderFormat>{{kPng, "PNG", "PNG Image"}}; });
        profile = std::make_unique<BatchProfile>();
        profile->OutputOption.Format = static_cast<int32_t>(kPng);
        profile->OutputOption.FileNameOption = CBatchOutputOption::KEEP_NAMES;
        profile->OutputOption.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
        profile->OutputOption.SpecificFolder = u"out";
        // The engine gets a plain pointer and the fixture keeps ownership. Tests go on changing
        // the profile after this call and before Run.
        engine.SetSettings(profile.get());
    }
    void TearDown() override
    {
        // The worker may still be using the profile if Run gave up waiting, so it is joined before
        // the members are destroyed.
        engine.Join();
        CBatchOutputOption::SetFormatSource(nullptr);
    }

    // With write set to false the entry names a file that does not exist. The check on writing is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::filesystem::path AddFile(const char* name, bool write = true)
    {
        const auto path = Folder() / name;
        if (write) {
            EXPECT_TRUE(WriteImage(path, kPng, 60, 40));
        }
        engine.AddEntry(Entry(path));
        return path;
    }

    void Run(IBatchEngineHost& host)
    {
        engine.StartProcessing(BatchEngine::START, &host);
        // The ASSERT ends only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(engine.Join(120000)) << "the worker did not end";
    }

    int StatusOf(const std::filesystem::path& path) const
    {
        // A file without a record gives -1, which cannot be mistaken for the statuses 0 and 5 that
        // the tests expect.
        return profile->OutputOption.GetRecordStatus(CString(path.u16string())).value_or(-1);
    }

    int FailedRowsFor(const std::filesystem::path& path) const
    {
        // Log rows hold the status as text, so the comparison uses the loaded string, not a
        // number.
        const CString failed(orquil::lang::LoadString(IDS_BATCH_STATUS_FAILED));
        int rows = 0;
        for (const auto& row : profile->OutputOption.GetLog())
            if (row->file == CString(path.u16string()) && row->status == failed)
                ++rows;
        return rows;
    }

    // Declared before the engine, so it is destroyed after it and the engine's pointer stays valid
    // to the end.
    std::unique_ptr<BatchProfile> profile;
    BatchEngine engine;
};

TEST_F(OverlayEngineTest, RotatesResizesWithBarsAndStampsTextOverThreeFilesOneMissing)
{
    profile->Rotate.Activated = 1;
    profile->Rotate.Option = CBatchProRotate::RIGHT_90;
    profile->Rotate.Angle = 90.0;
    profile->Resize.Activated = 1;
    profile->Resize.type = CBatchProResize::PIXEL_DIMENSIONS;
    profile->Resize.pixelWidth = 50;
    profile->Resize.pixelHeight = 50;
    // Turned by 90 degrees, 60 x 40 becomes 40 x 60. Fitted into 50 x 50 that is about 33 x 50,
    // and only the bars bring the width to 50.
    profile->Resize.aspectHandling = CBatchProResize::ADD_BARS;
    profile->TextOverlay.Activated = 1;
    profile->TextOverlay.Text.value = u"Trip";
    profile->TextOverlay.Text.Font.facename = u"DejaVu Sans";
    const auto a = AddFile("a.png");
    const auto missing = AddFile("missing.png", false);
    const auto c = AddFile("c.png");
    QuietHost host;
    Run(host);

    // The missing file, placed between two good ones, yields no final image and must not stop the
    // third.
    EXPECT_EQ(host.finals.load(), 2);
    for (const char* name : {"a.png", "c.png"}) {
        const auto decoded = Read(Folder() / "out" / name);
        EXPECT_EQ(decoded.width, 50) << name;
        EXPECT_EQ(decoded.height, 50) << name;
    }
    EXPECT_EQ(StatusOf(a), 0);
    EXPECT_EQ(StatusOf(missing), 5);
    EXPECT_EQ(StatusOf(c), 0);
    EXPECT_EQ(FailedRowsFor(a), 0);
    EXPECT_EQ(FailedRowsFor(missing), 2) << "logged by the processing and by the saving step";
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(OverlayEngineTest, AWatermarkRunsAndOneWithoutAPictureFailsItsStep)
{
    profile->ImageOverlay.Activated = 1;
    CDIBPtr mark = CDIBFactory::Acquire()->GetDIB(8, 8, 24);
    // Every byte at 255 makes the mark plain white.
    std::memset(mark->GetBits(), 255, mark->GetImageSize());
    profile->ImageOverlay.Image.SetImage(mark);
    profile->ImageOverlay.Image.ApplyAlphaChannel = 0;
    profile->ImageOverlay.Misc.Width = 8;
    profile->ImageOverlay.Misc.Height = 8;
    const auto a = AddFile("a.png");
    QuietHost host;
    Run(host);
    EXPECT_EQ(StatusOf(a), 0);
    EXPECT_EQ(FailedRowsFor(a), 0);
    EXPECT_EQ(Read(Folder() / "out" / "a.png").width, 60);

    // The overlay stays activated, so the step still runs and has to fail for want of a picture.
    profile->ImageOverlay.Image.SetImage(CDIBPtr());
    std::filesystem::remove_all(Folder() / "out");
    QuietHost second;
    // The entry from the first run is processed again without being added anew. That run logged no
    // failure, so the single failed row below belongs to this one.
    Run(second);
    EXPECT_EQ(StatusOf(a), 5);
    EXPECT_EQ(FailedRowsFor(a), 1);
}

TEST_F(OverlayEngineTest, LocalContrastAndBrightnessRunInTheChain)
{
    profile->Lce.Activated = 1;
    profile->Lce.UseAutoSettings = 1;
    profile->Exposure.Activated = 1;
    profile->Exposure.CurrentTab = CBatchExposure::TAB_BRIGHTNESS;
    profile->Exposure.Exposure = 50;
    const auto a = AddFile("a.png");
    // A second file shows that both filters can run again within the same batch.
    const auto b = AddFile("b.png");
    QuietHost host;
    Run(host);
    EXPECT_EQ(host.finals.load(), 2);
    EXPECT_EQ(StatusOf(a), 0);
    EXPECT_EQ(StatusOf(b), 0);
    EXPECT_EQ(FailedRowsFor(a) + FailedRowsFor(b), 0);
    // The engine works on the fixture's own profile, so the written value can be read here after
    // the run.
    EXPECT_EQ(profile->Lce.ColorBoost, 67) << "the automatic values were written back";
    EXPECT_EQ(Read(Folder() / "out" / "b.png").width, 60);
}

} // namespace
