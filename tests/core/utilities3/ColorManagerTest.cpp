#include "ColorTestSupport.h"

#include "core/CColorManager.h"
#include "core/CMultiMonitorColorManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

/// A 24-bit test image (blue, green, red bytes) covering the cube coarsely, with saturated corners.
std::vector<BYTE> TestRows(int width, int height)
{
    std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        const std::size_t n = i / 3;
        pixels[i] = static_cast<BYTE>((n * 37) % 256);
        pixels[i + 1] = static_cast<BYTE>((n * 101 + 17) % 256);
        pixels[i + 2] = static_cast<BYTE>((n * 53 + 200) % 256);
    }
    const BYTE corners[][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}};
    for (std::size_t c = 0; c < std::size(corners); ++c)
        std::copy(corners[c], corners[c] + 3, pixels.begin() + static_cast<std::ptrdiff_t>(c * 3));
    return pixels;
}

/// Runs Little CMS's own tificc (relative colorimetric) over the pixels, written as an 8-bit RGB
/// TIFF; answers the converted pixels as blue, green, red, or nothing when tificc is absent.
std::vector<BYTE> TificcOracle(const fs::path& folder, const fs::path& in, const fs::path& out,
                               const std::vector<BYTE>& bgr, int width, int height)
{
    const char* program = "/usr/bin/tificc";
    if (!fs::exists(program))
        return {};
    const fs::path input = folder / "oracle-in.tif";
    const fs::path output = folder / "oracle-out.tif";
    if (TIFF* tiff = TIFFOpen(input.c_str(), "w")) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
        std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = bgr[(static_cast<std::size_t>(y) * width + x) * 3 + 2 - c];
            TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
        }
        TIFFClose(tiff);
    } else {
        return {};
    }
    std::string programName = program;
    std::string intent = "-t1";
    std::string inputFlag = "-i" + in.string();
    std::string outputFlag = "-o" + out.string();
    std::string inputFile = input.string();
    std::string outputFile = output.string();
    std::vector<char*> argv = {programName.data(), intent.data(),     inputFlag.data(), outputFlag.data(),
                               inputFile.data(),   outputFile.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::vector<BYTE> result;
    if (TIFF* tiff = TIFFOpen(output.c_str(), "r")) {
        std::vector<BYTE> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (int y = 0; y < height && row.size() >= static_cast<std::size_t>(width) * 3; ++y) {
            if (TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
                break;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    result.push_back(row[x * 3 + 2 - c]);
        }
        TIFFClose(tiff);
    }
    return result;
}

class ColorManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = temp.path();
        ASSERT_TRUE(WriteSRGBProfile(folder / "sRGB Color Space Profile.icm"));
        ASSERT_TRUE(WriteRgbProfile(folder / "AdobeRGB1998.icc", kAdobeRGB));
        ASSERT_TRUE(WriteRgbProfile(folder / "Printer.icc", kNarrowPrinter));
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{folder}, {}});
        monitors = std::make_shared<CTestMonitorProfiles>();
        monitors->profiles[u"DP-1"] = PathText(folder / "AdobeRGB1998.icc").Str();
        orquil::color::SetMonitorProfileProvider(monitors);
        options.input = PathText(folder / "sRGB Color Space Profile.icm");
        options.proofProfile = options.input;
        holder.Reset(&options);
    }
    void TearDown() override
    {
        holder.Release();
        orquil::color::SetColorProfileFolders(std::nullopt);
        orquil::color::SetMonitorProfileProvider(nullptr);
        orquil::display::SetDisplayDeviceProvider(nullptr);
    }

    ScopedTempDir temp;
    fs::path folder;
    std::shared_ptr<CTestMonitorProfiles> monitors;
    CTestColorOptions options;
    ColorOptionsRef holder;
};

