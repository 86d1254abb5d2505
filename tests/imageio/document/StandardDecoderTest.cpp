// The document over the standard decoder: JPEG information read with one open, DCT scaling for
// thumbnails, and every page of a multi-page TIFF.

#include "tests/imageio/document/DocumentTestSupport.h"
#include "tests/support/TestTiff.h"

#include "core/ReplaceFileSafely.h"
#include "core/StringTable.h"
#include "imageio/FileImageSource.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/ImageEncoder.h"
#include "imageio/MetadataLibWriter.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataList.h"
#include "metadata/DecodeExifMakerNote.h"
#include "metadata/MakerNote.h"
#include "metadata/DngMakerNote.h"
#include "metadata/EmbeddedImport.h"
#include "metadata/ExifMetadata.h"
#include "platform/base/TimeConv.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpMappingTables.h"

#include <array>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace orquil::test;

namespace {

// A file source that passes every call to its base and only counts how often it is opened. The
// count is public so that a test can read it through the pointer it keeps.
class CountingSource : public FileImageSource {
public:
    using FileImageSource::FileImageSource;
    // The count goes up before the base opens the file, so a failed attempt counts as well.
    bool Open() override
    {
        ++opens;
        return FileImageSource::Open();
    }
    int opens = 0;
};

// Makes a 24-bit picture whose pixels can be computed from their position. The seed only shifts
// the blue channel, which tells pages made with different seeds apart. Encoding or shrinking it
// gives real detail to work on, unlike a flat colour.
CDIBPtr Gradient(int width, int height, int seed)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel, blue first. The casts keep the low eight bits, so values wrap
            // on wide pictures: x = 300 with seed 0 stores 300 - 256 = 44.
            row[3 * x] = static_cast<BYTE>(x + seed);
            row[3 * x + 1] = static_cast<BYTE>(y);
            row[3 * x + 2] = static_cast<BYTE>(x ^ y);
        }
    }
    return dib;
}

} // namespace

class StandardDecoder : public DocumentTest {
protected:
    // The base set-up runs first because the test folder and helpers belong to it. Skipping here
    // keeps the test body from running at all, so the bodies need no check of their own for the
    // standard decoder.
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!HasStandardDecoder())
            GTEST_SKIP() << "the standard decoder IDE_ZELStd.qxm is not built";
    }
};

TEST_F(StandardDecoder, JpegInformationCostsOneOpen)
{
    const auto path = DataFolder() / "photo.jpg";
    ASSERT_EQ(EncodeDIBToFile(Gradient(640, 480, 0), MakeFormatId("JPG"), nullptr, U16(path).c_str(), nullptr, nullptr),
              0);
    // The test keeps the plain pointer only to read the count later, while the image is still in
    // scope; it does not delete the source itself.
    auto* source = new CountingSource(U16(path).c_str());
    Image image(source, true);
    EXPECT_EQ(image.GetWidth(), 640);
    EXPECT_EQ(image.GetHeight(), 480);
    EXPECT_EQ(image.GetFormatCode(), MakeFormatId("JPG"));
    // Checked after the three questions above, so the count covers all of them: width, height and
    // format must come out of the same open. A second open for any one of them would make this 2.
    EXPECT_EQ(source->opens, 1);
}

TEST_F(StandardDecoder, ThumbnailRequestsUseDctScaling)
{
    const auto path = DataFolder() / "large.jpg";
    ASSERT_EQ(
        EncodeDIBToFile(Gradient(1600, 1200, 0), MakeFormatId("JPG"), nullptr, U16(path).c_str(), nullptr, nullptr), 0);
    Image delivered(U16(path).c_str(), 0);
    // The box is 160 x 160 for a 1600 x 1200 page. JPEG decoders can scale by 1/2, 1/4 and 1/8
    // while decoding, which gives widths of 800, 400 and 200 here.
    ImageDecodeRequest request;
    request.width = 160;
    request.height = 160;
    request.keepDecodedBuffer = 1; // the buffer as the decoder delivered it
    ASSERT_TRUE(delivered.Decode(request));
    ASSERT_TRUE(delivered.GetPageDIB().IsValid());
    // The delivered buffer may be no smaller than the box, or the final picture would have to be
    // enlarged. The upper bound of 400 admits the 1/4 and 1/8 scales and rejects 1/2 or a full
    // decode.
    EXPECT_GE(delivered.GetPageDIB()->GetWidth(), 160);
    EXPECT_LE(delivered.GetPageDIB()->GetWidth(), 400);

    Image thumbnail(U16(path).c_str(), 0);
    // The same request without the flag must end at the exact fit. 1600 x 1200 into 160 x 160
    // shrinks by ten, so the long side is 160 and the short side 120.
    request.keepDecodedBuffer = 0;
    ASSERT_TRUE(thumbnail.Decode(request));
    EXPECT_EQ(thumbnail.GetPageDIB()->GetWidth(), 160);
    EXPECT_EQ(thumbnail.GetPageDIB()->GetHeight(), 120);
}

