// GIF and WebP: decoding against ImageMagick on files it makes (palettes, transparency,
// interlace, animations with every disposal, lossy and lossless WebP), round trips that must
// give the pixels back, metadata blocks both ways, and damaged files.

#include "qxm/IDE_ZELStd/GifCodec.h"
#include "qxm/IDE_ZELStd/WebpCodec.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace orquil::qxm {
namespace {

using test::ReadBytes;
using test::RunProgram;

// The format is chosen from the bytes alone, never from a file name, so tests may write files
// without an extension. Bytes that neither check accepts give nullptr. Decode turns that into an
// empty picture; a caller that uses the result directly must pass bytes it knows to be GIF or
// WebP.
std::unique_ptr<ImageDecoder> DecoderFor(const std::vector<std::uint8_t>& bytes)
{
    if (IsGif(bytes))
        return std::make_unique<GifDecoder>();
    if (IsWebp(bytes))
        return std::make_unique<WebpDecoder>();
    return nullptr;
}

// Both tools are needed: convert makes and splits the oracle files, identify counts the pages of
// an encoded GIF. The paths are the same ones the tests run later.
bool HaveImageMagick()
{
    return test::HaveProgram("/usr/bin/convert") && test::HaveProgram("/usr/bin/identify");
}

// ImageMagick's pages of an animation as a viewer shows them (coalesced), one PAM per page.
std::vector<test::Rgba16Image> CoalescedPages(const std::filesystem::path& file, const std::filesystem::path& dir)
{
    int status = 0;
    // ImageMagick puts the page number in place of %d, counting from 0. The directory must hold no
    // pages from an earlier run, because the loop below takes whatever numbered files it finds.
    RunProgram({"/usr/bin/convert", file.string(), "-coalesce", (dir / "page-%d.pam").string()}, &status);
    std::vector<test::Rgba16Image> pages;
    // The first missing number ends the list. If convert failed, the loop is not entered and the
    // result is empty, which Check reports as a wrong page count.
    for (int i = 0; status == 0 && std::filesystem::exists(dir / ("page-" + std::to_string(i) + ".pam")); ++i)
        pages.push_back(test::ReadWithImageMagick(dir / ("page-" + std::to_string(i) + ".pam")));
    return pages;
}

// The colour under a fully transparent pixel is nobody's business: ImageMagick keeps what was
// there before a frame's area was cleared.
test::Rgba16Image Visible(test::Rgba16Image image)
{
    // Samples lie as red, green, blue, alpha, so the step is one pixel of four values. Only an
    // alpha of exactly 0 clears the colour; a nearly transparent pixel is still compared. Check
    // runs both pictures through this, otherwise the hidden colours would count as differences.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        if (image.pixels[i + 3] == 0)
            image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 0;
    return image;
}

// One file for ImageMagick to make and for the decoder to read back. The name also becomes a
// directory name in Check, so it must be unique within a test.
struct OracleCase {
    const char* name;
    std::vector<std::string> argv; // ImageMagick arguments after the program, without the output
    // Format prefix and file name in one, such as "GIF:pal.gif". The prefix makes ImageMagick
    // write that format, and Check splits the string at the colon.
    const char* output;
    int pages;
    // Largest difference handed to FirstDifference. The cases below leave it at 0, the lossy WebP
    // ones included.
    int tolerance = 0;
};

// googletest builds a new fixture object for each test, so each gets its own temporary directory
// and its own source pictures, and no output of one test can be found by another.
class GifWebpOracleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so Check may rely on the tools
        // and on the three pictures written below.
        if (!HaveImageMagick())
            GTEST_SKIP() << "ImageMagick missing";
        test::WritePam(m_dir.path() / "rgb.pam", test::MakeTestPicture(67, 45, false), false);
        test::WritePam(m_dir.path() / "rgba.pam", test::MakeTestPicture(67, 45, true), true);
        test::WritePam(m_dir.path() / "small.pam", test::MakeTestPicture(23, 17, true), true);
    }

    std::string In(const char* name) const { return (m_dir.path() / name).string(); }

    // The ASSERT lines return from this method only. A failing case therefore ends early while the
    // loop in the test still goes on to the next one.
    void Check(const OracleCase& c)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {"/usr/bin/convert"};
        // Arguments that contain ".pam" are source pictures and become full paths in the temporary
        // directory. Others, such as "(" or "-colors", pass unchanged, so a case table can name
        // its inputs without knowing where they lie.
        for (const std::string& a : c.argv)
            argv.push_back(a.find(".pam") != std::string::npos ? In(a.c_str()) : a);
        const std::string output(c.output);
        const std::size_t colon = output.find(':');
        // For "GIF:pal.gif" the colon is at 3: the file name starts at 4, and the prefix put back
        // on the next line is "GIF:" with its colon. The directory goes between the two, because
        // the prefix has to stand before the whole path.
        const auto file = m_dir.path() / output.substr(colon + 1);
        argv.push_back(output.substr(0, colon + 1) + file.string());
        int status = 0;
        RunProgram(argv, &status);
        ASSERT_EQ(status, 0);
        const std::vector<std::uint8_t> bytes = ReadBytes(file);
        auto decoder = DecoderFor(bytes);
        ASSERT_NE(decoder, nullptr);
        ASSERT_EQ(decoder->Open(bytes), kCodecOk);
        ASSERT_EQ(decoder->PageCount(), c.pages);
        // Each case gets a directory for its pages. Sharing one would let leftover pages of a
        // longer animation be counted for a shorter one.
        const auto pagesDir = m_dir.path() / c.name;
        std::filesystem::create_directory(pagesDir);
        const std::vector<test::Rgba16Image> expected = CoalescedPages(file, pagesDir);
        // Together with the PageCount check this keeps expected[page] in range in the loop below.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.pages));
        // In order, then backwards with each page twice, then forwards leaving pages out: a decoder
        // that keeps state between pages must give the same picture whatever was asked before.
        std::vector<int> order;
        // For five pages the order is 0 1 2 3 4, then 4 4 3 3 2 2 1 1 0 0, then 1 3 (step 2) and 2
        // (step 3). A single page is asked for three times.
        for (int page = 0; page < c.pages; ++page)
            order.push_back(page);
        for (int page = c.pages - 1; page >= 0; --page)
            order.insert(order.end(), {page, page});
        for (const int step : {2, 3})
            for (int page = step - 1; page < c.pages; page += step)
                order.push_back(page);
        for (const int page : order) {
            SCOPED_TRACE(page);
            // A new buffer for each request, so pixels of an earlier page cannot hide an area the
            // decoder failed to write. The decoder itself is kept on purpose, since its state
            // between pages is what is tested.
            DibBuffer dib;
            ASSERT_EQ(decoder->DecodePage(page, 0, 0, dib), kCodecOk);
            EXPECT_EQ(test::FirstDifference(Visible(test::ToRgba16(dib)), Visible(expected[page]), c.tolerance), "");
        }
    }

    orquil::test::ScopedTempDir m_dir;
};

