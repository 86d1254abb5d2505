// Auto exposure of real JPEG and TIFF files in place: every page corrected as the clip points of
// its own histogram say, the orientation made upright, read-only kept, and a failed replacement
// leaving the original byte for byte.
#include "tests/imageio/document/DocumentTestSupport.h"

#include "imageio/AutoExposeImageFile.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/AutoExposureCorrection.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/Levels.h"
#include "imaging/RotateDIB.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace orquil::test;

namespace {

/// Values squeezed into the middle of the range, so that the correction stretches them.
CDIBPtr DullPicture3(int width, int height, int seed)
{
    // Each modulus bounds what is added to its base, so the three channels span 70 to 159, 80 to
    // 149 and 60 to 159. No sample comes near 0 or 255, which leaves room for the correction at
    // both ends. The seed shifts the pattern, so the seeds 0, 17 and 34 used for the three-page
    // file give different pages.
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<BYTE>(70 + (x * 3 + seed) % 90);
            row[3 * x + 1] = static_cast<BYTE>(80 + (y * 2 + seed) % 70);
            row[3 * x + 2] = static_cast<BYTE>(60 + ((x ^ y) + seed) % 100);
        }
    }
    return dib;
}

// The whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadExposedBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Every page of the file decoded at 24 bits.
std::vector<CDIBPtr> DecodeExposedPages(const std::filesystem::path& path)
{
    std::vector<CDIBPtr> pages;
    Image image(U16(path).c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return pages;
    // A reported count below 1 is taken as one page.
    for (int page = 0; page < std::max(image.GetPageCount(), 1); ++page) {
        ImageDecodeRequest request = WholePageRequest();
        request.bitsPerPixel = 24;
        // One page that fails to decode empties the whole result, so the size checks in the tests
        // fail instead of a partial list being compared.
        if (image.SetCurrentPage(page) != 0 || !image.Decode(request))
            return {};
        pages.push_back(CDIBFactory::Acquire()->CopyDIB(image.GetPageDIB(page)));
    }
    return pages;
}

bool SameExposedPixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetBitCount() != b->GetBitCount())
        return false;
    // Both pictures have the same size and depth by now, so a row length worked out from one holds
    // for the other. Only pixel bytes count: 26 pixels at 24 bits make 26 * 24 / 8 = 78 bytes, and
    // whatever pads the row is left out.
    const std::size_t rowBytes = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

class AutoExposeFile : public DocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because it sets the flag that HasStandardDecoder
        // reads. GTEST_SKIP then leaves SetUp and keeps the test body from running, while TearDown
        // still runs.
        DocumentTest::SetUp();
        if (!HasStandardDecoder())
            GTEST_SKIP() << "the standard decoder IDE_ZELStd.qxm is not built";
        std::filesystem::create_directories(DataFolder());
    }
};

TEST_F(AutoExposeFile, EveryPageOfATiffIsCorrectedAsItsHistogramPredicts)
{
    const auto path = DataFolder() / "three.tif";
    {
        // The inner block destroys the encoder before the file is read back. The pages are 40, 48
        // and 56 pixels wide, so a swapped, dropped or repeated page fails the comparison.
        ImageEncoder encoder;
        ASSERT_EQ(encoder.Start(MakeFormatId("TIFF"), U16(path).c_str(), ImageEncoder::ExistingPages::Replace), 0);
        for (int page = 0; page < 3; ++page) {
            const CDIBPtr dib = DullPicture3(40 + page * 8, 30, page * 17);
            EncodeImageRecord record{};
            record.header = dib->GetHeader();
            record.bits = dib->GetBits();
            record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
            ASSERT_EQ(encoder.EncodePage(page, 1, &record, nullptr, nullptr, nullptr), 0);
        }
        ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
    }
    // The reference is taken from the file as it decodes before the call under test rewrites it,
    // then corrected in memory page by page. The exact comparison further down therefore needs the
    // pages to be written without loss.
    std::vector<CDIBPtr> expected = DecodeExposedPages(path);
    ASSERT_EQ(expected.size(), 3u);
    for (CDIBPtr& page : expected)
        ASSERT_EQ(AutoExposureCorrection(page, kAutoExposureDarkPercent, kAutoExposureLightPercent), 1);
    ::chmod(path.c_str(), 0444);

    ASSERT_TRUE(AutoExposeImageFile(U16(path), true));

    const std::vector<CDIBPtr> written = DecodeExposedPages(path);
    ASSERT_EQ(written.size(), 3u);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_TRUE(SameExposedPixels(written[i], expected[i])) << "page " << i;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which were set to 0444 just
    // before the call.
    EXPECT_EQ(info.st_mode & 0777, 0444u) << "read-only stays";
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
        EXPECT_EQ(entry.path().filename(), "three.tif") << "no temporary file is left";
}

