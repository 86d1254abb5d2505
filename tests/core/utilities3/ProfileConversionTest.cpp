/*
 * Checks colour conversion of whole images from sRGB to Adobe RGB, with both engines held to the
 * same expectations. The fixture writes the two profiles into a temporary folder and turns packed
 * blue-green-red bytes into DIBs and back, so results can be compared byte by byte.
 * ConvertDIBBetweenProfiles is measured against tificc, an unrounded Little CMS transform and its
 * own 24-bit output, then given input it must refuse. The last test drives CColorManager, which
 * finds its profiles through process-wide providers that have to be set before the managers are
 * built and put back afterwards.
 */
#include "ColorTestSupport.h"

#include "core/CColorManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ProfileConversion.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

class ProfileConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory instance has to exist before Image24 or a test calls Acquire.
        CDIBFactory::CreateInstance();
        folder = temp.path();
        sRGB = PathText(folder / "sRGB Color Space Profile.icm");
        adobe = PathText(folder / "AdobeRGB1998.icc");
        ASSERT_TRUE(WriteSRGBProfile(folder / "sRGB Color Space Profile.icm"));
        ASSERT_TRUE(WriteRgbProfile(folder / "AdobeRGB1998.icc", kAdobeRGB));
    }

    // Copies row by row through GetScanLine because the source is packed while DIB rows may be
    // padded: at width 10 a row holds 30 bytes of pixels but would take 32.
    CDIBPtr Image24(int width, int height, const std::vector<BYTE>& bgr)
    {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y)
            std::memcpy(dib->GetScanLine(y), bgr.data() + static_cast<std::size_t>(y) * width * 3,
                        static_cast<std::size_t>(width) * 3);
        return dib;
    }

    // The reverse of Image24, leaving out row padding. It takes three bytes per pixel, so it suits
    // 24-bit images only.
    static std::vector<BYTE> Pixels24(const CDIBPtr& dib)
    {
        std::vector<BYTE> bgr;
        for (int y = 0; y < dib->GetHeight(); ++y)
            bgr.insert(bgr.end(), dib->GetScanLine(y), dib->GetScanLine(y) + dib->GetWidth() * 3);
        return bgr;
    }

    ScopedTempDir temp;
    fs::path folder;
    CString sRGB, adobe;
};

// The largest difference between bytes at the same position: {10, 200} against {12, 199} gives 2.
// Unequal sizes start at 256, more than two bytes can differ by, so a missing or short result
// fails every tolerance.
int WorstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    int worst = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST_F(ProfileConversionTest, SRGBToAdobeRGBAgreesWithTificc)
{
    const int width = 48, height = 20;
    const std::vector<BYTE> source = TestRows(width, height);
    const std::vector<BYTE> expected = TificcOracle(folder, folder / "sRGB Color Space Profile.icm",
                                                    folder / "AdobeRGB1998.icc", source, width, height);
    if (expected.empty())
        GTEST_SKIP() << "tificc (liblcms2-utils) is not installed";
    const CDIBPtr image = Image24(width, height, source);

    // Intent 1 is relative colorimetric, the intent tificc is run with. Both engines, with the
    // screen flag off and on, must come within one 8-bit step of it, which leaves room for
    // rounding.
    for (int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
        for (BOOL screen : {FALSE, TRUE}) {
            CDIBPtr result;
            ASSERT_EQ(ConvertDIBBetweenProfiles(nullptr, image, sRGB, adobe, 1, result, engine, screen),
                      kProfileConverted);
            ASSERT_FALSE(result.IsNull());
            EXPECT_NE(result, image);
            EXPECT_LE(WorstDifference(Pixels24(result), expected), 1) << "engine " << engine << " screen " << screen;
        }
    }
    EXPECT_EQ(Pixels24(image), source); // the source is never changed
}

