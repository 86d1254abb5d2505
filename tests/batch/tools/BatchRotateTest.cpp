// The batch rotate tool over real files through the standard plug-in.

#include "batch/tools/CBatchRotate.h"
#include "core/RegistrySettings.h"
#include "imageio/Image.h"
#include "platform/base/FileAttributes.h"
#include "platform/registry/Registry.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace {

using batchtest::kJpg;
using batchtest::kPng;

using RotateHost = batchtest::QuietToolHost;

// One tool and three result tables are shared by the fixture, and the extra tools of ToolForOne
// report into the same tables. A test sets its options on the tool first and then calls RunAll.
class BatchRotateTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        tool = std::make_unique<CBatchRotate>(&host, &changed, &added, &removed, u"help.chm");
    }
    // Writes a picture and appends it to the entries, so the order of the calls is the order in
    // which RunAll processes the files. Call it before RunAll, which hands the table to the tool.
    std::filesystem::path Add(const char* name, std::uint32_t format, int width, int height)
    {
        const auto path = Folder() / name;
        EXPECT_TRUE(WriteImage(path, format, width, height));
        entries.Add(Entry(path));
        return path;
    }
    // With applyToAll on, the one operation counts for each entry in place of the choices in
    // files. The result of ProcessFile is dropped here, so tests judge a run by the error list,
    // the tables and the files on disk.
    void RunAll(int operation)
    {
        tool->SetEntries(&entries);
        tool->applyToAll = 1;
        tool->operation = operation;
        for (int i = 0; i < tool->GetEntryCount(); ++i)
            tool->ProcessFile(i);
    }

    /// A tool of its own over the one file, with the operation for all files.
    std::unique_ptr<CBatchRotate> ToolForOne(const std::filesystem::path& path, int operation)
    {
        // A deque keeps references to its elements valid when another is appended at the end, so a
        // tool made by an earlier call still points at its own table. A vector could move the
        // tables when it grows.
        singles.emplace_back().Add(Entry(path));
        auto rotate = std::make_unique<CBatchRotate>(&host, &changed, &added, &removed, u"help.chm");
        rotate->SetEntries(&singles.back());
        rotate->applyToAll = 1;
        rotate->operation = operation;
        return rotate;
    }

    // The tools get pointers to the host and the tables. Members are destroyed in reverse order,
    // so the tool, declared last, goes before what it points to.
    RotateHost host;
    CDirRefTable entries, changed, added, removed;
    std::deque<CDirRefTable> singles;
    std::unique_ptr<CBatchRotate> tool;
};