TEST_F(GifWebpOracleTest, GifMatchesImageMagick)
{
    // GIF pixels are either opaque or fully transparent, so the alpha channel is cut at 50% before
    // writing. In the animations, -dispose is a setting for the pictures read after it, hence its
    // place before each parenthesis. The "disposals" sequence covers each change from one method
    // to another, and Background and Previous after themselves; None after None comes at the end
    // of "animation".
    const OracleCase cases[] = {
        {"palette", {"rgb.pam", "-colors", "200"}, "GIF:pal.gif", 1},
        {"few-colours", {"rgb.pam", "-colors", "5"}, "GIF:few.gif", 1},
        {"grey", {"rgb.pam", "-colorspace", "Gray", "-colors", "64"}, "GIF:grey.gif", 1},
        {"bilevel", {"rgb.pam", "-monochrome"}, "GIF:bw.gif", 1},
        {"transparent",
         {"rgba.pam", "-channel", "A", "-threshold", "50%", "+channel", "-colors", "40"},
         "GIF:transparent.gif",
         1},
        {"interlaced", {"rgb.pam", "-colors", "100", "-interlace", "GIF"}, "GIF:inter.gif", 1},
        // Frames smaller than the screen, at offsets, with each disposal method.
        {"animation",
         {"-dispose",  "None",     "rgb.pam",   "-colors",    "64",       "-dispose", "Background", "(",
          "small.pam", "-channel", "A",         "-threshold", "50%",      "+channel", "-colors",    "30",
          "-repage",   "+10+5",    ")",         "-dispose",   "Previous", "(",        "small.pam",  "-flip",
          "-colors",   "20",       "-repage",   "+30+20",     ")",        "-dispose", "None",       "(",
          "small.pam", "-flop",    "-colors",   "10",         "-repage",  "+40+25",   ")",          "-dispose",
          "None",      "(",        "small.pam", "-colors",    "8",        "-repage",  "+2+2",       ")"},
         "GIF:anim.gif",
         5},
        // Each disposal method after each other one, over a screen no frame covers alone.
        {"disposals",
         {"-dispose",    "Previous",    "(",           "small.pam",  "-colors",    "12",
          "-repage",     "60x45+0+0",   ")",           "-dispose",   "Previous",   "(",
          "small.pam",   "-flip",       "-colors",     "12",         "-repage",    "60x45+8+4",
          ")",           "-dispose",    "Background",  "(",          "small.pam",  "-flop",
          "-colors",     "12",          "-repage",     "60x45+16+8", ")",          "-dispose",
          "Previous",    "(",           "small.pam",   "-colors",    "6",          "-repage",
          "60x45+24+12", ")",           "-dispose",    "None",       "(",          "small.pam",
          "-flip",       "-colors",     "6",           "-repage",    "60x45+4+20", ")",
          "-dispose",    "Background",  "(",           "small.pam",  "-colors",    "9",
          "-repage",     "60x45+30+2",  ")",           "-dispose",   "Background", "(",
          "small.pam",   "-flop",       "-colors",     "9",          "-repage",    "60x45+12+14",
          ")",           "-dispose",    "None",        "(",          "small.pam",  "-colors",
          "7",           "-repage",     "60x45+40+24", ")",          "-dispose",   "Previous",
          "(",           "small.pam",   "-flip",       "-flop",      "-colors",    "7",
          "-repage",     "60x45+20+18", ")",           "-dispose",   "None",       "(",
          "small.pam",   "-colors",     "5",           "-repage",    "60x45+2+26", ")"},
         "GIF:disposals.gif",
         10},
    };
    for (const OracleCase& c : cases)
        Check(c);
}

