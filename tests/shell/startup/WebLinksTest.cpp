// The web link getters and the Help commands over a small bundle of addresses: both frames'
// commands open the same address, a missing string opens nothing, a failed opener and a local
// address show message 21077, a help topic opens its page or the help pages' message.

#include "shell/startup/WebLinks.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ControlsTestApp.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers every prompt with OK and keeps its text.
class RecordingWebLinkPrompts final : public orquil::window::IPromptService {
public:
    int MessageBox(HWND, std::u16string_view text, std::u16string_view, UINT) override
    {
        texts.emplace_back(text);
        return IDOK;
    }
    std::vector<std::u16string> texts;
};

class WebLinksFixture : public testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::ControlsApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_WEBLINKS_BUNDLE));
        orquil::dialogs::SetShellOpenerForTest([this](HWND, std::u16string_view target) {
            opened.emplace_back(target);
            return target.find(u"refused") == std::u16string_view::npos ? TRUE : FALSE;
        });
        orquil::dialogs::SetHelpFolder(helpDir.path());
    }
    void TearDown() override
    {
        orquil::dialogs::SetShellOpenerForTest({});
        orquil::dialogs::SetHelpFolder({});
        orquil::lang::UnloadBundle();
    }

    orquil::test::ScopedTempDir helpDir;
    RecordingWebLinkPrompts prompts;
    orquil::window::CScopedPromptService installed{&prompts};
    std::vector<std::u16string> opened;
};

TEST_F(WebLinksFixture, GettersReadTheirStringsAfresh)
{
    EXPECT_EQ(GetTechSupportLink(), u"https://example.org/support");
    EXPECT_EQ(GetHelpWebLink1(), u"https://example.org/help/one");
    EXPECT_EQ(GetHelpWebLink2(), u"");
    EXPECT_EQ(GetPlugInListLink(), u"https://example.org/plugins.xml");
    EXPECT_EQ(GetMapPageLink(), u"https://example.org/map1");
    EXPECT_EQ(GetMapPageLink2(), u"https://example.org/map2");
    orquil::lang::UnloadBundle();
    EXPECT_EQ(GetTechSupportLink(), u"");
}

TEST_F(WebLinksFixture, BothFramesCommandsGiveTheSameAddress)
{
    std::u16string browser;
    std::u16string viewer;
    ASSERT_TRUE(GetHelpCommandLink(2023, browser));
    ASSERT_TRUE(GetHelpCommandLink(2294, viewer));
    EXPECT_EQ(browser, u"https://example.org/support");
    EXPECT_EQ(browser, viewer);
    std::u16string other;
    EXPECT_FALSE(GetHelpCommandLink(2024, other));
    EXPECT_FALSE(RunHelpWebLinkCommand(nullptr, 2024));
}

TEST_F(WebLinksFixture, HelpCommandsOpenTheirAddresses)
{
    struct HelpCase {
        UINT command;
        std::vector<std::u16string> opened;
        std::size_t messages;
    };
    orquil::test::WriteFile(helpDir.path() / "gettingstarted.html", "<p>help</p>");
    const std::u16string page = orquil::text::Utf8ToUtf16((helpDir.path() / "gettingstarted.html").string());
    const HelpCase cases[] = {
        {2023, {u"https://example.org/support"}, 0},
        {2294, {u"https://example.org/support"}, 0},
        {21683, {u"https://example.org/help/one"}, 0},
        {21684, {}, 0},                               // missing string: nothing at all
        {21685, {page}, 0},                           // a help topic opens its page
        {22147, {}, 1},                               // a local file is refused with 21077
        {22560, {u"https://example.org/refused"}, 1}, // the opener failed: 21077
        {22561, {u"mailto:help@example.org"}, 0},
    };
    for (const HelpCase& c : cases) {
        opened.clear();
        prompts.texts.clear();
        EXPECT_TRUE(RunHelpWebLinkCommand(nullptr, c.command));
        EXPECT_EQ(opened, c.opened) << c.command;
        EXPECT_EQ(prompts.texts.size(), c.messages) << c.command;
        if (c.messages) {
            EXPECT_EQ(prompts.texts.front(), u"The web page could not be opened.") << c.command;
        }
    }
}

TEST_F(WebLinksFixture, MissingHelpPageShowsTheHelpMessage)
{
    EXPECT_TRUE(RunHelpWebLinkCommand(nullptr, 21685));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts.front().find(u"gettingstarted.html"), std::u16string::npos);
}

} // namespace
