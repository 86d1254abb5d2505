/*
 * Loads album styles from folders that each hold a Style.xml, both the shipped ones and small ones
 * written by the tests, and checks the settings derived from them. StyleText() fills a minimal
 * description that the tests then use whole, cut short or with an element removed. The rest covers
 * the places around styles: saved settings found by style name, the settings folder, temporary
 * folders and the hook that opens a finished page. Load and EnumerateStyles report failure by
 * throwing CStyle::CException.
 */
#include "tests/output/album/AlbumTestSupport.h"

#include "platform/base/UserAccount.h"

using namespace albumtest;

namespace {

// This is enough for Load to succeed: it has no colours or fonts, and the files it names need not
// exist in the folder. StyleText() replaces the two words in percent signs.
const char* const kMinimalStyle = R"(<Style><Version>1</Version><Name>%NAME%</Name><PreviewPath>p.png</PreviewPath>
<SlideshowAvailable>0</SlideshowAvailable><ThumbnailPageAvailable>1</ThumbnailPageAvailable>
<VariableRows>1</VariableRows><VariableColumns>1</VariableColumns><DefaultRowCount>%ROWS%</DefaultRowCount>
<DefaultColumnCount>2</DefaultColumnCount><DefaultThumbnailWidth>80</DefaultThumbnailWidth>
<DefaultThumbnailHeight>60</DefaultThumbnailHeight><DefaultImageWidth>400</DefaultImageWidth>
<DefaultImageHeight>300</DefaultImageHeight><ImagePageAvailable>1</ImagePageAvailable>
<OutputFiles><File><Path>t.xsl</Path><Type>0</Type><Method>1</Method></File></OutputFiles></Style>)";

// Both placeholders are six characters long, which is the length passed to replace. The name goes
// into the XML unescaped, so it must not contain markup characters.
std::string StyleText(const std::string& name, const std::string& rows = "2")
{
    std::string text = kMinimalStyle;
    text.replace(text.find("%NAME%"), 6, name);
    text.replace(text.find("%ROWS%"), 6, rows);
    return text;
}

} // namespace

class AlbumStyles : public AlbumTest {};

