/*
 * Checks how user folders, special folders and the temporary folder are worked out from
 * environment variables, a user-dirs.dirs file and what exists on disk. The fixture points HOME
 * and XDG_CONFIG_HOME into a temporary folder, so a test decides what the lookups find by writing
 * files there first. UserDirectory only names a folder, while SpecialFolderPath also looks at the
 * disk and gives an empty path for a missing folder unless told to create it. Order therefore
 * matters within a test: later expectations rely on folders that earlier calls have made.
 */
#include "platform/base/SpecialFolders.h"

#include "platform/base/StoreFolders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fs = std::filesystem;
using orquil::SpecialFolder;
using orquil::test::ScopedEnv;

namespace {

// A home folder with a user-dirs.dirs in its XDG config folder.
class SpecialFoldersTest : public testing::Test {
protected:
    fs::path Home() const { return m_dir.path() / "home"; }
    fs::path Config() const { return m_dir.path() / "config"; }

    // Replaces the whole file, making the config folder first because it does not exist until a
    // test asks for it.
    void WriteUserDirs(const std::string& text)
    {
        fs::create_directories(Config());
        orquil::test::WriteFile(Config() / "user-dirs.dirs", text);
    }

    // Declared first because the guards below call its path() in their initialisers. Members are
    // destroyed in reverse order, so the guards go before the folder does.
    orquil::test::ScopedTempDir m_dir;
    ScopedEnv m_home{"HOME", (m_dir.path() / "home").string()};
    ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir.path() / "config").string()};
    // No value means unset: data and temporary folders then follow the defaults, whatever the
    // environment of the test run holds.
    ScopedEnv m_data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv m_tmp{"TMPDIR", std::nullopt};
};

TEST_F(SpecialFoldersTest, ReadsUserDirsWithHomeExpansion)
{
    // Blanks before the name and around the equals sign are allowed, a closing slash is dropped,
    // ${HOME} works like $HOME and \" stands for a quote. XDG_PICTURES_DIRX must not be taken for
    // PICTURES merely because it starts the same way.
    WriteUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "  XDG_PICTURES_DIR = \"$HOME/Bilder/\"\n"
                  "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                  "XDG_MUSIC_DIR=\"relative/ignored\"\n"
                  "XDG_VIDEOS_DIR=\"${HOME}/Film \\\"Abend\\\"\"\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
                  "XDG_PICTURES_DIRX=\"$HOME/wrong\"\n"
                  "XDG_TEMPLATES_DIR=\"$HOME/old\"\n"
                  "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
    struct Case {
        const char* name;
        fs::path expected;
    } cases[] = {
        {"DESKTOP", Home() / "Schreibtisch"},
        {"PICTURES", Home() / "Bilder"},
        {"DOCUMENTS", "/srv/docs"},
        {"MUSIC", Home() / "Music"}, // invalid entry: the usual folder
        {"VIDEOS", Home() / "Film \"Abend\""},
        {"DOWNLOAD", Home()},               // "$HOME/" is the home folder itself
        {"TEMPLATES", Home() / "Vorlagen"}, // the last assignment wins
        {"PUBLICSHARE", Home() / "Public"}, // absent: the usual folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(orquil::UserDirectory(c.name), c.expected) << c.name;
}

TEST_F(SpecialFoldersTest, SpecialFoldersExistOrAreEmpty)
{
    WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::MyPictures), fs::path()) << "missing and not created";
    // Pictures and MyPictures name the same folder: creating it through one makes it visible
    // through the other two lines down.
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::Pictures, true), Home() / "Bilder");
    EXPECT_TRUE(fs::is_directory(Home() / "Bilder"));
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::MyPictures), Home() / "Bilder");
    EXPECT_EQ(orquil::SpecialFolderText(SpecialFolder::Documents, true), CString((Home() / "Dokumente").c_str()));
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::Profile, true), Home());
    // The file has no desktop entry, so the usual name is used. This call creates the folder,
    // which is why the next one finds it without asking for creation.
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::Desktop, true), Home() / "Desktop");
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::DesktopDirectory), Home() / "Desktop");

    // Application data lives with the program's stores and is always there.
    const fs::path appData = orquil::SpecialFolderPath(SpecialFolder::AppData);
    EXPECT_EQ(appData, orquil::store::DataFolder());
    EXPECT_TRUE(fs::is_directory(appData));
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::LocalAppData), appData);

    // With XDG_DATA_HOME unset the colour folder belongs under .local/share in the home folder,
    // and it is reported only once it exists. ColorFolders must list it last, after any others.
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::UserColor), fs::path());
    fs::create_directories(Home() / ".local/share/icc");
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::UserColor), Home() / ".local/share/icc");
    const auto colours = orquil::ColorFolders();
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.back(), Home() / ".local/share/icc");
}

