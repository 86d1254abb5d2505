// PNG, TIFF and BMP: decoding against ImageMagick on a table of small files it makes, and
// encode-decode round trips that must give the pixels back exactly.

#include "qxm/IDE_ZELStd/BmpCodec.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/PngCodec.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tiffio.h>

namespace orquil::qxm {
namespace {

using test::ReadBytes;
using test::RunProgram;

// The format is chosen from the file's leading content, not its name, so a case whose output came
// out as another format is still decoded as what it really is. Bytes that match none of the three
// give a null pointer, and callers must check for that before they use the decoder.
std::unique_ptr<ImageDecoder> DecoderFor(const std::vector<std::uint8_t>& bytes)
{
    if (IsPng(bytes))
        return std::make_unique<PngDecoder>();
    if (IsTiff(bytes))
        return std::make_unique<TiffDecoder>();
    if (IsBmp(bytes))
        return std::make_unique<BmpDecoder>();
    return nullptr;
}

// One row of an oracle table. The last two fields have defaults, so a row that needs exact pixels
// and a single page stops after the expected bit count. A row that wants several pages must also
// spell out its tolerance, because the fields are filled in order.
struct OracleCase {
    const char* name;
    // Picks which of the two pictures from SetUp is the source: the one written with an alpha
    // channel or the one without.
    bool alphaSource;
    std::vector<std::string> options; // ImageMagick options between source and target
    const char* target;               // "PNG:x.png": format and output name for convert
    // Bits per pixel of the decoded buffer, not of the file. A 1-bit grey PNG, for example, is
    // expected to arrive with 8.
    std::uint16_t expectedBits;
    // Largest difference accepted per 16-bit sample. One step of an 8-bit sample is 257 on this
    // scale, since 65535 / 255 = 257.
    int tolerance = 0;
    int pages = 1;
};

class OracleTest : public ::testing::Test {
protected:
    // Skipping here also keeps the test body from running, so the cases never start without their
    // source pictures. The odd sizes are useful: 67 pixels do not fill whole bytes at 1, 2 or 4
    // bits, and 67x45 leaves partly filled tiles at 32x32.
    void SetUp() override
    {
        if (!test::HaveProgram("/usr/bin/convert") || !test::HaveProgram("/usr/bin/identify"))
            GTEST_SKIP() << "ImageMagick missing";
        test::WritePam(m_dir.path() / "rgb.pam", test::MakeTestPicture(67, 45, false), false);
        test::WritePam(m_dir.path() / "rgba.pam", test::MakeTestPicture(67, 45, true), true);
    }

    // Makes one file with ImageMagick, decodes it here, and compares the result with ImageMagick's
    // own reading of the same file. A failed ASSERT returns from this method only, so the calling
    // loop still goes on to the next row of its table.
    void Check(const OracleCase& c)
    {
        SCOPED_TRACE(c.name);
        const std::string target = (m_dir.path() / c.target).string();
        std::vector<std::string> argv = {"/usr/bin/convert"};
        // The source is named once per page, so a row with three pages gives convert three input
        // images, which it writes into one file.
        for (int page = 0; page < c.pages; ++page)
            argv.push_back((m_dir.path() / (c.alphaSource ? "rgba.pam" : "rgb.pam")).string());
        // The options must follow the inputs, because operators such as -colors act on the images
        // that have been read so far.
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const std::size_t colon = std::string(c.target).find(':');
        // The directory has to go between the format prefix and the file name. For "PNG:g1.png"
        // the colon is at 3, so the prefix is "PNG:", the name starts at 4, and the argument
        // becomes "PNG:" followed by the full path of g1.png.
        argv.push_back(std::string(c.target).substr(0, colon + 1) + (m_dir.path() / (c.target + colon + 1)).string());
        int status = 0;
        RunProgram(argv, &status);
        ASSERT_EQ(status, 0);
        const auto file = m_dir.path() / (c.target + colon + 1);
        // Declared before the decoder and therefore destroyed after it, so the bytes stay valid
        // for as long as the decoder exists.
        const std::vector<std::uint8_t> bytes = ReadBytes(file);
        auto decoder = DecoderFor(bytes);
        ASSERT_NE(decoder, nullptr);
        ASSERT_EQ(decoder->Open(bytes), kCodecOk);
        ASSERT_EQ(decoder->PageCount(), c.pages);
        for (int page = 0; page < c.pages; ++page) {
            DibBuffer dib;
            ASSERT_EQ(decoder->DecodePage(page, 0, 0, dib), kCodecOk);
            // The depth needs a check of its own: the comparison below turns everything into
            // 16-bit RGBA, where a 24-bit and a 32-bit buffer with the same opaque pixels look
            // alike.
            EXPECT_EQ(dib.BitCount(), c.expectedBits);
            // The reference is read back from the written file and not taken from the source
            // picture. What convert itself loses, for instance by cutting the picture down to 50
            // colours, is in both sides and does not count as a difference.
            const test::Rgba16Image expected = test::ReadWithImageMagick(file, page);
            // An empty reference would make the pixel comparison meaningless, so it ends the case
            // first.
            ASSERT_GT(expected.width, 0);
            EXPECT_EQ(test::FirstDifference(test::ToRgba16(dib), expected, c.tolerance), "");
        }
        (void)target;
    }

