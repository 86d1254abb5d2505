// The batch rotate tool over real files through the standard plug-in.

#include "batch/tools/CBatchRotate.h"
#include "platform/base/FileAttributes.h"
#include "tests/batch/BatchFileTestSupport.h"

#include <sys/stat.h>

#include <fstream>

namespace {

using batchtest::kJpg;
using batchtest::kPng;

class RotateHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return batchtest::BatchFileTest::EntryOf(path);
    }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return answer; }
    bool ShowMessage(unsigned, bool) override { return true; }
    int answer = 2;
};

class BatchRotateTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        tool = std::make_unique<CBatchRotate>(&host, &changed, &added, &removed, u"help.chm");
    }
    std::filesystem::path Add(const char* name, std::uint32_t format, int width, int height)
    {
        const auto path = Folder() / name;
        EXPECT_TRUE(WriteImage(path, format, width, height));
        entries.Add(Entry(path));
        return path;
    }
    void RunAll(int operation)
    {
        tool->SetEntries(&entries);
        tool->applyToAll = 1;
        tool->operation = operation;
        for (int i = 0; i < tool->GetEntryCount(); ++i)
            tool->ProcessFile(i);
    }

    RotateHost host;
    CDirRefTable entries, changed, added, removed;
    std::unique_ptr<CBatchRotate> tool;
};

TEST_F(BatchRotateTest, TurnsAndMirrorsInPlaceKeepingAttributesAndTime)
{
    const auto jpeg = Add("turn.jpg", kJpg, 32, 16);
    const auto png = Add("turn.png", kPng, 30, 10);
    const auto time = std::filesystem::file_time_type(std::chrono::seconds(1'600'000'000));
    std::filesystem::last_write_time(jpeg, time);
    ::chmod(png.c_str(), 0444);
    host.answer = 1; // yes to all for the read-only file
    tool->keepLastModified = 1;
    RunAll(CBatchRotate::TURN_RIGHT);
    EXPECT_EQ(Read(jpeg).width, 16);
    EXPECT_EQ(Read(jpeg).height, 32);
    EXPECT_EQ(Read(png).width, 10);
    EXPECT_EQ(std::filesystem::last_write_time(jpeg), time);
    EXPECT_NE(GetFileAttributesW(png.u16string()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(changed.GetCount(), 2);
    EXPECT_TRUE(tool->GetErrorList().empty());
    EXPECT_TRUE(Leftovers(Folder()).empty());
    ::chmod(png.c_str(), 0644);
}

TEST_F(BatchRotateTest, ReadOnlySourcesRefusedStayUntouched)
{
    const auto png = Add("locked.png", kPng, 30, 10);
    ::chmod(png.c_str(), 0444);
    host.answer = 3; // no to all
    RunAll(CBatchRotate::TURN_180);
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
    EXPECT_EQ(Read(png).width, 30);
    ::chmod(png.c_str(), 0644);
}

TEST_F(BatchRotateTest, OutputsBesideTheSourceTakeTheSuffixAndAFreeNumber)
{
    const auto png = Add("beside.png", kPng, 30, 10);
    std::ofstream(Folder() / "beside_rotated.png") << "taken";
    tool->outputMode = CBatchRotate::SAME_FOLDER_SUFFIX;
    tool->overwrite = CBatchRotate::NUMBERED;
    RunAll(CBatchRotate::MIRROR);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "beside_rotated.png"), "taken");
    EXPECT_EQ(Read(Folder() / "beside_rotated_2.png").width, 30);
    EXPECT_EQ(Read(png).width, 30);
    EXPECT_EQ(added.GetCount(), 1);
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchRotateTest, NothingToDoLeavesALine)
{
    Add("plain.png", kPng, 8, 8);
    RunAll(CBatchRotate::NONE);
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
    CBatchRotate automatic(&host, &changed, &added, &removed, u"help.chm");
    automatic.SetEntries(&entries);
    automatic.operation = CBatchRotate::AUTOMATIC;
    EXPECT_FALSE(automatic.ProcessFile(0)) << "a PNG without an orientation";
    EXPECT_EQ(automatic.GetErrorList().size(), 1u);
}

TEST(BatchRotateOperations, EachOperationUndoesItsOrientation)
{
    const int expected[10] = {0, 8, 3, 6, 0, 2, 4, 5, 7, 0};
    for (int op = 0; op < 10; ++op)
        EXPECT_EQ(CBatchRotate::OrientationOf(op), expected[op]) << op;
}

} // namespace
