// Set as wallpaper without windows: the picture made for the screen, the registry values kept
// for restoring, and the commands each desktop gets.

#include "tests/imageio/document/DocumentTestSupport.h"

#include "core/RegistrySettings.h"
#include "imageio/Wallpaper.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include "platform/kernel/CommandRunner.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <filesystem>

using namespace orquil::test;

namespace {

// Takes the place of real process execution: each Run becomes one text line in calls, and its
// answer is built from failing and listing, so no program starts. The fixture installs it with
// SetCommandRunner.
class FakeRunner : public orquil::CommandRunner {
public:
    orquil::CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              std::string_view) override
    {
        // Arguments are joined by single spaces without quoting, so calls shows their order but
        // not where one argument ends. Tests that care about those boundaries look at the
        // arguments of WallpaperCommands instead.
        calls.push_back(program);
        for (const std::string& argument : arguments)
            calls.back() += " " + argument;
        orquil::CommandResult result;
        // started stays true even when failing is set: the simulated failure is a program that ran
        // and exited with 1, not one that could not be launched.
        result.started = true;
        result.exitStatus = failing ? 1 : 0;
        // Matches the query "-c xfce4-desktop -l" by its three arguments; the calls that set a
        // property have more and get no listing.
        if (program == "xfconf-query" && arguments.size() == 3 && arguments[2] == "-l")
            result.output = listing;
        return result;
    }
    std::vector<std::string> calls;
    bool failing = false;
    std::string listing;
};

std::u16string ReadDesktopValue(const char16_t* name)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, u"Control Panel\\desktop");
    DWORD size = 0;
    char16_t* text = settings.ReadString(name, &size);
    std::u16string value = text ? text : u"<none>";
    delete[] text;
    return value;
}

// Writes under the same key that ReadDesktopValue opens, so a test can set up the user's earlier
// wallpaper before it calls SetWallpaper.
void WriteDesktopValue(const char16_t* name, const char16_t* value)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, u"Control Panel\\desktop");
    settings.WriteString(name, value);
}

// A page whose left half is dark and right half light.
doc::File HalvesPage(std::uint32_t width, std::uint32_t height)
{
    doc::Page page;
    page.width = width;
    page.height = height;
    page.bits = 24;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // At width 40, columns 0 to 19 get 10 and columns 20 to 39 get 200. The three channels
            // are equal, so channel order cannot affect a comparison.
            const std::uint8_t value = x < width / 2 ? 10 : 200;
            page.pixels.insert(page.pixels.end(), {value, value, value});
        }
    }
    doc::File file;
    file.pages.push_back(page);
    return file;
}

} // namespace

class Wallpaper : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // The earlier runner is kept for TearDown to put back. m_runner is a member of the fixture
        // and dies with it, so it must not stay installed after the test.
        m_previous = orquil::SetCommandRunner(&m_runner);
        // Twice the size of the 40x20 pages used below, with the same 2:1 shape.
        m_services.screen = SIZE{80, 40};
        m_services.desktop = WallpaperDesktop::Gnome;
        // Messages are collected rather than shown, so a test can check both their text and how
        // many there were.
        m_services.report = [this](const std::u16string& text) { m_reports.push_back(text); };
    }
    void TearDown() override
    {
        orquil::SetCommandRunner(m_previous);
        DocumentTest::TearDown();
    }
    // Asks for the paths again on each call and passes on only the file; the folder is dropped.
    std::u16string WallpaperFile()
    {
        std::u16string folder, file;
        GetWallpaperPaths(folder, file);
        return file;
    }

    FakeRunner m_runner;
    orquil::CommandRunner* m_previous = nullptr;
    WallpaperServices m_services;
    std::vector<std::u16string> m_reports;
};

