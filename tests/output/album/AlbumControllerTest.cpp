/*
 * Drives CAlbumGeneratorController without its wizard: style choice, named settings, previews and
 * generating an album. Tests that call Run install a wizard runner, a lambda that Run calls with
 * the controller and that does what a user would do in the dialog. The other tests take the steps
 * themselves, LoadStyles first and then LoadSettingsForStyle, before they touch the settings.
 * Styles and pictures lie in a folder made by the fixture, and the last used style is kept under a
 * registry key of its own.
 */
#include "tests/output/album/AlbumTestSupport.h"

#include "output/album/CAlbumGeneratorController.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

using namespace albumtest;
using orquil::window::CScriptedPromptService;
using orquil::window::CScopedPromptService;

namespace {

constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70AlbumTest";

// Only the generator is replaced; the handling of styles, settings and folders is that of the real
// controller.
class TestController : public CAlbumGeneratorController {
protected:
    std::unique_ptr<CAlbumGenerator> MakeGenerator() override { return std::make_unique<TestGenerator>(); }
};

std::int32_t StoredStyle()
{
    CRegistrySettings registry;
    registry.Open(HKEY_CURRENT_USER, kKey);
    // The fallback of -99 is no possible style index, so a value that was never written cannot
    // pass for a stored style.
    return registry.ReadInt(u"AlbumGeneratorLastUsedStyle", -99);
}

void StoreStyle(std::int32_t value)
{
    CRegistrySettings registry;
    registry.Open(HKEY_CURRENT_USER, kKey);
    registry.WriteInt(u"AlbumGeneratorLastUsedStyle", value);
}

} // namespace

// Gives each test its own copy of the album styles and 40 small pictures, the largest number a
// test here uses.
class AlbumController : public AlbumTest {
protected:
    void SetUp() override
    {
        AlbumTest::SetUp();
        const auto album = Folder() / "AlbumGenerator";
        std::filesystem::create_directories(album);
        std::filesystem::copy(ALBUM_STYLES_DIR, album / "Styles", std::filesystem::copy_options::recursive);
        // The logo lies beside the styles folder in the source, and the copy keeps that
        // arrangement.
        std::filesystem::copy_file(std::filesystem::path(ALBUM_STYLES_DIR).parent_path() / "SampleLogo.gif",
                                   album / "SampleLogo.gif");
        SetAlbumFolder(album);
        for (int i = 0; i < 40; ++i) {
            const auto path = Folder() / "in" / ("p" + std::to_string(i) + ".jpg");
            // A failure here is fatal in SetUp, and GoogleTest then does not run the test body, so
            // no test works with an incomplete list.
            ASSERT_TRUE(WriteImage(path, kJpg, 32, 24, i));
            m_entries.push_back(Entry(path));
        }
    }
    void TearDown() override
    {
        // The runner is set on the class, not on one controller, and the lambdas refer to locals
        // of their test. It must be cleared before the next test, or a later Run could call into
        // variables that are gone.
        CAlbumGeneratorController::SetWizardRunner(nullptr);
        SetAlbumFolder({});
    }

    std::vector<DirEntryRefCountPtr> m_entries;
};

TEST_F(AlbumController, AStoredStyleOutOfRangeStartsOnTheFirstAndTheLastOneIsKept)
{
    // With three styles the valid indexes are 0 to 2, so 7 has to fall back to 0.
    StoreStyle(7);
    std::vector<int> seen;
    CAlbumGeneratorController::SetWizardRunner([&](CAlbumGeneratorController& controller, HWND) {
        seen.push_back(controller.GetCurrentStyleIndex());
        EXPECT_EQ(controller.Styles().size(), 3u);
        // The choice made inside the runner is what Run must store, which is why StoredStyle gives
        // 2 afterwards.
        controller.SelectStyle(2);
        return 1;
    });
    TestController controller;
    controller.Run(nullptr, kKey, m_entries);
    EXPECT_EQ(seen, (std::vector<int>{0}));
    EXPECT_EQ(StoredStyle(), 2);
    // A second run neither reloads the styles nor loses the settings of the first.
    const CStyle* first = controller.Styles()[0].get();
    controller.Run(nullptr, kKey, m_entries);
    // The same address means the style objects were not built again. The second run adds 2 to
    // seen, as it starts on the style the first one ended with.
    EXPECT_EQ(controller.Styles()[0].get(), first);
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
}