    // Each test gets a new fixture and so a directory of its own. The rows of one table share it,
    // which is why their output names must differ.
    orquil::test::ScopedTempDir m_dir;
};

TEST_F(OracleTest, PngMatchesImageMagick)
{
    // Grey below 8 bits is widened to 8, and a palette stays at 8 unless it has transparency,
    // which takes 32. Grey with alpha is delivered as colour with alpha, 32 or 64 bits. 16-bit RGB
    // without alpha also arrives as 64 bits. All rows must match exactly.
    const OracleCase cases[] = {
        {"grey1",
         false,
         {"-colorspace", "Gray", "-depth", "1", "-define", "png:color-type=0", "-define", "png:bit-depth=1"},
         "PNG:g1.png",
         8},
        {"grey2",
         false,
         {"-colorspace", "Gray", "-depth", "2", "-define", "png:color-type=0", "-define", "png:bit-depth=2"},
         "PNG:g2.png",
         8},
        {"grey4",
         false,
         {"-colorspace", "Gray", "-depth", "4", "-define", "png:color-type=0", "-define", "png:bit-depth=4"},
         "PNG:g4.png",
         8},
        {"grey8", false, {"-colorspace", "Gray", "-depth", "8", "-define", "png:color-type=0"}, "PNG:g8.png", 8},
        {"grey16", false, {"-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=0"}, "PNG:g16.png", 16},
        {"greyalpha8", true, {"-colorspace", "Gray", "-depth", "8", "-define", "png:color-type=4"}, "PNG:ga8.png", 32},
        {"greyalpha16",
         true,
         {"-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=4"},
         "PNG:ga16.png",
         64},
        {"rgb8", false, {"-depth", "8", "-define", "png:color-type=2"}, "PNG:rgb8.png", 24},
        {"rgb16", false, {"-depth", "16", "-define", "png:color-type=2"}, "PNG:rgb16.png", 64},
        {"rgba8", true, {"-depth", "8", "-define", "png:color-type=6"}, "PNG:rgba8.png", 32},
        {"rgba16", true, {"-depth", "16", "-define", "png:color-type=6"}, "PNG:rgba16.png", 64},
        {"palette", false, {"-colors", "50"}, "PNG8:pal.png", 8},
        {"palette-transparent", true, {"-colors", "50"}, "PNG8:palt.png", 32},
        {"interlaced", false, {"-depth", "8", "-interlace", "PNG"}, "PNG24:inter.png", 24},
    };
    for (const OracleCase& c : cases)
        Check(c);
}

TEST_F(OracleTest, TiffMatchesImageMagick)
{
    // The palette row accepts 256, just under one 8-bit step: cutting the map value 0x12FF to its
    // high byte and widening it again gives 0x1212, which is 237 away. The CMYK row accepts one
    // full step of 257 for the conversion to RGB. The last row gives tolerance 0 explicitly to
    // reach its page count of 3.
    const OracleCase cases[] = {
        {"grey8", false, {"-colorspace", "Gray", "-depth", "8", "-compress", "None"}, "TIFF:g8.tif", 8},
        {"grey16-lzw", false, {"-colorspace", "Gray", "-depth", "16", "-compress", "LZW"}, "TIFF:g16.tif", 16},
        {"miniswhite",
         false,
         {"-colorspace", "Gray", "-depth", "8", "-define", "tiff:photometric=min-is-white"},
         "TIFF:mw.tif",
         8},
        {"rgb8-zip", false, {"-depth", "8", "-compress", "Zip"}, "TIFF:rgb8.tif", 24},
        {"rgb16-lzw", false, {"-depth", "16", "-compress", "LZW"}, "TIFF:rgb16.tif", 64},
        {"rgba8", true, {"-depth", "8", "-define", "tiff:alpha=unassociated"}, "TIFF:rgba8.tif", 32},
        {"rgba16", true, {"-depth", "16", "-define", "tiff:alpha=unassociated"}, "TIFF:rgba16.tif", 64},
        // The colour map has 16 bits; the page is delivered with 8.
        {"palette", false, {"-colors", "40", "-type", "Palette"}, "TIFF:pal.tif", 8, 256},
        {"bilevel-g4", false, {"-monochrome", "-compress", "Group4"}, "TIFF:bw.tif", 8},
        {"tiled", false, {"-depth", "8", "-define", "tiff:tile-geometry=32x32"}, "TIFF:tiled.tif", 24},
        {"packbits", false, {"-depth", "8", "-compress", "RLE"}, "TIFF:pb.tif", 24},
        {"cmyk", false, {"-colorspace", "CMYK", "-depth", "8"}, "TIFF:cmyk.tif", 24, 257},
        {"pages", false, {"-depth", "8", "-compress", "LZW"}, "TIFF:pages.tif", 24, 0, 3},
    };
    for (const OracleCase& c : cases)
        Check(c);
}

TEST_F(OracleTest, BmpMatchesImageMagick)
{
    // The 4-bit, bilevel and run-length rows are all expected as 8-bit buffers, and RGB565 as 24.
    // With no tolerance, the 5-bit and 6-bit samples must be widened to exactly the values
    // ImageMagick gives.
    const OracleCase cases[] = {
        {"rgb24", false, {"-depth", "8"}, "BMP3:rgb24.bmp", 24},
        {"palette8", false, {"-colors", "60", "-type", "Palette"}, "BMP3:pal8.bmp", 8},
        {"palette4", false, {"-colors", "12", "-type", "Palette"}, "BMP3:pal4.bmp", 8},
        {"bilevel", false, {"-monochrome"}, "BMP3:bw.bmp", 8},
        {"rle8", false, {"-colors", "60", "-type", "Palette", "-compress", "RLE"}, "BMP3:rle8.bmp", 8},
        {"alpha32", true, {"-depth", "8"}, "BMP:alpha.bmp", 32},
        {"rgb565", false, {"-depth", "8", "-define", "bmp:subtype=RGB565"}, "BMP:565.bmp", 24},
        {"os2", false, {"-depth", "8"}, "BMP2:os2.bmp", 24},
    };
    for (const OracleCase& c : cases)
        Check(c);
}

// Buffers of every layout the host hands an encoder, from one synthetic picture.
struct Layout {
    // More than a label for traces and file names: MakeBuffer compares it with "grey8" to choose
    // the palette and the pixel mapping. Renaming that layout would silently turn it into the
    // colour palette one.
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    // Whether the fourth sample carries the picture's alpha. When false it is written as zero, and
    // Expected then demands an opaque picture.
    bool alpha;
};

// Fills a buffer in the given layout from 16-bit RGBA. The mapping may lose precision freely,
// since the round trips compare against this buffer and not against the picture.
DibBuffer MakeBuffer(const Layout& layout, const test::Rgba16Image& picture)
{
    DibBuffer dib;
    const bool indexed = layout.bits == 8;
    // EXPECT is used because an ASSERT returns without a value, which a function that returns a
    // buffer cannot do.
    EXPECT_TRUE(dib.Create(picture.width, picture.height, layout.bits, layout.compression, indexed ? 256 : 0));
    // Blue changes fastest, then green, then red, each in steps of 51. Entry 37, for instance, has
    // blue 37 % 6 = 1, green 37 / 6 % 6 = 0 and red 37 / 36 = 1, so it holds blue 51, green 0, red
    // 51.
    if (indexed) {
        // A palette of 216 colours (a 6x6x6 cube) with the pixels mapped onto it.
        for (int i = 0; i < 216; ++i)
            dib.Colors()[i] = RGBQUAD{static_cast<BYTE>(i % 6 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                                      static_cast<BYTE>(i / 36 * 51), 0};
        if (std::string(layout.name) == "grey8")
            dib.SetGreyPalette();
    }
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::uint8_t* row = dib.Row(y);
        for (std::int32_t x = 0; x < picture.width; ++x) {
            // Four samples per pixel in the order red, green, blue, alpha. The cast makes the
            // whole index calculation run in size_t.
            const std::uint16_t* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            // Stores the low byte first whatever the machine's byte order, and avoids writing
            // 16-bit values through a cast byte pointer.
            auto put16 = [&](std::size_t at, std::uint16_t v) {
                row[at] = static_cast<std::uint8_t>(v);
                row[at + 1] = static_cast<std::uint8_t>(v >> 8);
            };
            switch (layout.bits) {
            case 8:
                // Grey takes the high byte of red alone. For the palette, 65535 / 13108 is 4, so
                // each channel gives 0 to 4 and the largest index is 4 + 24 + 144 = 172, inside
                // the 216 entries set above. The weights 1, 6 and 36 must agree with the order of
                // the palette.
                row[x] = std::string(layout.name) == "grey8"
                             ? static_cast<std::uint8_t>(p[0] >> 8)
                             : static_cast<std::uint8_t>((p[2] / 13108) + 6 * (p[1] / 13108) + 36 * (p[0] / 13108));
                break;
            case 16: put16(2 * static_cast<std::size_t>(x), p[0]); break;
            case 24:
                // Reversed index: 24-bit and 32-bit pixels are stored blue, green, red, while the
                // picture has red first.
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = static_cast<std::uint8_t>(p[2 - c] >> 8);
                break;
            case 32:
                for (int c = 0; c < 3; ++c)
                    row[4 * x + c] = static_cast<std::uint8_t>(p[2 - c] >> 8);
                row[4 * x + 3] = layout.alpha ? static_cast<std::uint8_t>(p[3] >> 8) : 0;
                break;
            case 64:
                // Unlike the 24-bit and 32-bit layouts, 64-bit pixels keep red first, so the index
                // is not reversed here.
                for (int c = 0; c < 3; ++c)
                    put16(8 * static_cast<std::size_t>(x) + 2 * c, p[c]);
                put16(8 * static_cast<std::size_t>(x) + 6, layout.alpha ? p[3] : 0);
                break;
            }
        }
    }
    return dib;
}

// The picture as a decoder should give it back: a fourth byte of zeros is no alpha.
test::Rgba16Image Expected(const DibBuffer& dib, const Layout& layout, bool eightBitOnly)
{
    test::Rgba16Image image = test::ToRgba16(dib);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Every fourth sample is alpha. Without this, a layout with a zero fourth byte would be
        // expected to come back fully transparent.
        if (i % 4 == 3 && !layout.alpha)
            image.pixels[i] = 65535;
        // Keeps the high byte and repeats it in the low one, as widening an 8-bit sample does:
        // 0x1234 becomes 0x12 * 257 = 0x1212. An opaque alpha of 65535 stays 65535, so the step
        // above is not disturbed.
        if (eightBitOnly)
            image.pixels[i] = static_cast<std::uint16_t>((image.pixels[i] >> 8) * 257);
    }
    return image;
}

TEST(RoundTripTest, LosslessEncodersGiveThePixelsBack)
{
    orquil::test::ScopedTempDir dir;
    const test::Rgba16Image picture = test::MakeTestPicture(53, 31, true);
    const Layout layouts[] = {
        {"grey8", 8, BI_RGB, false},     {"palette8", 8, BI_RGB, false}, {"grey16", 16, BI_GREY16, false},
        {"rgb24", 24, BI_RGB, false},    {"bgrx32", 32, BI_RGB, false},  {"bgra32", 32, BI_RGB, true},
        {"rgbx64", 64, BI_RGB16, false}, {"rgba64", 64, BI_RGB16, true},
    };
    struct Format {
        const char* extension;
        // A factory and not an encoder, so that each pair of format and layout starts with a fresh
        // object.
        std::function<std::unique_ptr<ImageEncoder>()> encoder;
        bool eightBitOnly;
    };
    const Format formats[] = {
        {"png", [] { return std::make_unique<PngEncoder>(); }, false},
        {"tif", [] { return std::make_unique<TiffEncoder>(); }, false},
        {"bmp", [] { return std::make_unique<BmpEncoder>(); }, true},
    };
    for (const Format& format : formats)
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(format.extension) + " " + layout.name);
            // AddPage is handed pointers into this buffer, so it has to outlive the encoder's
            // work; it is also the reference for the comparison.
            const DibBuffer source = MakeBuffer(layout, picture);
            const auto file = dir.path() / (std::string(layout.name) + "." + format.extension);
            auto encoder = format.encoder();
            ASSERT_EQ(encoder->Start(file), kCodecOk);
            ASSERT_EQ(encoder->AddPage({source.Header(), nullptr, source.Bits(), nullptr}, EncodeOptions{}), kCodecOk);
            // The file is read only after Finish has reported success.
            ASSERT_EQ(encoder->Finish(), kCodecOk);
            const std::vector<std::uint8_t> bytes = ReadBytes(file);
            auto decoder = DecoderFor(bytes);
            ASSERT_NE(decoder, nullptr);
            ASSERT_EQ(decoder->Open(bytes), kCodecOk);
            DibBuffer decoded;
            ASSERT_EQ(decoder->DecodePage(0, 0, 0, decoded), kCodecOk);
            // Only the layouts with 16-bit samples lose anything in a format limited to 8 bits;
            // the others must come back unchanged there too.
            const bool reduced = format.eightBitOnly && (layout.bits == 16 || layout.bits == 64);
            EXPECT_EQ(test::FirstDifference(test::ToRgba16(decoded), Expected(source, layout, reduced)), "");
        }
}