TEST_F(GifWebpOracleTest, WebpMatchesImageMagick)
{
    // The small pictures are 23 x 17 on a 67 x 45 canvas; the one farthest out, at +40+25, ends at
    // 63 x 42 and so stays inside. Their alpha is not cut to two levels as it is for GIF, so
    // blending is tested with the alpha the picture was made with.
    const OracleCase cases[] = {
        {"lossy", {"rgb.pam", "-depth", "8", "-quality", "80"}, "WEBP:lossy.webp", 1},
        {"lossy-alpha", {"rgba.pam", "-depth", "8", "-quality", "70"}, "WEBP:lossy-alpha.webp", 1},
        {"lossless", {"rgb.pam", "-depth", "8", "-define", "webp:lossless=true"}, "WEBP:lossless.webp", 1},
        {"lossless-alpha", {"rgba.pam", "-depth", "8", "-define", "webp:lossless=true"}, "WEBP:ll-alpha.webp", 1},
        // Frames smaller than the canvas, at offsets, blended over what came before.
        {"animation",
         {"-dispose", "None",    "rgb.pam",  "-depth", "8",     "(", "small.pam", "-repage", "+10+5", ")", "(",
          "small.pam", "-flip", "-repage", "+30+20", ")", "(",     "small.pam", "-flop",   "-repage", "+40+25", ")",
          "-define", "webp:lossless=true"},
         "WEBP:anim.webp",
         4},
    };
    for (const OracleCase& c : cases)
        Check(c);
}

