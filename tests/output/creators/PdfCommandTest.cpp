// Create > PDF... of a real Manage frame: the command reaches the PDF export wizard with the
// selected pictures, through the tool services the creators wrap around those installed before.

#include "FrameCommandFixture.h"

#include "output/creators/CreatorsBrowserTools.h"

#include "manage/BrowserToolRules.h"

// Puts recording functions in place of both wizards, so a command can be followed from the frame
// to the wizard call without opening a dialog.
class PdfCommandTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        // Comes after the base SetUp and before OpenListFrame, so the frame opens with the
        // creators' tools already in place.
        InstallCreatorsBrowserTools();
        orquil::creators::SetPdfWizardRunnerForTest([this](QWidget* owner, const std::vector<std::u16string>& paths) {
            ++m_runs;
            m_owner = owner;
            m_names.clear();
            // Keeps bare file names, which lets a test compare them without the scratch folder's
            // path.
            for (const std::u16string& path : paths)
                m_names.push_back(std::filesystem::path(path).filename().string());
        });
        orquil::creators::SetPresentationWizardRunnerForTest(
            [this](QWidget*, const std::vector<std::u16string>& paths) { m_presentationRuns.push_back(paths.size()); });
        OpenListFrame();
    }
    void TearDown() override
    {
        // These settings are static or global and the runners capture this, so they must be
        // cleared before the fixture goes away.
        CBrowser::SetToolServices({});
        orquil::creators::SetPdfWizardRunnerForTest(nullptr);
        orquil::creators::SetPresentationWizardRunnerForTest(nullptr);
        orquil::creators::SetPresentationProgramFoundForTest(std::nullopt);
        FrameCommandFixture::TearDown();
    }

    int m_runs = 0;
    QWidget* m_owner = nullptr;
    std::vector<std::string> m_names;
    std::vector<std::size_t> m_presentationRuns;
};

TEST_F(PdfCommandTest, CreatePdfRunsTheWizardOnTheSelectedPictures)
{
    const std::vector<std::string> names{"a.jpg", "b.jpg", "c.jpg"};
    for (const std::string& name : names)
        orquil::test::WriteFile(Photos() / name, "picture " + name);
    Show(names);
    Select({"a.jpg", "c.jpg"}, "a.jpg");
    RunHandler(orquil::browser::tools::CREATE_PDF);
    EXPECT_EQ(m_runs, 1);
    // The wizard's owner has to be the browser frame itself.
    EXPECT_EQ(m_owner, m_browser);
    // b.jpg is shown but not selected, so its absence proves that the selection is passed on and
    // not the whole list.
    EXPECT_EQ(m_names, (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_TRUE(Messages().empty()) << "the tool is there: no 'not available' message";
}

TEST_F(PdfCommandTest, CreatePresentationIsOnWithImpressAndRunsItsWizard)
{
    for (const char* name : {"a.jpg", "b.jpg"})
        orquil::test::WriteFile(Photos() / name, "picture");
    Show({"a.jpg", "b.jpg"});
    Select({"a.jpg", "b.jpg"}, "a.jpg");
    // The answer is flipped on an open frame, so the enabled state must be worked out anew at each
    // query.
    orquil::creators::SetPresentationProgramFoundForTest(false);
    EXPECT_FALSE(Enabled(orquil::browser::tools::CREATE_PPT));
    orquil::creators::SetPresentationProgramFoundForTest(true);
    EXPECT_TRUE(Enabled(orquil::browser::tools::CREATE_PPT));
    Run(orquil::browser::tools::CREATE_PPT);
    // The braces make a vector with the single element 2: one run, given two paths.
    EXPECT_EQ(m_presentationRuns, std::vector<std::size_t>{2});
    EXPECT_TRUE(Messages().empty());
}