TEST(RoundTripTest, TiffKeepsEveryPage)
{
    orquil::test::ScopedTempDir dir;
    const auto file = dir.path() / "pages.tif";
    TiffEncoder encoder;
    ASSERT_EQ(encoder.Start(file), kCodecOk);
    std::vector<DibBuffer> pages;
    for (int page = 0; page < 3; ++page) {
        // The pages measure 20x11, 27x12 and 34x13. As no two are alike, pages returned in the
        // wrong order or with another page's size cannot pass.
        pages.push_back(
            MakeBuffer({"rgb24", 24, BI_RGB, false}, test::MakeTestPicture(20 + page * 7, 11 + page, false)));
        ASSERT_EQ(encoder.AddPage({pages.back().Header(), nullptr, pages.back().Bits(), nullptr}, EncodeOptions{}),
                  kCodecOk);
    }
    ASSERT_EQ(encoder.Finish(), kCodecOk);
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    TiffDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    ASSERT_EQ(decoder.PageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        DibBuffer decoded;
        ASSERT_EQ(decoder.DecodePage(page, 0, 0, decoded), kCodecOk);
        EXPECT_EQ(test::FirstDifference(test::ToRgba16(decoded), test::ToRgba16(pages[page])), "");
    }
    DibBuffer none;
    // Page numbers start at zero, so 3 is the first one past the end, and it must give this
    // particular error and not just any failure.
    EXPECT_EQ(decoder.DecodePage(3, 0, 0, none), kCodecNoSuchPage);
}