TEST_F(AlbumStyles, TheShippedStylesLoadWithTheirPagesAndDefaults)
{
    struct Case {
        const char* folder;
        std::int32_t variableRows;
        std::int32_t variableColumns;
        std::int32_t slideshow;
    } cases[] = {{"Grid", 1, 1, 1}, {"List", 0, 0, 0}, {"Frames", 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CStyle style;
        style.Load(std::filesystem::path(ALBUM_STYLES_DIR) / c.folder);
        EXPECT_FALSE(style.Name.empty());
        EXPECT_EQ(style.VariableRows, c.variableRows);
        EXPECT_EQ(style.VariableColumns, c.variableColumns);
        EXPECT_EQ(style.SlideshowAvailable, c.slideshow);
        EXPECT_TRUE(std::filesystem::exists(style.Folder / std::filesystem::path(style.PreviewPath)));
        // Without these two assertions the comparison of colour counts further down could pass
        // with both lists empty.
        ASSERT_FALSE(style.Colors.empty());
        ASSERT_FALSE(style.Fonts.empty());
        for (const auto& file : style.OutputFiles)
            EXPECT_TRUE(std::filesystem::exists(style.Folder / std::filesystem::path(file.Path)));
        CSettings settings;
        settings.SetDefaults(u"/out", u"/logo.gif", style);
        EXPECT_EQ(settings.Rows, style.DefaultRowCount);
        // A style without a slideshow gets a delay of -1 and one with a slideshow gets 3, so of
        // these cases only Grid has 3.
        EXPECT_EQ(settings.SlideshowDelay, c.slideshow ? 3 : -1);
        EXPECT_EQ(settings.ThumbnailTags, (std::vector<std::int32_t>{4, 21, 10, 9}));
        EXPECT_EQ(settings.ImageTags, (std::vector<std::int32_t>{4, 21, 10, 47}));
        EXPECT_EQ(settings.Colors.size(), style.Colors.size());
        EXPECT_EQ(settings.Header.ImagePath, u"/logo.gif");
        EXPECT_EQ(settings.Header.IncludeDate, 1);
        // The author is the user as the account names them, the address nobody's made-up one.
        EXPECT_EQ(settings.Header.Author, orquil::UserFullName());
        EXPECT_EQ(settings.Footer.Author, orquil::UserFullName());
        EXPECT_TRUE(settings.Header.Email.empty());
        EXPECT_TRUE(settings.Footer.Email.empty());
    }
    // The logo lies beside the styles folder, not in it. parent_path() drops only a trailing slash
    // if there is one, so ALBUM_STYLES_DIR has to be given without it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ALBUM_STYLES_DIR).parent_path() / "SampleLogo.gif"));
}

TEST_F(AlbumStyles, DiscoveryListsSavedSettingsAndStopsAtABrokenFolder)
{
    const auto styles = Folder() / "Styles";
    const auto settingsRoot = Folder() / "Settings";
    // The folder is called One but the style First, and its saved settings are found under First:
    // the style's name is what links the two trees.
    WriteBytes(styles / "One" / "Style.xml", StyleText("First"));
    WriteBytes(settingsRoot / "First" / "Evening.xml", "<Doc/>");
    WriteBytes(settingsRoot / "First" / "notes.txt", "x");
    WriteBytes(settingsRoot / "First" / "LastUsed" / "LastUsed.xml", "<Doc/>");
    StyleList list;
    CStyleFactory::EnumerateStyles(styles, settingsRoot, list);
    ASSERT_EQ(list.size(), 1u);
    // Only the XML file directly in the style's folder counts, listed by its stem. The text file
    // and the LastUsed subfolder are left out.
    EXPECT_EQ(list[0]->SavedSettings, (std::vector<std::u16string>{u"Evening"}));

    // A subfolder without Style.xml makes the whole enumeration throw, even though the good style
    // is still there.
    std::filesystem::create_directories(styles / "Broken");
    StyleList broken;
    try {
        CStyleFactory::EnumerateStyles(styles, settingsRoot, broken);
        FAIL() << "a style folder without its description loaded";
    } catch (const CStyle::CException& error) {
        EXPECT_EQ(error.Message(), orquil::lang::LoadString(10806));
    }
}

TEST_F(AlbumStyles, BadDescriptionsThrowAndAGridOfNoRowsBecomesOne)
{
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", StyleText("A").substr(0, 120)},
        {"no name", std::string(R"(<Style><Version>1</Version></Style>)")},
        {"file without type", [] {
             // The lambda is called on the spot to build an edited copy inside the initialiser.
             // The removed element is exactly 14 characters long.
             std::string t = StyleText("A");
             t.replace(t.find("<Type>0</Type>"), 14, "");
             return t;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = Folder() / c.name;
        WriteBytes(folder / "Style.xml", c.text);
        CStyle style;
        EXPECT_THROW(style.Load(folder), CStyle::CException);
    }
    const auto folder = Folder() / "zero";
    WriteBytes(folder / "Style.xml", StyleText("Z", "0"));
    CStyle style;
    style.Load(folder);
    EXPECT_EQ(style.DefaultRowCount, 1);
    // The minimal description does not mention IsDefault, and a missing value reads as 0. at()
    // throws if no output file was read, where an index would be undefined.
    EXPECT_EQ(style.OutputFiles.at(0).IsDefault, 0);
}

TEST_F(AlbumStyles, PlacesAndTemporaryFolders)
{
    std::filesystem::path root;
    ASSERT_TRUE(GetAlbumSettingsFolder(nullptr, root));
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_NE(root.string().find("ZEL Systems/AlbumGenerator/70Vantor/Settings"), std::string::npos);
    CStyle style;
    // The style's name must end up as a single folder name below the root. Joined unchanged, the
    // result's parent would be the root followed by "..", which is not equal to the root.
    style.Name = u"../escape";
    std::filesystem::path perStyle;
    ASSERT_TRUE(GetAlbumSettingsFolder(&style, perStyle));
    EXPECT_EQ(perStyle.parent_path(), root);

    // Each call creates a new empty folder, which the caller has to remove.
    const auto a = CreateAlbumTempFolder();
    const auto b = CreateAlbumTempFolder();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::is_empty(a));
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);

    std::vector<std::filesystem::path> opened;
    SetAlbumPageOpener([&](const std::filesystem::path& page) {
        opened.push_back(page);
        return true;
    });
    EXPECT_TRUE(OpenInBrowser("/x/index.html"));
    // The opener holds a reference to the local vector, so it must be taken out before the test
    // ends. Nothing between setting and clearing it returns early.
    SetAlbumPageOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{"/x/index.html"}));
}
