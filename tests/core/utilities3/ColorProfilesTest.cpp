/*
 * Checks how colour profiles are found, described, compared and listed, and how a monitor's
 * profile is chosen. Each test starts with three empty folders: two ordered profile folders and a
 * program folder that comes after them. It fills them with generated profiles and asks the
 * functions for paths or lists. A list consists of an array of descriptions for display and a map
 * from description to path. Working spaces that are not installed are built in the data folder,
 * which is tested for correct colours and for several threads asking at once.
 */
#include "ColorTestSupport.h"

#include "core/ColorProfiles.h"
#include "platform/base/StoreFolders.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

class ColorProfilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = temp.path() / "system";
        user = temp.path() / "user";
        program = temp.path() / "program";
        for (const fs::path& folder : {system, user, program})
            fs::create_directories(folder);
        // The order matters: system is searched before user, and the program folder last.
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{system, user}, program});
    }
    void TearDown() override
    {
        // These settings are global to the process. An empty optional and null pointers end the
        // test's own choices, so that no later test looks into the deleted folders.
        orquil::color::SetColorProfileFolders(std::nullopt);
        orquil::color::SetMonitorProfileProvider(nullptr);
        orquil::display::SetDisplayDeviceProvider(nullptr);
    }

    ScopedTempDir temp;
    fs::path system, user, program;
};

// Turns the descriptions into plain strings, so that a whole list can be compared in one check and
// a failure prints readable text.
std::vector<std::string> Utf8(const ColorProfileDescriptions& descriptions)
{
    std::vector<std::string> result;
    for (const CString& d : descriptions)
        result.push_back(d.ToUtf8());
    return result;
}

TEST_F(ColorProfilesTest, FindsProfilesInTheSystemFolderBeforeTheProgramFolder)
{
    // The copies are written from the lowest rank to the highest. Each new one has to take over
    // from the last, so a remembered earlier path would fail here.
    ASSERT_TRUE(WriteSRGBProfile(program / "sRGB Color Space Profile.icm"));
    EXPECT_EQ(FindColorProfilePath(kSRGBProfileName), PathText(program / "sRGB Color Space Profile.icm"));

    ASSERT_TRUE(WriteSRGBProfile(user / "sRGB Color Space Profile.icm"));
    EXPECT_EQ(FindColorProfilePath(kSRGBProfileName), PathText(user / "sRGB Color Space Profile.icm"));
    ASSERT_TRUE(WriteSRGBProfile(system / "sRGB Color Space Profile.icm"));
    EXPECT_EQ(FindColorProfilePath(kSRGBProfileName), PathText(system / "sRGB Color Space Profile.icm"));

    // Not found is reported as an empty path, and an empty name counts as not found.
    EXPECT_TRUE(FindColorProfilePath(u"missing.icc").IsEmpty());
    EXPECT_TRUE(FindColorProfilePath(u"").IsEmpty());
}

TEST_F(ColorProfilesTest, DescribesAndClassifiesProfiles)
{
    ASSERT_TRUE(WriteRgbProfile(system / "adobe.icc", kAdobeRGB));
    ASSERT_TRUE(WriteRgbProfile(system / "printer.icc", kNarrowPrinter));
    // At 300 bytes the junk is longer than the 128-byte header of an ICC profile, so it has to be
    // refused for its content and not for its length.
    WriteFile(system / "junk.icc", std::string(300, 'x'));

    CString description;
    EXPECT_EQ(GetColorProfileDescription(PathText(system / "adobe.icc"), description), 1);
    EXPECT_EQ(description.ToUtf8(), "Adobe RGB (1998)");
    EXPECT_EQ(GetColorProfileDescription(PathText(system / "junk.icc"), description), 0);
    EXPECT_EQ(GetColorProfileDescription(u"", description), 0);
    EXPECT_EQ(GetColorProfileDescription(PathText(system / "none.icc"), description), 0);

    EXPECT_TRUE(IsPrinterProfile(PathText(system / "printer.icc")));
    EXPECT_FALSE(IsPrinterProfile(PathText(system / "adobe.icc")));
    EXPECT_FALSE(IsPrinterProfile(PathText(system / "junk.icc")));

    // The handle belongs to the caller and has to be closed. A null path and an unreadable profile
    // both give a null handle.
    HPROFILE profile = OpenValidColorProfile(PathText(system / "adobe.icc"));
    EXPECT_NE(profile, nullptr);
    EXPECT_TRUE(CloseColorProfile(profile));
    EXPECT_EQ(OpenValidColorProfile(nullptr), nullptr);
    EXPECT_EQ(OpenValidColorProfile(PathText(system / "junk.icc")), nullptr);
}