// On the second call the Wallpaper value already names the program's own picture. Saving that as
// PrevWallpaper would lose old.png, and the restore at the end would have nothing to go back to.
TEST_F(Wallpaper, SettingTwiceKeepsTheFirstPreviousValues)
{
    if (!HasStandardDecoder())
        GTEST_SKIP() << "the BMP encoder of IDE_ZELStd.qxm is not built";
    const auto image = WriteDoc("photo.tdc", HalvesPage(40, 20));
    WriteDesktopValue(u"Wallpaper", u"/usr/share/backgrounds/old.png");
    WriteDesktopValue(u"TileWallpaper", u"1");
    WriteDesktopValue(u"WallpaperStyle", u"2");
    // The checks are the same in both passes; the second pass proves that the Prev values are not
    // overwritten.
    for (int time = 0; time < 2; ++time) {
        ASSERT_EQ(SetWallpaper(U16(image).c_str(), nullptr, 0, 1.0, nullptr, m_services), 1);
        EXPECT_EQ(ReadDesktopValue(u"PrevWallpaper"), u"/usr/share/backgrounds/old.png");
        EXPECT_EQ(ReadDesktopValue(u"PrevTileWallpaper"), u"1");
        EXPECT_EQ(ReadDesktopValue(u"PrevWallpaperStyle"), u"2");
        EXPECT_EQ(ReadDesktopValue(u"Wallpaper"), WallpaperFile());
        EXPECT_EQ(ReadDesktopValue(u"TileWallpaper"), u"0");
        EXPECT_EQ(ReadDesktopValue(u"WallpaperStyle"), u"0");
    }
    EXPECT_TRUE(std::filesystem::exists(orquil::text::Utf16ToUtf8(WallpaperFile())));
    // The picture's name with .tmp added must not be left beside the finished file.
    EXPECT_FALSE(std::filesystem::exists(orquil::text::Utf16ToUtf8(WallpaperFile() + u".tmp")));

    // Restoring puts the old picture back.
    ASSERT_EQ(SetWallpaper(nullptr, nullptr, 0, 1.0, nullptr, m_services), 1);
    EXPECT_EQ(ReadDesktopValue(u"Wallpaper"), u"/usr/share/backgrounds/old.png");
    EXPECT_EQ(ReadDesktopValue(u"TileWallpaper"), u"1");
    EXPECT_EQ(ReadDesktopValue(u"WallpaperStyle"), u"2");
    EXPECT_TRUE(m_reports.empty());
}

// A null image name asks for a restore. With no Prev values stored, Wallpaper ends up empty rather
// than missing, while TileWallpaper still follows the option passed in.
TEST_F(Wallpaper, RestoringWithoutPreviousValuesClearsThePicture)
{
    ASSERT_EQ(SetWallpaper(nullptr, nullptr, WALLPAPER_TILE, 1.0, nullptr, m_services), 1);
    EXPECT_EQ(ReadDesktopValue(u"Wallpaper"), u"");
    EXPECT_EQ(ReadDesktopValue(u"TileWallpaper"), u"1");
    EXPECT_EQ(ReadDesktopValue(u"WallpaperStyle"), u"0");
    // The whole list is compared, so an extra command or another order fails too. GNOME keeps
    // separate addresses for the light and dark styles, and both have to be cleared.
    EXPECT_EQ(m_runner.calls, (std::vector<std::string>{
                                  "gsettings set org.gnome.desktop.background picture-uri ''",
                                  "gsettings set org.gnome.desktop.background picture-uri-dark ''",
                                  "gsettings set org.gnome.desktop.background picture-options 'none'",
                              }));
}

