// Files from other projects' conformance suites, and files cut or declared hostile in the same
// ways: one rule for cut pages, sizes checked against the data behind them, TIFF layouts read
// directly, colour tables that are missing or miscounted.

#include "qxm/IDE_ZELStd/BmpCodec.h"
#include "qxm/IDE_ZELStd/GifCodec.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/PngCodec.h"
#include "qxm/IDE_ZELStd/StdFormats.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

namespace orquil::qxm {
namespace {

using test::ReadBytes;
using test::RunProgram;

std::filesystem::path Fixture(const char* name)
{
    return orquil::test::FixturesDir() / "outside-decoders" / name;
}

#define REQUIRE_FIXTURE(name)                                                                                          \
    do {                                                                                                               \
        if (!std::filesystem::exists(Fixture(name)))                                                                   \
            GTEST_SKIP() << "fixture " << (name) << " missing";                                                        \
    } while (false)

/// Opens a fixture with the decoder for its format and decodes its first page whole.
std::int32_t DecodeFixture(const char* name, DibBuffer& out)
{
    const auto bytes = ReadBytes(Fixture(name));
    std::uint32_t format = 0;
    auto decoder = CreateDecoderFor(bytes, &format);
    if (!decoder)
        return kCodecNotThisFormat;
    if (const std::int32_t result = decoder->Open(bytes); result != kCodecOk)
        return result;
    return decoder->DecodePage(0, 0, 0, out);
}

std::unique_ptr<ImageDecoder> Decoder(std::span<const std::uint8_t> bytes)
{
    std::uint32_t format = 0;
    return CreateDecoderFor(bytes, &format);
}

/// The result of opening and decoding the last page of the bytes.
std::int32_t DecodeLastPage(std::span<const std::uint8_t> bytes, DibBuffer& out)
{
    auto decoder = Decoder(bytes);
    if (!decoder)
        return kCodecNotThisFormat;
    if (const std::int32_t result = decoder->Open(bytes); result != kCodecOk)
        return result;
    return decoder->DecodePage(decoder->PageCount() - 1, 0, 0, out);
}

/// Peak memory growth (KB) of running work in a child process, so a hostile file's allocations
/// show without touching this process.
long PeakGrowthKb(const std::function<void()>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const long growth = after.ru_maxrss - before.ru_maxrss;
        (void)!write(pipeEnds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeEnds[1]);
    long growth = -1;
    if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

/// Peak memory growth (KB) of opening the bytes and decoding their last page.
long DecodeGrowthKb(std::span<const std::uint8_t> bytes)
{
    return PeakGrowthKb([&] {
        DibBuffer out;
        DecodeLastPage(bytes, out);
    });
}

TEST(CutFilesTest, EveryFormatRefusesAPageCutInsideItsPictureData)
{
    if (!test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    orquil::test::ScopedTempDir dir;
    // An odd width, so BMP rows carry padding; detail everywhere, so every cut lies in pixel data.
    test::WritePam(dir.path() / "src.pam", test::MakeTestPicture(121, 90, false), false);
    struct Kind {
        const char* target;
        std::vector<std::string> options;
        std::size_t trailer; // bytes after the pixel data that a cut may lose (0: none to lose)
        bool arithmetic = false; // made by libjpeg's own encoder with arithmetic coding instead
    };
    const Kind kinds[] = {
        {"JPEG:a.jpg", {}, 2},
        {"JPEG:p.jpg", {"-interlace", "JPEG"}, 0},
        {"JPEG:arith.jpg", {}, 2, true},
        {"JPEG:arith-restarts.jpg", {"-restart", "1"}, 2, true},
        {"JPEG:arith-grey.jpg", {"-grayscale"}, 2, true},
        {"JPEG:arith-progressive.jpg", {"-progressive"}, 0, true},
        {"PNG:a.png", {}, 12},
        {"GIF:a.gif", {}, 1},
        {"BMP3:a.bmp", {}, 1},
        {"BMP3:r.bmp", {"-colors", "60", "-type", "Palette", "-compress", "RLE"}, 2},
        {"TIFF:a.tif", {"-compress", "LZW"}, 0},
        {"WEBP:a.webp", {}, 0},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.target);
        const std::string target = kind.target;
        const auto file = dir.path() / target.substr(target.find(':') + 1);
        if (kind.arithmetic) {
            ASSERT_TRUE(test::HaveProgram("/usr/bin/cjpeg")) << "cjpeg missing (scripts/packages.txt lists it)";
            RunProgram({"/usr/bin/convert", (dir.path() / "src.pam").string(), (dir.path() / "src.ppm").string()});
            std::vector<std::string> argv = {"/usr/bin/cjpeg", "-arithmetic"};
            argv.insert(argv.end(), kind.options.begin(), kind.options.end());
            argv.insert(argv.end(), {"-outfile", file.string(), (dir.path() / "src.ppm").string()});
            RunProgram(argv);
        } else {
            std::vector<std::string> argv = {"/usr/bin/convert", (dir.path() / "src.pam").string()};
            argv.insert(argv.end(), kind.options.begin(), kind.options.end());
            argv.push_back(target.substr(0, target.find(':') + 1) + file.string());
            RunProgram(argv);
        }
        const std::vector<std::uint8_t> whole = ReadBytes(file);
        ASSERT_GT(whole.size(), 400u);
        DibBuffer dib;
        ASSERT_EQ(DecodeLastPage(whole, dib), kCodecOk);
        std::vector<std::size_t> cuts;
        for (const double fraction : {0.25, 0.5, 0.9})
            cuts.push_back(static_cast<std::size_t>(static_cast<double>(whole.size()) * fraction));
        if (kind.arithmetic)
            cuts.push_back(whole.size() - 40); // inside the last row of blocks
        for (const std::size_t cut : cuts) {
            SCOPED_TRACE(cut);
            const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            DibBuffer out;
            EXPECT_NE(DecodeLastPage(bytes, out), kCodecOk);
            EXPECT_TRUE(out.IsEmpty());
        }
        if (kind.trailer != 0) {
            const std::vector<std::uint8_t> bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(kind.trailer));
            DibBuffer out;
            EXPECT_EQ(DecodeLastPage(bytes, out), kCodecOk) << "only the trailer is missing";
        }
    }
}

TEST(CutFilesTest, AJpegCutInsideItsScanIsDamaged)
{
    REQUIRE_FIXTURE("truncated_jpeg.jpg");
    const auto bytes = ReadBytes(Fixture("truncated_jpeg.jpg"));
    JpegDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk); // the header is whole
    for (const int box : {0, 20}) {
        DibBuffer out;
        EXPECT_EQ(decoder.DecodePage(0, box, box, out), kCodecCorrupt) << box;
        EXPECT_TRUE(out.IsEmpty());
    }
}

TEST(CutFilesTest, GifPagesBeforeACutFrameStayReadable)
{
    if (!test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    orquil::test::ScopedTempDir dir;
    test::WritePam(dir.path() / "src.pam", test::MakeTestPicture(60, 40, false), false);
    const auto file = dir.path() / "three.gif";
    const std::string source = (dir.path() / "src.pam").string();
    RunProgram({"/usr/bin/convert", source, source, source, "GIF:" + file.string()});
    const std::vector<std::uint8_t> whole = ReadBytes(file);
    const std::vector<std::uint8_t> bytes(whole.begin(), whole.end() - 200);
    GifDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    ASSERT_EQ(decoder.PageCount(), 3);
    for (std::int32_t page = 0; page < 3; ++page) {
        DibBuffer out;
        EXPECT_EQ(decoder.DecodePage(page, 0, 0, out), page < 2 ? kCodecOk : kCodecCorrupt) << page;
    }
}

TEST(DeclaredSizeTest, HostileHeadersCostNothingBeforeThePixels)
{
    // A PNG of 16000 x 16000 grey pixels (256 MB) over one IDAT of 64 bytes: deflate cannot
    // expand that far.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0,    0,   0x3E, 0x80, 0, 0, 0x3E, 0x80, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t idat[] = {0, 0, 0, 64, 'I', 'D', 'A', 'T'};
    png.insert(png.end(), std::begin(idat), std::end(idat));
    png.resize(png.size() + 64 + 4, 0x55);
    PngDecoder pngDecoder;
    EXPECT_EQ(pngDecoder.Open(png), kCodecCorrupt);

    // A TIFF of 65535 x 900 RGBA pixels, uncompressed, in 262 bytes: 236 MB declared.
    std::vector<std::uint8_t> tiff(262, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&tiff[at], &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&tiff[at], &v, 4); };
    tiff[0] = tiff[1] = 'I';
    put16(2, 42);
    put32(4, 8);
    const std::uint16_t entries[][3] = {{256, 4, 65535}, {257, 4, 900}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2},
                                        {273, 4, 200},   {277, 3, 4},   {278, 4, 900}, {279, 4, 0}, {338, 3, 2}};
    put16(8, 10);
    for (std::size_t i = 0; i < 10; ++i) {
        const std::size_t at = 10 + 12 * i;
        put16(at, entries[i][0]);
        put16(at + 2, entries[i][1]);
        put32(at + 4, 1);
        if (entries[i][1] == 3)
            put16(at + 8, entries[i][2]);
        else
            put32(at + 8, entries[i][0] == 279 ? 65535u * 900 * 4 : entries[i][2]);
    }
    TiffDecoder tiffDecoder;
    ASSERT_EQ(tiffDecoder.Open(tiff), kCodecOk);
    DibBuffer out;
    EXPECT_EQ(tiffDecoder.DecodePage(0, 0, 0, out), kCodecCorrupt);
    // Nothing of the declared size is allocated on the way to that answer.
    EXPECT_LT(DecodeGrowthKb(tiff), 32 * 1024);
}