// A page buffer of the layouts the host hands an encoder.
DibBuffer MakePage(std::uint16_t bits, const test::Rgba16Image& picture, int paletteSize = 0)
{
    DibBuffer dib;
    // EXPECT rather than ASSERT, because a fatal assertion can be used only in functions that
    // return void. The same holds in Encode.
    EXPECT_TRUE(dib.Create(picture.width, picture.height, bits, BI_RGB, bits == 8 ? paletteSize : 0));
    // RGBQUAD is blue, green, red, reserved, so entry 1 is blue 37, green 11, red 254. Blue and
    // green wrap for high indices, but red differs for each i up to 255. No two entries share a
    // colour, and a wrong index always shows up as a wrong colour.
    for (int i = 0; bits == 8 && i < paletteSize; ++i)
        dib.Colors()[i] = RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(i * 11), static_cast<BYTE>(255 - i), 0};
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::uint8_t* row = dib.Row(y);
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const std::uint16_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            if (bits == 8) {
                row[x] = static_cast<std::uint8_t>((x * 3 + y * 5) % paletteSize);
                continue;
            }
            const int step = bits / 8;
            // DIB pixels are stored blue first while the picture has red first, hence p[2 - c].
            // The shift keeps the high byte of the 16-bit sample. Alpha is stored only at 32 bits;
            // a 24-bit page drops it.
            for (int c = 0; c < 3; ++c)
                row[step * x + c] = static_cast<std::uint8_t>(p[2 - c] >> 8);
            if (bits == 32)
                row[4 * x + 3] = static_cast<std::uint8_t>(p[3] >> 8);
        }
    }
    return dib;
}

// Runs the encoder through its whole sequence: Start, AddPage for each page in order, Finish. The
// bytes are read from disk after Finish, so they are what another program would find. The same
// metadata pointer goes with each page, and null means none is handed over.
std::vector<std::uint8_t> Encode(ImageEncoder& encoder, const std::filesystem::path& file,
                                 const std::vector<const DibBuffer*>& pages, const EncodeOptions& options,
                                 const MetadataBlocks* metadata = nullptr)
{
    EXPECT_EQ(encoder.Start(file), kCodecOk);
    for (const DibBuffer* page : pages)
        EXPECT_EQ(encoder.AddPage({page->Header(), nullptr, page->Bits(), metadata}, options), kCodecOk);
    EXPECT_EQ(encoder.Finish(), kCodecOk);
    return ReadBytes(file);
}

// Each call opens a decoder of its own, so a later page is decoded without the earlier ones having
// been asked for. Failure gives an empty picture instead of an assertion; the caller's comparison
// has to catch it.
test::Rgba16Image Decode(const std::vector<std::uint8_t>& bytes, int page = 0)
{
    auto decoder = DecoderFor(bytes);
    if (decoder == nullptr || decoder->Open(bytes) != kCodecOk)
        return {};
    DibBuffer dib;
    if (decoder->DecodePage(page, 0, 0, dib) != kCodecOk)
        return {};
    return test::ToRgba16(dib);
}

// 8-bit values of a picture, as the lossless formats must give them back.
test::Rgba16Image EightBit(test::Rgba16Image image, bool alpha)
{
    // Keeps the high byte and repeats it in the low one: 0xABCD becomes 0xAB, and 0xAB * 257 is
    // 0xABAB. That is the loss MakePage causes, widened to 16 bits again. Without alpha the fourth
    // sample becomes fully opaque, as for a 24-bit page.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (i % 4 == 3 && !alpha) ? 65535 : static_cast<std::uint16_t>((image.pixels[i] >> 8) * 257);
    return image;
}