TEST_F(SpecialFoldersTest, MissingUserDirsFallsBackToTheUsualFolders)
{
    // Nothing has been written yet, so even the config folder is missing here.
    EXPECT_EQ(orquil::UserDirectory("PICTURES"), Home() / "Pictures");
    EXPECT_EQ(orquil::UserDirectory("DOCUMENTS"), Home() / "Documents");
    // The closing quote is missing, so the entry counts as invalid and the usual folder is used
    // instead of a half-read path.
    WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/unterminated\n");
    EXPECT_EQ(orquil::UserDirectory("PICTURES"), Home() / "Pictures");
    // Overrides the fixture's value until the test ends; the lookup then has to go to .config in
    // the home folder.
    ScopedEnv relativeConfig("XDG_CONFIG_HOME", "relative");
    fs::create_directories(Home() / ".config");
    orquil::test::WriteFile(Home() / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
    EXPECT_EQ(orquil::UserDirectory("PICTURES"), Home() / "Fotos") << "a relative XDG_CONFIG_HOME is ignored";
}

TEST_F(SpecialFoldersTest, TempPathHasATrailingSlash)
{
    char16_t buffer[MAX_PATH];
    // On success the returned length leaves out the terminator: 5 for "/tmp/".
    DWORD length = GetTempPathW(MAX_PATH, buffer);
    EXPECT_EQ(std::u16string(buffer, length), u"/tmp/");

    // The accented letter takes two bytes in UTF-8 but one UTF-16 unit, so a length counted in
    // bytes would come out one too large.
    const fs::path tmp = m_dir.path() / "t\u00E9mp";
    fs::create_directories(tmp);
    // The value already ends in a slash: TempFolder drops it, and GetTempPathW must end in one
    // slash, not two.
    ScopedEnv tmpdir("TMPDIR", tmp.string() + "/");
    EXPECT_EQ(orquil::TempFolder(), tmp);
    EXPECT_EQ(orquil::SpecialFolderPath(SpecialFolder::Temp), tmp);
    const CString expected = CString::FromUtf8(tmp.string() + "/");
    length = GetTempPathW(MAX_PATH, buffer);
    EXPECT_EQ(CString(buffer, static_cast<int>(length)), expected);

    // Too small: the size needed with the terminator, buffer untouched.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetTempPathW(4, small), static_cast<DWORD>(expected.GetLength() + 1));
    EXPECT_EQ(small[0], u'x');
    EXPECT_EQ(GetTempPathW(0, nullptr), static_cast<DWORD>(expected.GetLength() + 1));
    // A buffer of exactly the text's length is still too small. A path of 5 units needs 6, and 6
    // is what comes back.
    EXPECT_EQ(GetTempPathW(static_cast<DWORD>(expected.GetLength()), buffer),
              static_cast<DWORD>(expected.GetLength() + 1))
        << "no room for the terminator";

    // A TMPDIR that names no existing folder is passed over for /tmp.
    ScopedEnv missing("TMPDIR", (m_dir.path() / "gone").string());
    EXPECT_EQ(orquil::TempFolder(), fs::path("/tmp"));
}

} // namespace
