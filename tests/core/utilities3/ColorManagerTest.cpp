/*
 * Checks the colour managers that turn BGR rows in a picture's profile into rows for a display or
 * a simulated printer. The fixture writes small profiles to a temporary folder, assigns one to the
 * display DP-1 and shares one options object with the managers, so a test changes behaviour by
 * changing that object. Results are checked by pixel values, by return codes and by the number of
 * transforms built. Most setters only mark a manager as stale or wait for that; the transform
 * itself is brought up to date by UpdateTransform or by the next rows.
 */
#include "ColorTestSupport.h"

#include "core/CColorManager.h"
#include "core/CMultiMonitorColorManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

class ColorManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profiles must be on disk and the folders set before a manager is made, since
        // managers look up their profiles there. DP-1 alone gets a monitor profile, which leaves
        // other display names to test the fallback.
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
        // The holder refers to the fixture's own options, so a later write to options is seen
        // through it by managers that already exist.
        holder.Reset(&options);
    }
    void TearDown() override
    {
        // The profile folders and both providers are global to the process; left in place they
        // would point later tests at a deleted folder.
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
    // An outside program converts the same rows through the same two profiles. An empty result
    // means that there is nothing to compare with, hence the skip.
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
        // A difference of one step in a channel is allowed for rounding between the
        // implementations; two already fails.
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
    // The arguments are one row of three pixels, nine bytes long. Each pixel is blue, green, red,
    // so {0, 0, 255} is red.
    ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 1, 3, 9), 1);
    for (int pixel = 0; pixel < 2; ++pixel) {
        // The alarm colour is 0x80 in all three channels, so the grey pixel was given the value
        // 200 to be told apart from it.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rows[pixel * 3 + c], 0x80) << "pixel " << pixel;
    }
    EXPECT_NE(rows[6], 0x80);
    EXPECT_NEAR(rows[6], rows[8], 2);

    // Without the warning the same pixels are proofed, not marked.
    print.gamutWarning = 0;
    // The transform was built with the warning in it. Invalidate marks it stale, so that the next
    // rows are converted by one built without the warning.
    manager.Invalidate();
    rows = {0, 0, 255, 0, 255, 0};
    ASSERT_EQ(manager.TransformRowsInPlace(rows.data(), 1, 2, 6), 1);
    // Only all three channels together make the alarm colour; a single channel may come out as
    // 0x80 by chance.
    EXPECT_FALSE(rows[0] == 0x80 && rows[1] == 0x80 && rows[2] == 0x80);

    // "Use EXIF 2.2" or colour-management mode 1 turn soft proofing off.
    print.exif22 = 1;
    // No Invalidate is needed here: the answer is worked out from the print options at each call.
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
    // Five images with unchanged settings share one transform.
    EXPECT_EQ(manager.GetBuildCount(), 1);

    options.engine = kColorEngineSystem;
    // The format is the same as before, but setting it marks the transform stale, and that is when
    // the changed engine is picked up.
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
    // A return of 1 says that a stale state was dealt with, not that a transform was built: the
    // count stays at 3, because the copy has the same content. The second call finds nothing stale
    // and returns 0.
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
    // Without options there is no proof profile to take, so the source profile stands in for it.
    EXPECT_EQ(bare.GetProofProfile(), PathText(folder / "AdobeRGB1998.icc"));
    EXPECT_EQ(bare.IsEnabled(), 0);
    std::vector<BYTE> rows = {0, 0, 255};
    // A return of 0 means that the rows were left as they were, as the next check confirms.
    EXPECT_EQ(bare.TransformRowsInPlace(rows.data(), 1, 1, 3), 0);
    EXPECT_EQ(rows, (std::vector<BYTE>{0, 0, 255}));

    CColorManager manager(holder, u"DP-1");
    EXPECT_EQ(manager.GetSourceProfile(), options.input);
    ASSERT_EQ(manager.UpdateTransform(), 1);
    manager.SetSourceProfileOverride(PathText(folder / "AdobeRGB1998.icc"));
    // The getter reports the override at once, while the transform keeps the old source profile
    // until it is marked stale.
    EXPECT_EQ(manager.GetSourceProfile(), PathText(folder / "AdobeRGB1998.icc"));
    EXPECT_EQ(manager.UpdateTransform(), 0); // the override waits for something to mark it stale
    manager.SetPixelFormat(kColorFormatBGR8);
    EXPECT_EQ(manager.UpdateTransform(), 1);
    EXPECT_EQ(manager.GetBuildCount(), 2);

    EXPECT_EQ(manager.TransformRows(nullptr, rows.data(), 1, 1, 3), 0);
    // The switch is read when rows come in, so it also stops a manager whose transform is already
    // built.
    options.enabled = 0;
    EXPECT_EQ(manager.TransformRowsInPlace(rows.data(), 1, 1, 3), 0);

    // A display without its own profile falls back to sRGB.
    CColorManager other(holder, u"HDMI-9");
    EXPECT_EQ(other.GetMonitorProfile(), PathText(folder / "sRGB Color Space Profile.icm"));

    // A preview manager needs its own switch in addition to the general one, which is therefore
    // turned on again first.
    options.enabled = 1;
    options.preview = 0;
    CPreviewColorManager preview(&options, u"DP-1");
    EXPECT_EQ(preview.IsEnabled(), 0);
    options.preview = 1;
    EXPECT_EQ(preview.IsEnabled(), 1);
}