TEST(DeclaredSizeTest, AnAncillaryChunkOfAGigabyteIsSkippedUnread)
{
    REQUIRE_FIXTURE("huge_pCAL_chunk.png");
    const auto bytes = ReadBytes(Fixture("huge_pCAL_chunk.png"));
    EXPECT_LT(DecodeGrowthKb(bytes), 32 * 1024);
    PngDecoder decoder;
    DibBuffer out;
    if (decoder.Open(bytes) == kCodecOk) {
        EXPECT_EQ(decoder.DecodePage(0, 0, 0, out), kCodecCorrupt); // no image data at all
    }
}

TEST(TiffLayoutTest, SeparatePlanesGiveTheSamePictureAsInterleavedSamples)
{
    REQUIRE_FIXTURE("tiff_16bit_RGBa.tiff");
    TiffDecoder contiguous, planar;
    const auto contiguousBytes = ReadBytes(Fixture("tiff_16bit_RGBa.tiff"));
    const auto planarBytes = ReadBytes(Fixture("tiff_strip_planar_16bit_RGBa.tiff"));
    ASSERT_EQ(contiguous.Open(contiguousBytes), kCodecOk);
    ASSERT_EQ(planar.Open(planarBytes), kCodecOk);
    DibBuffer a, b;
    ASSERT_EQ(contiguous.DecodePage(0, 0, 0, a), kCodecOk);
    ASSERT_EQ(planar.DecodePage(0, 0, 0, b), kCodecOk);
    EXPECT_EQ(b.BitCount(), 64);
    // Both unassociated: the planar page was premultiplied on its old road.
    EXPECT_EQ(test::FirstDifference(test::ToRgba16(a), test::ToRgba16(b)), "");
    if (test::HaveProgram("/usr/bin/convert")) {
        EXPECT_EQ(test::FirstDifference(test::ToRgba16(b),
                                        test::ReadWithImageMagick(Fixture("tiff_strip_planar_16bit_RGBa.tiff")), 257),
                  "");
    }
}