TEST(GifWebpRoundTripTest, LosslessPagesComeBackExactly)
{
    orquil::test::ScopedTempDir dir;
    const test::Rgba16Image picture = test::MakeTestPicture(41, 29, true);
    // Few colours for GIF: a 24-bit page with at most 256 colours must not be reduced.
    test::Rgba16Image posterised = picture;
    // The division gives 0 to 4 (65535 / 13108 is 4), so there are five levels per channel and at
    // most 125 colours. The levels are multiples of 13107, which is 0x3333: both bytes are equal,
    // and the cut to 8 bits in MakePage loses nothing.
    for (std::size_t i = 0; i < posterised.pixels.size(); ++i)
        posterised.pixels[i] = i % 4 == 3 ? 65535 : static_cast<std::uint16_t>((posterised.pixels[i] / 13108) * 13107);
    struct Case {
        const char* name;
        DibBuffer page;
        bool webp;
    };
    EncodeOptions lossless;
    lossless.lossless = true;
    Case cases[] = {
        {"gif-palette", MakePage(8, picture, 77), false}, {"gif-rgb-few-colours", MakePage(24, posterised), false},
        {"webp-rgb", MakePage(24, picture), true},        {"webp-rgba", MakePage(32, picture), true},
        {"webp-palette", MakePage(8, picture, 77), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ImageEncoder> encoder;
        if (c.webp)
            encoder = std::make_unique<WebpEncoder>();
        else
            encoder = std::make_unique<GifEncoder>();
        const auto bytes = Encode(*encoder, dir.path() / c.name, {&c.page}, lossless);
        // Compared with the page as encoded, not with the source picture, since MakePage has
        // already reduced that to 8 bits or to palette indices.
        EXPECT_EQ(test::FirstDifference(Decode(bytes), test::ToRgba16(c.page)), "");
    }
}

TEST(GifWebpRoundTripTest, GifTransparencyAndReductionAndPages)
{
    orquil::test::ScopedTempDir dir;
    const test::Rgba16Image picture = test::MakeTestPicture(41, 29, true);
    // Alpha below one half becomes transparent; the rest is opaque with its colour kept.
    test::Rgba16Image posterised = picture;
    // The same five levels per channel, but alpha is left as it was. At most 125 colours and one
    // transparent entry fit a GIF palette, so colours can be demanded back exactly.
    for (std::size_t i = 0; i < posterised.pixels.size(); ++i)
        if (i % 4 != 3)
            posterised.pixels[i] = static_cast<std::uint16_t>((posterised.pixels[i] / 13108) * 13107);
    const DibBuffer alpha = MakePage(32, posterised);
    const test::Rgba16Image decoded =
        Decode(Encode(*std::make_unique<GifEncoder>(), dir.path() / "a.gif", {&alpha}, {}));
    // Must be fatal: a failed decode gives an empty picture, and the loop below would index past
    // its end.
    ASSERT_EQ(decoded.width, picture.width);
    const test::Rgba16Image source = test::ToRgba16(alpha);
    for (std::size_t i = 0; i < source.pixels.size(); i += 4) {
        // An alpha byte widened by 257 puts the border at 32896: 127 becomes 32639 and is expected
        // clear, 128 becomes 32896 and is expected opaque.
        const bool clear = source.pixels[i + 3] < 128 * 257;
        ASSERT_EQ(decoded.pixels[i + 3], clear ? 0 : 65535) << i / 4;
        if (!clear) {
            // The end pointer is the alpha sample and is not included, so three colour samples are
            // compared. Alpha was checked above, and the colour of a clear pixel is not looked at.
            ASSERT_EQ(std::vector<std::uint16_t>(&decoded.pixels[i], &decoded.pixels[i + 3]),
                      std::vector<std::uint16_t>(&source.pixels[i], &source.pixels[i + 3]));
        }
    }
    // Thousands of colours: median cut keeps the picture recognisable.
    const DibBuffer rich = MakePage(24, picture);
    const auto richBytes = Encode(*std::make_unique<GifEncoder>(), dir.path() / "rich.gif", {&rich}, {});
    EXPECT_GT(test::Psnr(Decode(richBytes), test::ToRgba16(rich)), 25.0);
    // Pages with palettes of their own come back in order, each with its colours.
    const DibBuffer first = MakePage(8, test::MakeTestPicture(30, 20, false), 16);
    const DibBuffer second = MakePage(8, test::MakeTestPicture(30, 20, false), 200);
    const auto pages = Encode(*std::make_unique<GifEncoder>(), dir.path() / "pages.gif", {&first, &second}, {});
    GifDecoder decoder;
    ASSERT_EQ(decoder.Open(pages), kCodecOk);
    ASSERT_EQ(decoder.PageCount(), 2);
    EXPECT_EQ(test::FirstDifference(Decode(pages, 0), test::ToRgba16(first)), "");
    EXPECT_EQ(test::FirstDifference(Decode(pages, 1), test::ToRgba16(second)), "");
    DibBuffer none;
    // Pages count from 0, so 2 is the first number past the end of a two-page file.
    EXPECT_EQ(decoder.DecodePage(2, 0, 0, none), kCodecNoSuchPage);
    if (HaveImageMagick()) {
        // identify prints the page count once for each page, giving "2" on two lines; the first
        // line is enough.
        EXPECT_EQ(
            RunProgram({"/usr/bin/identify", "-format", "%n\n", (dir.path() / "pages.gif").string()}).substr(0, 2),
            "2\n");
    }
}

TEST(GifWebpRoundTripTest, LossyWebpStaysClose)
{
    orquil::test::ScopedTempDir dir;
    // Smooth colours: hard chroma edges are what lossy WebP gives up first.
    test::Rgba16Image picture = test::MakeTestPicture(64, 48, false);
    // i stands on blue, with red and green just before it, so blue becomes their mean. Each is
    // halved before adding, which keeps the sum in 16 bits: two samples of 65535 give 65534.
    for (std::size_t i = 2; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = static_cast<std::uint16_t>(picture.pixels[i - 2] / 2 + picture.pixels[i - 1] / 2);
    const DibBuffer page = MakePage(24, picture);
    EncodeOptions options;
    options.quality = 95;
    const auto good = Encode(*std::make_unique<WebpEncoder>(), dir.path() / "q95.webp", {&page}, options);
    options.quality = 5;
    const auto poor = Encode(*std::make_unique<WebpEncoder>(), dir.path() / "q5.webp", {&page}, options);
    const double goodPsnr = test::Psnr(Decode(good), EightBit(picture, false));
    EXPECT_GT(goodPsnr, 30.0);
    // Better quality and a larger file at 95 than at 5 show that the setting reaches the encoder.
    // If it were ignored, both results would be the same and these two checks would fail.
    EXPECT_GT(goodPsnr, test::Psnr(Decode(poor), EightBit(picture, false)));
    EXPECT_LT(poor.size(), good.size());
}

TEST(GifWebpMetadataTest, BlocksSurviveTheEncoderAndOtherReaders)
{
    orquil::test::ScopedTempDir dir;
    const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                            "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/test</dc:format>"
                            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    MetadataBlocks blocks;
    blocks.xmp = xmp;
    // GIF stores such data in sub-blocks of at most 255 bytes. The comment has 622 bytes and the
    // profile 700, so each needs at least three. The words at the end are what exiftool is asked
    // for later: they are missing if the text was cut.
    blocks.comment = std::string(600, 'c') + " end of a long comment";
    blocks.icc.resize(700);
    for (std::size_t i = 0; i < blocks.icc.size(); ++i)
        blocks.icc[i] = static_cast<std::uint8_t>(i * 7);
    // A little-endian TIFF structure with one Make field.
    blocks.exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x0F, 1, 2, 0, 4, 0, 0, 0, 'A', 'b', 'c', 0, 0, 0, 0, 0};
    const DibBuffer page = MakePage(8, test::MakeTestPicture(12, 9, false), 4);
    struct Case {
        const char* file;
        bool webp;
    };
    for (const Case c : {Case{"m.gif", false}, Case{"m.webp", true}}) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<ImageEncoder> encoder;
        if (c.webp)
            encoder = std::make_unique<WebpEncoder>();
        else
            encoder = std::make_unique<GifEncoder>();
        const auto bytes = Encode(*encoder, dir.path() / c.file, {&page}, {}, &blocks);
        auto decoder = DecoderFor(bytes);
        ASSERT_EQ(decoder->Open(bytes), kCodecOk);
        MetadataBlocks read;
        ASSERT_EQ(decoder->GetMetadata(0, read), kCodecOk);
        EXPECT_EQ(read.xmp, xmp);
        EXPECT_EQ(read.icc, blocks.icc);
        // GIF has no EXIF; WebP has no comment.
        EXPECT_EQ(read.exif, c.webp ? blocks.exif : std::vector<std::uint8_t>{});
        EXPECT_EQ(read.comment, c.webp ? std::string() : blocks.comment);
        // Without exiftool the loop goes on to the next format, so the checks with the project's
        // own decoder still run for both.
        if (!test::HaveProgram("/usr/bin/exiftool"))
            continue;
        const std::string tags = RunProgram(
            {"/usr/bin/exiftool", "-s", "-s", "-Format", "-Comment", "-Make", (dir.path() / c.file).string()});
        EXPECT_NE(tags.find("Format: image/test"), std::string::npos) << tags;
        // Each format is asked for the block the other does not carry: Make comes from the EXIF
        // data in the WebP, the comment text from the GIF.
        const char* own = c.webp ? "Make: Abc" : "end of a long comment";
        EXPECT_NE(tags.find(own), std::string::npos) << tags;
    }
}