TEST_F(ProfileConversionTest, SixtyFourBitAndPaletteImages)
{
    const int width = 16, height = 4;
    const std::vector<BYTE> source = TestRows(width, height);
    // The 24-bit conversion serves as the reference for the palette check further down.
    CDIBPtr reference;
    ASSERT_EQ(ConvertDIBBetweenProfiles(nullptr, Image24(width, height, source), sRGB, adobe, 1, reference, 0, FALSE),
              kProfileConverted);
    const std::vector<BYTE> expected = Pixels24(reference);

    CDIBPtr deep = CDIBFactory::Acquire()->GetDIB(width, height, 64);
    for (int y = 0; y < height; ++y) {
        auto* pixel = reinterpret_cast<WORD*>(deep->GetScanLine(y));
        for (int x = 0; x < width; ++x, pixel += 4) {
            const BYTE* bgr = &source[(static_cast<std::size_t>(y) * width + x) * 3];
            // Multiplying by 257 repeats the byte in both halves of the word: 0 stays 0, 128
            // becomes 0x8080 and 255 becomes 65535. The 64-bit layout starts with red, the reverse
            // of the 24-bit one, hence bgr[2] first.
            pixel[0] = static_cast<WORD>(bgr[2] * 257);
            pixel[1] = static_cast<WORD>(bgr[1] * 257);
            pixel[2] = static_cast<WORD>(bgr[0] * 257);
            // A different value in each pixel, at most 15 * 1000 + 3 = 15003, so a fourth channel
            // that was converted, cleared or moved would show.
            pixel[3] = static_cast<WORD>(x * 1000 + y);
        }
    }
    // Sixteen-bit results are finer than the 8-bit ones: compare with an unrounded transform.
    cmsHPROFILE from = cmsOpenProfileFromFile((folder / "sRGB Color Space Profile.icm").c_str(), "r");
    cmsHPROFILE to = cmsOpenProfileFromFile((folder / "AdobeRGB1998.icc").c_str(), "r");
    // Works in doubles from 0 to 1, and cmsFLAGS_NOOPTIMIZE keeps Little CMS from replacing the
    // curves and matrix with a faster approximation.
    cmsHTRANSFORM exact =
        cmsCreateTransform(from, TYPE_RGB_DBL, to, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    // The transform keeps what it needs, so the profiles can be closed before it is used.
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    ASSERT_NE(exact, nullptr);
    for (int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
        CDIBPtr result;
        ASSERT_EQ(ConvertDIBBetweenProfiles(nullptr, deep, sRGB, adobe, 1, result, engine, FALSE), kProfileConverted);
        double worst = 0;
        for (int y = 0; y < height; ++y) {
            const auto* in = reinterpret_cast<const WORD*>(deep->GetScanLine(y));
            const auto* pixel = reinterpret_cast<const WORD*>(result->GetScanLine(y));
            for (int x = 0; x < width; ++x, pixel += 4, in += 4) {
                const double rgb[3] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0};
                double want[3];
                // Floating-point output may fall slightly outside 0 to 1, which a 16-bit channel
                // can't hold, so it is clamped before being scaled to 65535.
                cmsDoTransform(exact, rgb, want, 1);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(pixel[c] - std::clamp(want[c], 0.0, 1.0) * 65535.0));
                EXPECT_EQ(pixel[3], x * 1000 + y);
            }
        }
        // Little CMS's 16-bit curves are coarse right above black, where a pure gamma 2.2 is steepest;
        // a swapped or shifted channel would be off by far more.
        EXPECT_LE(worst, 5 * 257.0) << "engine " << engine;
    }
    cmsDeleteTransform(exact);

    // A palette image keeps its indices; its palette is converted like the same colours in 24 bits.
    std::vector<RGBQUAD> palette;
    // The first 16 pixels of the source become the palette, starting with the five saturated
    // corners of TestRows. RGBQUAD has the same blue, green, red order.
    for (int i = 0; i < 16; ++i)
        palette.push_back(RGBQUAD{source[i * 3], source[i * 3 + 1], source[i * 3 + 2], 0});
    // Sixteen pixels for sixteen entries: each pixel gets its own index, for example 2 * 4 + 3 =
    // 11 at x 3, y 2.
    CDIBPtr indexed = CDIBFactory::Acquire()->GetDIB(4, 4, 8, 16, palette.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            indexed->GetScanLine(y)[x] = static_cast<BYTE>(y * 4 + x);
    for (int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
        CDIBPtr result;
        ASSERT_EQ(ConvertDIBBetweenProfiles(nullptr, indexed, sRGB, adobe, 1, result, engine, FALSE),
                  kProfileConverted);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(std::memcmp(result->GetScanLine(y), indexed->GetScanLine(y), 4), 0);
        // The reference image is 16 pixels wide, so entry i matches pixel i of its first row and
        // the same offset i * 3 serves both.
        for (int i = 0; i < 16; ++i) {
            const RGBQUAD& entry = result->GetPalette()[i];
            EXPECT_LE(std::abs(entry.rgbBlue - expected[i * 3]), 1);
            EXPECT_LE(std::abs(entry.rgbGreen - expected[i * 3 + 1]), 1);
            EXPECT_LE(std::abs(entry.rgbRed - expected[i * 3 + 2]), 1);
        }
    }
}