TEST(TiffLayoutTest, OutsideLayoutsMatchImageMagick)
{
    if (!test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    struct Case {
        const char* name;
        std::uint16_t bits;
        int tolerance;
    };
    // Fax page with orientation 6: delivered as stored, as ImageMagick reads it; a valid 16-bit
    // CMYK page; L*a*b* turned into sRGB.
    const Case cases[] = {{"g4_orientation_6.tif", 8, 0}, {"tiff_strip_cmyk_16l_jpeg.tif", 64, 2 * 257}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(Fixture(c.name)))
            continue;
        DibBuffer out;
        ASSERT_EQ(DecodeFixture(c.name, out), kCodecOk);
        EXPECT_EQ(out.BitCount(), c.bits);
        EXPECT_EQ(test::FirstDifference(test::ToRgba16(out), test::ReadWithImageMagick(Fixture(c.name)), c.tolerance),
                  "");
    }
}

TEST(TiffLayoutTest, LabLightnessOfOneHundredIsWhite)
{
    REQUIRE_FIXTURE("lab.tif");
    DibBuffer out;
    ASSERT_EQ(DecodeFixture("lab.tif", out), kCodecOk);
    const test::Rgba16Image image = test::ToRgba16(out);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        ASSERT_GE(image.pixels[i], 254 * 257) << "sample " << i;
}

/// A page of interleaved samples written with libtiff: the tags given, then the rows as packed bytes.
std::vector<std::uint8_t> WriteTiffRows(const std::filesystem::path& file, const std::function<void(TIFF*)>& tags,
                                        const std::vector<std::vector<std::uint8_t>>& rows)
{
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (tif == nullptr)
        return {};
    tags(tif);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        std::vector<std::uint8_t> row = rows[y];
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
    return ReadBytes(file);
}

#ifdef ORQUIL_TEST_SANITIZED
constexpr bool kPeakIsTheProgramsOwn = false;
#else
constexpr bool kPeakIsTheProgramsOwn = true;
#endif

/// Peak memory (KB) of decoding the bytes' last page above what the process holds when it starts,
/// in a child process: memory that earlier work freed but the allocator still holds is given back
/// first and the peak counted from there, so that it neither hides nor adds to the figure.
long DecodePeakKb(std::span<const std::uint8_t> bytes)
{
    const auto peakKb = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return -1L;
    };
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        malloc_trim(0);
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5" << std::flush; // the peak starts again from here
        const long before = reset ? peakKb() : -1;
        {
            DibBuffer out;
            DecodeLastPage(bytes, out);
        }
        const long growth = before < 0 ? -1 : peakKb() - before;
        (void)!write(pipeEnds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeEnds[1]);
    long growth = -1;
    if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