TEST_F(Wallpaper, FittingLeavesAPictureThatMatchesOneSide)
{
    struct Case {
        SIZE picture;
        int options;
        SIZE expected;
    };
    // Fitting uses the smaller of the two side ratios. For 1000x500 these are 1.92 and 2.16,
    // giving 1920x960; for 4000x1000 they are 0.48 and 1.08, giving 1920x480. In the first two
    // cases one side already matches, the smaller ratio is 1 and the size stays. Stretching
    // ignores the shape, and option 0 leaves the size alone.
    const Case cases[] = {
        {{1920, 500}, WALLPAPER_FIT, {1920, 500}},      {{700, 1080}, WALLPAPER_FIT, {700, 1080}},
        {{1000, 500}, WALLPAPER_FIT, {1920, 960}},      {{4000, 1000}, WALLPAPER_FIT, {1920, 480}},
        {{1000, 500}, WALLPAPER_STRETCH, {1920, 1080}}, {{1000, 500}, 0, {1000, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.cx << "x" << c.picture.cy << " " << c.options);
        const CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(c.picture.cx, c.picture.cy, 24);
        const CDIBPtr result = FitWallpaperToScreen(picture, SIZE{1920, 1080}, c.options);
        // Fatal, because the next lines go through the pointer.
        ASSERT_TRUE(result.IsValid());
        EXPECT_EQ(result->GetWidth(), c.expected.cx);
        EXPECT_EQ(result->GetHeight(), c.expected.cy);
    }
}

TEST_F(Wallpaper, DecodeSizeFollowsRotationAndCrop)
{
    const RECT crop{0, 0, 19, 9};
    EXPECT_EQ(WallpaperDecodeSize({80, 40}, 0, {40, 20}, nullptr).cx, 80);
    // A quarter turn swaps the screen's sides, so the wanted width is 40 instead of 80.
    EXPECT_EQ(WallpaperDecodeSize({80, 40}, WALLPAPER_ROTATE_90, {40, 20}, nullptr).cx, 40);
    // The expected sizes count this crop as 20 columns and 10 rows, so its right and bottom edges
    // belong to it: 19 - 0 + 1 = 20. The height follows from the new width of 160, not from the
    // screen's height of 40.
    const SIZE cropped = WallpaperDecodeSize({80, 40}, 0, {40, 20}, &crop);
    EXPECT_EQ(cropped.cx, 160); // 80 * 40 / 20
    EXPECT_EQ(cropped.cy, 320); // 160 * 20 / 10
}

TEST_F(Wallpaper, ACropInNativePixelsPicksTheSameArea)
{
    if (!HasStandardDecoder())
        GTEST_SKIP() << "the BMP encoder of IDE_ZELStd.qxm is not built";
    const auto image = WriteDoc("halves.tdc", HalvesPage(40, 20));
    // Given in the page's own 40x20 pixels although the picture is made for an 80x40 screen. It
    // starts at column 20, the first light one.
    const RECT rightHalf{20, 0, 40, 20};
    ASSERT_EQ(SetWallpaper(U16(image).c_str(), nullptr, 0, 1.0, &rightHalf, m_services), 1);
    Image written(WallpaperFile().c_str(), 0);
    ASSERT_TRUE(written.Decode(ImageDecodeRequest{}));
    const CDIBPtr picture = written.GetPageDIB();
    ASSERT_TRUE(picture.IsValid());
    // Without this check a picture of no width would pass the loop below with nothing compared.
    ASSERT_GT(picture->GetWidth(), 0);
    for (int y = 0; y < picture->GetHeight(); ++y) {
        const BYTE* row = picture->GetScanLine(y);
        // Three bytes per pixel, so the padding at the end of a row is left out. A single column
        // taken from or blended with the dark half would differ from 200.
        for (int x = 0; x < picture->GetWidth() * 3; ++x)
            ASSERT_EQ(row[x], 200) << x << "," << y;
    }
}

TEST_F(Wallpaper, EachDesktopGetsItsCommands)
{
    // The apostrophe, double quotes, backslash and spaces each need their own treatment in a file
    // address, in a gsettings value and in a script.
    const std::string path = "/home/ann/it's \"mine\"\\x/ZEL Wallpaper.bmp";
    const std::vector<WallpaperCommand> gnome = WallpaperCommands(WallpaperDesktop::Gnome, path, true);
    ASSERT_EQ(gnome.size(), 3u);
    // Two layers of escaping: the address turns the space, double quote and backslash into %20,
    // %22 and %5C but keeps the apostrophe, which then needs a backslash inside the single-quoted
    // gsettings value.
    EXPECT_EQ(gnome[0].arguments,
              (std::vector<std::string>{"set", "org.gnome.desktop.background", "picture-uri",
                                        "'file:///home/ann/it\\'s%20%22mine%22%5Cx/ZEL%20Wallpaper.bmp'"}));
    EXPECT_EQ(gnome[1].arguments[2], "picture-uri-dark");
    EXPECT_EQ(gnome[2].arguments[3], "'wallpaper'");
    EXPECT_EQ(WallpaperCommands(WallpaperDesktop::Gnome, path, false)[2].arguments[3], "'centered'");

    const std::vector<WallpaperCommand> kde = WallpaperCommands(WallpaperDesktop::KdePlasma, path, false);
    ASSERT_EQ(kde.size(), 1u);
    EXPECT_EQ(kde[0].program, "dbus-send");
    ASSERT_EQ(kde[0].arguments.size(), 6u);
    EXPECT_EQ(kde[0].arguments[2], "--dest=org.kde.plasmashell");
    EXPECT_EQ(kde[0].arguments[3], "/PlasmaShell");
    EXPECT_EQ(kde[0].arguments[4], "org.kde.PlasmaShell.evaluateScript");
    // dbus-send wants a type in front of each value, hence the "string:" prefix before the script
    // itself.
    const std::string& script = kde[0].arguments[5];
    EXPECT_EQ(script.rfind("string:", 0), 0u);
    EXPECT_NE(
        script.find("d.writeConfig(\"Image\", \"file:///home/ann/it\\'s%20%22mine%22%5Cx/ZEL%20Wallpaper.bmp\");"),
        std::string::npos);
    EXPECT_NE(script.find("d.writeConfig(\"FillMode\", 6);"), std::string::npos);
    EXPECT_NE(script.find("org.kde.image"), std::string::npos);

    // Xfce: every last-image property, with its style beside it.
    m_runner.listing = "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitor0/image-show\n"
                       "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n";
    // One call lists the properties, then each last-image line leads to two more: the path, and an
    // image-style in the same workspace. The image-show line gets none. The -n and -t int
    // arguments let xfconf-query create a style that does not exist yet.
    ASSERT_TRUE(ApplyDesktopWallpaper(WallpaperDesktop::Xfce, "/w/p.bmp", true));
    EXPECT_EQ(
        m_runner.calls,
        (std::vector<std::string>{
            "xfconf-query -c xfce4-desktop -l",
            "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -s /w/p.bmp",
            "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/image-style -n -t int -s 2",
            "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/last-image -s /w/p.bmp",
            "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/image-style -n -t int -s 2",
        }));
}

TEST_F(Wallpaper, JavaScriptLiteralsKeepQuotesAndBackslashesAsText)
{
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"a'b", "\"a\\'b\""},
        {"a\\b", "\"a\\\\b\""},
        {"a\nb\x01", "\"a\\u000ab\\u0001\""},
        {"\");evil();(\"", "\"\\\");evil();(\\\"\""},
        {"a\xE2\x80\xA8z", "\"a\\u2028z\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JavaScriptStringLiteral(c.text), c.literal) << c.text;
}

TEST_F(Wallpaper, AnotherDesktopGetsAMessageAndNothingChanges)
{
    const auto image = WriteDoc("photo.tdc", HalvesPage(40, 20));
    // Taken after the document is written and compared later, because the counter runs on and need
    // not be zero here.
    const int opens = DecoderCounter("Test_OpenCalls");
    m_services.desktop = DetectWallpaperDesktop("Hyprland");
    EXPECT_EQ(SetWallpaper(U16(image).c_str(), nullptr, 0, 1.0, nullptr, m_services), 0);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find(u"GNOME"), std::u16string::npos);
    EXPECT_TRUE(m_runner.calls.empty());
    EXPECT_EQ(ReadDesktopValue(u"Wallpaper"), u"<none>");
    EXPECT_FALSE(std::filesystem::exists(orquil::text::Utf16ToUtf8(WallpaperFile())));
    EXPECT_EQ(DecoderCounter("Test_OpenCalls"), opens); // nothing was decoded

    // The desktop name may be a list separated by colons, and a null name, as from an unset
    // variable, counts as no known desktop.
    EXPECT_EQ(DetectWallpaperDesktop("ubuntu:GNOME"), WallpaperDesktop::Gnome);
    EXPECT_EQ(DetectWallpaperDesktop("KDE"), WallpaperDesktop::KdePlasma);
    EXPECT_EQ(DetectWallpaperDesktop("XFCE"), WallpaperDesktop::Xfce);
    EXPECT_EQ(DetectWallpaperDesktop(nullptr), WallpaperDesktop::None);
}

