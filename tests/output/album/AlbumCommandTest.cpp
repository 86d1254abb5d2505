// Create > Web album of a real Manage frame: the command reaches the album controller with the
// selected pictures, through the tool services the album wraps around those installed before.

#include "FrameCommandFixture.h"

#include "output/album/AlbumBrowserTools.h"
#include "output/album/CAlbumGeneratorController.h"
#include "output/album/CStyle.h"

#include "manage/BrowserToolRules.h"

class AlbumCommandTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        const auto album = m_dir.path() / "AlbumGenerator";
        std::filesystem::create_directories(album);
        std::filesystem::copy(ALBUM_STYLES_DIR, album / "Styles", std::filesystem::copy_options::recursive);
        SetAlbumFolder(album);
        InstallAlbumBrowserTools();
        // In place of the wizard the program installs with the tools.
        CAlbumGeneratorController::SetWizardRunner([this](CAlbumGeneratorController& controller, HWND) {
            ++m_runs;
            m_styles = controller.Styles().size();
            m_names.clear();
            for (const DirEntryRefCountPtr& entry : controller.GetEntries())
                m_names.push_back(orquil::text::Utf16ToUtf8(entry->GetName()));
            return 0;
        });
        OpenListFrame();
    }
    void TearDown() override
    {
        CBrowser::SetToolServices({});
        CAlbumGeneratorController::SetWizardRunner(nullptr);
        SetAlbumFolder({});
        FrameCommandFixture::TearDown();
    }

    int m_runs = 0;
    std::size_t m_styles = 0;
    std::vector<std::string> m_names;
};

TEST_F(AlbumCommandTest, CreateWebAlbumRunsTheWizardOnTheSelectedPictures)
{
    const std::vector<std::string> names{"a.jpg", "b.jpg", "c.jpg"};
    for (const std::string& name : names)
        orquil::test::WriteFile(Photos() / name, "picture " + name);
    Show(names);
    Select({"a.jpg", "c.jpg"}, "a.jpg");
    // Whether the command is on is the frame's rule (pictures the decoders read); its handler is
    // what the album wires.
    RunHandler(orquil::browser::tools::CREATE_HTMLALBUM);
    EXPECT_EQ(m_runs, 1);
    EXPECT_EQ(m_styles, 3u);
    EXPECT_EQ(m_names, (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_TRUE(Messages().empty());
    // The same frame keeps its controller: a second use runs again without a new style load.
    RunHandler(orquil::browser::tools::CREATE_HTMLALBUM);
    EXPECT_EQ(m_runs, 2);
}