// A large page is decoded a strip (or a row of tiles, or a band of a tall strip) at a time into the
// picture: beside the picture's own pixels only a band of them is held, whatever the layout, and
// the layouts agree.
TEST(TiffLayoutTest, ALargePageCostsLittleMoreThanItsPixels)
{
    orquil::test::ScopedTempDir dir;
    constexpr std::uint32_t kWidth = 3000, kHeight = 2000;
    struct Case {
        const char* name;
        std::uint16_t planar;
        std::uint32_t tile; // 0: strips
        std::uint32_t rowsPerStrip = 16;
    } cases[] = {{"interleaved strips", PLANARCONFIG_CONTIG, 0},
                 {"separate planes", PLANARCONFIG_SEPARATE, 0},
                 {"tiles", PLANARCONFIG_CONTIG, 256},
                 {"one strip for the page", PLANARCONFIG_CONTIG, 0, kHeight}};
    std::string firstPicture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = dir.path() / "large.tif";
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PREDICTOR, 2);
        const auto value = [](std::uint32_t x, std::uint32_t y, std::uint32_t s) {
            return static_cast<std::uint8_t>((x * (s + 1) + y * 3) / 7);
        };
        if (c.tile != 0) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
            std::vector<std::uint8_t> tile(std::size_t{c.tile} * c.tile * 3);
            for (std::uint32_t ty = 0; ty < kHeight; ty += c.tile)
                for (std::uint32_t tx = 0; tx < kWidth; tx += c.tile) {
                    for (std::uint32_t y = 0; y < c.tile; ++y)
                        for (std::uint32_t x = 0; x < c.tile; ++x)
                            for (std::uint32_t s = 0; s < 3; ++s)
                                tile[(std::size_t{y} * c.tile + x) * 3 + s] = value(tx + x, ty + y, s);
                    ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
                }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
            const bool separate = c.planar == PLANARCONFIG_SEPARATE;
            std::vector<std::uint8_t> row(std::size_t{kWidth} * 3);
            for (std::uint32_t s = 0; s < (separate ? 3u : 1u); ++s)
                for (std::uint32_t y = 0; y < kHeight; ++y) {
                    for (std::uint32_t x = 0; x < kWidth; ++x)
                        for (std::uint32_t k = 0; k < 3; ++k)
                            row[separate ? x : 3 * x + k] = value(x, y, separate ? s : k);
                    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(s)), 1);
                }
        }
        TIFFClose(tif);
        const auto bytes = ReadBytes(file);
        DibBuffer out;
        ASSERT_EQ(DecodeLastPage(bytes, out), kCodecOk);
        ASSERT_EQ(out.BitCount(), 24);
        std::string picture;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            picture.append(reinterpret_cast<const char*>(out.Row(static_cast<std::int32_t>(y))),
                           std::size_t{kWidth} * 3);
        EXPECT_EQ(static_cast<std::uint8_t>(picture[3 * 1234 + 2]), value(1234, 0, 0)) << "red of (1234, 0)";
        if (firstPicture.empty())
            firstPicture = picture;
        else
            EXPECT_TRUE(picture == firstPicture) << "differs from " << cases[0].name;
        const long pictureKb = static_cast<long>(out.Stride() * kHeight / 1024);
        out.Reset();
        // -1: this system keeps its peak from being counted afresh, or a sanitizer's peak also holds
        // its shadow of every byte touched and the freed blocks it keeps back, megabytes more.
        if (const long peak = kPeakIsTheProgramsOwn ? DecodePeakKb(bytes) : -1; peak >= 0) {
            EXPECT_GT(peak, pictureKb / 2) << "the peak is measured";
            EXPECT_LT(peak, pictureKb * 14 / 10);
        }
    }
}