TEST_F(StandardDecoder, TheEmbeddedThumbnailServesWhenTheRequestAllowsIt)
{
    // A 1600 x 1200 gradient whose EXIF thumbnail is plain grey, so the two are told apart.
    const auto page = DataFolder() / "page.jpg";
    const auto small = DataFolder() / "small.jpg";
    CDIBPtr grey = CDIBFactory::Acquire()->GetDIB(160, 120, 24);
    // 480 is the row length in bytes, 160 pixels of three bytes. Equal values in all three
    // channels make the grey.
    for (int y = 0; y < 120; ++y)
        std::memset(grey->GetScanLine(y), 128, 480);
    ASSERT_EQ(
        EncodeDIBToFile(Gradient(1600, 1200, 0), MakeFormatId("JPG"), nullptr, U16(page).c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(EncodeDIBToFile(grey, MakeFormatId("JPG"), nullptr, U16(small).c_str(), nullptr, nullptr), 0);
    // Reads a file through the text helper and hands it on as unsigned bytes, the form the EXIF
    // building helpers take.
    const auto bytes = [](const std::filesystem::path& path) {
        const std::string text = ReadFile(path);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    // The small JPEG is first wrapped into an EXIF block as its thumbnail, and that block is then
    // put into the large JPEG. The page's own picture data stays the gradient.
    const std::vector<std::uint8_t> file = JpegWithExif(bytes(page), ExifWithJpegThumbnail(bytes(small)));
    const auto camera = DataFolder() / "camera.jpg";
    WriteFile(camera, std::string(file.begin(), file.end()));

    // Both runs use the same file and the same box and differ only in the option, so a difference
    // in the picture can come from nothing else. A new image per run keeps the first decode from
    // answering the second.
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        Image image(U16(camera).c_str(), 0);
        ImageDecodeRequest request;
        request.width = 160;
        request.height = 160;
        request.pluginOption = allowed ? 1 : 0;
        ASSERT_TRUE(image.Decode(request));
        const CDIBPtr dib = image.GetPageDIB();
        ASSERT_TRUE(dib.IsValid());
        // The size is the same for both runs, since the thumbnail and the shrunk page both measure
        // 160 x 120. Size alone therefore cannot show which one was used, and the colours below
        // decide.
        EXPECT_EQ(dib->GetWidth(), 160);
        EXPECT_EQ(dib->GetHeight(), 120);
        int greyPixels = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const BYTE* p = dib->GetScanLine(y) + 3 * x;
                // JPEG is lossy, so a grey of 128 is accepted from 126 to 130 in each channel. The
                // whole condition adds 1 or 0 to the count.
                greyPixels += std::abs(p[0] - 128) <= 2 && std::abs(p[1] - 128) <= 2 && std::abs(p[2] - 128) <= 2;
            }
        // All 19200 pixels must be grey when the thumbnail is allowed, and at least one must not
        // be when it is not. The count is printed on failure to show how far off the picture was.
        EXPECT_EQ(greyPixels == 160 * 120, allowed) << greyPixels;
        EXPECT_EQ(image.GetNativeWidth(), 1600); // the page keeps its own size
    }
}

TEST_F(StandardDecoder, EveryPageOfAMultiPageTiff)
{
    const auto path = DataFolder() / "pages.tif";
    ImageEncoder encoder;
    // The encoder is used in a fixed order: start with the format and the path, encode the pages
    // by rising index, then finish. The file is opened for reading only after the finish has
    // reported 0.
    ASSERT_EQ(encoder.Start(MakeFormatId("TIFF"), U16(path).c_str()), 0);
    for (int page = 0; page < 3; ++page) {
        // The widths are 40, 50 and 60, so the width alone tells later which page was decoded. The
        // record below takes its bits from this buffer, so the buffer has to live until the page
        // is encoded.
        const CDIBPtr dib = Gradient(40 + 10 * page, 30, page);
        EncodeImageRecord record{};
        record.header = dib->GetHeader();
        record.bits = dib->GetBits();
        ASSERT_EQ(encoder.EncodePage(page, 1, &record, nullptr, nullptr, nullptr), 0) << page;
    }
    ASSERT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);

    Image image(U16(path).c_str(), 0);
    EXPECT_EQ(image.GetPageCount(), 3);
    ImageDecodeRequest request;
    // One decode call is asked to fill every page, and the loop below then reads the buffers by
    // index without decoding again.
    request.allPages = 1;
    ASSERT_TRUE(image.Decode(request));
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(image.GetPageDIB(page).IsValid()) << page;
        EXPECT_EQ(image.GetPageDIB(page)->GetWidth(), 40 + 10 * page);
    }
    // Page numbers start at 0, so 3 is the first number past the end of a three-page file. It must
    // be refused with its own result code and not be clamped to the last page.
    EXPECT_EQ(image.SetCurrentPage(3), IMAGE_NO_SUCH_PAGE);
}

// A TIFF whose directory chain comes back to an earlier page is a plain TIFF, also beside the
// camera RAW decoder: every page the chain reaches decodes, each once.
TEST_F(StandardDecoder, EveryPageOfATiffWhoseChainLoopsBack)
{
    const auto path = DataFolder() / "loop.tif";
    const std::vector<std::uint8_t> bytes = GreyTiffChain(3, 1);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
    Image image(U16(path).c_str(), 0);
    EXPECT_FALSE(image.IsRawImage());
    // The count has to stop at three although the chain never ends by itself. A reader that
    // follows it without remembering where it has been would count on.
    EXPECT_EQ(image.GetPageCount(), 3);
    ImageDecodeRequest request;
    request.allPages = 1;
    ASSERT_TRUE(image.Decode(request)) << image.GetLastResult();
    for (int page = 0; page < 3; ++page) {
        const CDIBPtr dib = image.GetPageDIB(page);
        ASSERT_TRUE(dib.IsValid()) << page;
        BYTE bgr[3];
        dib->GetPixel(bgr, 1, 1);
        // Each page has its own grey level, 40, 80 and 120 for pages 0, 1 and 2. A page decoded
        // twice or in the wrong place would show the level of another one.
        EXPECT_EQ(bgr[1], 40 * (page + 1)) << page;
    }
    EXPECT_EQ(image.SetCurrentPage(3), IMAGE_NO_SUCH_PAGE);
}

// The pages of an animation read one after the other through one document, forwards, backwards
// and leaving pages out, are the pictures a document opened for each page alone shows: the decoder
// that goes on from the last page composes each frame onto the right screen.
TEST_F(StandardDecoder, AnimationPagesReadOneAfterTheOtherAreThePagesAlone)
{
    if (!HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    const auto path = DataFolder() / "animation.gif";
    // Frames smaller than the screen, at offsets, with each disposal method: most pages show the
    // frames before them.
    int status = 0;
    // The first picture is the full 40 x 30 screen and five smaller frames follow. A disposal
    // setting holds for the frames read after it until the next one: the first small frame has
    // None, the second Previous, the third Background, and the last two None again. Each frame has
    // its own colour, so a wrongly composed screen shows at once.
    RunProgram({"/usr/bin/convert", "-dispose", "None", "-size", "40x30", "xc:#204080", "(", "-size", "12x10",
                "xc:#e0a020", "-repage", "+4+3", ")", "-dispose", "Previous", "(", "-size", "10x8", "xc:#20c040",
                "-repage", "+20+12", ")", "-dispose", "Background", "(", "-size", "9x9", "xc:#c02060", "-repage",
                "+14+6", ")", "-dispose", "None", "(", "-size", "16x6", "xc:#f0f0f0", "-repage", "+2+20", ")", "(",
                "-size", "6x6", "xc:#101010", "-repage", "+30+2", ")", "GIF:" + path.string()},
               &status);
    ASSERT_EQ(status, 0);
    // The full screen picture and the five frames drawn over it.
    constexpr int kPages = 6;
    std::vector<CDIBPtr> alone;
    for (int page = 0; page < kPages; ++page) {
        // A document of its own for each page has no earlier decode to go on from. That makes
        // these pictures the reference for the shared document below.
        Image image(U16(path).c_str(), 0);
        ASSERT_EQ(image.SetCurrentPage(page), IMAGE_OK);
        ASSERT_TRUE(image.Decode(ImageDecodeRequest{})) << page;
        // The buffer is kept beyond the life of its image, which ends with this pass of the loop.
        alone.push_back(image.GetPageDIB());
        ASSERT_TRUE(alone.back().IsValid());
    }
    Image document(U16(path).c_str(), 0);
    // Checked before the loop, because the page numbers listed there are valid only for a file of
    // exactly this many pages.
    ASSERT_EQ(document.GetPageCount(), kPages);
    // The order covers each kind of move: 0 to 5 forwards, 5 a second time, then back over 3 and 2
    // to 0, forwards over a gap to 4, back to 1 and forwards over a gap to 5. Going back is the
    // hard case, since the screen held from a later page already contains frames that must not
    // show.
    for (const int page : {0, 1, 2, 3, 4, 5, 5, 3, 2, 0, 4, 1, 5}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(document.SetCurrentPage(page), IMAGE_OK);
        ASSERT_TRUE(document.Decode(ImageDecodeRequest{}));
        const CDIBPtr dib = document.GetPageDIB();
        ASSERT_TRUE(dib.IsValid());
        const CDIBPtr& expected = alone[static_cast<std::size_t>(page)];
        ASSERT_EQ(dib->GetWidth(), expected->GetWidth());
        ASSERT_EQ(dib->GetHeight(), expected->GetHeight());
        for (int y = 0; y < dib->GetHeight(); ++y)
            for (int x = 0; x < dib->GetWidth(); ++x) {
                // Pixels are compared as colours and not as raw rows, so padding at the end of a
                // row cannot cause a difference.
                BYTE got[3], want[3];
                dib->GetPixel(got, x, y);
                expected->GetPixel(want, x, y);
                ASSERT_TRUE(std::memcmp(got, want, 3) == 0) << x << "," << y;
            }
    }
}

namespace {

/// The mean blue, green and red of a buffer.
std::array<double, 3> MeanColour(const CDIBPtr& dib)
{
    // Sums each channel over all pixels and divides by their number. Reading through GetPixel lets
    // one function serve palette, grey and colour buffers alike. It needs a buffer with at least
    // one pixel.
    std::array<double, 3> sum{};
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x) {
            BYTE bgr[3];
            dib->GetPixel(bgr, x, y);
            for (int c = 0; c < 3; ++c)
                sum[static_cast<std::size_t>(c)] += bgr[c];
        }
    // The width is turned into a double first, so the product with the height and the division are
    // done in floating point.
    for (double& channel : sum)
        channel /= static_cast<double>(dib->GetWidth()) * dib->GetHeight();
    return sum;
}

} // namespace