TEST_F(ColorProfilesTest, SameProfileMeansEqualHeadersOfRealProfiles)
{
    ASSERT_TRUE(WriteRgbProfile(system / "adobe.icc", kAdobeRGB));
    fs::copy_file(system / "adobe.icc", user / "copy of adobe.icc");
    ASSERT_TRUE(WriteRgbProfile(system / "prophoto.icm", kProPhoto));

    EXPECT_TRUE(IsSameColorProfile(PathText(system / "adobe.icc"), PathText(user / "copy of adobe.icc")));
    EXPECT_FALSE(IsSameColorProfile(PathText(system / "adobe.icc"), PathText(system / "prophoto.icm")));
    // A missing file is not the same as anything, and comparing with it is no error.
    EXPECT_FALSE(IsSameColorProfile(PathText(system / "adobe.icc"), PathText(system / "none.icc")));

    // Two different profiles without an id, stamped in the same second by the same tool, have
    // equal headers: they must still not count as one.
    ASSERT_TRUE(WriteRgbProfile(system / "a.icc", kColorMatch, false));
    // Only the gamma differs from the first profile. The last argument false writes both without
    // an id, so the id cannot tell them apart.
    RgbSpace other = kColorMatch;
    other.gamma = 2.2;
    ASSERT_TRUE(WriteRgbProfile(system / "b.icc", other, false));
    std::string a = ReadFile(system / "a.icc");
    std::string b = ReadFile(system / "b.icc");
    ASSERT_GE(a.size(), 128u);
    ASSERT_GE(b.size(), 128u);
    // Puts the first profile's header over the second's. The length stays the same, so everything
    // after byte 128 keeps its place and the profile remains readable.
    b.replace(0, 128, a.substr(0, 128));
    WriteFile(system / "b.icc", b);
    EXPECT_FALSE(IsSameColorProfile(PathText(system / "a.icc"), PathText(system / "b.icc")));
    // The counterpart: a true copy without an id still counts as the same, so a missing id alone
    // does not make profiles different.
    fs::copy_file(system / "a.icc", system / "a2.icc");
    EXPECT_TRUE(IsSameColorProfile(PathText(system / "a.icc"), PathText(system / "a2.icc")));
}

TEST_F(ColorProfilesTest, WorkingSpaceProfilesComeFirstInTheirFixedOrder)
{
    // Working spaces spread over both folders, other profiles in the system folder.
    ASSERT_TRUE(WriteSRGBProfile(system / "sRGB Color Space Profile.icm"));
    ASSERT_TRUE(WriteRgbProfile(program / "AdobeRGB1998.icc", kAdobeRGB));
    ASSERT_TRUE(WriteRgbProfile(program / "ProPhoto.icm", kProPhoto));
    ASSERT_TRUE(WriteRgbProfile(system / "ColorMatchRGB.icc", kColorMatch));
    ASSERT_TRUE(WriteRgbProfile(system / "Printer.icc", kNarrowPrinter));

    ColorProfileDescriptions descriptions;
    ColorProfileMap map;
    AddWorkingSpaceProfiles(descriptions, map);
    // The order is that of the working spaces and not that of the folders: the first and last come
    // from system, the middle two from program. The printer profile is not a working space and
    // stays out.
    EXPECT_EQ(Utf8(descriptions),
              (std::vector<std::string>{"ColorMatch RGB", "ProPhoto RGB", "Adobe RGB (1998)", "sRGB IEC61966-2.1"}));
    EXPECT_EQ(map[u"ProPhoto RGB"], PathText(program / "ProPhoto.icm"));
    EXPECT_EQ(map[u"ColorMatch RGB"], PathText(system / "ColorMatchRGB.icc"));

    // A system copy wins over the program folder's.
    ASSERT_TRUE(WriteRgbProfile(system / "ProPhoto.icm", kProPhoto));
    // Both containers are emptied first, so that the path found afterwards can only come from the
    // second listing.
    descriptions.clear();
    map.clear();
    AddWorkingSpaceProfiles(descriptions, map);
    EXPECT_EQ(map[u"ProPhoto RGB"], PathText(system / "ProPhoto.icm"));
}

