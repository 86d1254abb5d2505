// The batch filter tool with a recording filter sheet: output names, the settings each file is
// filtered with, skipped files, existing outputs and what it stores.

#include "batch/tools/CBatchFilter.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"

#include <fstream>

namespace {

/// Brightens every byte by the number its settings text holds, and notes the texts it was given.
class AddingSheet : public IBatchFilterSheet {
public:
    // The text is noted before it is parsed. An empty one means an amount of 0; one that does not
    // start with a number makes std::stoi throw, so tests must give digits.
    bool SetParameterText(const std::u16string& text) override
    {
        texts.push_back(text);
        m_amount = text.empty() ? 0 : std::stoi(orquil::text::Utf16ToUtf8(text));
        return true;
    }
    std::u16string GetParameterText() const override { return {}; }
    // An invalid picture is how this sheet reports a failure or a cancelled run; a missing
    // progress function counts as permission to go on. The work is done on a copy, so the caller's
    // picture keeps its pixels.
    CDIBPtr Filter(const CDIBPtr& image, const std::function<bool()>& progress) override
    {
        if (fail || (progress && !progress()))
            return CDIBPtr();
        CDIBPtr copy = CopyDIBForProcessing(image);
        for (int y = 0; y < copy->GetHeight(); ++y) {
            // Rows are found by the stride, as a row may be longer than its pixels.
            BYTE* row = copy->GetBits() + static_cast<std::ptrdiff_t>(y) * copy->GetStride();
            // Three bytes for each pixel, so the copy is taken to be 24 bits deep. The sum is
            // formed as int and capped before the cast: 250 + 10 gives 255, where a plain byte
            // would wrap to 4.
            for (int x = 0; x < copy->GetWidth() * 3; ++x)
                row[x] = static_cast<BYTE>(std::min(255, row[x] + m_amount));
        }
        bitCounts.push_back(image->GetBitCount());
        return copy;
    }
    std::vector<std::u16string> texts;
    std::vector<int> bitCounts;
    bool fail = false;

private:
    int m_amount = 0;
};

// Each test makes its own tool on the stack, from the host, lists and sheet kept here. The tool is
// therefore gone before the members it points to.
class BatchFilterTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        keyPath = u"Software\\ZEL Systems\\BatchFilterTest\\" +
                  orquil::text::Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The key carries the running test's name, so tests do not see each other's settings. It
        // is deleted here as well as in TearDown, in case an earlier run ended before it could
        // clean up.
        RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str());
    }
    void TearDown() override { RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str()); }

    std::filesystem::path AddPicture(const char* name)
    {
        const auto path = Folder() / name;
        EXPECT_TRUE(WriteImage(path, batchtest::kPng, 12, 6));
        entries.Add(Entry(path));
        return path;
    }
    // Gives -1 for a file that cannot be read or decoded, otherwise a byte from 0 to 255. Source
    // and output are read the same way, so it does not matter which pixel comes first in the
    // buffer.
    static int FirstByte(const std::filesystem::path& path)
    {
        Image image(path.u16string().c_str(), 0);
        if (image.ReadAllPageInfo() != 0 || !image.Decode(WholePageRequest()))
            return -1;
        const CDIBPtr pixels = image.GetPageDIB(0);
        return pixels.IsValid() ? pixels->GetBits()[0] : -1;
    }

    batchtest::QuietToolHost host;
    CDirRefTable entries, changed, added, removed;
    std::u16string keyPath;
    AddingSheet sheet;
};

// Nothing is stored at first, so the first checks show the defaults: beside the source, with the
// filter's suffix. The other two modes keep the file name and differ only in the folder.
TEST_F(BatchFilterTest, OutputsGoBesideTheSourceUnderTheFiltersNameOrIntoTheFolder)
{
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"/out", &entries);
    EXPECT_EQ(tool.output, CBatchFilter::BESIDE_SOURCE);
    EXPECT_EQ(tool.outputFolder, u"/out") << "the caller's folder when none is stored";
    EXPECT_EQ(tool.MakeOutputPath(u"/a/photo.jpg"), u"/a/photo_exposure.jpg");
    tool.output = CBatchFilter::OUTPUT_FOLDER;
    EXPECT_EQ(tool.MakeOutputPath(u"/a/photo.jpg"), u"/out/photo.jpg");
    tool.output = CBatchFilter::REPLACE_SOURCE;
    EXPECT_EQ(tool.MakeOutputPath(u"/a/photo.jpg"), u"/a/photo.jpg");

    // Stored under the filter's name, the two keep switches shared by all filters.
    tool.output = CBatchFilter::OUTPUT_FOLDER;
    tool.overwrite = CBatchFilter::NEW_NAME;
    tool.keepMetadata = 0;
    tool.outputFolder = u"/elsewhere";
    tool.SaveSettings();
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, keyPath.c_str());
    // These are the raw stored numbers: 2 for the output folder and 3 for a new name. Renumbering
    // the enums would change the meaning of settings already saved, and this is where it would
    // show. The metadata switch has no filter prefix because all filters share it.
    EXPECT_EQ(key.ReadInt(u"EXPOSUREBatchFilterFileOutput", -1), 2);
    EXPECT_EQ(key.ReadInt(u"EXPOSUREBatchFilterOverwrite", -1), 3);
    EXPECT_EQ(key.ReadInt(u"BatchFilterSaveMetadata", -1), 0);
    CBatchFilter again(&host, &changed, &added, &removed, u"help.chm");
    // The same fallback /out is offered again, so getting /elsewhere shows that a stored folder
    // wins over the caller's.
    again.LoadSettings(keyPath, u"/out", &entries);
    EXPECT_EQ(again.outputFolder, u"/elsewhere");
    EXPECT_EQ(again.overwrite, CBatchFilter::NEW_NAME);
}