TEST(GifWebpMetadataTest, FixtureFilesGiveTheirBlocks)
{
    const auto fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!std::filesystem::exists(fixtures / "GIF.gif") || !test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "fixtures or exiftool missing";
    for (const char* name : {"GIF.gif", "RIFF.webp"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadBytes(fixtures / name);
        auto decoder = DecoderFor(bytes);
        ASSERT_NE(decoder, nullptr);
        ASSERT_EQ(decoder->Open(bytes), kCodecOk);
        MetadataBlocks blocks;
        ASSERT_EQ(decoder->GetMetadata(0, blocks), kCodecOk);
        // exiftool's view of which blocks are there.
        const std::string groups = RunProgram({"/usr/bin/exiftool", "-G0", "-s", "-XMP:all", "-EXIF:all",
                                               "-ICC_Profile:all", "-File:Comment", (fixtures / name).string()});
        // Comparing two truth values works in both directions: a block the decoder misses fails,
        // and so does one it reports although exiftool sees none.
        EXPECT_EQ(!blocks.xmp.empty(), groups.find("[XMP]") != std::string::npos) << groups;
        EXPECT_EQ(!blocks.exif.empty(), groups.find("[EXIF]") != std::string::npos) << groups;
        EXPECT_EQ(!blocks.icc.empty(), groups.find("[ICC_Profile]") != std::string::npos) << groups;
        // XMP that was found must contain its closing tag or the packet end, so text cut short
        // fails. A file without XMP passes.
        EXPECT_EQ(blocks.xmp.find("<?xpacket end") != std::string::npos || blocks.xmp.empty() ||
                      blocks.xmp.find("</x:xmpmeta>") != std::string::npos,
                  true);
        // The picture is decoded after the metadata was read from the same decoder, so reading the
        // blocks must not disturb it.
        DibBuffer dib;
        EXPECT_EQ(decoder->DecodePage(0, 0, 0, dib), kCodecOk);
    }
}

// Every prefix of a valid file and bytes overwritten at many places: an error or a picture,
// never a crash (the sanitizer build checks the reads).
TEST(GifWebpDamagedTest, CutAndCorruptedFilesFailCleanly)
{
    orquil::test::ScopedTempDir dir;
    const DibBuffer page = MakePage(24, test::MakeTestPicture(33, 21, true));
    const DibBuffer small = MakePage(8, test::MakeTestPicture(9, 7, false), 5);
    EncodeOptions lossless;
    lossless.lossless = true;
    // The GIF has two pages, the first of which must be given a palette; the two WebP files take
    // the lossy and the lossless way through the decoder.
    const std::vector<std::vector<std::uint8_t>> files = {
        Encode(*std::make_unique<GifEncoder>(), dir.path() / "d.gif", {&page, &small}, {}),
        Encode(*std::make_unique<WebpEncoder>(), dir.path() / "d.webp", {&page}, {}),
        Encode(*std::make_unique<WebpEncoder>(), dir.path() / "dl.webp", {&page}, lossless),
    };
    for (const auto& file : files) {
        // The step grows with the length: one byte up to 16, two from 16, three from 32. The
        // headers are cut at each position, while longer data is sampled so that the test stays
        // short.
        for (std::size_t cut = 0; cut < file.size(); cut += 1 + cut / 16) {
            const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            // The decoder is chosen from the whole file. A short prefix may no longer be
            // recognised, and DecoderFor would then return nullptr; the same goes for a changed
            // signature byte in the loop below.
            auto decoder = DecoderFor(file);
            if (decoder->Open(prefix) != kCodecOk)
                continue;
            for (int p = 0; p < decoder->PageCount(); ++p) {
                DibBuffer dib;
                // The result is ignored, since a damaged page may fail or still give a picture.
                // What counts is that the call returns.
                decoder->DecodePage(p, 0, 0, dib);
            }
        }
        for (std::size_t at = 0; at < file.size(); at += 3) {
            std::vector<std::uint8_t> broken = file;
            // An exclusive or with a value other than 0 always changes the byte, so no round tests
            // the intact file again. Metadata is read here too, because a changed length can lie
            // in any block.
            broken[at] ^= 0xA5;
            auto decoder = DecoderFor(file);
            if (decoder->Open(broken) != kCodecOk)
                continue;
            MetadataBlocks blocks;
            decoder->GetMetadata(0, blocks);
            for (int p = 0; p < decoder->PageCount(); ++p) {
                DibBuffer dib;
                decoder->DecodePage(p, 0, 0, dib);
            }
        }
    }
}

TEST(GifWebpDamagedTest, HostileHeadersAreRefusedBeforeAllocating)
{
    // A GIF whose logical screen is 65535 x 65535 with one tiny frame.
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,
                                     0,   0,   0,   0,   255, 255, 255,  ',',  0,    0,    0,    0,
                                     1,   0,   1,   0,   0,   2,   2,    0x44, 1,    0,    ';'};
    GifDecoder decoder;
    // The limit is shared by the decoders in the process, so it is put back below. The check in
    // between is an EXPECT for that reason: a fatal one would return early and leave the small
    // limit to later tests.
    const std::uint64_t old = MaxDecodePixels();
    // The limit is 16,777,216 pixels, and the screen claims 65535 * 65535 = 4,294,836,225. The
    // only frame is 1 x 1, so the refusal has to come from the screen size and not from the frame.
    SetMaxDecodePixels(std::uint64_t{1} << 24);
    EXPECT_EQ(decoder.Open(gif), kCodecTooLarge);
    SetMaxDecodePixels(old);
    // Not a GIF at all, and a GIF without any frame.
    GifDecoder other;
    EXPECT_EQ(other.Open(std::vector<std::uint8_t>{'G', 'I', 'F'}), kCodecNotThisFormat);
    // The signature and the 1 x 1 screen are valid, but the end marker follows at once. Open must
    // report this as corrupt instead of succeeding with no pages. It also runs on a decoder that
    // has just refused other data.
    const std::vector<std::uint8_t> empty = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    EXPECT_EQ(other.Open(empty), kCodecCorrupt);
    WebpDecoder webp;
    // A RIFF size of 4 covers just the "WEBP" tag, so no chunk follows. The signature is right,
    // hence corrupt and not kCodecNotThisFormat.
    EXPECT_EQ(webp.Open(std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}), kCodecCorrupt);
}