TEST_F(ProfileConversionTest, FailuresLeaveANullResult)
{
    // A grey profile opens, but no RGB transform can be made to it.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    // SaveProfile also closes the profile, so grey must not be used after this.
    ASSERT_TRUE(SaveProfile(grey, folder / "grey.icc"));
    // Long enough to hold a 128-byte header, but without the ICC signature.
    WriteFile(folder / "junk.icc", std::string(400, 'j'));

    const CDIBPtr image = Image24(8, 8, TestRows(8, 8));
    const CDIBPtr image32 = CDIBFactory::Acquire()->GetDIB(8, 8, 32);
    struct Case {
        const char* what;
        CDIBPtr source;
        CString from;
        CString to;
        int intent;
        int expected;
    };
    // Each case departs from a valid call in one argument, so the code returned can be put down to
    // that argument. The unsupported depth has a code of its own; the others share
    // kProfileBadInput.
    const Case cases[] = {
        {"32-bit source", image32, sRGB, adobe, 1, kProfileFormatNotSupported},
        {"missing target", image, sRGB, PathText(folder / "missing.icc"), 1, kProfileBadInput},
        {"empty source path", image, CString(), adobe, 1, kProfileBadInput},
        {"no source image", CDIBPtr(), sRGB, adobe, 1, kProfileBadInput},
        {"not a profile", image, PathText(folder / "junk.icc"), adobe, 1, kProfileBadInput},
        {"transform cannot be made", image, sRGB, PathText(folder / "grey.icc"), 1, kProfileBadInput},
        {"bad intent", image, sRGB, adobe, -1, kProfileBadInput},
    };
    for (const Case& c : cases) {
        for (int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
            // Starting from a non-null slot proves that the call itself clears it on failure.
            CDIBPtr result = image; // whatever the slot held goes
            EXPECT_EQ(ConvertDIBBetweenProfiles(nullptr, c.source, c.from, c.to, c.intent, result, engine, FALSE),
                      c.expected)
                << c.what << ", engine " << engine;
            EXPECT_TRUE(result.IsNull()) << c.what << ", engine " << engine;
        }
    }

    // Equal source and target profiles are no error: the call succeeds and the pixels come back
    // within one step.
    CDIBPtr same;
    ASSERT_EQ(ConvertDIBBetweenProfiles(nullptr, image, adobe, adobe, 1, same, 0, FALSE), kProfileConverted);
    EXPECT_LE(WorstDifference(Pixels24(same), Pixels24(image)), 1);
}

TEST_F(ProfileConversionTest, ColorManagerTransformsWholeBuffers)
{
    // The manager is given just a device name. The monitor provider maps DP-1 to the Adobe RGB
    // file, and the options supply sRGB as the input profile.
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{folder}, {}});
    auto monitors = std::make_shared<CTestMonitorProfiles>();
    monitors->profiles[u"DP-1"] = adobe.Str();
    orquil::color::SetMonitorProfileProvider(monitors);
    CTestColorOptions options;
    options.input = sRGB;
    ColorOptionsRef holder(&options);

    const std::vector<BYTE> pixels = TestRows(8, 8);
    const CDIBPtr image = Image24(8, 8, pixels);
    for (int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
        // Set before the manager is built, so each round has a new manager for its engine.
        options.engine = engine;
        CColorManager manager(holder, u"DP-1");
        std::vector<BYTE> rows = pixels;
        // Eight pixels take 24 bytes, already a multiple of four, so packed rows and padded DIB
        // rows are laid out alike here.
        ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 8, 8, 24), 1);
        CDIBPtr result;
        manager.TransformDIB(result, image, FALSE);
        ASSERT_FALSE(result.IsNull());
        EXPECT_NE(result, image);
        // No tolerance: the buffer path and the DIB path must give identical bytes for the same
        // engine.
        EXPECT_EQ(Pixels24(result), rows) << "engine " << engine;
        EXPECT_EQ(Pixels24(image), pixels);

        // With TRUE the DIB passed in is itself converted and handed back, so a copy is used to
        // keep image intact for the next engine.
        CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(image);
        manager.TransformDIB(result, copy, TRUE);
        EXPECT_EQ(result, copy);
        EXPECT_EQ(Pixels24(copy), rows);
    }

    CColorManager manager(holder, u"DP-1");
    // Greyscale images pass unchanged.
    CDIBPtr grey = CDIBFactory::Acquire()->GetGreyDIB(4, 4);
    // Starts out null, so the comparison below shows that the call put the grey image itself
    // there, even with FALSE.
    CDIBPtr result;
    manager.TransformDIB(result, grey, FALSE);
    EXPECT_EQ(result, grey);

    // 64-bit buffers: an unconverted copy, or the buffer itself in place.
    CDIBPtr deep = CDIBFactory::Acquire()->GetDIB(4, 4, 64);
    // One row of four 8-byte pixels is 32 bytes; the first row alone is filled and compared.
    std::memset(deep->GetScanLine(0), 0x5A, 32);
    manager.TransformDIB(result, deep, FALSE);
    ASSERT_FALSE(result.IsNull());
    EXPECT_NE(result, deep);
    EXPECT_EQ(std::memcmp(result->GetScanLine(0), deep->GetScanLine(0), 32), 0);
    manager.TransformDIB(result, deep, TRUE);
    EXPECT_EQ(result, deep);

    // Disabled: the source itself.
    options.enabled = 0;
    // The manager was built while the options were enabled, so the flag has to be looked up at the
    // call for this to hold.
    manager.TransformDIB(result, image, FALSE);
    EXPECT_EQ(result, image);

    // Folders and provider are process-wide, and the folder goes away with the fixture, so later
    // tests must not find them still set.
    orquil::color::SetColorProfileFolders(std::nullopt);
    orquil::color::SetMonitorProfileProvider(nullptr);
}

} // namespace