// A tall page's strips are coded on several threads; the file must hold the bytes that coding
// them one after the other gives: libtiff writes the same samples again with the same fields,
// and every raw strip is compared.
TEST(RoundTripTest, TiffStripsCodedTogetherAreThoseCodedInTurn)
{
    orquil::test::ScopedTempDir dir;
    const test::Rgba16Image picture = test::MakeTestPicture(1100, 1000, true);
    const Layout layouts[] = {{"palette8", 8, BI_RGB, false},  {"grey16", 16, BI_GREY16, false},
                              {"rgb24", 24, BI_RGB, false},    {"bgra32", 32, BI_RGB, true},
                              {"rgbx64", 64, BI_RGB16, false}, {"rgba64", 64, BI_RGB16, true}};
    const std::pair<const char*, std::int32_t> codings[] = {{"lzw", 1}, {"deflate", 2}};
    for (const auto& [codingName, coding] : codings)
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(codingName) + " " + layout.name);
            const DibBuffer source = MakeBuffer(layout, picture);
            const auto file = dir.path() / (std::string(codingName) + "-" + layout.name + ".tif");
            TiffEncoder encoder;
            EncodeOptions options;
            options.compression = coding;
            ASSERT_EQ(encoder.Start(file), kCodecOk);
            ASSERT_EQ(encoder.AddPage({source.Header(), nullptr, source.Bits(), nullptr}, options), kCodecOk);
            ASSERT_EQ(encoder.Finish(), kCodecOk);

            const std::vector<std::uint8_t> bytes = ReadBytes(file);
            TiffDecoder decoder;
            ASSERT_EQ(decoder.Open(bytes), kCodecOk);
            DibBuffer decoded;
            ASSERT_EQ(decoder.DecodePage(0, 0, 0, decoded), kCodecOk);
            // This check is needed beside the strip comparison. The second file is made from
            // samples read out of the first, so wrong pixels would be wrong in both and the strips
            // would still agree.
            EXPECT_EQ(test::FirstDifference(test::ToRgba16(decoded), Expected(source, layout, false)), "");

            // The deleter closes the file on every way out, including a failed ASSERT, and is not
            // called when the open returned null.
            const std::unique_ptr<TIFF, void (*)(TIFF*)> ours(TIFFOpen(file.c_str(), "r"), TIFFClose);
            ASSERT_NE(ours, nullptr);
            const auto again = dir.path() / "in-turn.tif";
            std::unique_ptr<TIFF, void (*)(TIFF*)> plain(TIFFOpen(again.c_str(), "w"), TIFFClose);
            ASSERT_NE(plain, nullptr);
            // TIFFGetField writes through an untyped argument, so the variable must have the width
            // libtiff uses for the tag; hence one loop for 32-bit fields and another for 16-bit
            // ones. Rows per strip must be copied, or the strips would cover different rows and
            // could not be compared.
            for (const ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) {
                std::uint32_t value = 0;
                ASSERT_TRUE(TIFFGetField(ours.get(), tag, &value));
                TIFFSetField(plain.get(), tag, value);
            }
            // The order matters: the predictor field belongs to the LZW and Deflate codecs, so
            // libtiff accepts it only once the compression is set. The defaulted getter also
            // supplies values for fields the file leaves out.
            for (const ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC,
                                     TIFFTAG_PLANARCONFIG, TIFFTAG_COMPRESSION, TIFFTAG_PREDICTOR}) {
                std::uint16_t value = 0;
                if (TIFFGetFieldDefaulted(ours.get(), tag, &value))
                    TIFFSetField(plain.get(), tag, value);
            }
            // With interleaved samples, 1000 rows reach the 128 strips demanded below only if a
            // strip has at most seven rows: eight would give 125, seven give 143.
            const tstrip_t strips = TIFFNumberOfStrips(ours.get());
            // Enough strips for the threads to share them.
            EXPECT_GE(strips, 128u);
            std::vector<std::uint8_t> samples(static_cast<std::size_t>(TIFFStripSize(ours.get())));
            for (tstrip_t s = 0; s < strips; ++s) {
                // A size of -1 asks for the whole strip. The returned count is what gets written
                // back, because the last strip may hold fewer rows than the buffer has room for.
                const tmsize_t size = TIFFReadEncodedStrip(ours.get(), s, samples.data(), -1);
                ASSERT_GT(size, 0);
                ASSERT_GE(TIFFWriteEncodedStrip(plain.get(), s, samples.data(), size), 0);
            }
            plain.reset(); // written out before it is read again
            plain.reset(TIFFOpen(again.c_str(), "r"));
            ASSERT_NE(plain, nullptr);
            // Equal counts are needed first, since the loop below uses the same strip number in
            // both files.
            ASSERT_EQ(TIFFNumberOfStrips(plain.get()), strips);
            for (tstrip_t s = 0; s < strips; ++s) {
                // Fetches a strip's compressed bytes without decoding them. A failed read returns
                // -1, which is raised to 0 so that the result is an empty vector and not a huge
                // size after the cast.
                const auto raw = [s](TIFF* tif) {
                    std::vector<std::uint8_t> code(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, s)));
                    code.resize(static_cast<std::size_t>(std::max<tmsize_t>(
                        TIFFReadRawStrip(tif, s, code.data(), static_cast<tmsize_t>(code.size())), 0)));
                    return code;
                };
                // The first strip that differs ends the whole test, so later layouts and codings
                // are not tried.
                ASSERT_EQ(raw(ours.get()), raw(plain.get())) << "strip " << s;
            }
        }
}

