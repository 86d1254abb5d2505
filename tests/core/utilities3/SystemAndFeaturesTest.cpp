#include "ColorTestSupport.h"

#include "core/CFeatureTable.h"
#include "core/SystemVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace orquil::test;

namespace {

TEST(SystemVersionTest, AnswersTheNewestLevel)
{
    EXPECT_EQ(GetPlatformId(), VER_PLATFORM_WIN32_NT);
    EXPECT_TRUE(IsMajorVersionAbove3());
    EXPECT_TRUE(IsWindowsXPOrLater());
    EXPECT_FALSE(IsWindows2000());
    EXPECT_TRUE(IsVersionAtLeast(6, 2));
    EXPECT_TRUE(IsVersionAtLeast(10, 0));
    EXPECT_FALSE(IsVersionAtLeast(10, 1));
    EXPECT_FALSE(IsVersionAtLeast(11, 0));
    for (int level = 0; level <= 10; ++level)
        EXPECT_TRUE(IsWindowsVersionAtLeast(level)) << level;
    EXPECT_FALSE(IsWindowsVersionAtLeast(11));
    EXPECT_FALSE(IsWindowsVersionAtLeast(-1));
}

TEST(SystemVersionTest, LibraryVersions)
{
    DWORD major = 7, minor = 7;
    // The C library has no DllGetVersion: 4.0.
    EXPECT_EQ(GetDllVersion(u"libc.so.6", &major, &minor), S_OK);
    EXPECT_EQ(major, 4u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(GetDllVersion(u"/nonexistent/libnothing.so", &major, &minor), E_FAIL);
    EXPECT_EQ(GetDllVersion(u"libc.so.6", nullptr, &minor), E_INVALIDARG);
    EXPECT_EQ(GetDllVersion(u"libc.so.6", &major, nullptr), E_INVALIDARG);
}

TEST(SystemVersionTest, CanAllocateProbesWithoutKeepingAnything)
{
    EXPECT_TRUE(CanAllocate(0));
    EXPECT_TRUE(CanAllocate(64 * 1024 * 1024));
    EXPECT_FALSE(CanAllocate(std::numeric_limits<std::size_t>::max() - 4096));
}

TEST(SystemVersionTest, CompareNamesLogicalLikeTheExplorer)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    const Case cases[] = {
        {u"IMG2.jpg", u"IMG10.jpg", -1},
        {u"img10.jpg", u"IMG2.jpg", 1},
        {u"abc", u"ABC", 0},
        {u"a007", u"a7", 0},
        {u"a1b", u"a1c", -1},
        {u"file", u"file1", -1},
        {u"1abc", u"abc", -1},
        {u"x99999999999999999999", u"x100000000000000000000", -1},
        {u"", u"a", -1},
        {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNamesLogical(c.a, c.b), c.expected);
        EXPECT_EQ(CompareNamesLogical(c.b, c.a), -c.expected);
    }
}

TEST(SystemVersionTest, DisplayMonitorInfo)
{
    auto displays = std::make_shared<CTestDisplays>();
    displays->devices = {{u"HDMI-12", u"Wide Monitor", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP}};
    displays->primary = u"HDMI-12";
    orquil::display::SetDisplayDeviceProvider(displays);

    int number = 0;
    char16_t name[32] = {};
    ASSERT_EQ(GetDisplayMonitorInfo(nullptr, &number, name, 32), 1);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(std::u16string(name), u"Wide Monitor");
    // Too long for the destination: cut to size - 2 characters.
    ASSERT_EQ(GetDisplayMonitorInfo(nullptr, &number, name, 5), 1);
    EXPECT_EQ(std::u16string(name), u"Wid");
    ASSERT_EQ(GetDisplayMonitorInfo(nullptr, &number, name, 13), 1);
    EXPECT_EQ(std::u16string(name), u"Wide Monitor");

    orquil::display::SetDisplayDeviceProvider(nullptr);
    EXPECT_EQ(GetDisplayMonitorInfo(nullptr, &number, name, 32), 0);
}

TEST(FeatureTableTest, BuildDefaultsAndSwitchingOff)
{
    const CFeatureTable table;
    for (int feature = 0; feature < kFeatureCount; ++feature) {
        const bool off = feature == 50 || feature == 55 || feature == 63 || feature == 85;
        EXPECT_EQ(table.IsEnabled(feature), off ? 0 : 1) << feature;
    }
    for (int index = 0; index < kBuildSwitchCount; ++index)
        EXPECT_EQ(table.GetSwitch(index), index == 4 ? 1 : 0) << index;

    CFeatureTable changed;
    EXPECT_EQ(changed.SetFeature(10, FALSE), TRUE);
    EXPECT_EQ(changed.IsEnabled(10), 0);
    EXPECT_EQ(changed.SetFeature(10, 5), TRUE);
    EXPECT_EQ(changed.IsEnabled(10), 1);
    // Outside the table nothing is written.
    EXPECT_EQ(changed.SetFeature(89, FALSE), FALSE);
    EXPECT_EQ(changed.SetFeature(-1, FALSE), FALSE);
    EXPECT_EQ(changed.IsEnabled(89), 0);
    EXPECT_EQ(changed.GetSwitch(6), 0);
    EXPECT_EQ(changed.GetSwitch(7), 0);
    EXPECT_EQ(changed.GetSwitch(8), 0);

    EXPECT_EQ(IsFeatureEnabled(kFeatureCommandLineEdit), 1);
    EXPECT_EQ(SetFeatureEnabled(kFeatureCommandLineSync, FALSE), TRUE);
    EXPECT_EQ(IsFeatureEnabled(kFeatureCommandLineSync), 0);
    SetFeatureEnabled(kFeatureCommandLineSync, TRUE);
    EXPECT_EQ(GetBuildSwitch(4), 1);
}

} // namespace
