// Create > Slideshow Builder of a real Manage frame: the command reaches the builder with the
// selected pictures, through the tool services the builder wraps around those installed before.

#include "FrameCommandFixture.h"

#include "output/builder/BuilderBrowserTools.h"
#include "output/presentations/PicturePicker.h"

#include "manage/BrowserToolCommands.h"
#include "manage/BrowserToolRules.h"
#include "platform/lang/LanguageBundle.h"

// The builder is replaced by a runner that records what it is handed. A test runs the menu command
// first, then checks the record or calls the services in it.
class BuilderCommandTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        orquil::browser::tools::SlideshowLauncher launcher;
        // Both flags are fixed at true, so the result does not depend on what the machine running
        // the test has.
        launcher.testEngines = [] { return orquil::browser::tools::SlideshowEngines{true, true}; };
        orquil::browser::tools::SetSlideshowLauncher(launcher);
        InstallBuilderBrowserTools();
        // The runner captures this fixture, so TearDown has to take it out again before the object
        // goes.
        orquil::builder::SetBuilderRunnerForTest([this](QWidget* owner, orquil::builder::SlidoraServices services) {
            ++m_runs;
            m_owner = owner;
            // Only the file name is kept, so a test need not know the temporary folder. Names are
            // appended, not replaced, on a further run.
            for (const std::u16string& path : services.selection)
                m_names.push_back(std::filesystem::path(path).filename().string());
            m_hasPicker = static_cast<bool>(services.pickFields);
            // This copy lets a test call the callbacks after the command has returned.
            m_services = services;
        });
        OpenListFrame();
    }
    void TearDown() override
    {
        // The services hold the selection's entries: they go before the frame and its data.
        m_services = orquil::builder::SlidoraServices();
        CBrowser::SetToolServices({});
        orquil::presentations::SetPicturePicker({});
        orquil::builder::SetBuilderRunnerForTest(nullptr);
        orquil::browser::tools::SetSlideshowLauncher({});
        FrameCommandFixture::TearDown();
    }

    // Tells a command that never reached the builder from one that reached it with nothing
    // selected, since m_names is empty in both cases.
    int m_runs = 0;
    QWidget* m_owner = nullptr;
    std::vector<std::string> m_names;
    bool m_hasPicker = false;
    orquil::builder::SlidoraServices m_services;
};

TEST_F(BuilderCommandTest, TheBuilderCommandRunsTheBuilderOnTheSelection)
{
    // The name is a std::string because "picture " + name would not compile with two character
    // pointers.
    for (const std::string name : {"a.jpg", "b.jpg", "c.jpg"})
        orquil::test::WriteFile(Photos() / name, "picture " + name);
    Show({"a.jpg", "b.jpg", "c.jpg"});
    Select({"c.jpg", "a.jpg"}, "a.jpg");
    EXPECT_TRUE(Enabled(orquil::browser::tools::CREATE_SLIDORA));
    RunHandler(orquil::browser::tools::CREATE_SLIDORA);
    EXPECT_EQ(m_runs, 1);
    EXPECT_EQ(m_owner, m_browser);
    // Two of the three pictures shown are selected, so 2 tells the selection from the whole list.
    // Their names and order are not checked.
    EXPECT_EQ(m_names.size(), 2u);
    EXPECT_TRUE(m_hasPicker) << "the caption and header fields come from the frame's metadata";
    EXPECT_TRUE(Messages().empty()) << "the tool is there: no 'not available' message";
}

TEST_F(BuilderCommandTest, PicturesAddedToAnEmptySelectionStillExpandTheirCaptions)
{
    orquil::test::WriteFile(Photos() / "a.jpg", "picture a");
    Show({"a.jpg"});
    Select({}, "");
    RunHandler(orquil::browser::tools::CREATE_SLIDORA);
    ASSERT_EQ(m_runs, 1);
    EXPECT_TRUE(m_names.empty());
    // Calling an unset function would throw, so the test stops here if there is none.
    ASSERT_TRUE(m_services.expandTemplate);
    const std::u16string added = (Photos() / "a.jpg").u16string();
    // The picture was not in the selection when the command ran. The check is that the placeholder
    // is gone, not which text took its place.
    EXPECT_EQ(m_services.expandTemplate(u"<File:Name>", added).find(u"<File:Name>"), std::u16string::npos)
        << "the frame's metadata names the field";
}

TEST_F(BuilderCommandTest, AddOpensTheProgramsItemPickerOverTheFrame)
{
    orquil::test::WriteFile(Photos() / "a.jpg", "picture a");
    Show({"a.jpg"});
    Select({"a.jpg"}, "a.jpg");
    IBrowser* pickedFor = nullptr;
    QWidget* pickedIn = nullptr;
    // The picker reads this variable by reference, so setting it to nullopt further down turns the
    // next call into a Cancel without installing another picker.
    std::optional<std::vector<std::u16string>> answer = std::vector<std::u16string>{u"/photos/b.jpg", u"/photos/c.jpg"};
    std::u16string title;
    orquil::presentations::SetPicturePicker([&](QWidget* owner, IBrowser* frame, const std::u16string& caption) {
        pickedIn = owner;
        pickedFor = frame;
        title = caption;
        return answer;
    });
    RunHandler(orquil::browser::tools::CREATE_SLIDORA);
    ASSERT_EQ(m_runs, 1);
    ASSERT_TRUE(m_services.pickFiles);
    // A widget other than the frame, which shows that the picker's owner is the one given to
    // pickFiles and not the one the builder was started with.
    QWidget page;
    EXPECT_EQ(m_services.pickFiles(&page), (std::vector<std::u16string>{u"/photos/b.jpg", u"/photos/c.jpg"}));
    EXPECT_EQ(pickedIn, &page);
    EXPECT_EQ(pickedFor, static_cast<IBrowser*>(m_browser)) << "the picker browses for the frame the command ran in";
    EXPECT_EQ(title, orquil::lang::LoadString(10671));
    answer = std::nullopt;
    EXPECT_TRUE(m_services.pickFiles(&page).empty()) << "Cancel adds nothing";
}