// The registry may change only once the commands have succeeded. Otherwise this restore, which has
// no Prev values, would have replaced /old.png with an empty string.
TEST_F(Wallpaper, AFailingCommandIsReportedAndTheValuesStay)
{
    m_runner.failing = true;
    WriteDesktopValue(u"Wallpaper", u"/old.png");
    EXPECT_EQ(SetWallpaper(nullptr, nullptr, 0, 1.0, nullptr, m_services), 0);
    EXPECT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(ReadDesktopValue(u"Wallpaper"), u"/old.png");
    EXPECT_EQ(ReadDesktopValue(u"PrevWallpaper"), u"<none>");
}

TEST_F(Wallpaper, ThePictureIsKeptBelowTheProgramsHomeWhereverItIsGiven)
{
    struct InTestHome {
        // Initialised before the constructor body runs, so it holds the directory from before the
        // change. The destructor goes back to it even when an ASSERT leaves the test early.
        std::filesystem::path previous = std::filesystem::current_path();
        InTestHome() { std::filesystem::current_path(TestHome()); }
        ~InTestHome() { std::filesystem::current_path(previous); }
    } inTestHome;
    struct Case {
        const char* home;
        std::filesystem::path folder;
    };
    // An absolute home is used as it stands; a relative one is resolved against the current
    // directory, which inTestHome has set to TestHome().
    const Case cases[] = {
        {"/elsewhere/home", "/elsewhere/home/data/ZEL Systems/Orquil"},
        {"relative/home", TestHome() / "relative/home/data/ZEL Systems/Orquil"},
    };
    for (const Case& c : cases) {
        ScopedEnv home("ORQUIL_HOME", std::string(c.home));
        std::u16string folder;
        std::u16string file;
        ASSERT_TRUE(GetWallpaperPaths(folder, file)) << c.home;
        EXPECT_EQ(std::filesystem::path(orquil::text::Utf16ToUtf8(folder)), c.folder) << c.home;
    }
}