TEST_F(ColorManagerTest, DisplayTransformAgreesWithTificcForBothEngines)
{
    const int width = 64, height = 16;
    const std::vector<BYTE> source = TestRows(width, height);
    const std::vector<BYTE> expected = TificcOracle(folder, folder / "sRGB Color Space Profile.icm",
                                                    folder / "AdobeRGB1998.icc", source, width, height);
    if (expected.empty())
        GTEST_SKIP() << "tificc (liblcms2-utils) is not installed";
    ASSERT_EQ(expected.size(), source.size());

    for (int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
        options.engine = engine;
        CColorManager manager(holder, u"DP-1");
        EXPECT_EQ(manager.GetMonitorProfile(), PathText(folder / "AdobeRGB1998.icc"));
        std::vector<BYTE> target(source.size());
        ASSERT_EQ(manager.TransformRows(source.data(), target.data(), height, width, width * 3), 1);
        int worst = 0;
        for (std::size_t i = 0; i < source.size(); ++i)
            worst = std::max(worst, std::abs(int(target[i]) - int(expected[i])));
        EXPECT_LE(worst, 1) << "engine " << engine;
        // Pure sRGB red lies inside Adobe RGB but is no longer pure there.
        EXPECT_LT(target[2], 255);
    }
}

TEST_F(ColorManagerTest, SoftProofingMarksOutOfGamutPixelsWithTheAlarmColour)
{
    CTestPrintOptions print;
    print.printer = PathText(folder / "Printer.icc");
    CPrintColorManager manager(holder, &print, u"DP-1");
    ASSERT_TRUE(manager.IsSoftProofing());
    ASSERT_TRUE(manager.IsGamutWarning());

    // Saturated red and green lie far outside the printer's small gamut; mid grey lies inside.
    std::vector<BYTE> rows = {0, 0, 255, 0, 255, 0, 200, 200, 200};
    ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 1, 3, 9), 1);
    for (int pixel = 0; pixel < 2; ++pixel) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rows[pixel * 3 + c], 0x80) << "pixel " << pixel;
    }
    EXPECT_NE(rows[6], 0x80);
    EXPECT_NEAR(rows[6], rows[8], 2);

    // Without the warning the same pixels are proofed, not marked.
    print.gamutWarning = 0;
    manager.Invalidate();
    rows = {0, 0, 255, 0, 255, 0};
    ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 1, 2, 6), 1);
    EXPECT_FALSE(rows[0] == 0x80 && rows[1] == 0x80 && rows[2] == 0x80);

    // "Use EXIF 2.2" or colour-management mode 1 turn soft proofing off.
    print.exif22 = 1;
    EXPECT_FALSE(manager.IsSoftProofing());
    print.exif22 = 0;
    print.mode = 1;
    EXPECT_FALSE(manager.IsSoftProofing());
}

TEST_F(ColorManagerTest, SwitchingTheEngineRebuildsOnceNotPerImage)
{
    CColorManager manager(holder, u"DP-1");
    std::vector<BYTE> rows = TestRows(16, 4);
    for (int image = 0; image < 5; ++image)
        ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 4, 16, 48), 1);
    EXPECT_EQ(manager.GetBuildCount(), 1);

    options.engine = kColorEngineSystem;
    manager.SetPixelFormat(kColorFormatBGR8);
    for (int image = 0; image < 5; ++image)
        ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 4, 16, 48), 1);
    EXPECT_EQ(manager.GetBuildCount(), 2);

    // Back to Little CMS: one rebuild again (its transform was made under the other engine's turn).
    options.engine = kColorEngineLittleCms;
    manager.SetPixelFormat(kColorFormatBGR8);
    for (int image = 0; image < 5; ++image)
        ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 4, 16, 48), 1);
    EXPECT_EQ(manager.GetBuildCount(), 3);

    // A byte-identical copy of the source profile under another name is no change either.
    fs::copy_file(folder / "sRGB Color Space Profile.icm", folder / "copy.icm");
    manager.SetSourceProfileOverride(PathText(folder / "copy.icm"));
    manager.Invalidate();
    ASSERT_EQ(manager.UpdateTransform(), 1);
    EXPECT_EQ(manager.UpdateTransform(), 0);
    EXPECT_EQ(manager.GetBuildCount(), 3);
}