// A fax page in strips whose third strip is cut short: the rows it cannot give are blank, never
// the rows of the strip before.
TEST(TiffLayoutTest, RowsACutStripCannotGiveAreBlank)
{
    orquil::test::ScopedTempDir dir;
    constexpr std::uint32_t kWidth = 301, kHeight = 40, kRowsPerStrip = 10;
    const auto tags = [&](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    };
    const std::filesystem::path whole = dir.path() / "whole.tif", cut = dir.path() / "cut.tif";
    TIFF* tif = TIFFOpen(whole.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    tags(tif);
    std::vector<std::uint8_t> row((kWidth + 7) / 8);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        // Mostly dark, different on every row.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>(~(1u << ((i + y) % 8)));
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
    tif = TIFFOpen(whole.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    TIFF* out = TIFFOpen(cut.c_str(), "w");
    ASSERT_NE(out, nullptr);
    tags(out);
    for (tstrile_t strip = 0; strip < TIFFNumberOfStrips(tif); ++strip) {
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(TIFFGetStrileByteCount(tif, strip)));
        ASSERT_EQ(TIFFReadRawStrip(tif, strip, raw.data(), static_cast<tmsize_t>(raw.size())),
                  static_cast<tmsize_t>(raw.size()));
        if (strip == 2)
            raw.resize(raw.size() / 3);
        ASSERT_GE(TIFFWriteRawStrip(out, strip, raw.data(), static_cast<tmsize_t>(raw.size())), 0);
    }
    TIFFClose(out);
    TIFFClose(tif);

    DibBuffer page;
    const std::int32_t result = DecodeLastPage(ReadBytes(cut), page);
    if (result != kCodecOk) {
        EXPECT_EQ(result, kCodecCorrupt);
        return;
    }
    const std::uint8_t* last = page.Row(3 * kRowsPerStrip - 1);
    EXPECT_EQ(std::count(last, last + kWidth, std::uint8_t{255}), kWidth) << "the cut strip's last row";
    const std::uint8_t* before = page.Row(kRowsPerStrip);
    EXPECT_LT(std::count(before, before + kWidth, std::uint8_t{255}), kWidth / 4) << "a whole strip";
}

// A small page whose tiles the directory declares absurdly large: the page is damaged, and
// nothing of the tiles' size is allocated or written on the way to that answer.
TEST(TiffLayoutTest, TilesDeclaredHugeMakeADamagedPage)
{
    orquil::test::ScopedTempDir dir;
    struct Case {
        const char* what;
        std::uint16_t samples, photometric, planar;
        std::uint32_t tileWidth, tileLength;
    } cases[] = {
        {"four planes whose tiles together pass the address range", 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_SEPARATE,
         1u << 31, 1u << 31},
        {"three planes of tiles larger than memory", 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, 1u << 31, 1u << 31},
        {"interleaved tiles of a terabyte", 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 1u << 20, 1u << 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = dir.path() / "tiles.tif";
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        const bool separate = c.planar == PLANARCONFIG_SEPARATE;
        std::vector<std::uint8_t> tile(16 * 16 * (separate ? 1 : c.samples), 0x5A);
        for (std::uint16_t s = 0; s < (separate ? c.samples : 1); ++s)
            ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, s), 0);
        TIFFClose(tif);
        // The tile width and length become the huge ones, as long numbers.
        std::vector<std::uint8_t> bytes = ReadBytes(file);
        ASSERT_EQ(bytes[0], 'I');
        std::uint32_t directory = 0;
        std::memcpy(&directory, &bytes[4], 4);
        std::uint16_t count = 0;
        std::memcpy(&count, &bytes[directory], 2);
        int patched = 0;
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint8_t* entry = &bytes[directory + 2 + 12 * std::size_t{i}];
            std::uint16_t tag = 0;
            std::memcpy(&tag, entry, 2);
            if (tag != TIFFTAG_TILEWIDTH && tag != TIFFTAG_TILELENGTH)
                continue;
            const std::uint16_t type = TIFF_LONG;
            const std::uint32_t value = tag == TIFFTAG_TILEWIDTH ? c.tileWidth : c.tileLength;
            std::memcpy(entry + 2, &type, 2);
            std::memcpy(entry + 8, &value, 4);
            ++patched;
        }
        ASSERT_EQ(patched, 2);
        DibBuffer out;
        EXPECT_EQ(DecodeLastPage(bytes, out), kCodecCorrupt);
        EXPECT_LT(DecodeGrowthKb(bytes), 32 * 1024);
    }
}

// Tiles whose stored data could decode to more than this machine can give: the page is damaged,
// and the program goes on.
TEST(TiffLayoutTest, TilesPastWhatMemoryHoldsMakeADamagedPage)
{
#ifdef ORQUIL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer cannot run under an address-space limit";
#endif
    orquil::test::ScopedTempDir dir;
    const std::filesystem::path file = dir.path() / "tiles.tif";
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint8_t> tile(16 * 16 * 3, 0x5A);
    ASSERT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0), 0);
    TIFFClose(tif);
    // Tiles of 65536 x 65536 (13 GB), whose one tile claims 4 MB of data that the file holds.
    std::vector<std::uint8_t> bytes = ReadBytes(file);
    ASSERT_EQ(bytes[0], 'I');
    constexpr std::uint32_t kStored = 4u << 20;
    std::uint32_t directory = 0;
    std::memcpy(&directory, &bytes[4], 4);
    std::uint16_t count = 0;
    std::memcpy(&count, &bytes[directory], 2);
    int patched = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t* entry = &bytes[directory + 2 + 12 * std::size_t{i}];
        std::uint16_t tag = 0;
        std::memcpy(&tag, entry, 2);
        if (tag != TIFFTAG_TILEWIDTH && tag != TIFFTAG_TILELENGTH && tag != TIFFTAG_TILEBYTECOUNTS)
            continue;
        const std::uint16_t type = TIFF_LONG;
        const std::uint32_t value = tag == TIFFTAG_TILEBYTECOUNTS ? kStored : 65536;
        std::memcpy(entry + 2, &type, 2);
        std::memcpy(entry + 8, &value, 4);
        ++patched;
    }
    ASSERT_EQ(patched, 3);
    bytes.resize(bytes.size() + kStored, 0);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Room for what the process holds and 1 GB more.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlimit limit{static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{1} << 30), RLIM_INFINITY};
        std::int32_t result = 1;
        try {
            if (setrlimit(RLIMIT_AS, &limit) == 0) {
                DibBuffer out;
                result = DecodeLastPage(bytes, out);
            }
        } catch (...) {
            result = 2; // would end the program
        }
        (void)!write(pipeEnds[1], &result, sizeof result);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::int32_t result = 1;
    const bool answered = read(pipeEnds[0], &result, sizeof result) == sizeof result;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(answered && WIFEXITED(status)) << "the decoder ended the program";
    EXPECT_EQ(result, kCodecCorrupt) << "2: an exception left the decoder";
}