TEST_F(BatchRotateTest, TurnsAndMirrorsInPlaceKeepingAttributesAndTime)
{
    const auto jpeg = Add("turn.jpg", kJpg, 32, 16);
    const auto png = Add("turn.png", kPng, 30, 10);
    // A fixed time differs from the moment of the run, so a file rewritten without restoring its
    // time would show. It is compared with itself alone, so the epoch of the file clock does not
    // matter.
    const auto time = std::filesystem::file_time_type(std::chrono::seconds(1'600'000'000));
    std::filesystem::last_write_time(jpeg, time);
    ::chmod(png.c_str(), 0444);
    host.answer = 1; // yes to all for the read-only file
    tool->keepLastModified = 1;
    RunAll(CBatchRotate::TURN_RIGHT);
    // A quarter turn swaps the sides: 32 x 16 becomes 16 x 32, and the PNG of 30 x 10 gets a width
    // of 10.
    EXPECT_EQ(Read(jpeg).width, 16);
    EXPECT_EQ(Read(jpeg).height, 32);
    EXPECT_EQ(Read(png).width, 10);
    EXPECT_EQ(std::filesystem::last_write_time(jpeg), time);
    // The turn has to write a file whose write bits were cleared, so the read-only attribute must
    // be back once the run is over.
    EXPECT_NE(GetFileAttributesW(png.u16string()) & FILE_ATTRIBUTE_READONLY, 0u);
    // Written in place, both sources count as changed, the read-only one included.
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
    // The refusal is reported as one line for the one file.
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
    EXPECT_EQ(Read(png).width, 30);
    ::chmod(png.c_str(), 0644);
}

TEST_F(BatchRotateTest, OutputsBesideTheSourceTakeTheSuffixAndAFreeNumber)
{
    const auto png = Add("beside.png", kPng, 30, 10);
    // Takes the first name the suffix would give. Its content is plain text, so a picture written
    // over it would be noticed below.
    std::ofstream(Folder() / "beside_rotated.png") << "taken";
    tool->outputMode = CBatchRotate::SAME_FOLDER_SUFFIX;
    tool->overwrite = CBatchRotate::NUMBERED;
    RunAll(CBatchRotate::MIRROR);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "beside_rotated.png"), "taken");
    // With the plain suffixed name taken, the numbering goes on at 2. Mirroring keeps the sides,
    // so the width is still 30.
    EXPECT_EQ(Read(Folder() / "beside_rotated_2.png").width, 30);
    EXPECT_EQ(Read(png).width, 30);
    // The output is a new file and the source stays as it is, so the result is listed as added.
    EXPECT_EQ(added.GetCount(), 1);
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchRotateTest, AFileThatCannotGoOntoAnOpticalDiscSaysSo)
{
    Add("photo.png", kPng, 30, 10);
    // A named local, so that it lasts until the end of the test and covers the whole run. A
    // temporary would be gone before RunAll.
    const batchtest::OpticalDiscAt disc(Folder() / "disc");
    tool->outputMode = CBatchRotate::OUTPUT_FOLDER;
    tool->outputFolder = (Folder() / "disc" / "gone").u16string(); // no file can be made there
    RunAll(CBatchRotate::MIRROR);
    // Comparing the whole list proves both the wording and that no second line follows for the
    // same failure.
    EXPECT_EQ(tool->GetErrorList(), std::vector<std::u16string>{batchtest::OpticalDiscAt::Line(u"photo.png")});
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchRotateTest, AnOutputFolderMadeForTheRunIsListedAsAdded)
{
    tool->SetEntries(&entries);
    const auto made = Folder() / "made" / "here";
    std::u16string resolved;
    // Neither the folder nor its parent "made" is created by the test, so the call has to make
    // both levels.
    ASSERT_TRUE(tool->ValidateOutputFolder(made.u16string(), std::u16string(), &resolved));
    EXPECT_TRUE(std::filesystem::is_directory(made));
    ASSERT_EQ(added.GetCount(), 1) << "the frame shows the new folder in its parent";
    // Two levels were made but one entry is added, and it names the inner folder that was asked
    // for.
    EXPECT_EQ(added.GetAt(0)->GetPath(), made.u16string());
    // A folder that is there already is not new.
    ASSERT_TRUE(tool->ValidateOutputFolder(made.u16string(), std::u16string(), &resolved));
    EXPECT_EQ(added.GetCount(), 1);
}

TEST_F(BatchRotateTest, NothingToDoLeavesALine)
{
    Add("plain.png", kPng, 8, 8);
    RunAll(CBatchRotate::NONE);
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
    // A second tool has its own error list, so its one line is not mixed up with the line the
    // first tool left for NONE.
    CBatchRotate automatic(&host, &changed, &added, &removed, u"help.chm");
    automatic.SetEntries(&entries);
    automatic.operation = CBatchRotate::AUTOMATIC;
    EXPECT_FALSE(automatic.ProcessFile(0)) << "a PNG without an orientation";
    EXPECT_EQ(automatic.GetErrorList().size(), 1u);
}

/// Orientation and stored width of a JPEG, as exiftool reads them.
std::string OrientationAndWidth(const std::filesystem::path& path)
{
    // The -s3 option prints bare values and -n prints them as numbers, one per line in the order
    // of the arguments. A tag the file lacks gives no line at all.
    std::string text = orquil::test::RunProgram({"/usr/bin/exiftool", "-s3", "-n", "-Orientation", "-ImageWidth",
                                                 path.string()});
    // Joins the lines into one text with a blank after each value: orientation 6 and width 32 read
    // "6 32 ".
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

TEST_F(BatchRotateTest, AutomaticTurnsByTheStoredOrientation)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    struct Case {
        int exifRotate;
        const char* expected;
    };
    // Off: orientation 6 means a turn to the right. On: the decoder shows it turned, and the file is
    // turned the same way rather than losing its turn.
    const Case cases[] = {{0, "1 16 "}, {1, "1 16 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exifRotate);
        // The setting is written before the tool of this round is made and run, so each round
        // works under its own value of ExifRotate.
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd");
        settings.WriteInt(u"ExifRotate", c.exifRotate);
        const auto path = Folder() / ("auto" + std::to_string(c.exifRotate) + ".jpg");
        ASSERT_TRUE(WriteImage(path, kJpg, 32, 16));
        orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6",
                                  path.string()});
        // Checks the starting point: the file is stored 32 wide and merely marked for a turn.
        // Without this, a failed exiftool call would look like a fault of the tool.
        ASSERT_EQ(OrientationAndWidth(path), "6 32 ");
        EXPECT_TRUE(ToolForOne(path, CBatchRotate::AUTOMATIC)->ProcessFile(0));
        // The pixels themselves were turned, which makes the stored width 16, and the orientation
        // is back to 1, so a viewer does not turn the picture a second time.
        EXPECT_EQ(OrientationAndWidth(path), c.expected);
    }
}