TEST_F(ColorManagerTest, APicturesOwnProfileReachesTheScreenAndUntaggedPicturesKeepTheInputProfile)
{
    auto displays = std::make_shared<CTestDisplays>();
    displays->devices = {{u"DP-1", u"Main", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE}};
    displays->primary = u"DP-1";
    orquil::display::SetDisplayDeviceProvider(displays);
    fs::copy_file(folder / "sRGB Color Space Profile.icm", folder / "sRGB copy.icm");
    const CString adobe = PathText(folder / "AdobeRGB1998.icc");
    const CString copy = PathText(folder / "sRGB copy.icm");

    // Saturated green through the one screen (Adobe RGB), with the given picture profile handed
    // over as the holders do; "none" leaves the manager as made.
    auto shownGreen = [&](const CString* profile, int engine) {
        options.engine = engine;
        // A new set of managers for each call keeps the profile of one picture from reaching the
        // next.
        CMultiMonitorColorManager multi(holder, CMultiMonitorColorManager::Display, nullptr);
        if (profile)
            EXPECT_EQ(multi.ApplyToAll(*profile, kColorFormatBGR8), 1);
        std::vector<BYTE> pixel = {0, 255, 0};
        EXPECT_EQ(multi.GetManagerForWindow(nullptr)->TransformRowsInPlace(pixel.data(), 1, 1, 3), 1);
        return pixel;
    };
    const CString untagged;
    // The temporary stream is closed at the end of this statement, so the 200 bytes are on disk
    // before anything opens the file.
    std::ofstream(folder / "broken.icc") << std::string(200, 'x');
    const CString broken = PathText(folder / "broken.icc");
    for (int engine : {kColorEngineLittleCms, kColorEngineSystem}) {
        SCOPED_TRACE(engine);
        const std::vector<BYTE> input = shownGreen(nullptr, engine);
        // sRGB green is well inside Adobe RGB: its red and blue are no longer zero there.
        EXPECT_GT(input[2], 60);
        const std::vector<BYTE> tagged = shownGreen(&adobe, engine);
        EXPECT_NE(tagged, input) << "an Adobe RGB picture is not shown as if it were sRGB";
        // Source and display profile are the same here, so green has to come back nearly unchanged
        // as {0, 255, 0}; two steps are allowed for rounding.
        EXPECT_LE(tagged[0], 2);
        EXPECT_GE(tagged[1], 253);
        EXPECT_LE(tagged[2], 2);
        EXPECT_EQ(shownGreen(&untagged, engine), input) << "a picture without a profile is in the input profile";
        EXPECT_EQ(shownGreen(&broken, engine), input) << "a broken profile counts as none";
    }
    // The loop leaves the other engine set; the builds counted below should all be made with this
    // one.
    options.engine = kColorEngineLittleCms;

    CMultiMonitorColorManager multi(holder, CMultiMonitorColorManager::Display, nullptr);
    // This is the manager held by multi and not a copy, so what ApplyToAll does to the set shows
    // in it.
    const ColorManagerPtr screen = multi.GetManagerForWindow(nullptr);
    multi.ApplyToAll(adobe, kColorFormatBGR8);
    EXPECT_EQ(screen->GetSourceProfile(), adobe);
    // The next picture carries none: the input profile again, not the last picture's.
    multi.ApplyToAll(untagged, kColorFormatBGR8);
    EXPECT_EQ(screen->GetSourceProfile(), options.input);
    ASSERT_EQ(screen->UpdateTransform(), 1);
    // Taken after an update, so that the count covers the change back to the input profile and
    // only later builds could raise it.
    const int builds = screen->GetBuildCount();
    // The input profile's copy under another name is no change.
    multi.ApplyToAll(copy, kColorFormatBGR8);
    EXPECT_EQ(screen->GetSourceProfile(), copy);
    // Again 1 without a build: the new name made the transform stale, but the content is equal.
    EXPECT_EQ(screen->UpdateTransform(), 1);
    EXPECT_EQ(screen->GetBuildCount(), builds);
    // The override stays first.
    screen->SetSourceProfileOverride(PathText(folder / "Printer.icc"));
    multi.ApplyToAll(adobe, kColorFormatBGR8);
    EXPECT_EQ(screen->GetSourceProfile(), PathText(folder / "Printer.icc"));
}