// Tiles written larger than a small page, the whole tile stored (or compressed), are no damage:
// the page reads as it does from small tiles.
TEST(TiffLayoutTest, TilesLargerThanASmallPageRead)
{
    orquil::test::ScopedTempDir dir;
    constexpr std::uint32_t kWidth = 40, kHeight = 24;
    // 16-bit RGBA tiles of 2048 x 1040: 17 MB each, over the page's 8 KB and over 16 MB.
    const auto write = [&](std::uint32_t tileWidth, std::uint32_t tileLength, std::uint16_t compression) {
        const std::filesystem::path file = dir.path() / "tiles.tif";
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        EXPECT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tileLength);
        std::vector<std::uint16_t> tile(std::size_t{tileWidth} * tileLength * 4, 0);
        for (std::uint32_t ty = 0; ty < kHeight; ty += tileLength)
            for (std::uint32_t tx = 0; tx < kWidth; tx += tileWidth) {
                for (std::uint32_t y = 0; y < tileLength; ++y)
                    for (std::uint32_t x = 0; x < tileWidth; ++x)
                        for (std::uint32_t s = 0; s < 4; ++s)
                            tile[(std::size_t{y} * tileWidth + x) * 4 + s] =
                                static_cast<std::uint16_t>((tx + x) * 1000 + (ty + y) * 97 + s * 5000);
                EXPECT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
            }
        TIFFClose(tif);
        return ReadBytes(file);
    };
    const auto picture = [](const DibBuffer& out) {
        std::string bytes;
        for (std::int32_t y = 0; y < out.Height(); ++y)
            bytes.append(reinterpret_cast<const char*>(out.Row(y)), out.Stride());
        return bytes;
    };
    DibBuffer small;
    ASSERT_EQ(DecodeLastPage(write(16, 16, COMPRESSION_NONE), small), kCodecOk);
    for (const std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
        SCOPED_TRACE(compression);
        DibBuffer out;
        ASSERT_EQ(DecodeLastPage(write(2048, 1040, compression), out), kCodecOk);
        EXPECT_EQ(out.Width(), std::int32_t{kWidth});
        EXPECT_TRUE(picture(out) == picture(small));
    }
}

// Palette indices and packed grey levels with an alpha sample keep their alpha.
TEST(TiffLayoutTest, PaletteWithAnAlphaSampleKeepsItsAlpha)
{
    orquil::test::ScopedTempDir dir;
    constexpr std::uint32_t kWidth = 13, kHeight = 5;
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint16_t alphaKind;
        std::uint16_t photometric = PHOTOMETRIC_PALETTE;
    };
    const Case cases[] = {{"8 bits, unassociated", 8, EXTRASAMPLE_UNASSALPHA},
                          {"8 bits, associated", 8, EXTRASAMPLE_ASSOCALPHA},
                          {"4 bits, unassociated", 4, EXTRASAMPLE_UNASSALPHA},
                          {"grey 4 bits, unassociated", 4, EXTRASAMPLE_UNASSALPHA, PHOTOMETRIC_MINISBLACK},
                          {"grey 2 bits, associated", 2, EXTRASAMPLE_ASSOCALPHA, PHOTOMETRIC_MINISBLACK},
                          {"grey 4 bits, white is zero", 4, EXTRASAMPLE_UNASSALPHA, PHOTOMETRIC_MINISWHITE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t levels = 1u << c.bits;
        const bool palette = c.photometric == PHOTOMETRIC_PALETTE;
        std::vector<std::uint16_t> red(levels), green(levels), blue(levels);
        for (std::uint32_t i = 0; i < levels; ++i) {
            red[i] = static_cast<std::uint16_t>(i * 65535 / (levels - 1));
            green[i] = static_cast<std::uint16_t>(65535 - red[i]);
            blue[i] = static_cast<std::uint16_t>((i % 3) * 0x7F7F);
            if (!palette) {
                // The grey the level stands for, as 16-bit words.
                const std::uint32_t level = i * 255 / (levels - 1);
                red[i] = green[i] = blue[i] =
                    static_cast<std::uint16_t>((c.photometric == PHOTOMETRIC_MINISWHITE ? 255 - level : level) << 8);
            }
        }
        // Index and alpha per pixel; alpha runs from transparent to opaque along each row.
        const auto indexAt = [&](std::uint32_t x, std::uint32_t y) { return (x + 3 * y) % levels; };
        const auto alphaAt = [&](std::uint32_t x, std::uint32_t) { return x * (levels - 1) / (kWidth - 1); };
        std::vector<std::vector<std::uint8_t>> rows(kHeight);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            rows[y].assign((kWidth * 2 * c.bits + 7) / 8, 0);
            for (std::uint32_t x = 0; x < kWidth; ++x)
                for (std::uint32_t s = 0; s < 2; ++s) {
                    const std::uint32_t value = s == 0 ? indexAt(x, y) : alphaAt(x, y);
                    const std::uint32_t bit = (2 * x + s) * c.bits;
                    rows[y][bit / 8] |= static_cast<std::uint8_t>(value << (8 - c.bits - bit % 8));
                }
        }
        const auto bytes = WriteTiffRows(
            dir.path() / "palette-alpha.tif",
            [&](TIFF* tif) {
                TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
                TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
                TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
                TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 2);
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
                if (palette)
                    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
                const std::uint16_t extra[] = {c.alphaKind};
                TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
            },
            rows);
        TiffDecoder decoder;
        ASSERT_EQ(decoder.Open(bytes), kCodecOk);
        DibBuffer out;
        ASSERT_EQ(decoder.DecodePage(0, 0, 0, out), kCodecOk);
        ASSERT_EQ(out.BitCount(), 32);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const std::uint8_t* p = out.Row(static_cast<std::int32_t>(y)) + 4 * x;
                const std::uint32_t index = indexAt(x, y);
                const std::uint32_t alpha = alphaAt(x, y) * 255 / (levels - 1);
                ASSERT_EQ(p[3], alpha);
                if (alpha == 0 || c.alphaKind == EXTRASAMPLE_ASSOCALPHA)
                    continue; // colour under no coverage is undefined; premultiplied colour is checked below
                EXPECT_EQ(p[2], red[index] >> 8);
                EXPECT_EQ(p[1], green[index] >> 8);
                EXPECT_EQ(p[0], blue[index] >> 8);
            }
        if (c.alphaKind == EXTRASAMPLE_ASSOCALPHA) {
            // Fully opaque pixels (last column) carry their colour unchanged.
            const std::uint8_t* p = out.Row(0) + 4 * (kWidth - 1);
            EXPECT_EQ(p[2], red[indexAt(kWidth - 1, 0)] >> 8);
        }
    }
}