// Lab of a few device colours through a profile; empty when it does not open.
std::vector<cmsCIELab> LabOf(const fs::path& path)
{
    // Stays empty if the profile does not open or no transform can be made; the caller has to
    // check for that.
    std::vector<cmsCIELab> lab;
    cmsHPROFILE rgb = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    // Without optimisation the colours are calculated through the profile itself and not through a
    // precomputed table, which would add its own error to a comparison as close as 0.05.
    cmsHTRANSFORM transform = rgb ? cmsCreateTransform(rgb, TYPE_RGB_8, labProfile, TYPE_Lab_DBL,
                                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE)
                                  : nullptr;
    if (transform) {
        const unsigned char colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {250, 200, 40}};
        // Sized before the transform, which writes through the raw pointer. Each result is one Lab
        // structure of three doubles.
        lab.resize(std::size(colours));
        cmsDoTransform(transform, colours, lab.data(), static_cast<cmsUInt32Number>(std::size(colours)));
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(labProfile);
    if (rgb)
        cmsCloseProfile(rgb);
    return lab;
}

TEST_F(ColorProfilesTest, WorkingSpacesAreBuiltWhereNoneIsInstalled)
{
    // Only one working space installed: the other three are built, the installed one is kept.
    ASSERT_TRUE(WriteRgbProfile(system / "ColorMatchRGB.icc", kColorMatch));
    ColorProfileDescriptions descriptions;
    ColorProfileMap map;
    AddWorkingSpaceProfiles(descriptions, map);
    ASSERT_EQ(descriptions.size(), 4u) << "the list is never empty";
    // ColorMatch RGB leads the fixed order, so the installed file must be at position 0.
    EXPECT_EQ(map[descriptions[0]], PathText(system / "ColorMatchRGB.icc"));

    const fs::path built = orquil::store::DataFolder() / "color";
    // The built profiles carry other descriptions than those made by the tests, such as ROMM RGB
    // instead of ProPhoto RGB. They are therefore compared by the colours they produce and not by
    // name or bytes.
    const struct {
        std::size_t position;
        const char* file;
        const char* description;
        std::string reference; // the same space made by the tests' own means
    } cases[] = {
        {1, "ProPhoto.icm", "ROMM RGB", "ref-prophoto.icc"},
        {2, "AdobeRGB1998.icc", "RGB (1998)", "ref-1998.icc"},
        {3, "sRGB Color Space Profile.icm", "sRGB IEC61966-2.1", "ref-srgb.icc"},
    };
    ASSERT_TRUE(WriteRgbProfile(temp.path() / "ref-prophoto.icc", kProPhoto));
    ASSERT_TRUE(WriteRgbProfile(temp.path() / "ref-1998.icc", kAdobeRGB));
    ASSERT_TRUE(WriteSRGBProfile(temp.path() / "ref-srgb.icc"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(descriptions[c.position].ToUtf8(), c.description);
        EXPECT_EQ(map[descriptions[c.position]], PathText(built / c.file));
        const std::vector<cmsCIELab> made = LabOf(built / c.file);
        const std::vector<cmsCIELab> reference = LabOf(temp.path() / c.reference);
        ASSERT_EQ(made.size(), reference.size());
        // Without this check two profiles that both failed to open would pass, since their empty
        // lists are equal in size and the loop would compare nothing.
        ASSERT_FALSE(made.empty());
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_NEAR(made[i].L, reference[i].L, 0.05) << i;
            EXPECT_NEAR(made[i].a, reference[i].a, 0.05) << i;
            EXPECT_NEAR(made[i].b, reference[i].b, 0.05) << i;
        }
    }

    // Built once: a second listing uses the same files.
    const auto written = fs::last_write_time(built / "ProPhoto.icm");
    descriptions.clear();
    map.clear();
    AddWorkingSpaceProfiles(descriptions, map);
    EXPECT_EQ(descriptions.size(), 4u);
    // An unchanged time shows that the second listing did not write the file again.
    EXPECT_EQ(fs::last_write_time(built / "ProPhoto.icm"), written);
}

