// The batch, output, printing and presentation commands in the Manage frame's real menus: every one
// is there, a tool that is not there yet says so, and the frame runs its tools through the
// services it was given.
#include "BrowserFrameTestSupport.h"

#include "manage/BrowserToolCommands.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "ui/bars/COrquilMenuBar.h"
#include "platform/window/PromptService.h"

#include <QAction>
#include <QMenu>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;
using namespace orquil::browser::tools;

namespace {

// Searches depth first and returns the first match, or null when no action has the command. An
// action that opens a submenu is searched through and is not itself compared. The menu is
// dereferenced at once, so it must not be null.
QAction* FindCommand(QWidget* menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindCommand(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            return action;
        }
    }
    return nullptr;
}

/// Tools that only record the desktop picture and are otherwise missing.
class WallpaperOnlyTools : public IBrowserTools {
public:
    // Keeps a reference to the caller's list, so that list has to outlive every frame holding
    // these tools.
    explicit WallpaperOnlyTools(std::vector<std::string>& calls) : m_calls(calls) {}
    bool RunBatchTool(BatchTool, const CDirRefTable&, ToolResults&) override { return false; }
    std::optional<bool> RunBatchWizard(const CDirRefTable&) override { return std::nullopt; }
    std::optional<bool> RunWebAlbum(const CDirRefTable&) override { return std::nullopt; }
    std::optional<bool> RunCommandExtension(UINT, const CDirRefTable&) override { return std::nullopt; }
    bool RunUploaderManager(const CDirRefTable&) override { return false; }
    bool RunComparator(const CDirRefTable&) override { return false; }
    bool RunScreenCapture() override { return false; }
    bool RunGenerateFileList(bool) override { return false; }
    bool WriteDisc() override { return false; }
    bool Print(int, int, const CDirRefTable&) override { return false; }
    bool RunPrintLayout(const CDirRefTable&) override { return false; }
    // Reports both engines as present, although RunSlideshow below still answers false.
    SlideshowEngines TestSlideshowEngines() override { return {true, true}; }
    bool RunSlideshow(bool, bool) override { return false; }
    bool RunScreensaverSetup() override { return false; }
    bool RunSlideshowBuilder(bool) override { return false; }
    bool RunPdfWizard(bool) override { return false; }
    bool RunPresentationWizard(bool) override { return false; }
    // A null image pointer means restore and a non-null one means set; the recorded word lets the
    // test tell which request arrived. The path, the style and the second string are ignored.
    int SetWallpaper(const std::u16string* image, const std::u16string&, int) override
    {
        m_calls.push_back(image ? "set" : "restore");
        return 1;
    }
    std::optional<std::u16string> ProcessedVersion(const DirEntryRefCountPtr&) override { return std::nullopt; }

private:
    std::vector<std::string>& m_calls;
};

} // namespace

class BrowserToolMenusTest : public BrowserFrameFixture {
protected:
    // Loaded once for the suite, because the unavailable message is compared with its text from
    // the bundle.
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
    void TearDown() override
    {
        // The services factory is static on CBrowser and captures a test's local list by
        // reference. Clearing it here keeps a later frame from calling into a list that is gone.
        CBrowser::SetToolServices({});
        BrowserFrameFixture::TearDown();
    }

    orquil::window::CScriptedPromptService prompts;
    // Declared after prompts, so it is destroyed first and the scripted service outlives the scope
    // that points to it.
    orquil::window::CScopedPromptService promptScope{&prompts};
};

TEST_F(BrowserToolMenusTest, EveryCommandIsInTheMenus)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    for (const UINT command : AllToolCommands())
        EXPECT_NE(FindCommand(browser->GetMenuAndModeBar(), command), nullptr) << command;
}

TEST_F(BrowserToolMenusTest, AToolThatIsNotThereYetSaysSo)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // Needs no selection: only its feature.
    QAction* pdf = FindCommand(browser->GetMenuAndModeBar(), CREATE_PDF);
    ASSERT_NE(pdf, nullptr);
    // Triggers the menu's own action instead of calling ExecuteCommand, so the link from the menu
    // item to the command is tested too.
    pdf->trigger();
    ProcessEvents();
    const auto questions = prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, orquil::lang::LoadString(kToolUnavailableText));
    // Without this check, two empty strings would pass the comparison above.
    EXPECT_FALSE(questions[0].text.empty());
    // A refused tool must leave the running count at zero.
    EXPECT_EQ(browser->GetToolRunning(), 0);
}

TEST_F(BrowserToolMenusTest, TheFrameRunsTheToolsItWasGiven)
{
    std::vector<std::string> calls;
    // Set before OpenFrame, so the factory is already in place when the frame is created.
    CBrowser::SetToolServices([&calls](CBrowser&) {
        CBrowser::ToolServices services;
        services.tools = std::make_unique<WallpaperOnlyTools>(calls);
        return services;
    });
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    QAction* restore = FindCommand(browser->GetMenuAndModeBar(), TOOLS_WALLPAPER_RESTORE);
    ASSERT_NE(restore, nullptr);
    restore->trigger();
    ProcessEvents();
    // One entry proves that the null-image path was taken once; an empty prompt list proves that
    // the tool did not count as unavailable.
    EXPECT_EQ(calls, std::vector<std::string>{"restore"});
    EXPECT_TRUE(prompts.Questions().empty());
    // Without a selection the wallpaper and batch commands are off and run nothing.
    for (const UINT command : {TOOLS_WALLPAPER_TILED, TOOLS_CONVERTFILEFORMAT, FILE_PRINT1}) {
        // The result is not looked at. What matters is that a disabled command neither reaches the
        // tools nor brings up the unavailable message, so the list stays at its one entry.
        browser->ExecuteCommand(command);
        ProcessEvents();
    }
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(prompts.Questions().empty());
}

