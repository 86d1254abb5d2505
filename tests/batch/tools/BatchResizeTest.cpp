// The batch resize tool: the size arithmetic and runs over real files.

#include "batch/tools/CBatchResize.h"
#include "metadata/CMetadataItem.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"

#include <fstream>

namespace {

using batchtest::kJpg;
using batchtest::kPng;
using batchtest::kTif;

using ResizeHost = batchtest::QuietToolHost;

// Creates pictures of known size and runs the tool on them by index. Add appends to entries, which
// the tool reads through a pointer, so the first picture added is file 0.
class BatchResizeTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        tool = std::make_unique<CBatchResize>(&host, &changed, &added, &removed, u"help.chm");
        tool->SetEntries(&entries);
    }
    std::filesystem::path Add(const char* name, std::uint32_t format, int width, int height, int pages = 1)
    {
        const auto path = Folder() / name;
        EXPECT_TRUE(WriteImage(path, format, width, height, pages));
        entries.Add(Entry(path));
        return path;
    }
    ResizeHost host;
    CDirRefTable entries, changed, added, removed;
    std::unique_ptr<CBatchResize> tool;
};

TEST_F(BatchResizeTest, NewSizesByPercentBoxAndPrintSize)
{
    struct Case {
        const char* what;
        int mode;
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // The settings for three modes are given at once and stay as they are; the loop changes the
    // mode and so picks which of them count.
    tool->percent = 50;
    tool->pixelWidth = 800;
    tool->pixelHeight = 600;
    // With the aspect ratio off, both sides come straight from the print size: 6 * 300 = 1800 and
    // 4 * 300 = 1200.
    tool->keepAspectPrint = 0;
    tool->printWidth = 6;
    tool->printHeight = 4;
    tool->resolutionIndex = 3; // 300 dpi
    // Halves round up: 1001 at 50 % is 500.5 and gives 501, 667 gives 334. In the box the smaller
    // factor wins: for 3000 x 4000 it is 600 / 4000 = 0.15, so the width is 450 and not 800.
    const Case cases[] = {
        {"50 %", CBatchResize::PERCENT, 1001, 667, 501, 334},
        {"inside 800 x 600, landscape", CBatchResize::PIXELS, 4000, 3000, 800, 600},
        {"inside 800 x 600, portrait", CBatchResize::PIXELS, 3000, 4000, 450, 600},
        {"6 x 4 in at 300 dpi", CBatchResize::PRINT, 3000, 2000, 1800, 1200},
    };
    for (const Case& c : cases) {
        tool->mode = c.mode;
        const auto size = tool->ComputeNewSize(c.width, c.height);
        ASSERT_TRUE(size) << c.what;
        EXPECT_EQ(size->cx, c.expectedWidth) << c.what;
        EXPECT_EQ(size->cy, c.expectedHeight) << c.what;
    }
    tool->mode = CBatchResize::PIXELS;
    tool->keepAspect = 0;
    // The target of 800 x 600 is larger than 640 x 480, which this rule forbids. No size is
    // returned, and the reason goes into message, a pointer the calls above leave out.
    tool->rule = CBatchResize::ONLY_REDUCE;
    unsigned message = 0;
    EXPECT_FALSE(tool->ComputeNewSize(640, 480, &message));
    EXPECT_EQ(message, 4154u);
}

TEST_F(BatchResizeTest, WritesBesideTheSourceWithThePrintResolution)
{
    const auto source = Add("photo.jpg", kJpg, 60, 40);
    tool->mode = CBatchResize::PRINT;
    tool->keepAspectPrint = 0;
    // At 300 dots per inch, 0.2 inch is 60 pixels and 0.1 inch is 30. The source is 60 x 40, so
    // just the height changes here.
    tool->printWidth = 0.2;
    tool->printHeight = 0.1;
    tool->resolutionIndex = 3;
    tool->output = CBatchResize::BESIDE_SOURCE;
    EXPECT_TRUE(tool->ProcessFile(0));
    const auto output = Folder() / "photo_resized.jpg";
    const auto decoded = Read(output);
    EXPECT_EQ(decoded.width, 60);
    EXPECT_EQ(decoded.height, 30);
    Image image(output.u16string().c_str(), 0);
    ASSERT_EQ(image.ReadAllPageInfo(), 0);
    ASSERT_TRUE(image.SetCurrentPage(0) == 0 && image.Decode(WholePageRequest()));
    const CDIBPtr page = image.GetPageDIB(0);
    ASSERT_TRUE(page.IsValid());
    // 300 dots per inch, as the file's density says it.
    EXPECT_NEAR(page->GetHeader()->biXPelsPerMeter * 0.0254, 300.0, 0.5);
    EXPECT_EQ(Read(source).width, 60) << "the source stays";
    EXPECT_EQ(added.GetCount(), 1);
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchResizeTest, EveryPageIsResizedAndTheSameSizeFails)
{
    const auto tiff = Add("pages.tif", kTif, 40, 20, 3);
    tool->mode = CBatchResize::PERCENT;
    tool->percent = 50;
    tool->output = CBatchResize::REPLACE_SOURCE;
    EXPECT_TRUE(tool->ProcessFile(0));
    const auto decoded = Read(tiff);
    EXPECT_EQ(decoded.pages, 3);
    EXPECT_EQ(decoded.width, 20);

    // The file is already replaced by its 20 pixel version, and 100 % would leave that size
    // unchanged. The tool treats this as a failure and not as a silent success.
    tool->percent = 100;
    EXPECT_FALSE(tool->ProcessFile(0));
    EXPECT_GE(tool->GetErrorList().size(), 1u);
    EXPECT_EQ(Read(tiff).width, 20) << "a failed file stays as it was";
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

// A camera JPEG keeps its interoperability fields, its Photoshop resources beside the IPTC datasets
// and its EXIF thumbnail, which is made again from the resized pixels; a source without a thumbnail
// gets none, and Photoshop's thumbnail, which cannot be made again here, goes.
TEST_F(BatchResizeTest, ACameraFilesThumbnailInteroperabilityAndPhotoshopResourcesSurvive)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool") || !orquil::test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "exiftool or ImageMagick is not installed";
    const auto oldThumbnail = Folder() / "old-thumbnail.jpg";
    // A green picture of 16 x 12, unlike the red and white test picture in both colour and size,
    // so a thumbnail carried over unchanged would be noticed.
    orquil::test::RunProgram({"/usr/bin/convert", "-size", "16x12", "xc:lime", oldThumbnail.string()});
    tool->mode = CBatchResize::PERCENT;
    tool->percent = 50;
    tool->output = CBatchResize::BESIDE_SOURCE;
    // Returns the bare value of one tag without its line end. A tag the file lacks gives an empty
    // text, which is how the missing thumbnail is checked below.
    const auto exif = [](const std::filesystem::path& path, const char* tag) {
        std::string value = orquil::test::RunProgram({"/usr/bin/exiftool", "-s3", "-n", tag, path.string()});
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    };
    for (const bool withThumbnail : {true, false}) {
        SCOPED_TRACE(withThumbnail ? "with a thumbnail" : "without a thumbnail");
        const std::string name = withThumbnail ? "camera" : "plain";
        const auto source = Folder() / (name + ".jpg");
        // Left half red, right half white: a thumbnail of these pixels is told from the old one.
        orquil::test::RunProgram({"/usr/bin/convert", "-size", "640x480", "xc:white", "-fill", "red", "-draw",
                                  "rectangle 0,0 319,479", "-quality", "95", source.string()});
        std::vector<std::string> tags = {"/usr/bin/exiftool", "-q", "-overwrite_original", "-InteropIndex=R98",
                                         "-InteropVersion=0100", "-IPTC:ObjectName=Hut",
                                         "-Photoshop:URL=https://example.org/hut"};
        if (withThumbnail) {
            // With <= exiftool takes the tag's value from the named file.
            tags.push_back("-ThumbnailImage<=" + oldThumbnail.string());
            tags.push_back("-PhotoshopThumbnail<=" + oldThumbnail.string());
        }
        tags.push_back(source.string());
        orquil::test::RunProgram(tags);
        // Makes sure the source really carries the field, since its survival could not be tested
        // otherwise.
        ASSERT_EQ(exif(source, "-InteropIndex"), "R98");
        entries.Add(Entry(source));
        // Entries from the first pass stay in the table, so the file just added is the last one.
        ASSERT_TRUE(tool->ProcessFile(entries.GetCount() - 1));
        const auto output = Folder() / (name + "_resized.jpg");
        EXPECT_EQ(Read(output).width, 320);
        EXPECT_EQ(exif(output, "-InteropIndex"), "R98");
        EXPECT_EQ(exif(output, "-InteropVersion"), "0100");
        EXPECT_EQ(exif(output, "-Photoshop:URL"), "https://example.org/hut");
        EXPECT_EQ(exif(output, "-IPTC:ObjectName"), "Hut");
        EXPECT_EQ(exif(output, "-PhotoshopThumbnail"), "") << "Photoshop's thumbnail of the old pixels goes";
        // Run directly and not through exif, which strips trailing line ends and could cut bytes
        // from binary image data.
        const std::string thumbnail =
            orquil::test::RunProgram({"/usr/bin/exiftool", "-b", "-ThumbnailImage", output.string()});
        if (!withThumbnail) {
            EXPECT_TRUE(thumbnail.empty());
            continue;
        }
        const auto thumbnailFile = Folder() / "written-thumbnail.jpg";
        std::ofstream(thumbnailFile, std::ios::binary) << thumbnail;
        Image image(thumbnailFile.u16string().c_str(), 0);
        ASSERT_EQ(image.ReadAllPageInfo(), 0);
        ASSERT_TRUE(image.SetCurrentPage(0) == 0 && image.Decode(WholePageRequest()));
        const CDIBPtr pixels = image.GetPageDIB(0);
        ASSERT_TRUE(pixels.IsValid());
        // The resized picture is 320 x 240, and the thumbnail keeps its 4 to 3 shape at 160 x 120.
        EXPECT_EQ(pixels->GetWidth(), 160);
        EXPECT_EQ(pixels->GetHeight(), 120);
        // The colours meet at column 80. Columns 20 and 140 lie well inside their halves, away
        // from the blur JPEG leaves at an edge, and the wide limits allow for its losses. Row 60
        // is in the middle, and the row order does not matter for upright halves.
        const BYTE* row = pixels->GetScanLine(60);
        // Blue, green, red: red on the left, white on the right.
        EXPECT_LT(row[3 * 20], 60);
        EXPECT_GT(row[3 * 20 + 2], 200);
        EXPECT_GT(row[3 * 140], 200);
        EXPECT_GT(row[3 * 140 + 1], 200);
    }
}

TEST_F(BatchResizeTest, AnExistingOutputTakesAFreeName)
{
    Add("b.png", kPng, 20, 20);
    // Not a picture at all, just a text that shows whether the file was overwritten.
    std::ofstream(Folder() / "b_resized.png") << "taken";
    tool->mode = CBatchResize::PERCENT;
    tool->overwrite = CBatchResize::NEW_NAME;
    EXPECT_TRUE(tool->ProcessFile(0));
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "b_resized.png"), "taken");
    // The first free name has the number 2. No percentage is set in this test, so the width of 10
    // comes from the tool's default of 50 %.
    EXPECT_EQ(Read(Folder() / "b_resized_2.png").width, 10);
}

} // namespace