// Where no sRGB profile is installed, callers on several threads at once (printing, uploads) all
// get the colour engine's own, whole, though it is written on first use.
TEST_F(ColorProfilesTest, TheBuiltSRGBProfileServesCallersOnSeveralThreadsAtOnce)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // A new home in every round means that the file is missing again, so all twenty rounds
        // test the first write and not only the first one.
        const fs::path home = temp.path() / ("home" + std::to_string(round));
        fs::create_directories(home);
        // Moves the data folder for this round. It has to stay in force until the checks below,
        // which work out the expected path from the same folder.
        const ScopedEnv relocated("ORQUIL_HOME", home.string());
        std::atomic<int> waiting{kThreads};
        // Sized in advance, with one element for each thread, so the threads write without a lock
        // and nothing is reallocated under them.
        std::vector<CString> paths(kThreads);
        std::vector<std::string> descriptions(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Each thread lowers the count from 8 and then waits for 0, so all of them make
                // the call at nearly the same moment.
                for (--waiting; waiting.load() > 0;)
                    std::this_thread::yield();
                paths[i] = FindSRGBProfilePath();
                CString description;
                // On failure the description stays empty and the comparison after the join reports
                // it, so the threads themselves make no test assertions.
                if (GetColorProfileDescription(paths[i], description) == 1)
                    descriptions[i] = description.ToUtf8();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < kThreads; ++i) {
            EXPECT_EQ(paths[i], PathText(orquil::store::DataFolder() / "color" / "sRGB Color Space Profile.icm")) << i;
            EXPECT_EQ(descriptions[i], "sRGB IEC61966-2.1") << i;
        }
    }
}

TEST_F(ColorProfilesTest, EnumerationListsEachFileOnceAndHonoursPrintersOnly)
{
    ASSERT_TRUE(WriteSRGBProfile(system / "sRGB Color Space Profile.icm"));
    ASSERT_TRUE(WriteRgbProfile(system / "Printer.icc", kNarrowPrinter));
    ASSERT_TRUE(WriteRgbProfile(system / "AdobeRGB1998.icc", kAdobeRGB));
    ASSERT_TRUE(WriteRgbProfile(user / "ADOBERGB1998.ICC", kAdobeRGB)); // same name, other case
    ASSERT_TRUE(WriteRgbProfile(program / "adobergb1998.icc", kAdobeRGB));
    ASSERT_TRUE(WriteRgbProfile(program / "ProPhoto.icm", kProPhoto));
    // The different description shows later that duplicates are recognised by file name: this file
    // is left out although its description is new.
    ASSERT_TRUE(WriteSRGBProfile(program / "sRGB Color Space Profile.icm", "program sRGB"));
    ASSERT_TRUE(WriteRgbProfile(program / "Second Printer.icc", kNarrowPrinter));

    ColorProfileDescriptions descriptions;
    ColorProfileMap map;
    // Eight files give five entries. The two other spellings of AdobeRGB1998.icc and the second
    // sRGB file repeat a name already seen in an earlier folder, whatever its letter case.
    ASSERT_TRUE(EnumerateColorProfiles(descriptions, map, false));
    // System folder: *.icc, then *.icm; the program folder adds what is new. Two printers share
    // a description: the array shows it twice, the map keeps the first path.
    EXPECT_EQ(Utf8(descriptions),
              (std::vector<std::string>{"Adobe RGB (1998)", "Narrow Test Printer", "sRGB IEC61966-2.1",
                                        "Narrow Test Printer", "ProPhoto RGB"}));
    EXPECT_EQ(map[u"Adobe RGB (1998)"], PathText(system / "AdobeRGB1998.icc"));
    EXPECT_EQ(map[u"Narrow Test Printer"], PathText(system / "Printer.icc"));
    EXPECT_EQ(map.count(u"program sRGB"), 0u);

    descriptions.clear();
    map.clear();
    // With printers only, Adobe RGB and ProPhoto drop out while sRGB stays in the list.
    ASSERT_TRUE(EnumerateColorProfiles(descriptions, map, true));
    EXPECT_EQ(Utf8(descriptions),
              (std::vector<std::string>{"Narrow Test Printer", "sRGB IEC61966-2.1", "Narrow Test Printer"}));

    // One profile folder that does not exist and no program folder: there is nothing to list,
    // which is reported as false.
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{temp.path() / "none"}, {}});
    descriptions.clear();
    map.clear();
    EXPECT_FALSE(EnumerateColorProfiles(descriptions, map, false));
}