TEST_F(ColorManagerTest, MultiMonitorManagersFollowTheAttachedDisplays)
{
    auto displays = std::make_shared<CTestDisplays>();
    displays->devices = {{u"DP-1", u"Left", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE},
                         {u"VGA-1", u"Off", 0},
                         {u"DP-2", u"Right", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP}};
    displays->primary = u"DP-1";
    // The window handles are mere keys for the test's display provider, which maps them to device
    // names.
    const HWND right = reinterpret_cast<HWND>(7);
    const HWND lost = reinterpret_cast<HWND>(8);
    displays->windows[right] = u"DP-2";
    displays->windows[lost] = u"VGA-1";
    orquil::display::SetDisplayDeviceProvider(displays);

    CMultiMonitorColorManager multi(holder, CMultiMonitorColorManager::Display, nullptr);
    // VGA-1 has no attached flag and gets no manager, so two of three devices remain, in the
    // provider's order.
    ASSERT_EQ(multi.GetManagers().size(), 2u);
    EXPECT_EQ(multi.GetManagers()[0]->GetDeviceName(), CString(u"DP-1"));
    EXPECT_EQ(multi.GetManagerForWindow(right)->GetDeviceName(), CString(u"DP-2"));
    // No window means the primary display. A window on a display without a manager gets a null
    // pointer instead, so callers have to check for it.
    EXPECT_EQ(multi.GetManagerForWindow(nullptr)->GetDeviceName(), CString(u"DP-1"));
    EXPECT_TRUE(multi.GetManagerForWindow(lost).IsNull());
    EXPECT_EQ(multi.IsEnabled(), 1);

    // Clears the stale state of new managers first; otherwise the 1 expected below would not show
    // that ApplyToAll had reached both.
    for (const ColorManagerPtr& manager : multi.GetManagers())
        manager->UpdateTransform();
    EXPECT_EQ(multi.ApplyToAll(PathText(folder / "AdobeRGB1998.icc"), kColorFormatBGR8), 1);
    for (const ColorManagerPtr& manager : multi.GetManagers())
        EXPECT_EQ(manager->UpdateTransform(), 1);

    CMultiMonitorColorManager preview(holder, CMultiMonitorColorManager::Preview, nullptr);
    ASSERT_EQ(preview.GetManagers().size(), 2u);
    // The kind passed to the constructor decides the class of the managers in the set.
    EXPECT_NE(dynamic_cast<CPreviewColorManager*>(preview.GetManagers()[1].Get()), nullptr);
    CTestPrintOptions print;
    CMultiMonitorColorManager printing(holder, CMultiMonitorColorManager::Print, &print);
    EXPECT_NE(dynamic_cast<CPrintColorManager*>(printing.GetManagers()[0].Get()), nullptr);

    // The right window is still mapped to DP-2, yet without devices there is no manager to give
    // it.
    displays->devices.clear();
    CMultiMonitorColorManager none(holder, 0, nullptr);
    EXPECT_EQ(none.IsEnabled(), 0);
    EXPECT_TRUE(none.GetManagerForWindow(right).IsNull());
}

} // namespace