TEST_F(AlbumController, AFailedNamedLoadKeepsTheSettingsAndAnswersFalse)
{
    TestController controller;
    ASSERT_TRUE(controller.LoadStyles());
    controller.LoadSettingsForStyle(false);
    controller.GetSettings()->TitleBarText = u"Kept";
    ASSERT_TRUE(controller.SaveNamedSettings(u"Good"));
    std::filesystem::path folder;
    ASSERT_TRUE(GetAlbumSettingsFolder(controller.GetCurrentStyle(), folder));
    std::string bytes = ReadBytes(folder / "Good.xml");
    // Removing the opening tag leaves its closing tag without a partner, so the file is no longer
    // well-formed XML. If the tag were not found, erase would throw std::out_of_range and the test
    // would fail here.
    bytes.erase(bytes.find("<OutputFolder>"), std::string("<OutputFolder>").size());
    WriteBytes(folder / "Bad.xml", bytes);

    controller.GetSettings()->TitleBarText = u"Current";
    CScriptedPromptService prompts;
    // Declared after prompts and so destroyed before it: the scripted service outlives the time it
    // is installed.
    CScopedPromptService scope(&prompts);
    EXPECT_FALSE(controller.LoadNamedSettings(u"Bad"));
    // The broken file must not leave half-read values behind; the text set just before the load is
    // still there.
    EXPECT_EQ(controller.GetSettings()->TitleBarText, u"Current");
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(10804));
    EXPECT_FALSE(controller.LoadNamedSettings(u"Missing"));

    EXPECT_TRUE(controller.LoadNamedSettings(u"Good"));
    EXPECT_EQ(controller.GetSettings()->TitleBarText, u"Kept");
    EXPECT_EQ(controller.GetCurrentSettingsName(), u"Good");
    // A load that works reports as well, with a message of its own, so the last recorded question
    // differs from the first.
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(10941));
}

TEST_F(AlbumController, NamedSettingsAreListedOnceAndNamesAreChecked)
{
    TestController controller;
    ASSERT_TRUE(controller.LoadStyles());
    controller.LoadSettingsForStyle(false);
    // 0 means the name can be used, 3 that it is taken, compared without regard to case, and 2 is
    // the answer for a name of 300 characters.
    EXPECT_EQ(controller.CheckSettingsName(u"Evening"), 0);
    ASSERT_TRUE(controller.SaveNamedSettings(u"Evening"));
    ASSERT_TRUE(controller.SaveNamedSettings(u"Morning"));
    EXPECT_EQ(controller.CheckSettingsName(u"EVENING"), 3);
    EXPECT_EQ(controller.CheckSettingsName(std::u16string(300, u'x')), 2);
    ASSERT_TRUE(controller.SaveNamedSettings(u"Evening"));
    // Saving "Evening" a second time moves it to the end instead of listing it twice: Evening,
    // Morning becomes Morning, Evening.
    EXPECT_EQ(controller.GetCurrentStyle()->SavedSettings, (std::vector<std::u16string>{u"Morning", u"Evening"}));
    EXPECT_TRUE(controller.DeleteNamedSettings(u"Morning"));
    EXPECT_FALSE(controller.DeleteNamedSettings(u"Morning"));
    EXPECT_EQ(controller.GetCurrentStyle()->SavedSettings, (std::vector<std::u16string>{u"Evening"}));
    // The last-used file is one level deeper and never listed.
    controller.SaveLastUsedSettings();
    // Builds the style again from its folder, so the list comes from the files on disk and not
    // from the controller's memory. The lambda, called on the spot, turns the output parameter
    // into a value; a null style asks for the root folder.
    auto reloaded = CStyleFactory::CreateStyle([] {
        std::filesystem::path root;
        GetAlbumSettingsFolder(nullptr, root);
        return root;
    }(), controller.GetCurrentStyle()->Folder);
    EXPECT_EQ(reloaded->SavedSettings, (std::vector<std::u16string>{u"Evening"}));
}