TEST_F(BatchFilterTest, AFileThatCannotGoOntoAnOpticalDiscSaysSo)
{
    AddPicture("photo.png");
    const batchtest::OpticalDiscAt disc(Folder() / "disc");
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    tool.SetSheet(&sheet);
    tool.output = CBatchFilter::OUTPUT_FOLDER;
    tool.outputFolder = (Folder() / "disc" / "gone").u16string(); // no file can be made there
    EXPECT_FALSE(tool.ProcessFile(0, {}));
    EXPECT_EQ(tool.GetErrorList(), std::vector<std::u16string>{batchtest::OpticalDiscAt::Line(u"photo.png")});
}

// The pictures are queued before LoadSettings, which picks sameForAll from the list it is given.
// perFile runs parallel to the entries, and its texts count only once sameForAll is 0.
TEST_F(BatchFilterTest, EachFileIsFilteredWithItsOwnSettingsAndSkippedFilesStayUnwritten)
{
    const auto a = AddPicture("a.png");
    const auto b = AddPicture("b.png");
    const auto c = AddPicture("c.png");
    const int before = FirstByte(a);
    ASSERT_GE(before, 0);
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    EXPECT_EQ(tool.sameForAll, 1) << "more than one file";
    tool.SetSheet(&sheet);
    tool.sameForAll = 0;
    tool.perFile[0].text = u"10";
    tool.perFile[1].text = u"30";
    tool.perFile[2].skip = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tool.ProcessFile(i));
    // Two texts for three files: the skipped one never reaches the sheet. It still returns true
    // and adds no error line, so skipping counts as success.
    EXPECT_EQ(sheet.texts, (std::vector<std::u16string>{u"10", u"30"}));
    // The cap repeats the sheet's own, so the check holds for any starting value: 100 becomes 110,
    // 250 becomes 255.
    EXPECT_EQ(FirstByte(Folder() / "a_exposure.png"), std::min(255, before + 10));
    EXPECT_EQ(FirstByte(Folder() / "b_exposure.png"), std::min(255, FirstByte(b) + 30));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "c_exposure.png"));
    EXPECT_EQ(FirstByte(a), before) << "the source is kept";
    EXPECT_TRUE(tool.GetErrorList().empty());
    EXPECT_EQ(added.GetCount(), 2);
    EXPECT_TRUE(Leftovers(Folder()).empty());
    (void)c;
}

TEST_F(BatchFilterTest, AnExistingOutputTakesTheNextFreeNumberAndAFailedFilterWritesNothing)
{
    const auto a = AddPicture("a.png");
    // The old output is 4 pixels wide and a new one would be 12, so the width alone tells whether
    // it was overwritten.
    ASSERT_TRUE(WriteImage(Folder() / "a_exposure.png", batchtest::kPng, 4, 4));
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    tool.SetSheet(&sheet);
    tool.commonSettings = u"5";
    tool.overwrite = CBatchFilter::NEW_NAME;
    EXPECT_TRUE(tool.ProcessFile(0));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "a_exposure_2.png"));
    EXPECT_EQ(Read(Folder() / "a_exposure.png").width, 4) << "the old output stays";

    // Replacing the source: a failed filter leaves it as it was and says so once.
    tool.output = CBatchFilter::REPLACE_SOURCE;
    // The sheet now returns an invalid picture. In this mode the output path is the source itself,
    // so nothing may be written before the filter has succeeded.
    sheet.fail = true;
    const auto sizeBefore = std::filesystem::file_size(a);
    EXPECT_FALSE(tool.ProcessFile(0));
    EXPECT_EQ(std::filesystem::file_size(a), sizeBefore);
    ASSERT_EQ(tool.GetErrorList().size(), 1u);
    // rfind with position 0 can only match at the very start, so this asks whether the line begins
    // with the file's name.
    EXPECT_EQ(tool.GetErrorList()[0].rfind(u"a.png : ", 0), 0u);
    EXPECT_TRUE(Leftovers(Folder()).empty());

    // A file that cannot be read is a line, nothing more.
    std::filesystem::path broken = Folder() / "broken.png";
    { std::ofstream(broken) << "not a picture"; }
    CDirRefTable one;
    one.Add(Entry(broken));
    tool.SetEntries(&one);
    // The sheet works again, so the failure below can only come from reading the file. The error
    // list is kept when the entries are exchanged, hence two lines in all.
    sheet.fail = false;
    EXPECT_FALSE(tool.ProcessFile(0));
    EXPECT_EQ(tool.GetErrorList().size(), 2u);
}

} // namespace
