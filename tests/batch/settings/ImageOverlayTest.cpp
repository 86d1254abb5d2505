// The watermark image: the built-in logo, files with and without an alpha channel, and files
// that do not decode or are too large to take.

#include "batch/settings/CBatchImageOverlay.h"
#include "batch/settings/CBatchOutputOption.h"
#include "imaging/CDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

namespace {

using orquil::test::TestHome;

class ImageOverlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }

    static CString SavePng(const char* name, bool withAlpha, int width = 20, int height = 10)
    {
        // Only the ARGB32 image writes an alpha channel into the PNG; the RGB32 one gives a file
        // without it. The alpha of 128 is what the alpha test reads back.
        QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(withAlpha ? qRgba(200, 100, 50, 128) : qRgb(10, 20, 30));
        const auto path = TestHome() / name;
        // An EXPECT is needed here because ASSERT macros return without a value and do not compile
        // in a function that returns a string.
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return CString::FromUtf8(path.string());
    }

    orquil::test::DecoderPlugIns m_plugIns;
};

// The bitwise CRC-32 that PNG chunks carry: it starts from all ones and is inverted at the end.
// The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, which applies
// the polynomial without a branch.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores integers with the highest byte first, so 100000 (0x000186A0) becomes 00 01 86 A0.
std::string BigEndian(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

/// A PNG that claims 100000 x 100000 pixels and holds almost none of them.
std::string HugePngHeader()
{
    // The explicit lengths are needed because the literals hold zero bytes, at which a plain C
    // string would end.
    const std::string ihdr = "IHDR" + BigEndian(100000) + BigEndian(100000) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string idat = "IDAT" + std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    auto chunk = [](const std::string& body) {
        // The length field leaves out the four type letters, but the checksum covers them: the
        // IHDR body of 17 bytes is announced as 13.
        return BigEndian(static_cast<uint32_t>(body.size() - 4)) + body + BigEndian(Crc32(body));
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk(idat) + chunk("IEND");
}

TEST_F(ImageOverlayTest, NewOverlayHoldsTheBuiltInLogoWithItsAlpha)
{
    CBatchImageOverlay overlay;
    ASSERT_TRUE(overlay.Image.GetImage());
    EXPECT_EQ(overlay.Image.GetImage()->GetWidth(), 128);
    EXPECT_EQ(overlay.Image.GetImage()->GetBitCount(), 24);
    ASSERT_TRUE(overlay.Image.GetAlphaImage());
    EXPECT_EQ(overlay.Image.GetAlphaImage()->GetHeight(), 128);
    EXPECT_EQ(overlay.Misc.Width, 128);
    EXPECT_EQ(overlay.Misc.Height, 128);
    // FirstUse tells a newly built overlay, 0, from one that SetDefaults has been called on, 1.
    EXPECT_EQ(overlay.FirstUse, 0);
    overlay.SetDefaults();
    EXPECT_EQ(overlay.FirstUse, 1);
}

TEST_F(ImageOverlayTest, AlphaComesOnlyFromAPictureThatHasIt)
{
    CBatchImageOverlayImage image;
    image.SetPath(SavePng("alpha.png", true));
    ASSERT_TRUE(image.GetImage());
    EXPECT_EQ(image.GetImage()->GetWidth(), 20);
    EXPECT_EQ(image.GetImage()->GetBitCount(), 24);
    ASSERT_TRUE(image.GetAlphaImage());
    BYTE grey[3] = {};
    image.GetAlphaImage()->GetPixel(grey, 3, 3);
    // The alpha picture holds the file's alpha of 128 as a grey level.
    EXPECT_EQ(grey[0], 128);

    // The same object is reused so that alpha left over from the first file would be noticed.
    image.SetPath(SavePng("plain.png", false, 30, 15));
    ASSERT_TRUE(image.GetImage());
    EXPECT_EQ(image.GetImage()->GetWidth(), 30);
    EXPECT_FALSE(image.GetAlphaImage()) << "the previous path's alpha is gone";
}

TEST_F(ImageOverlayTest, AFileThatDoesNotDecodeOrIsHugeLeavesThePictureAlone)
{
    CBatchImageOverlayImage image;
    image.SetPath(SavePng("first.png", false, 12, 12));
    ASSERT_TRUE(image.GetImage());
    const auto junk = TestHome() / "junk.png";
    orquil::test::WriteFile(junk, "not a picture at all");
    const auto huge = TestHome() / "huge.png";
    orquil::test::WriteFile(huge, HugePngHeader());
    const auto pipe = TestHome() / "pipe.png";
    // Opening a named pipe for reading normally blocks until a writer appears, so a loader that
    // simply opens the path would hang here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The last entry is the test folder itself, a path that exists but is not a regular file.
    for (const auto& path : {junk, huge, TestHome() / "missing.png", pipe, TestHome()}) {
        image.SetPath(CString::FromUtf8(path.string()));
        // The new path is stored even when nothing could be loaded from it, so path and picture
        // may belong to different files afterwards.
        EXPECT_EQ(image.GetPath(), CString::FromUtf8(path.string()));
        ASSERT_TRUE(image.GetImage()) << path;
        EXPECT_EQ(image.GetImage()->GetWidth(), 12) << path;
    }
}

} // namespace

namespace {

TEST_F(ImageOverlayTest, OutputFormatsComeFromTheEncoderPlugIns)
{
    CBatchOutputOption option;
    EXPECT_EQ(option.FindFormatName(CBatchOutputOption::kJpgCode), u"JPEG - JPEG File Interchange Format");
    // A newly built option already selects JPEG, so both lookups give the same name.
    EXPECT_EQ(option.GetFormatName(), option.FindFormatName(CBatchOutputOption::kJpgCode));
}

} // namespace
