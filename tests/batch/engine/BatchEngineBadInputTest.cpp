// The batch engine over a corrupt file and a cut one: each is logged and left as it was.

#include "batch/engine/BatchEngine.h"
#include "batch/engine/BatchEngineStrings.h"
#include "batch/settings/BatchProfile.h"
#include "tests/batch/BatchFileTestSupport.h"

#include <fstream>

namespace {

using batchtest::kJpg;

// Answers 1 to each message, which lets the run go on to its end.
class QuietHost : public IBatchEngineHost {
public:
    std::intptr_t OnBatchEngineMessage(BatchEngineStatus&) override { return 1; }
};

class BatchEngineBadInputTest : public batchtest::BatchFileTest {};

TEST_F(BatchEngineBadInputTest, CorruptAndCutFilesAreLoggedAndLeftAlone)
{
    // The format source is static and so outlives this test; the last statement takes it away
    // again.
    CBatchOutputOption::SetFormatSource([] { return std::vector<BatchEncoderFormat>{{kJpg, "JPG", "JPEG Image"}}; });
    BatchProfile profile;
    profile.OutputOption.Format = static_cast<int32_t>(kJpg);
    profile.OutputOption.FileNameOption = CBatchOutputOption::KEEP_NAMES;
    profile.OutputOption.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
    profile.OutputOption.SpecificFolder = CString((Folder() / "out").u16string());
    profile.Sepia.Activated = 1;

    const auto corrupt = Folder() / "corrupt.jpg";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // engine opens the file.
    std::ofstream(corrupt) << "not a picture at all";
    const auto whole = Folder() / "whole.jpg";
    ASSERT_TRUE(WriteImage(whole, kJpg, 64, 64));
    const auto cut = Folder() / "cut.jpg";
    {
        const std::string bytes = orquil::test::ReadFile(whole);
        // The first 40 bytes of a real JPEG: the file begins as a picture should, but breaks off
        // long before its pixels.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, 40);
    }
    BatchEngine engine;
    engine.SetSettings(&profile);
    engine.AddEntry(Entry(corrupt));
    engine.AddEntry(Entry(cut));
    // The good file comes last, so its output shows that the engine went on after two failures.
    engine.AddEntry(Entry(whole));
    QuietHost host;
    engine.StartProcessing(BatchEngine::START, &host);
    ASSERT_TRUE(engine.Join(120000));

    // A file without a record gives -1, which can pass neither for the failure status 5 nor for
    // the success status 0.
    EXPECT_EQ(profile.OutputOption.GetRecordStatus(CString(corrupt.u16string())).value_or(-1), 5);
    EXPECT_EQ(profile.OutputOption.GetRecordStatus(CString(cut.u16string())).value_or(-1), 5);
    EXPECT_EQ(profile.OutputOption.GetRecordStatus(CString(whole.u16string())).value_or(-1), 0);
    EXPECT_EQ(orquil::test::ReadFile(corrupt), "not a picture at all");
    EXPECT_EQ(orquil::test::ReadFile(cut).size(), 40u);
    // A failed file must not leave an empty or partial output behind either.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "out" / "corrupt.jpg"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "out" / "cut.jpg"));
    EXPECT_EQ(Read(Folder() / "out" / "whole.jpg").width, 64);
    EXPECT_TRUE(Leftovers(Folder()).empty());
    CBatchOutputOption::SetFormatSource(nullptr);
}

} // namespace