TEST_F(AutoExposeFile, AJpegComesOutUprightAndCorrected)
{
    const auto path = DataFolder() / "photo.jpg";
    ASSERT_EQ(EncodeDIBToFile(DullPicture3(96, 64, 3), MakeFormatId("JPG"), nullptr, U16(path).c_str(), nullptr,
                              nullptr),
              0);
    const bool exiftool = HaveProgram("/usr/bin/exiftool");
    if (exiftool)
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", path.string()});
    // Read after the tag is written, so the difference checked below comes from the exposure call
    // and not from exiftool. Orientation 6 asks for a quarter turn clockwise on display.
    const std::string before = ReadExposedBytes(path);

    ASSERT_TRUE(AutoExposeImageFile(U16(path), true));

    EXPECT_NE(ReadExposedBytes(path), before);
    const std::vector<CDIBPtr> written = DecodeExposedPages(path);
    ASSERT_EQ(written.size(), 1u);
    int black = 0;
    int white = 0;
    // Limits are used instead of exact levels because JPEG coding alters the samples. The source
    // was drawn between 60 and 159, so without a correction its clip points would miss both limits
    // by a wide margin.
    ASSERT_TRUE(ComputeLevelsClipPoints(written[0], &black, &white, 0.0, 0.5, nullptr, nullptr));
    EXPECT_LT(black, 20) << "the dark end is stretched down";
    EXPECT_GT(white, 235) << "the light end is stretched up";
    // Skipping this late keeps the pixel checks above in force on a machine without exiftool; just
    // the orientation check is lost.
    if (!exiftool)
        GTEST_SKIP() << "exiftool is not installed";
    const std::string orientation = RunProgram({"/usr/bin/exiftool", "-s3", "-n", "-Orientation", path.string()});
    // With -n the tag prints as a number, 1 meaning upright. Taking one character drops the line
    // end, and empty output gives an empty string that fails the check without throwing.
    EXPECT_EQ(orientation.substr(0, 1), "1") << orientation;
}

TEST_F(AutoExposeFile, FailuresLeaveTheOriginalByteForByte)
{
    const auto path = DataFolder() / "photo.jpg";
    ASSERT_EQ(EncodeDIBToFile(DullPicture3(64, 48, 5), MakeFormatId("JPG"), nullptr, U16(path).c_str(), nullptr,
                              nullptr),
              0);
    const std::string before = ReadExposedBytes(path);
    // Fails the way rename(2) does, with -1 and errno set. The plus sign turns the captureless
    // lambda into a plain function pointer.
    const auto failingRename = +[](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(AutoExposeImageFile(U16(path), true, failingRename));
    EXPECT_EQ(ReadExposedBytes(path), before);

    const auto broken = DataFolder() / "broken.jpg";
    // The unnamed stream is destroyed at the end of the statement, so the 40 bytes are flushed and
    // the file closed before the next call opens it.
    std::ofstream(broken, std::ios::binary) << before.substr(0, 40);
    EXPECT_FALSE(AutoExposeImageFile(U16(broken), true));
    EXPECT_EQ(ReadExposedBytes(broken), before.substr(0, 40));
    EXPECT_FALSE(AutoExposeImageFile(U16(DataFolder() / "missing.jpg"), true));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(DataFolder()))
        ++files;
    // The two are photo.jpg and broken.jpg; a leftover of one of the failures, or a missing.jpg
    // created by mistake, would raise the count.
    EXPECT_EQ(files, 2u) << "no temporary file is left";
}

TEST_F(AutoExposeFile, QuarterTurnsRewriteATiffAndRefuseAJpeg)
{
    const auto tiff = DataFolder() / "two.tif";
    {
        ImageEncoder encoder;
        ASSERT_EQ(encoder.Start(MakeFormatId("TIFF"), U16(tiff).c_str(), ImageEncoder::ExistingPages::Replace), 0);
        for (int page = 0; page < 2; ++page) {
            const CDIBPtr dib = DullPicture3(20 + page * 6, 12, page);
            EncodeImageRecord record{};
            record.header = dib->GetHeader();
            record.bits = dib->GetBits();
            record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
            ASSERT_EQ(encoder.EncodePage(page, 1, &record, nullptr, nullptr, nullptr), 0);
        }
        ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
    }
    // The turns build on each other, since the pages are decoded anew on each pass: 270 starts
    // from the result of 90. Page 0 goes from 20 by 12 to 12 by 20 and back.
    for (const int angle : {90, 270}) {
        SCOPED_TRACE(angle);
        const std::vector<CDIBPtr> before = DecodeExposedPages(tiff);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_TRUE(TransformImageFile(U16(tiff), angle));
        const std::vector<CDIBPtr> after = DecodeExposedPages(tiff);
        ASSERT_EQ(after.size(), 2u);
        for (std::size_t i = 0; i < after.size(); ++i) {
            // Comparing pixels checks the direction too, as a turn the wrong way would give the
            // same size.
            const CDIBPtr expected = RotateDIB90(before[i], angle, nullptr, nullptr, 0.0, 1.0);
            EXPECT_TRUE(SameExposedPixels(after[i], expected)) << "page " << i;
        }
    }

    const auto jpeg = DataFolder() / "photo.jpg";
    ASSERT_EQ(EncodeDIBToFile(DullPicture3(32, 16, 1), MakeFormatId("JPG"), nullptr, U16(jpeg).c_str(), nullptr,
                              nullptr),
              0);
    const std::string bytes = ReadExposedBytes(jpeg);
    EXPECT_FALSE(TransformImageFile(U16(jpeg), 90)) << "never decoded and encoded again";
    EXPECT_EQ(ReadExposedBytes(jpeg), bytes);
}

} // namespace