TEST(GifWebpRoundTripTest, FailedEncodeLeavesTheOldFileWhole)
{
    orquil::test::ScopedTempDir dir;
    for (const char* name : {"keep.gif", "keep.webp"}) {
        const auto file = dir.path() / name;
        orquil::test::WriteFile(file, "old contents");
        std::unique_ptr<ImageEncoder> encoder;
        if (std::string(name).ends_with(".gif"))
            encoder = std::make_unique<GifEncoder>();
        else
            encoder = std::make_unique<WebpEncoder>();
        ASSERT_EQ(encoder->Start(file), kCodecOk);
        BITMAPINFOHEADER bad{};
        bad.biSize = 40;
        bad.biWidth = 10;
        bad.biHeight = 10;
        // 12 bits per pixel is not a DIB depth, so the page has to be refused. The other fields
        // are plausible, and the 400 bytes would suffice even for 10 x 10 pixels at 32 bits.
        bad.biBitCount = 12;
        const std::uint8_t bits[400] = {};
        EXPECT_NE(encoder->AddPage({&bad, nullptr, bits, nullptr}, EncodeOptions{}), kCodecOk);
        // Finish must fail as well after a refused page; success here would mean the file had been
        // replaced by one without a picture.
        EXPECT_NE(encoder->Finish(), kCodecOk);
        EXPECT_EQ(orquil::test::ReadFile(file), "old contents");
    }
    // Only keep.gif and keep.webp may be left. The encoders are destroyed at the end of each
    // round, so a temporary file that one of them left behind would be counted here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

} // namespace
} // namespace orquil::qxm