/// sRGB (8-bit, with its curve) of a CIE L*a*b* colour under D50, the way a colour engine takes
/// it to the sRGB profile (relative colorimetric: the profile's primaries adapted to D50);
/// false when the colour lies outside sRGB.
bool LabToSrgbByFormula(double l, double a, double b, int rgb[3])
{
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const auto finv = [](double f) { return f > 6.0 / 29 ? f * f * f : 3 * (6.0 / 29) * (6.0 / 29) * (f - 4.0 / 29); };
    const double xyz[3] = {0.9642 * finv(fx), 1.0 * finv(fy), 0.8249 * finv(fz)};
    // XYZ (D50) to linear sRGB: the inverse of sRGB's Bradford-adapted colorant matrix.
    constexpr double kMatrix[3][3] = {
        {3.1338561, -1.6168667, -0.4906146}, {-0.9787684, 1.9161415, 0.0334540}, {0.0719453, -0.2289914, 1.4052427}};
    for (int c = 0; c < 3; ++c) {
        const double linear = kMatrix[c][0] * xyz[0] + kMatrix[c][1] * xyz[1] + kMatrix[c][2] * xyz[2];
        if (linear < 0.002 || linear > 0.998)
            return false;
        const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        rgb[c] = static_cast<int>(std::lround(encoded * 255));
    }
    return true;
}

TEST(TiffLayoutTest, EightBitLabIsConvertedWithoutLosingLevels)
{
    orquil::test::ScopedTempDir dir;
    // Colours across sRGB, dark ones most of all: an optimised 8-bit transform loses levels there.
    std::vector<std::array<std::uint8_t, 3>> colours;
    std::vector<std::array<int, 3>> expected;
    for (int l = 0; l < 256; l += 3)
        for (int a = -64; a <= 64; a += 8)
            for (int b = -64; b <= 64; b += 8) {
                int rgb[3];
                if (!LabToSrgbByFormula(l * 100.0 / 255, a, b, rgb))
                    continue;
                colours.push_back(
                    {static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
                expected.push_back({rgb[0], rgb[1], rgb[2]});
            }
    constexpr std::uint32_t kWidth = 64;
    const auto height = static_cast<std::uint32_t>((colours.size() + kWidth - 1) / kWidth);
    std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(kWidth * 3, 0));
    for (std::size_t i = 0; i < colours.size(); ++i)
        std::memcpy(&rows[i / kWidth][(i % kWidth) * 3], colours[i].data(), 3);
    const auto bytes = WriteTiffRows(
        dir.path() / "lab.tif",
        [&](TIFF* tif) {
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
        },
        rows);
    TiffDecoder decoder;
    ASSERT_EQ(decoder.Open(bytes), kCodecOk);
    DibBuffer out;
    ASSERT_EQ(decoder.DecodePage(0, 0, 0, out), kCodecOk);
    ASSERT_EQ(out.BitCount(), 24);
    int worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint8_t* p = out.Row(static_cast<std::int32_t>(i / kWidth)) + 3 * (i % kWidth);
        for (int c = 0; c < 3; ++c) {
            const int off = std::abs(p[2 - c] - expected[i][c]);
            if (off > worst) {
                worst = off;
                worstAt = i;
            }
        }
    }
    EXPECT_LE(worst, 1) << "L*a*b* " << int{colours[worstAt][0]} << " "
                        << int{static_cast<std::int8_t>(colours[worstAt][1])} << " "
                        << int{static_cast<std::int8_t>(colours[worstAt][2])};
}