// Pages of outside suites decoded whole into a box smaller than the page: palettes shorter than
// their depth (the area scaler read past them), 32-bit pages (refused) and 16-bit grey (averaged
// as 5-5-5 colour) shrink to the page's own colours.
TEST_F(StandardDecoder, WholePagesShrinkIntoABoxSmallerThanThePage)
{
    const auto folder = FixturesDir() / "outside-decoders";
    struct Case {
        const char* name;
        int width, height; // in an 80 x 80 box
        bool grey;
    };
    // Width and height are the fit into the box with the proportions kept, so a wide page fills
    // the 80 across and comes out lower.
    const Case cases[] = {{"porsche.gif", 80, 50, false},
                          {"rgb-alpha-8.png", 80, 80, false},
                          {"gray-16.png", 80, 80, true},
                          {"lossless1.webp", 80, 25, false},
                          {"tiff_16bit_RGBa.tiff", 80, 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sample that is not there is passed over and the remaining ones are still tested.
        if (!std::filesystem::exists(folder / c.name))
            continue;
        const std::u16string path = U16(folder / c.name);
        Image page(path.c_str(), 0);
        // A request without a box decodes the page at its own size. Its mean colour is what the
        // shrunk picture is measured against.
        ASSERT_TRUE(page.Decode(ImageDecodeRequest{}));
        ASSERT_TRUE(page.GetPageBestDIB().IsValid());
        const std::array<double, 3> pageMean = MeanColour(page.GetPageBestDIB());

        ImageDecodeRequest request;
        request.width = 80;
        request.height = 80;
        Image whole(path.c_str(), 0);
        ASSERT_TRUE(whole.Decode(request)) << whole.GetLastResult();
        const CDIBPtr thumbnail = whole.GetPageDIB();
        ASSERT_TRUE(thumbnail.IsValid());
        EXPECT_EQ(thumbnail->GetWidth(), c.width);
        EXPECT_EQ(thumbnail->GetHeight(), c.height);
        const std::array<double, 3> mean = MeanColour(thumbnail);
        // Averaging areas keeps the mean of a picture, apart from rounding, so three levels of 255
        // are enough room. Reading the pixels with a wrong palette or a wrong bit layout would
        // move the mean much further.
        for (std::size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(mean[channel], pageMean[channel], 3.0) << channel;
        // The grey flag stands in the loop condition, so the loop does not start for colour pages.
        // For a grey page the mean could hide colour casts that cancel out, so every pixel must
        // have three equal channels.
        for (int y = 0; c.grey && y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                BYTE bgr[3];
                thumbnail->GetPixel(bgr, x, y);
                ASSERT_TRUE(bgr[0] == bgr[1] && bgr[1] == bgr[2]) << x << "," << y;
            }
    }
}

// A 16-bit grey page that already fits the thumbnail box is reduced to 8-bit grey as a shrunk
// one is: the thumbnail road reads the display buffer, which was left empty.
TEST_F(StandardDecoder, SixteenBitGreyPagesGetADisplayBufferAtAnySize)
{
    struct Case {
        int width, height; // of the page, in a 160 x 160 box
        int shownWidth, shownHeight;
    };
    // The first page is smaller than the box and must not be enlarged, the second touches it
    // exactly, and the third is halved to fit.
    const Case cases[] = {{32, 32, 32, 32}, {160, 120, 160, 120}, {320, 240, 160, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CDIBPtr grey = CDIBFactory::Acquire()->GetDIB(c.width, c.height, 16, 0, nullptr, nullptr, true);
        // Sixteen bits per pixel can also mean 5-5-5 colour, so the test makes sure it really got
        // a grey buffer before it writes 16-bit samples into it.
        ASSERT_EQ(grey->GetPixelFormat(), PF_GREY16);
        for (int y = 0; y < c.height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(grey->GetScanLine(y));
            // The high byte runs from 0 to 255 across the row and the low byte is fixed at 0x7F.
            // For a 32 pixel row, x = 1 gives 255 / 31 = 8 and the sample 0x087F. A low byte below
            // one half makes the 8-bit result 8 whether the reduction cuts off or rounds to the
            // nearest 256. The maximum with 1 avoids a division by zero for a page one pixel wide.
            for (int x = 0; x < c.width; ++x)
                row[x] = static_cast<std::uint16_t>((x * 255 / std::max(c.width - 1, 1)) << 8 | 0x7F);
        }
        const auto path = DataFolder() / "grey16.png";
        ASSERT_EQ(EncodeDIBToFile(grey, MakeFormatId("PNG"), nullptr, U16(path).c_str(), nullptr, nullptr), 0);

        ImageDecodeRequest request;
        request.width = 160;
        request.height = 160;
        Image image(U16(path).c_str(), 0);
        ASSERT_TRUE(image.Decode(request)) << image.GetLastResult();
        const CDIBPtr thumbnail = image.GetPageDIB();
        ASSERT_TRUE(thumbnail.IsValid());
        EXPECT_EQ(thumbnail->GetWidth(), c.shownWidth);
        EXPECT_EQ(thumbnail->GetHeight(), c.shownHeight);
        // The reduced picture has to be the page's main buffer, with no second one beside it.
        EXPECT_FALSE(image.GetPageAltDIB().IsValid());
        // In the shrunk case each output pixel mixes neighbouring columns, so the exact values
        // below hold only for the pages shown at their own size.
        if (c.width != c.shownWidth)
            continue;
        for (int x = 0; x < c.width; ++x) {
            BYTE bgr[3];
            // All rows are the same, so the middle one stands for the whole picture.
            thumbnail->GetPixel(bgr, x, c.height / 2);
            const int expected = x * 255 / std::max(c.width - 1, 1);
            ASSERT_TRUE(bgr[0] == expected && bgr[1] == expected && bgr[2] == expected) << x;
        }
    }
}

// The decoder reports where the maker note starts in the EXIF block; the DNG maker-note recovery
// reads the note of an embedded JPEG through a document over the bytes.
TEST_F(StandardDecoder, MakerNotePositionAndEmbeddedJpegNotes)
{
    const auto canon = FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (FixturesDir().empty() || !std::filesystem::exists(canon))
        GTEST_SKIP() << "sample camera files are not present";
    const std::string file = ReadFile(canon);
    Image image(U16(canon).c_str(), 0);
    // The list is narrowed to the one kind asked for, so it must hold a single item. Both the list
    // and the item taken from it are released by the test once the offset has been copied out.
    CMetadataList* list = image.GetPageMetadataList(0, 1, &MetadataKind::MakerNoteOffset);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    MD_MetadataItem* item = list->GetItem(0);
    std::uint32_t offset = 0;
    // The offset is the 32-bit number four bytes into the item's value. Copying the bytes avoids
    // reading a number through a pointer that may not be aligned for it.
    std::memcpy(&offset, static_cast<const std::uint8_t*>(item->GetValue()) + 4, 4);
    item->Release();
    list->Release();
    const ExifMetadataItem* note = image.GetPageExifMetadata(0)->FindItem(EXIF_TAG_MAKER_NOTE);
    ASSERT_NE(note, nullptr);
    // The length is given with the text because the two zero bytes would otherwise end it. The
    // TIFF header starts right after these six bytes.
    const std::size_t tiff = file.find(std::string("Exif\0\0", 6)) + 6;
    const std::string noteBytes(reinterpret_cast<const char*>(Exif::GetValuePointer(*note)), note->count);
    // Taking the bytes at the reported offset straight from the file and comparing them with the
    // decoded note proves the offset and its starting point together.
    EXPECT_EQ(file.substr(tiff + offset, noteBytes.size()), noteBytes) << "the offset counts from the TIFF header";

    // The reader must be in place before the two calls below that go through an embedded JPEG. It
    // is taken out again at the end of the test.
    InstallEmbeddedJpegMakerNoteReader();
    std::vector<std::uint8_t> read;
    std::uint32_t formatId = 0;
    ASSERT_TRUE(ReadEmbeddedJpegMakerNote({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, read,
                                          formatId));
    EXPECT_EQ(std::string(read.begin(), read.end()), noteBytes);
    // For this note the number handed back beside the bytes equals the offset the decoder reported
    // for the file itself.
    EXPECT_EQ(formatId, offset);

    // A "CRW " private block whose entry 46 holds the JPEG.
    auto big32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The entry list in order: a 16-bit count of 1, the entry number 0x002E, which is 46, a 16-bit
    // 7, the 32-bit length of the JPEG, the JPEG itself and four zero bytes.
    const std::string entries = std::string("\0\x01", 2) + std::string("\0\x2e\0\x07", 4) +
                                big32(static_cast<std::uint32_t>(file.size())) + file + std::string(4, '\0');
    const std::string body = std::string(2, '\0') + entries;
    // The length after the four-letter mark counts the body only, not the mark or the length
    // field.
    const std::string block = std::string("CRW ") + big32(static_cast<std::uint32_t>(body.size())) + body;
    std::vector<std::uint8_t> fromBlock;
    std::uint32_t blockFormat = 0;
    ASSERT_TRUE(FindEmbeddedJpegInPrivateBlock({reinterpret_cast<const std::uint8_t*>(block.data()), block.size()},
                                               fromBlock, blockFormat));
    // The search through the block must end at the same note as reading the JPEG directly, with
    // the same offset.
    EXPECT_EQ(fromBlock, read);
    EXPECT_EQ(blockFormat, offset);
    SetEmbeddedJpegMakerNoteReader(nullptr);
}

namespace {

/// The maker-note rows of a file read through the document, with the note's position the
/// decoder reports.
std::vector<std::pair<std::u16string, std::u16string>> MakerNoteRowsOf(const std::filesystem::path& file)
{
    Image image(U16(file).c_str(), 0);
    CMetadataList* list = image.GetPageMetadataList(0, 1, &MetadataKind::MakerNoteOffset);
    if (list == nullptr)
        return {};
    std::uint32_t offset = 0;
    // Without exactly one item the offset stays 0 and the decode is still tried.
    if (list->GetCount() == 1) {
        MD_MetadataItem* item = list->GetItem(0);
        std::memcpy(&offset, static_cast<const std::uint8_t*>(item->GetValue()) + 4, 4);
        item->Release();
    }
    list->Release();
    StringTable labels;
    StringTable values;
    std::int32_t maker = -1;
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    if (!DecodeExifMakerNote(image.GetPageExifMetadata(0), static_cast<std::int32_t>(offset), &labels, &values,
                             nullptr, &maker, MAKER_NOTE_LITTLE_ENDIAN))
        return rows;
    // Labels and values are two parallel tables, so the loop stops at the shorter one. A null text
    // becomes an empty one, because a string cannot be built from a null pointer.
    for (int i = 0; i < labels.GetCount() && i < values.GetCount(); ++i)
        rows.emplace_back(labels.GetAt(i) ? labels.GetAt(i) : u"", values.GetAt(i) ? values.GetAt(i) : u"");
    return rows;
}

} // namespace

// A Canon JPEG whose maker note an editor moved to the end of the EXIF block, its offsets left
// counting from its old place, shows the same maker-note rows as the camera's own file.
TEST_F(StandardDecoder, ACanonMakerNoteMovedByAnEditorReadsAsInTheCamerasFile)
{
    const auto canon = FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (FixturesDir().empty() || !std::filesystem::exists(canon))
        GTEST_SKIP() << "sample camera files are not present";
    std::string file = ReadFile(canon);
    const std::size_t exifAt = file.find(std::string("Exif\0\0", 6));
    ASSERT_NE(exifAt, std::string::npos);
    // The two bytes before the mark hold the segment's length and are read and rewritten below, so
    // the mark must not stand at the very start.
    ASSERT_GE(exifAt, 4u);
    const std::size_t tiff = exifAt + 6;
    // The first two letters of the TIFF header give the byte order of every number inside the
    // block. The segment length outside it has the high byte first in either case.
    const bool little = file.compare(tiff, 2, "II") == 0;
    // Reads 16 bits at an absolute file position. The bytes 01 02 give 0x0201 in a little-endian
    // file and 0x0102 in a big-endian one. The casts to unsigned keep bytes from 0x80 up from
    // turning negative.
    const auto u16 = [&](std::size_t at) {
        const auto a = static_cast<std::uint8_t>(file[at]), b = static_cast<std::uint8_t>(file[at + 1]);
        return static_cast<std::uint32_t>(little ? a | b << 8 : a << 8 | b);
    };
    // Built from two 16-bit reads, of which the second is the high half in a little-endian file
    // and the first in a big-endian one.
    const auto u32 = [&](std::size_t at) { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    // The counterpart of the 32-bit read. It changes four bytes in place, so no position in the
    // file moves.
    const auto set32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<char>(little ? v >> (8 * i) : v >> (24 - 8 * i));
    };
    // Looks for a tag in one directory. The directory is given from the TIFF header, as offsets in
    // the file are, while the result is an absolute position in the file. A tag that is not there
    // gives npos.
    const auto entryOf = [&](std::uint32_t directory, std::uint32_t tag) -> std::size_t {
        const std::uint32_t count = u16(tiff + directory);
        for (std::uint32_t i = 0; i < count; ++i) {
            // A directory is a 16-bit count followed by entries of 12 bytes. Entry 2 therefore
            // starts 2 + 24 = 26 bytes into it.
            const std::size_t entry = tiff + directory + 2 + 12 * std::size_t{i};
            if (u16(entry) == tag)
                return entry;
        }
        return std::string::npos;
    };
    // The header holds the place of the first directory at byte 4. Tag 0x8769 there points to the
    // EXIF directory, and an entry keeps its value or offset in its last four bytes, at 8.
    const std::size_t exifPointer = entryOf(u32(tiff + 4), 0x8769);
    ASSERT_NE(exifPointer, std::string::npos);
    // 0x927C is the maker note. Its size in bytes is at 4 in the entry and its offset at 8.
    const std::size_t noteEntry = entryOf(u32(exifPointer + 8), 0x927C);
    ASSERT_NE(noteEntry, std::string::npos);
    const std::uint32_t noteSize = u32(noteEntry + 4);
    const std::uint32_t noteAt = u32(noteEntry + 8);
    const std::size_t segmentLength = static_cast<std::size_t>(static_cast<std::uint8_t>(file[exifAt - 2]) << 8 |
                                                               static_cast<std::uint8_t>(file[exifAt - 1]));
    // The segment length counts its own two bytes, so the end is measured from the length field
    // and not from the mark after it.
    const std::size_t segmentEnd = exifAt - 2 + segmentLength;
    ASSERT_LE(tiff + noteAt + noteSize, segmentEnd);

    // The note's block goes to the end of the segment; where it was is cleared.
    const std::string note = file.substr(tiff + noteAt, noteSize);
    // Two zero bytes go in front of the moved note, so it starts two past the old end of the
    // segment. Like every offset in the block it counts from the TIFF header.
    const auto movedTo = static_cast<std::uint32_t>(segmentEnd - tiff + 2);
    set32(noteEntry + 8, movedTo);
    // Clearing instead of cutting out keeps everything behind the note where it was, so the other
    // offsets stay right. It also makes sure that rows can be read only from the new place.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(tiff + noteAt), noteSize, '\0');
    // The insertion comes after the edits inside the block and at its end, so the positions worked
    // out earlier still hold.
    file.insert(segmentEnd, std::string(2, '\0') + note);
    const std::size_t length = segmentLength + 2 + noteSize;
    // The segment length is a 16-bit field, so the grown segment must stay below 65536 bytes to be
    // written down at all.
    ASSERT_LT(length, 0x10000u);
    file[exifAt - 2] = static_cast<char>(length >> 8);
    file[exifAt - 1] = static_cast<char>(length);
    const auto edited = DataFolder() / "edited.jpg";
    WriteFile(edited, file);

    const auto camera = MakerNoteRowsOf(canon);
    // Two failed decodes would also be equal, both without rows. A minimum for the camera's file
    // makes the comparison below mean something.
    ASSERT_GE(camera.size(), 15u);
    EXPECT_EQ(MakerNoteRowsOf(edited), camera);
}

namespace {

// Builds a single text field. The zeroed allocation leaves every member that the init call does
// not set at zero, links to other fields among them. The caller frees the field with
// FreeExifChain.
ExifMetadataItem* AsciiField(std::uint16_t tag, const char* text)
{
    auto* field = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    Exif::InitFromBytes(*field, tag, EXIF_ASCII, text, static_cast<std::int32_t>(std::strlen(text)));
    return field;
}

// Builds one IPTC element with a single text value. The caller frees it with FreeIptcChain.
IptcMetadataItem* Dataset(std::int32_t key, const char* text)
{
    IptcMetadataItem* element = orquil::metadata::NewTextElement(key);
    orquil::metadata::SetTextValues(*element, {text});
    return element;
}

} // namespace

// An edited caption goes through the reconciliation into a JPEG: the three places that carry it
// agree, and the camera's date is left as it was.
TEST_F(StandardDecoder, ACaptionWrittenIntoAJpegAgreesEverywhere)
{
    if (!HasExiftool())
        GTEST_SKIP() << "exiftool is not installed";
    const auto path = DataFolder() / "caption.jpg";
    ASSERT_EQ(EncodeDIBToFile(Gradient(32, 24, 0), MakeFormatId("JPG"), nullptr, U16(path).c_str(), nullptr, nullptr),
              0);
    // The file's date first.
    {
        // Tag 0x9003 is the date the picture was taken. It is written in a step of its own, so it
        // belongs to the file before the caption edit and is not part of that edit.
        ExifMetadataItem* date = AsciiField(0x9003, "2014:03:05 07:08:09");
        ASSERT_EQ(WriteExifMetadata(U16(path).c_str(), 0, date, nullptr, nullptr), 0);
        FreeExifChain(date);
    }
    // The caption is given twice, as EXIF tag 0x010E and as IPTC record 2, dataset 120. No XMP is
    // passed in, so the description found there at the end must come from the reconciliation.
    ExifMetadataItem* exif = AsciiField(0x010E, "A new caption");
    IptcMetadataItem* iptc = Dataset(static_cast<std::int32_t>(IptcRecordKey(2, 120)), "A new caption");
    // Starts at a value other than the success code 0, so the check after the block passes only if
    // the write has set it.
    int result = -100;
    {
        Image image(U16(path).c_str(), 0);
        CMetadataList* fileList = image.GetPageMetadataList(0);
        ASSERT_NE(fileList, nullptr);
        MD_MetadataList* built = nullptr;
        BuildEncoderMetadata(0, fileList, exif, iptc, nullptr, U16(path), &built, 0);
        ASSERT_NE(built, nullptr);
        CMetadataList* target = CMetadataList::Create();
        // Whatever kinds the file has and the new list lacks are added to the target, so that the
        // write gets the complete picture and not just the edited fields.
        AddMissingKinds(target, fileList);
        // The lists have been read by now, and the document lets go of the file before the write
        // replaces it.
        image.Close();
        result = WriteFileMetadataMerged(U16(path).c_str(), 0, built, nullptr, nullptr, target);
        built->Release();
        target->Release();
        fileList->Release();
    }
    FreeExifChain(exif);
    FreeIptcChain(iptc);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ExiftoolValue(path, "IFD0:ImageDescription"), "A new caption");
    EXPECT_EQ(ExiftoolValue(path, "IPTC:Caption-Abstract"), "A new caption");
    EXPECT_EQ(ExiftoolValue(path, "XMP-dc:Description"), "A new caption");
    // The edit did not name the date, and it must come through with its time.
    EXPECT_EQ(ExiftoolValue(path, "DateTimeOriginal"), "2014:03:05 07:08:09");
}

// A RAW file is never rewritten: its metadata lands in the sidecar under its base name.
TEST_F(StandardDecoder, RawMetadataGoesToTheBaseNameSidecar)
{
    const auto raw = FixturesDir() / "camera-metadata" / "CanonRaw.cr2";
    if (!HasRawPlugIn() || FixturesDir().empty() || !std::filesystem::exists(raw))
        GTEST_SKIP() << "the RAW plug-in or the sample RAW file is not present";
    const auto path = DataFolder() / "IMG_1.CR2";
    std::filesystem::copy_file(raw, path);
    // The bytes are kept from before the write, so the comparison shows any change, even one that
    // leaves the size alone.
    const std::string before = ReadFile(path);
    IptcMetadataItem* caption = Dataset(static_cast<std::int32_t>(IptcRecordKey(2, 120)), "RAW caption");
    EXPECT_EQ(WriteIptcMetadata(U16(path).c_str(), 0, caption, nullptr, nullptr), 0);
    FreeIptcChain(caption);
    EXPECT_EQ(ReadFile(path), before) << "the RAW file is byte for byte as it was";
    const auto sidecar = DataFolder() / "IMG_1.xmp";
    ASSERT_TRUE(std::filesystem::exists(sidecar));
    // The sidecar's name replaces the extension and does not add to it, so IMG_1.CR2 has IMG_1.xmp
    // beside it.
    EXPECT_FALSE(std::filesystem::exists(DataFolder() / "IMG_1.CR2.xmp"));
    if (HasExiftool()) {
        EXPECT_EQ(ExiftoolValue(sidecar, "XMP-dc:Description"), "RAW caption");
    }
    // The RAW writer offers no format to Save As.
    std::vector<IEP_FormatInfo> formats;
    CollectEncodableFormats(formats);
    // The format list is meant for saving pictures, and a writer that handles only metadata must
    // not appear in it.
    for (const IEP_FormatInfo& format : formats)
        EXPECT_NE(format.formatId, MakeFormatId("CR2"));
}

namespace {

/// Records what an import stores; every maker-note name of a group gets a slot of its own.
class RecordingSink final : public IEmbeddedValueSink {
public:
    // The bytes are copied, since a span does not own them, and a second store into the same slot
    // replaces the first.
    void StoreBinary(int slot, std::span<const std::uint8_t> bytes) override
    {
        binary[slot].assign(bytes.begin(), bytes.end());
    }
    void StoreText(int slot, std::u16string_view text) override { texts[slot] = std::u16string(text); }
    void StoreDate(int slot, const FILETIME& time) override { dates[slot] = time; }
    int FindMakerNoteSlot(int group, std::u16string_view name) override
    {
        lastGroup = group;
        ++lookups;
        // The next number is worked out before the insertion, and emplace leaves a name that is
        // already there alone. The first name gets 196, the second 197, and a repeated name gets
        // its old slot back.
        const auto [at, added] = slots.emplace(std::u16string(name), 196 + static_cast<int>(slots.size()));
        // 479 is the last slot handed out. That leaves room for 284 names, and a further one gets
        // -1, the answer for a name without a slot.
        return at->second <= 479 ? at->second : -1;
    }

    std::map<int, std::vector<std::uint8_t>> binary;
    std::map<int, std::u16string> texts;
    std::map<int, FILETIME> dates;
    std::map<std::u16string, int> slots;
    int lastGroup = 0;
    int lookups = 0;
};

} // namespace

TEST_F(StandardDecoder, ImportedMakerNoteKeepsByteOrderAndOffset)
{
    const auto canon = FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (FixturesDir().empty() || !std::filesystem::exists(canon))
        GTEST_SKIP() << "sample camera files are not present";
    Image image(U16(canon).c_str(), 0);
    const ExifMetadata* exif = image.GetPageExifMetadata(0);
    ASSERT_NE(exif, nullptr);
    CMetadataList* offsets = image.GetPageMetadataList(0, 1, &MetadataKind::MakerNoteOffset);
    RecordingSink sink;
    bool refreshFound = false;
    const bool littleEndian = image.IsSourceLittleEndian();
    // The note itself comes from the EXIF data, its offset from the list and the byte order from
    // the image. The stored blob must keep all three, as the checks below take apart.
    ASSERT_TRUE(ImportMakerNote(*exif, offsets, littleEndian, nullptr, sink, -1, refreshFound));
    std::uint32_t offset = 0;
    MD_MetadataItem* offsetItem = FindMetadataItemByKind(offsets, MetadataKind::MakerNoteOffset);
    ASSERT_NE(offsetItem, nullptr);
    std::memcpy(&offset, static_cast<const std::uint8_t*>(offsetItem->GetValue()) + 4, 4);
    offsetItem->Release();
    offsets->Release();
    const ExifMetadataItem* note = exif->FindItem(EXIF_TAG_MAKER_NOTE);
    // Counted first because the lookup below would otherwise add an empty entry for a missing
    // slot.
    ASSERT_EQ(sink.binary.count(kStoredMakerNoteSlot), 1u);
    const std::vector<std::uint8_t>& blob = sink.binary[kStoredMakerNoteSlot];
    // The blob has eight bytes in front of the note: the byte order flag, three zero bytes and the
    // 32-bit offset.
    ASSERT_EQ(blob.size(), note->count + 8u);
    EXPECT_EQ(blob[0], littleEndian ? 1 : 0);
    EXPECT_EQ(blob[1] | blob[2] | blob[3], 0);
    std::uint32_t stored = 0;
    // The offset is put together with its low byte first, whatever the byte order of the note. The
    // stored bytes 10 02 00 00 would give 0x0210.
    for (int i = 0; i < 4; ++i)
        stored |= std::uint32_t{blob[4 + i]} << (8 * i);
    EXPECT_EQ(stored, offset);
    EXPECT_EQ(std::memcmp(blob.data() + 8, Exif::GetValuePointer(*note), note->count), 0);
    EXPECT_EQ(sink.lastGroup, MAKER_NOTE_CANON);
    // Field names are texts of the language bundle, which this program does not load: count the
    // fields handed over rather than their names.
    EXPECT_GT(sink.lookups, 3) << "the Canon fields are filled";
    EXPECT_FALSE(sink.texts.empty());
}

TEST(EmbeddedImport, IptcDateWithoutTimeIsMidnight)
{
    // Keeps only dates. The other calls do nothing, and every name lookup says that there is no
    // slot.
    struct Sink final : IEmbeddedValueSink {
        void StoreBinary(int, std::span<const std::uint8_t>) override {}
        void StoreText(int, std::u16string_view) override {}
        void StoreDate(int slot, const FILETIME& time) override { dates[slot] = time; }
        int FindMakerNoteSlot(int, std::u16string_view) override { return -1; }
        std::map<int, FILETIME> dates;
    } sink;
    IptcMetadataItem* date = Dataset(static_cast<std::int32_t>(IptcRecordKey(2, 55)), "20140305");
    IptcMetadataItem* time = Dataset(static_cast<std::int32_t>(IptcRecordKey(2, 60)), "070809+0100");
    struct Case {
        const IptcMetadataItem* date;
        const IptcMetadataItem* time;
        bool stored;
        // The clock time expected after the import. It matters only where a date is stored.
        WORD hour, minute, second;
    } cases[] = {
        {date, nullptr, true, 0, 0, 0},
        {date, time, true, 7, 8, 9},
        {nullptr, nullptr, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        sink.dates.clear();
        EXPECT_EQ(StoreIptcDateTime(c.date, c.time, 491, sink), c.stored);
        if (!c.stored) {
            EXPECT_TRUE(sink.dates.empty());
            continue;
        }
        // Turning the stored time back into calendar fields checks the date and the clock
        // separately, which a single 64-bit number would not show.
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&sink.dates[491], &back));
        EXPECT_EQ(back.wYear, 2014);
        EXPECT_EQ(back.wMonth, 3);
        EXPECT_EQ(back.wDay, 5);
        EXPECT_EQ(back.wHour, c.hour);
        EXPECT_EQ(back.wMinute, c.minute);
        EXPECT_EQ(back.wSecond, c.second);
    }
    FreeIptcChain(date);
    FreeIptcChain(time);
}

namespace {

// Fills a write value that counts as set. The tag is an EXIF tag number or an IPTC record key,
// depending on the list it is put into. The text is passed as a plain pointer, so the callers use
// literals.
MetadataWriteValue TextValue(std::uint32_t slot, int type, std::uint32_t tag, const char16_t* text)
{
    MetadataWriteValue value;
    value.slot = slot;
    value.fieldType = type;
    value.nativeTag = tag;
    value.isSet = true;
    value.displayText = text;
    return value;
}

// Names a date slot and its tag but leaves out the value. The writer has to tell this from an
// order to erase the date.
MetadataWriteValue UnsetDate(std::uint32_t slot, std::uint32_t tag)
{
    MetadataWriteValue value;
    value.slot = slot;
    value.fieldType = 4;
    value.nativeTag = tag;
    return value; // not set: the record holds no value for it
}

} // namespace

// The writer: a caption in both kinds, with date slots the record lacks; the file's date stays.
// Then removing the date taken and stripping kinds.
TEST_F(StandardDecoder, MetadataWriterWritesOnlyValuesThatAreSet)
{
    if (!HasExiftool())
        GTEST_SKIP() << "exiftool is not installed";
    const auto path = DataFolder() / "written.jpg";
    ASSERT_EQ(EncodeDIBToFile(Gradient(32, 24, 1), MakeFormatId("JPG"), nullptr, U16(path).c_str(), nullptr, nullptr),
              0);
    MetadataWriteValue taken;
    taken.slot = 83;
    taken.fieldType = 4;
    taken.nativeTag = 36867;
    taken.isSet = true;
    {
        SYSTEMTIME when{};
        when.wYear = 2014;
        when.wMonth = 3;
        when.wDay = 5;
        when.wHour = 7;
        when.wMinute = 8;
        when.wSecond = 9;
        FILETIME time{};
        ASSERT_TRUE(SystemTimeToFileTime(&when, &time));
        // The time comes in two 32-bit halves. The high one is widened before the shift, since
        // shifting a 32-bit number by 32 is not defined.
        taken.fileTime = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    }
    // 36867 is 0x9003, the date taken. These calls report success as 1, unlike the encoder and the
    // chain writers, which return 0.
    ASSERT_EQ(SetEXIFMetadata(U16(path), {taken}), 1);
    ASSERT_EQ(ExiftoolValue(path, "DateTimeOriginal"), "2014:03:05 07:08:09");

    // The same caption goes into both lists, and each has an unset date beside it, in slots that a
    // record without a date would also send.
    const std::vector<MetadataWriteValue> iptc = {
        TextValue(502, 5, IptcRecordKey(2, 120), u"Written caption"),
        UnsetDate(kSlotIptcDateTimeCreated, 0),
    };
    const std::vector<MetadataWriteValue> exif = {
        TextValue(54, 5, 270, u"Written caption"),
        UnsetDate(83, 36867),
    };
    ASSERT_EQ(SetIPTCAndEXIFMetadata(U16(path), iptc, exif), 1);
    EXPECT_EQ(ExiftoolValue(path, "IFD0:ImageDescription"), "Written caption");
    EXPECT_EQ(ExiftoolValue(path, "IPTC:Caption-Abstract"), "Written caption");
    EXPECT_EQ(ExiftoolValue(path, "XMP-dc:Description"), "Written caption");
    EXPECT_EQ(ExiftoolValue(path, "DateTimeOriginal"), "2014:03:05 07:08:09") << "an unset slot erases nothing";

    // An IPTC slot whose field cannot be written (an integer) fails the call; nothing is written.
    const std::string before = ReadFile(path);
    // The EXIF caption alone would be fine to write. It must still not reach the file, which shows
    // that the whole call is settled before anything is changed.
    EXPECT_EQ(SetIPTCAndEXIFMetadata(U16(path), {TextValue(505, 0, IptcRecordKey(2, 10), u"1")},
                                     {TextValue(54, 5, 270, u"Other")}),
              0);
    EXPECT_EQ(ReadFile(path), before);

    ASSERT_EQ(RemoveEXIFTags(U16(path), {36867}), 1);
    EXPECT_EQ(ExiftoolValue(path, "DateTimeOriginal"), "");
    EXPECT_EQ(ExiftoolValue(path, "IPTC:DateCreated"), "") << "the paired IPTC date goes too";
    // Removing one tag must leave the rest of the EXIF data in place.
    EXPECT_EQ(ExiftoolValue(path, "IFD0:ImageDescription"), "Written caption");

    ASSERT_EQ(SetCommentMetadata(U16(path), TextValue(53, 5, 0, u"A comment")), 1);
    EXPECT_EQ(ExiftoolValue(path, "Comment"), "A comment");

    // With both flags off there is nothing to strip, and the call returns 0. With the first one
    // on, the caption goes from all three places.
    EXPECT_EQ(RemoveMetadata(U16(path), false, false), 0);
    ASSERT_EQ(RemoveMetadata(U16(path), true, false), 1);
    EXPECT_EQ(ExiftoolValue(path, "IFD0:ImageDescription"), "");
    EXPECT_EQ(ExiftoolValue(path, "IPTC:Caption-Abstract"), "");
    EXPECT_EQ(ExiftoolValue(path, "XMP-dc:Description"), "");
}

// The writer reads the file through its write's trial open: inside a batch a second write builds
// on the first one the batch still holds back, the files come out as writes outside a batch make
// them, and a file another program holds is refused and left as it was.
TEST_F(StandardDecoder, TheWriterBuildsOnItsHeldBackWritesAndRefusesAHeldFile)
{
    if (!HasExiftool())
        GTEST_SKIP() << "exiftool is not installed";
    const auto alone = DataFolder() / "alone.jpg";
    const auto batched = DataFolder() / "batched.jpg";
    const auto held = DataFolder() / "held.jpg";
    ASSERT_EQ(EncodeDIBToFile(Gradient(32, 24, 1), MakeFormatId("JPG"), nullptr, U16(alone).c_str(), nullptr, nullptr),
              0);
    // Both copies are made before any metadata is written, so the three files start out byte for
    // byte the same and can be compared later.
    std::filesystem::copy_file(alone, batched);
    std::filesystem::copy_file(alone, held);
    const std::string original = ReadFile(held);
    MetadataWriteValue taken;
    taken.slot = 83;
    taken.fieldType = 4;
    taken.nativeTag = 36867;
    taken.isSet = true;
    // The clock fields stay zero, so the date reads as midnight in the check at the end.
    SYSTEMTIME when{};
    when.wYear = 2014;
    when.wMonth = 3;
    when.wDay = 5;
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&when, &time));
    taken.fileTime = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    const std::vector<MetadataWriteValue> first = {taken};
    const std::vector<MetadataWriteValue> second = {TextValue(502, 5, IptcRecordKey(2, 120), u"A caption")};
    // The date goes in first and the caption second, in two separate writes. The second runs only
    // if the first succeeded, and it must not lose the date, even when the first has not reached
    // the file yet.
    auto writeBoth = [&](const std::filesystem::path& path) {
        return SetIPTCAndEXIFMetadata(U16(path), {}, first) == 1 && SetIPTCAndEXIFMetadata(U16(path), second, {}) == 1;
    };
    ASSERT_TRUE(writeBoth(alone));
    // Opened for writing too, since a write lock needs a descriptor that can write.
    const int holder = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // Start and length stay zero, which makes the lock cover the whole file however long it grows.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // This kind of lock belongs to the open file and not to the process. An ordinary record lock
    // would not stand in the way of the test's own writes, because they come from the same
    // process.
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(SetIPTCAndEXIFMetadata(U16(held), second, {}), 0);
    {
        // The batch covers both an accepted pair of writes and a refused one. The refusal must
        // show in the return value at once, and the finish must still succeed for the other file.
        SafeReplaceBatch batch;
        EXPECT_TRUE(writeBoth(batched));
        EXPECT_EQ(SetIPTCAndEXIFMetadata(U16(held), second, {}), 0) << "in a batch";
        EXPECT_TRUE(batch.Finish());
    }
    ::close(holder);
    EXPECT_EQ(ReadFile(held), original);
    // Byte for byte equality shows that holding writes back changes only when the file is replaced
    // and not what ends up in it.
    EXPECT_EQ(ReadFile(batched), ReadFile(alone));
    EXPECT_EQ(ExiftoolValue(batched, "DateTimeOriginal"), "2014:03:05 00:00:00") << "the first write is kept";
    EXPECT_EQ(ExiftoolValue(batched, "IPTC:Caption-Abstract"), "A caption");
}