TEST_F(ColorManagerTest, SourceProfileRulesAndDisabledManagers)
{
    // No options: the default source profile, not enabled, rows stay as they are.
    CColorManager bare(ColorOptionsRef(), u"DP-1");
    bare.SetSourceProfile(PathText(folder / "AdobeRGB1998.icc"), kColorFormatBGR8);
    EXPECT_EQ(bare.GetSourceProfile(), PathText(folder / "AdobeRGB1998.icc"));
    EXPECT_EQ(bare.GetProofProfile(), PathText(folder / "AdobeRGB1998.icc"));
    EXPECT_EQ(bare.IsEnabled(), 0);
    std::vector<BYTE> rows = {0, 0, 255};
    EXPECT_EQ(bare.TransformRowsInPlace(rows.data(), 1, 1, 3), 0);
    EXPECT_EQ(rows, (std::vector<BYTE>{0, 0, 255}));

    CColorManager manager(holder, u"DP-1");
    EXPECT_EQ(manager.GetSourceProfile(), options.input);
    ASSERT_EQ(manager.UpdateTransform(), 1);
    manager.SetSourceProfileOverride(PathText(folder / "AdobeRGB1998.icc"));
    EXPECT_EQ(manager.GetSourceProfile(), PathText(folder / "AdobeRGB1998.icc"));
    EXPECT_EQ(manager.UpdateTransform(), 0); // the override waits for something to mark it stale
    manager.SetPixelFormat(kColorFormatBGR8);
    EXPECT_EQ(manager.UpdateTransform(), 1);
    EXPECT_EQ(manager.GetBuildCount(), 2);

    EXPECT_EQ(manager.TransformRows(nullptr, rows.data(), 1, 1, 3), 0);
    options.enabled = 0;
    EXPECT_EQ(manager.TransformRowsInPlace(rows.data(), 1, 1, 3), 0);

    // A display without its own profile falls back to sRGB.
    CColorManager other(holder, u"HDMI-9");
    EXPECT_EQ(other.GetMonitorProfile(), PathText(folder / "sRGB Color Space Profile.icm"));

    options.enabled = 1;
    options.preview = 0;
    CPreviewColorManager preview(&options, u"DP-1");
    EXPECT_EQ(preview.IsEnabled(), 0);
    options.preview = 1;
    EXPECT_EQ(preview.IsEnabled(), 1);
}

TEST_F(ColorManagerTest, MultiMonitorManagersFollowTheAttachedDisplays)
{
    auto displays = std::make_shared<CTestDisplays>();
    displays->devices = {{u"DP-1", u"Left", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE},
                         {u"VGA-1", u"Off", 0},
                         {u"DP-2", u"Right", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP}};
    displays->primary = u"DP-1";
    const HWND right = reinterpret_cast<HWND>(7);
    const HWND lost = reinterpret_cast<HWND>(8);
    displays->windows[right] = u"DP-2";
    displays->windows[lost] = u"VGA-1";
    orquil::display::SetDisplayDeviceProvider(displays);

    CMultiMonitorColorManager multi(holder, CMultiMonitorColorManager::Display, nullptr);
    ASSERT_EQ(multi.GetManagers().size(), 2u);
    EXPECT_EQ(multi.GetManagers()[0]->GetDeviceName(), CString(u"DP-1"));
    EXPECT_EQ(multi.GetManagerForWindow(right)->GetDeviceName(), CString(u"DP-2"));
    EXPECT_EQ(multi.GetManagerForWindow(nullptr)->GetDeviceName(), CString(u"DP-1"));
    EXPECT_TRUE(multi.GetManagerForWindow(lost).IsNull());
    EXPECT_EQ(multi.IsEnabled(), 1);

    for (const ColorManagerPtr& manager : multi.GetManagers())
        manager->UpdateTransform();
    EXPECT_EQ(multi.ApplyToAll(PathText(folder / "AdobeRGB1998.icc"), kColorFormatBGR8), 1);
    for (const ColorManagerPtr& manager : multi.GetManagers())
        EXPECT_EQ(manager->UpdateTransform(), 1);

    CMultiMonitorColorManager preview(holder, CMultiMonitorColorManager::Preview, nullptr);
    ASSERT_EQ(preview.GetManagers().size(), 2u);
    EXPECT_NE(dynamic_cast<CPreviewColorManager*>(preview.GetManagers()[1].Get()), nullptr);
    CTestPrintOptions print;
    CMultiMonitorColorManager printing(holder, CMultiMonitorColorManager::Print, &print);
    EXPECT_NE(dynamic_cast<CPrintColorManager*>(printing.GetManagers()[0].Get()), nullptr);

    displays->devices.clear();
    CMultiMonitorColorManager none(holder, 0, nullptr);
    EXPECT_EQ(none.IsEnabled(), 0);
    EXPECT_TRUE(none.GetManagerForWindow(right).IsNull());
}

} // namespace