// An RGB page written with libtiff: LZW (read directly) or JPEG in YCbCr (through the library's
// RGBA reader), with the orientation tag given.
std::vector<std::uint8_t> WriteRgbTiff(const std::filesystem::path& file, const test::Rgba16Image& picture,
                                       bool ycbcrJpeg, std::uint16_t orientation)
{
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (tif == nullptr)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    if (ycbcrJpeg) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * static_cast<std::size_t>(x) + c] = static_cast<std::uint8_t>(
                    picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4 + c] >> 8);
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
    return ReadBytes(file);
}

TEST(TiffLayoutTest, EveryPathDeliversPixelsAsStored)
{
    orquil::test::ScopedTempDir dir;
    const test::Rgba16Image picture = test::MakeTestPicture(64, 48, false);
    for (const bool ycbcrJpeg : {false, true}) {
        SCOPED_TRACE(ycbcrJpeg ? "YCbCr JPEG" : "RGB LZW");
        DibBuffer upright;
        {
            const auto bytes = WriteRgbTiff(dir.path() / "1.tif", picture, ycbcrJpeg, ORIENTATION_TOPLEFT);
            TiffDecoder decoder;
            ASSERT_EQ(decoder.Open(bytes), kCodecOk);
            ASSERT_EQ(decoder.DecodePage(0, 0, 0, upright), kCodecOk);
            EXPECT_GT(test::Psnr(test::ToRgba16(upright), picture), ycbcrJpeg ? 30.0 : 45.0);
        }
        // Turned (6), mirrored (2), transposed (5) and turned back (8): the host turns the page by its
        // tag, so no road may apply any part of it.
        for (const std::uint16_t orientation : {ORIENTATION_RIGHTTOP, ORIENTATION_TOPRIGHT, ORIENTATION_LEFTTOP,
                                                ORIENTATION_LEFTBOT}) {
            SCOPED_TRACE(orientation);
            const auto bytes = WriteRgbTiff(dir.path() / "o.tif", picture, ycbcrJpeg, orientation);
            TiffDecoder decoder;
            ASSERT_EQ(decoder.Open(bytes), kCodecOk);
            DibBuffer out;
            ASSERT_EQ(decoder.DecodePage(0, 0, 0, out), kCodecOk);
            EXPECT_EQ(test::FirstDifference(test::ToRgba16(out), test::ToRgba16(upright)), "");
        }
    }
}

TEST(JpegVariantTest, TwelveBitJpegIsUnsupportedNotDamaged)
{
    REQUIRE_FIXTURE("monkey12.jpg");
    const auto bytes = ReadBytes(Fixture("monkey12.jpg"));
    JpegDecoder decoder;
    EXPECT_EQ(decoder.Open(bytes), kCodecUnsupported);
    EXPECT_STREQ(CodecErrorText(kCodecUnsupported), CodecErrorText(decoder.Open(bytes)));
}

TEST(ColourTableTest, GifFramesWithoutAnyTableAreShownInBlackAndWhite)
{
    REQUIRE_FIXTURE("no_palette.gif");
    struct Case {
        const char* name;
        std::vector<std::uint16_t> firstPixelRed; // per page, as ImageMagick shows them
    };
    const Case cases[] = {{"no_palette.gif", {0, 0}}, {"no_palette_after_rgb.gif", {257, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = ReadBytes(Fixture(c.name));
        GifDecoder decoder;
        ASSERT_EQ(decoder.Open(bytes), kCodecOk);
        ASSERT_EQ(decoder.PageCount(), static_cast<std::int32_t>(c.firstPixelRed.size()));
        for (std::int32_t page = 0; page < decoder.PageCount(); ++page) {
            DibBuffer out;
            ASSERT_EQ(decoder.DecodePage(page, 0, 0, out), kCodecOk) << page;
            const test::Rgba16Image image = test::ToRgba16(out);
            EXPECT_EQ(image.pixels[0], c.firstPixelRed[static_cast<std::size_t>(page)]) << page;
            if (test::HaveProgram("/usr/bin/convert")) {
                EXPECT_EQ(test::FirstDifference(image, test::ReadWithImageMagick(Fixture(c.name), page)), "") << page;
            }
        }
    }
}

TEST(ColourTableTest, BmpPixelsStartAfterADeclaredTableTheOffsetPointsInto)
{
    REQUIRE_FIXTURE("mmap_error.bmp");
    DibBuffer out;
    ASSERT_EQ(DecodeFixture("mmap_error.bmp", out), kCodecOk);
    const auto bytes = ReadBytes(Fixture("mmap_error.bmp"));
    ASSERT_EQ(out.BitCount(), 8);
    ASSERT_EQ(out.ColorCount(), 252u);
    // 14 + 40 header bytes, 252 four-byte entries, then bottom-up rows of 128 bytes (127 pixels).
    const std::size_t pixels = 14 + 40 + 252 * 4;
    for (std::int32_t row = 0; row < out.Height(); ++row)
        for (std::int32_t x = 0; x < out.Width(); ++x) {
            const std::uint8_t stored = bytes[pixels + static_cast<std::size_t>(row) * 128 + x];
            ASSERT_EQ(out.Bits()[static_cast<std::size_t>(row) * out.Stride() + x], stored < 252 ? stored : 0)
                << row << "," << x;
        }
}

} // namespace
} // namespace orquil::qxm