// Turning, packaging and the viewer's decode treat a picture from the camera RAW decoder apart.
TEST_F(StandardDecoder, OnlyAPictureFromTheCameraRawDecoderIsARawImage)
{
    const auto dng = FixturesDir() / "camera-metadata" / "DNG.dng";
    if (!HasRawPlugIn() || FixturesDir().empty() || !std::filesystem::exists(dng))
        GTEST_SKIP() << "the RAW plug-in or the sample DNG is not present";
    Image raw(U16(dng).c_str(), 0);
    EXPECT_TRUE(raw.IsRawImage());
    const auto jpeg = FixturesDir() / "camera-metadata" / "Canon.jpg";
    // The camera JPEG is a second, separate sample, so its absence leaves out only the counterpart
    // check and does not skip the test.
    if (std::filesystem::exists(jpeg)) {
        Image plain(U16(jpeg).c_str(), 0);
        EXPECT_FALSE(plain.IsRawImage());
    }
}

// A DNG carries the camera's maker note in its private data: the import stores that blob.
TEST_F(StandardDecoder, DngPrivateMakerNoteIsImported)
{
    const auto dng = FixturesDir() / "camera-metadata" / "DNG.dng";
    if (!HasRawPlugIn() || FixturesDir().empty() || !std::filesystem::exists(dng))
        GTEST_SKIP() << "the RAW plug-in or the sample DNG is not present";
    Image image(U16(dng).c_str(), 0);
    const ExifMetadata* exif = image.GetPageExifMetadata(0);
    ASSERT_NE(exif, nullptr);
    if (exif->FindItem(EXIF_TAG_DNG_PRIVATE_DATA) == nullptr)
        GTEST_SKIP() << "the decoder does not report the private data tag";
    // The ordinary tag has to be missing, or the import could take the note from there and the
    // private data would go untested.
    ASSERT_EQ(exif->FindItem(EXIF_TAG_MAKER_NOTE), nullptr);
    RecordingSink sink;
    bool refreshFound = false;
    // No offset list is passed, because here the offset comes with the note inside the private
    // data.
    ASSERT_TRUE(ImportMakerNote(*exif, nullptr, image.IsSourceLittleEndian(), nullptr, sink, -1, refreshFound));
    ASSERT_EQ(sink.binary.count(kStoredMakerNoteSlot), 1u);
    const std::vector<std::uint8_t>& blob = sink.binary[kStoredMakerNoteSlot];
    // The first six bytes of the 8346 are a two-byte order mark and a four-byte offset. They move
    // into the blob's own eight-byte head, which leaves 8 + 8340 = 8348 bytes.
    ASSERT_EQ(blob.size(), 8u + 8346u - 6u) << "the MakN note after its byte order and offset";
    EXPECT_EQ(blob[0], 1) << "II";
    // The maker group shows that the note was recognised and handed on for its fields, and not
    // merely stored.
    EXPECT_EQ(sink.lastGroup, MAKER_NOTE_CANON);
}