TEST_F(ColorProfilesTest, AddProfileToListNeedsAnExistingFile)
{
    ASSERT_TRUE(WriteRgbProfile(system / "adobe.icc", kAdobeRGB));
    ColorProfileDescriptions descriptions;
    ColorProfileMap map;
    // A missing file gives 0 and must leave the list untouched, or it would offer an entry that
    // cannot be opened.
    EXPECT_EQ(AddProfileToList(PathText(system / "missing.icc"), descriptions, map), 0);
    EXPECT_TRUE(descriptions.empty());
    EXPECT_EQ(AddProfileToList(PathText(system / "adobe.icc"), descriptions, map), 1);
    EXPECT_EQ(Utf8(descriptions), (std::vector<std::string>{"Adobe RGB (1998)"}));
}

TEST_F(ColorProfilesTest, MonitorProfilesComeFromTheProviderOrTheSetting)
{
    ASSERT_TRUE(WriteRgbProfile(system / "monitor.icc", kAdobeRGB));
    auto displays = std::make_shared<CTestDisplays>();
    displays->primary = u"HDMI-1";
    orquil::display::SetDisplayDeviceProvider(displays);

    // The default provider reads the setting; a bare file name is looked up in the colour folders.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor\\70\\Monitor Profiles", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string name = u"monitor.icc";
    // The value is named after the device. Its size is in bytes and includes the closing zero: 11
    // characters and the zero make 12 * 2 = 24.
    RegSetValueExW(key, u"HDMI-1", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * 2));
    // Seen from the system folder this path leads to a real profile, so the empty answer below
    // shows that a name with folders in it is refused, not that the file is missing.
    const std::u16string escape = u"../system/monitor.icc";
    RegSetValueExW(key, u"DP-2", 0, REG_SZ, reinterpret_cast<const BYTE*>(escape.c_str()),
                   static_cast<DWORD>((escape.size() + 1) * 2));
    RegCloseKey(key);
    EXPECT_EQ(GetPrimaryMonitorProfile(), PathText(system / "monitor.icc"));
    EXPECT_TRUE(GetDeviceColorProfile(u"DP-2").IsEmpty());
    EXPECT_TRUE(GetDeviceColorProfile(u"").IsEmpty());

    auto profiles = std::make_shared<CTestMonitorProfiles>();
    profiles->profiles[u"DP-2"] = PathText(system / "monitor.icc").Str();
    profiles->profiles[u"DP-3"] = PathText(system / "gone.icc").Str();
    // Replaces the default provider altogether. HDMI-1 is still in the setting but not in this
    // provider, so the primary monitor has no profile any more.
    orquil::color::SetMonitorProfileProvider(profiles);
    EXPECT_EQ(GetDeviceColorProfile(u"DP-2"), PathText(system / "monitor.icc"));
    // The provider names a file for DP-3, but it does not exist, so the device counts as having no
    // profile.
    EXPECT_TRUE(GetDeviceColorProfile(u"DP-3").IsEmpty());
    EXPECT_TRUE(GetPrimaryMonitorProfile().IsEmpty());
}

} // namespace
