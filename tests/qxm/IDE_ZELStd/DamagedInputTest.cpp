// Truncated, corrupted and hostile files: every decoder answers with a code (or a picture) and
// never reads outside its input; ASan/UBSan builds make any such read fail the test.

#include "qxm/IDE_ZELStd/BmpCodec.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/PngCodec.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"

#include "QxmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orquil::qxm {
namespace {

using test::ReadBytes;
using test::RunProgram;

// Decodes whatever the bytes are; the only failure is a crash or a sanitizer report.
void DecodeAll(ImageDecoder& decoder, const std::vector<std::uint8_t>& bytes)
{
    if (decoder.Open(bytes) != kCodecOk)
        return;
    for (std::int32_t page = 0; page < decoder.PageCount() && page < 4; ++page) {
        PageInfo info;
        decoder.GetPageInfo(page, info);
        MetadataBlocks blocks;
        decoder.GetMetadata(page, blocks);
        DibBuffer dib;
        decoder.DecodePage(page, 0, 0, dib);
        decoder.DecodePage(page, 7, 5, dib);
    }
}

TEST(DamagedInputTest, TruncatedAndCorruptedFilesNeverCrash)
{
    if (!test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick missing";
    orquil::test::ScopedTempDir dir;
    test::WritePam(dir.path() / "src.pam", test::MakeTestPicture(40, 30, true), true);
    struct Kind {
        const char* target;
        std::function<std::unique_ptr<ImageDecoder>()> make;
    };
    const Kind kinds[] = {
        {"JPEG:a.jpg", [] { return std::make_unique<JpegDecoder>(); }},
        {"PNG:a.png", [] { return std::make_unique<PngDecoder>(); }},
        {"TIFF:a.tif", [] { return std::make_unique<TiffDecoder>(); }},
        {"BMP:a.bmp", [] { return std::make_unique<BmpDecoder>(); }},
        {"BMP3:b.bmp", [] { return std::make_unique<BmpDecoder>(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.target);
        const std::string target = kind.target;
        const auto file = dir.path() / target.substr(target.find(':') + 1);
        RunProgram({"/usr/bin/convert", (dir.path() / "src.pam").string(),
                    target.substr(0, target.find(':') + 1) + file.string()});
        const std::vector<std::uint8_t> whole = ReadBytes(file);
        ASSERT_GT(whole.size(), 64u);
        // Every cut in the first bytes, then a spread of cuts through the rest.
        for (std::size_t cut = 0; cut < whole.size(); cut += cut < 200 ? 1 : whole.size() / 50 + 1) {
            std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            DecodeAll(*kind.make(), truncated);
        }
        // Bytes overwritten with extreme values at many places (sizes, offsets, counts).
        for (std::size_t at = 0; at < whole.size(); at += at < 200 ? 1 : 37)
            for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x7F}}) {
                std::vector<std::uint8_t> damaged = whole;
                damaged[at] = value;
                DecodeAll(*kind.make(), damaged);
            }
    }
}

TEST(DamagedInputTest, HugeDeclaredSizesAreRefusedBeforeAllocating)
{
    // A BMP header that claims 100000 x 100000 pixels over a few bytes.
    std::vector<std::uint8_t> bmp(14 + 40 + 16, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    const std::uint32_t side = 100000;
    std::memcpy(&bmp[18], &side, 4);
    std::memcpy(&bmp[22], &side, 4);
    bmp[26] = 1;
    bmp[28] = 24;
    BmpDecoder decoder;
    EXPECT_EQ(decoder.Open(bmp), kCodecTooLarge);
    // The same in a PNG header.
    std::vector<std::uint8_t> png = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                     1,    0x86, 0xA0, 0,   1,    0x86, 0xA0, 8,    2, 0, 0, 0,  0,   0,   0,   0};
    PngDecoder pngDecoder;
    EXPECT_EQ(pngDecoder.Open(png), kCodecTooLarge);
}

} // namespace
} // namespace orquil::qxm