TEST_F(AlbumController, PreviewsUseAShareOfThePicturesInTheirOwnFolders)
{
    struct Case {
        const char* style;
        std::size_t entries;
        // The number of preview pictures depends on the style and its layout, and is never more
        // than there are entries: Grid uses 13 of 40, but all 5 of 5.
        int expected;
    } cases[] = {{"Grid", 40, 13}, {"Grid", 5, 5}, {"List", 40, 10}, {"Frames", 40, 3}};
    std::vector<std::filesystem::path> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.entries));
        std::vector<DirEntryRefCountPtr> entries(m_entries.begin(), m_entries.begin() + static_cast<long>(c.entries));
        std::u16string preview;
        CAlbumGeneratorController::SetWizardRunner([&](CAlbumGeneratorController& controller, HWND) {
            // The style is looked up by folder name, so the test does not depend on the order in
            // which styles are loaded.
            for (std::size_t i = 0; i < controller.Styles().size(); ++i)
                if (controller.Styles()[i]->Folder.filename() == c.style)
                    controller.SelectStyle(static_cast<int>(i));
            controller.GetSettings()->Rows = 3;
            // Only the Frames row expects 3, so it alone gets 2 columns; the other rows get 4. Set
            // after SelectStyle, so the numbers go into the settings of the chosen style.
            controller.GetSettings()->Columns = c.expected == 3 ? 2 : 4;
            const std::u16string output = controller.GetSettings()->OutputFolder;
            EXPECT_EQ(controller.PreviewImageCount(), c.expected);
            preview = controller.GeneratePreview(nullptr, nullptr);
            // A preview goes to a temporary folder, but the output folder the user chose must be
            // unchanged afterwards.
            EXPECT_EQ(controller.GetSettings()->OutputFolder, output);
            // Copied while the run is still going on, because the check after Run needs the paths
            // of folders that have been deleted by then.
            made = controller.GetTempFolders();
            return 1;
        });
        TestController controller;
        controller.Run(nullptr, kKey, entries);
        ASSERT_FALSE(preview.empty());
        // Each round has a new controller that makes one preview, hence exactly one folder.
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(std::filesystem::path(preview), made[0] / "index.html");
        EXPECT_FALSE(std::filesystem::exists(made[0])) << "the run's preview folders are deleted";
    }
}

TEST_F(AlbumController, GeneratingIntoAnAlbumTheUserKeepsGoesBack)
{
    TestController controller;
    ASSERT_TRUE(controller.LoadStyles());
    controller.LoadSettingsForStyle(false);
    controller.GetSettings()->OutputFolder = (Folder() / "out").u16string();
    controller.GetSettings()->Header.UseImage = 0;
    std::filesystem::create_directories(Folder() / "out");
    CAlbumGeneratorController::SetWizardRunner([&](CAlbumGeneratorController& c, HWND) {
        // Set inside the runner, just before Generate, so settings loaded by Run cannot replace
        // it.
        c.GetSettings()->OutputFolder = (Folder() / "out").u16string();
        c.GetSettings()->Header.UseImage = 0;
        // The folder exists but is empty, so the first album is written without any answer being
        // queued.
        EXPECT_EQ(c.Generate(nullptr, nullptr), CAlbumGeneratorController::GenerateResult::Done);
        EXPECT_TRUE(std::filesystem::exists(c.GetStartPagePath()));
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        // The folder now holds an album, so the second call asks first. The queued No must come
        // back as Declined, which is distinct from Done.
        prompts.QueueAnswer(IDNO);
        EXPECT_EQ(c.Generate(nullptr, nullptr), CAlbumGeneratorController::GenerateResult::Declined);
        return 1;
    });
    std::vector<DirEntryRefCountPtr> few(m_entries.begin(), m_entries.begin() + 3);
    controller.Run(nullptr, kKey, few);
}