TEST(RoundTripTest, FailedEncodeLeavesTheOldFileWhole)
{
    orquil::test::ScopedTempDir dir;
    const auto file = dir.path() / "keep.png";
    orquil::test::WriteFile(file, "old contents");
    PngEncoder encoder;
    // Start must succeed although the target already exists; the last two checks then show that it
    // left that file alone.
    ASSERT_EQ(encoder.Start(file), kCodecOk);
    BITMAPINFOHEADER bad{};
    bad.biSize = 40;
    bad.biWidth = 10;
    bad.biHeight = 10;
    // The only invalid value in the header: 12 bits is none of the depths in the layouts above, so
    // the page has to be refused.
    bad.biBitCount = 12;
    // More than enough for the header's claim: 10 pixels of 12 bits take 15 bytes, 16 with
    // padding, so ten rows need 160.
    const std::uint8_t bits[400] = {};
    EXPECT_NE(encoder.AddPage({&bad, nullptr, bits, nullptr}, EncodeOptions{}), kCodecOk);
    // A failed page must make Finish fail as well; success here would mean that an incomplete file
    // had replaced the old one.
    EXPECT_NE(encoder.Finish(), kCodecOk);
    EXPECT_EQ(orquil::test::ReadFile(file), "old contents");
    // Exactly one entry may remain, so a temporary file left in the directory would fail the test.
    // The encoder still exists at this point, which means its destructor cannot be what cleans up.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// The sRGB profile that many cameras and editors embed (3,144 bytes, "sRGB IEC61966-2.1") is one
// that libpng knows by its checksums and refuses as "known incorrect" when writing. Its bytes can
// only come from a real file, so the camera sample that carries it is read when present.
TEST(RoundTripTest, PngKeepsAWidelyUsedSrgbProfile)
{
    const auto sample = orquil::test::FixturesDir() / "camera-metadata" / "XMP.jpg";
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << "no camera sample with the profile";
    const std::vector<std::uint8_t> jpeg = ReadBytes(sample);
    auto reader = std::make_unique<JpegDecoder>();
    ASSERT_EQ(reader->Open(jpeg), kCodecOk);
    MetadataBlocks blocks;
    ASSERT_EQ(reader->GetMetadata(0, blocks), kCodecOk);
    // This and the next check make sure the sample really carries the profile in question; with
    // another one the test could pass without proving anything. The string is built from
    // iterators, so zero bytes inside the profile do not cut it short.
    ASSERT_EQ(blocks.icc.size(), 3144u);
    ASSERT_NE(std::string(blocks.icc.begin(), blocks.icc.end()).find("sRGB IEC61966-2.1"), std::string::npos);

    orquil::test::ScopedTempDir dir;
    // One layout with 8-bit samples and no alpha, one with 16-bit samples and alpha, so the
    // profile is tried with both kinds of PNG.
    for (const Layout& layout : {Layout{"rgb24", 24, BI_RGB, false}, Layout{"rgba64", 64, BI_RGB16, true}}) {
        SCOPED_TRACE(layout.name);
        const DibBuffer source = MakeBuffer(layout, test::MakeTestPicture(21, 13, true));
        const auto file = dir.path() / (std::string(layout.name) + ".png");
        MetadataBlocks written;
        written.icc = blocks.icc;
        PngEncoder encoder;
        ASSERT_EQ(encoder.Start(file), kCodecOk);
        // The fourth member passes the metadata, which the other round trips leave null. Only the
        // profile is filled in.
        ASSERT_EQ(encoder.AddPage({source.Header(), nullptr, source.Bits(), &written}, EncodeOptions{}), kCodecOk);
        ASSERT_EQ(encoder.Finish(), kCodecOk);
        const std::vector<std::uint8_t> bytes = ReadBytes(file);
        auto decoder = DecoderFor(bytes);
        ASSERT_NE(decoder, nullptr);
        ASSERT_EQ(decoder->Open(bytes), kCodecOk);
        MetadataBlocks read;
        ASSERT_EQ(decoder->GetMetadata(0, read), kCodecOk);
        // Compares every byte, so a profile that was replaced, rewritten or dropped fails.
        EXPECT_EQ(read.icc, blocks.icc);
    }
}

} // namespace
} // namespace orquil::qxm