/// The picture's coded data: from the first start-of-frame marker on, without the metadata.
std::string CodedPart(const std::string& bytes)
{
    // FF C0 marks a baseline frame. Cutting off what stands before it keeps differing metadata
    // segments out of the comparison. Bytes without that marker give an empty string.
    const std::size_t start = bytes.find("\xFF\xC0");
    return start == std::string::npos ? std::string() : bytes.substr(start);
}

TEST_F(BatchRotateTest, JpegsOfWholeBlocksTurnLosslesslyOthersAreEncodedAgain)
{
    // The reference program is optional: without it the sizes and the error lists are still
    // checked, and just the comparison of coded data is left out.
    const bool haveJpegtran = orquil::test::HaveProgram("/usr/bin/jpegtran");
    struct Case {
        int width, height, operation, force;
        bool done;
        int turnedWidth, turnedHeight;
        bool lossless;
    };
    // 32 and 16 are both multiples of 16, so the blocks can be moved as they are. 30 and 10 are
    // multiples of neither 8 nor 16, which leaves partial blocks at the edges.
    const Case cases[] = {
        {32, 16, CBatchRotate::TURN_RIGHT, 0, true, 16, 32, true},
        {30, 10, CBatchRotate::TURN_RIGHT, 0, true, 10, 30, false}, // decoded and encoded again
        {30, 10, CBatchRotate::MIRROR, 0, true, 30, 10, false},
        {30, 10, CBatchRotate::TURN_LEFT_MIRROR, 0, true, 10, 30, false},
        // Forced: the lossless transform, which keeps the edge blocks by encoding the picture again.
        {30, 10, CBatchRotate::TURN_RIGHT, 1, true, 10, 30, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const auto path = Folder() / ("case" + std::to_string(index++) + ".jpg");
        ASSERT_TRUE(WriteImage(path, kJpg, c.width, c.height));
        // The turn replaces the file in place, so the bytes needed for the reference are read
        // before it.
        const std::string before = orquil::test::ReadFile(path);
        const auto rotate = ToolForOne(path, c.operation);
        rotate->forceLossless = c.force;
        EXPECT_EQ(rotate->ProcessFile(0), c.done);
        EXPECT_EQ(rotate->GetErrorList().size(), c.done ? 0u : 1u);
        EXPECT_EQ(Read(path).width, c.turnedWidth);
        EXPECT_EQ(Read(path).height, c.turnedHeight);
        if (!c.done) {
            EXPECT_EQ(orquil::test::ReadFile(path), before) << "a refused turn leaves the file as it was";
        }
        if (c.lossless && haveJpegtran) {
            const auto reference = Folder() / "reference.jpg";
            const auto original = Folder() / "original.jpg";
            // The stream is a temporary and closes at the end of this statement, so the copy is
            // complete on disk before jpegtran opens it.
            std::ofstream(original, std::ios::binary) << before;
            // Rotating by 90 is clockwise and matches TURN_RIGHT, the operation of the case marked
            // lossless. With -perfect the program fails rather than leave edge blocks unturned.
            orquil::test::RunProgram({"/usr/bin/jpegtran", "-rotate", "90", "-perfect", "-outfile", reference.string(),
                                      original.string()});
            // Equal coded data means the coefficients were moved and not quantised again. A
            // picture that was decoded and encoded would merely look alike.
            EXPECT_EQ(CodedPart(orquil::test::ReadFile(path)), CodedPart(orquil::test::ReadFile(reference)));
            std::filesystem::remove(reference);
            std::filesystem::remove(original);
        }
    }
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

/// Width and height of every page.
std::vector<std::pair<int, int>> PageSizes(const std::filesystem::path& path)
{
    Image image(path.u16string().c_str(), 0);
    std::vector<std::pair<int, int>> sizes;
    // The page information has to be read before the count and the sizes are asked for. A failure
    // gives an empty list, which matches none of the expected ones.
    if (image.ReadAllPageInfo() != 0)
        return sizes;
    for (int page = 0; page < image.GetPageCount(); ++page)
        sizes.emplace_back(image.GetWidth(page), image.GetHeight(page));
    return sizes;
}

TEST_F(BatchRotateTest, AllPagesTurnsEveryPageOfATiffElseOnlyTheFirst)
{
    using Sizes = std::vector<std::pair<int, int>>;
    // Each file has three pages of 24 x 16, so a page of 16 x 24 was turned and one of 24 x 16 was
    // left alone.
    struct Case {
        int operation, allPages;
        Sizes expected;
    };
    // A quarter turn goes through the turn by angle, a turn with a mirror through the upright
    // transform: both honour the choice.
    const Case cases[] = {
        {CBatchRotate::TURN_RIGHT, 0, {{16, 24}, {24, 16}, {24, 16}}},
        {CBatchRotate::TURN_RIGHT, 1, {{16, 24}, {16, 24}, {16, 24}}},
        {CBatchRotate::TURN_LEFT_MIRROR, 0, {{16, 24}, {24, 16}, {24, 16}}},
        {CBatchRotate::TURN_LEFT_MIRROR, 1, {{16, 24}, {16, 24}, {16, 24}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const auto path = Folder() / ("pages" + std::to_string(index++) + ".tif");
        ASSERT_TRUE(WriteImage(path, batchtest::kTif, 24, 16, 3));
        const auto rotate = ToolForOne(path, c.operation);
        rotate->allPages = c.allPages;
        EXPECT_TRUE(rotate->ProcessFile(0));
        EXPECT_EQ(PageSizes(path), c.expected);
    }

    // One file's own choice, when each file has its own.
    const auto path = Folder() / "own.tif";
    ASSERT_TRUE(WriteImage(path, batchtest::kTif, 24, 16, 2));
    CDirRefTable two;
    two.Add(Entry(path));
    two.Add(Entry(path));
    CBatchRotate rotate(&host, &changed, &added, &removed, u"help.chm");
    // The table is handed over here instead of through SetEntries, and it must be there before
    // files is indexed below.
    rotate.LoadSettings(u"Software\\ZEL Systems\\Orquil Vantor\\70", Folder().u16string(), &two);
    // Set after the settings are loaded, so that a loaded value cannot replace it. With it off,
    // files[0] decides what happens to the first entry.
    rotate.applyToAll = 0;
    // The operation comes first, then the choice of all pages; both pages of the file therefore
    // end up 16 x 24.
    rotate.files[0] = {CBatchRotate::TURN_RIGHT, 1};
    EXPECT_TRUE(rotate.ProcessFile(0));
    EXPECT_EQ(PageSizes(path), (Sizes{{16, 24}, {16, 24}}));
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchRotateTest, KeepMetadataOffDropsTheFieldsButNeverLeavesAStaleTurn)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    struct Case {
        int width, height, keepMetadata;
        const char* expected; ///< Orientation, Artist, ImageWidth as exiftool prints them
    };
    const Case cases[] = {
        // Whole blocks: the lossless turn keeps the file's markers; the orientation is reset
        // either way, as the turn would otherwise be applied twice.
        {32, 16, 1, "1 Ann 16 "},
        {32, 16, 0, "1 Ann 16 "},
        // Decoded and encoded again: without keep metadata nothing is carried over.
        {30, 10, 1, "1 Ann 10 "},
        {30, 10, 0, "10 "},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const auto path = Folder() / ("meta" + std::to_string(index++) + ".jpg");
        ASSERT_TRUE(WriteImage(path, kJpg, c.width, c.height));
        // Orientation 3 stands for half a turn. Left in the file after the turn, it would make
        // viewers show the picture upside down.
        orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Orientation=3",
                                  "-Artist=Ann", path.string()});
        const auto rotate = ToolForOne(path, CBatchRotate::TURN_RIGHT);
        // Keeps the 30 x 10 pictures on the path that decodes and encodes, where keepMetadata
        // makes the difference.
        rotate->forceLossless = 0;
        rotate->keepMetadata = c.keepMetadata;
        EXPECT_TRUE(rotate->ProcessFile(0));
        std::string text = orquil::test::RunProgram(
            {"/usr/bin/exiftool", "-s3", "-n", "-Orientation", "-Artist", "-ImageWidth", path.string()});
        std::replace(text.begin(), text.end(), '\n', ' ');
        // Tags that were dropped print no line, so "10 " is the width alone, while "1 Ann 10 " has
        // all three values.
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST(BatchRotateOperations, EachOperationUndoesItsOrientation)
{
    // The index is the operation and the value the orientation it undoes. Orientations 2 to 8
    // appear once each; 0 stands at 0, 4 and 9, the operations that undo none. Orientation 6 at
    // index 3 is the one the automatic mode answers with a turn to the right.
    const int expected[10] = {0, 8, 3, 6, 0, 2, 4, 5, 7, 0};
    for (int op = 0; op < 10; ++op)
        EXPECT_EQ(CBatchRotate::OrientationOf(op), expected[op]) << op;
}

} // namespace
