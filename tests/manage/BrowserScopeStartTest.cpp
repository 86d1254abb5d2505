// The frame's first scope: the default folder, the Pictures folder in place of a default that
// cannot be browsed, and the scope the last frame left when "StartInLastDir" is on.

#include "BrowserFrameTestSupport.h"
#include "browser/CViewFilter.h"
#include "core/RegistrySettings.h"
#include "core/ShellItemList.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "ui/dialogs/DialogServices.h"
#include "core/ui/DialogTemplates.h"

#include <QAbstractButton>
#include <QDialog>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Every test here opens a frame over a temporary folder, stores the browser options, calls
// StartBrowsing and compares the frame's scope, path by path, with the folders expected. Open
// points the frame's fake data manager at m_manager, so a frame and the entries a test asks for
// share one catalogue. Message boxes go to m_prompts, where a test can count the questions. The
// options have to be set between Open and StartBrowsing, because StartBrowsing is the step that
// turns them into a first scope.
class BrowserScopeStartTest : public orquil::test::BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Only these two folders exist from the start. The tests also use "unplugged", "elsewhere"
        // and "brief", and create them only where the folder has to be there.
        for (const char* name : {"north", "south"})
            fs::create_directories(m_dir.path() / name);
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
    }
    void TearDown() override
    {
        // The base class goes first, while m_manager is still alive: the fake data manager of an
        // opened frame holds a raw pointer to it from Open.
        BrowserFrameFixture::TearDown();
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }
    CBrowser* Open()
    {
        CBrowser* browser = OpenFrame();
        // The cast relies on the fixture having opened the frame with a FakeShellDataManager. A
        // frame that did not open is passed on as null, for the caller's ASSERT_NE to report.
        if (browser)
            static_cast<orquil::test::FakeShellDataManager*>(browser->GetFrameDataManager())->dataSide = m_manager.get();
        return browser;
    }
    void SetBrowserOptions(CBrowser& browser, const fs::path& defaultFolder, DWORD startInLastDir)
    {
        auto ref = browser.GetFrameOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        CBrowserOptions* values = guard.Lock();
        // A fatal assertion leaves only this helper. The test is marked as failed, but its body
        // goes on after the call.
        ASSERT_NE(values, nullptr);
        values->SetDefaultFolderPidl(PathToPidl(defaultFolder.u16string(), nullptr).get());
        values->StartInLastDir = startInLastDir;
    }
    // Turns the stored PIDL back into a path through the desktop folder. The result is an empty
    // string when the options cannot be locked or no default is stored.
    std::string StoredDefault(CBrowser& browser)
    {
        auto ref = browser.GetFrameOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        std::string native;
        if (CBrowserOptions* values = guard.Lock(); values && values->DefaultFolderPIDL)
            SHGetDesktopFolder()->PathOf(values->DefaultFolderPIDL.get(), native);
        return native;
    }
    // The paths keep the order of the scope, so a comparison with a vector checks the order of the
    // folders as well as their names.
    std::vector<std::u16string> ScopePaths(CBrowser& browser)
    {
        std::vector<std::u16string> paths;
        for (int i = 0; i < browser.GetScope().GetCount(); ++i)
            paths.push_back(browser.GetScope().GetAt(i)->GetPath());
        return paths;
    }

    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    orquil::window::CScriptedPromptService m_prompts;
    // Declared after m_prompts because it holds that object's address: members are destroyed in
    // reverse order, so the scope ends before the service it refers to.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
};

TEST_F(BrowserScopeStartTest, WithoutAStoredScopeTheDefaultFolderIsBrowsed)
{
    CBrowser* browser = Open();
    ASSERT_NE(browser, nullptr);
    SetBrowserOptions(*browser, m_dir.path() / "north", 0);
    ASSERT_TRUE(browser->StartBrowsing({}, true));
    EXPECT_EQ(ScopePaths(*browser), std::vector<std::u16string>{(m_dir.path() / "north").u16string()});
    EXPECT_EQ(browser->GetViewFilter()->GetKind(), kScopeFolders);
    EXPECT_TRUE(m_prompts.Questions().empty());
    EXPECT_EQ(browser->GetBackHistoryCount(), 0u) << "the first scope is no step back";
}

TEST_F(BrowserScopeStartTest, ADefaultThatCannotBeBrowsedIsReportedOnceAndGivesWayToPictures)
{
    CBrowser* browser = Open();
    ASSERT_NE(browser, nullptr);
    // The default folder was stored while its drive was there.
    const fs::path gone = m_dir.path() / "unplugged";
    fs::create_directories(gone);
    SetBrowserOptions(*browser, gone, 0);
    fs::remove_all(gone);
    ASSERT_TRUE(browser->StartBrowsing({}, true));
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].text.find(gone.u16string()), std::u16string::npos) << "the message names the folder";
    // The Pictures folder (or, without one, the Documents folder) takes the default's place.
    std::u16string pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdU16String();
    std::error_code error;
    // The overload with an error code returns false for an empty or missing path instead of
    // throwing, so a machine without a Pictures folder moves on to Documents.
    if (!fs::is_directory(fs::path(pictures), error))
        pictures = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdU16String();
    if (fs::is_directory(fs::path(pictures), error)) {
        EXPECT_EQ(ScopePaths(*browser), std::vector<std::u16string>{pictures});
        // The replacement is also written back as the default folder, not just browsed this once.
        EXPECT_EQ(StoredDefault(*browser), fs::path(pictures).string());
    } else {
        EXPECT_EQ(browser->GetScope().GetCount(), 0);
    }
}

TEST_F(BrowserScopeStartTest, AFrameGivenAFolderBrowsesItAndLeavesTheDefaultAlone)
{
    CBrowser* browser = Open();
    ASSERT_NE(browser, nullptr);
    // This default does not exist. Had StartBrowsing turned to it, a question would be expected as
    // in the test above, so the empty list of questions shows that the given folder was enough.
    SetBrowserOptions(*browser, m_dir.path() / "unplugged", 0);
    const DirEntryRefCountPtr south = m_manager->GetDirEntryFromPath((m_dir.path() / "south").u16string(), {});
    ASSERT_TRUE(browser->StartBrowsing(south, true));
    EXPECT_EQ(ScopePaths(*browser), std::vector<std::u16string>{(m_dir.path() / "south").u16string()});
    EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(BrowserScopeStartTest, TheNextFrameOpensOnTheScopeTheLastOneLeft)
{
    // Four frames run in turn, each starting from what the one before it stored on closing: the
    // first leaves two folders, the second restores them, the third finds both gone and warns, the
    // fourth loses its folder with the warning off.
    CBrowser* first = Open();
    ASSERT_NE(first, nullptr);
    SetBrowserOptions(*first, m_dir.path() / "north", 1);
    ASSERT_TRUE(first->StartBrowsing({}, true));
    CDirRefTable both;
    both.Add(m_manager->GetDirEntryFromPath((m_dir.path() / "north").u16string(), {}));
    both.Add(m_manager->GetDirEntryFromPath((m_dir.path() / "south").u16string(), {}));
    first->BrowseEntries(both);
    first->GetBrowseAndScanManager()->CancelAllJobs();
    // Copied before CloseFrame, since the frame cannot be asked for its key afterwards.
    const std::u16string key = first->GetFrameOptions()->GetKeyPath();
    CloseFrame(first);

    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, key.c_str());
        // The second argument is what ReadInt gives for a value that is not there, so 1 and 2 can
        // only come from what the closing frame wrote.
        EXPECT_EQ(settings.ReadInt(u"ViewFilterMode", -1), 1);
        EXPECT_EQ(settings.ReadInt(u"ViewFilterSavedFolderCount", -1), 2);
    }
    CBrowser* second = Open();
    ASSERT_NE(second, nullptr);
    // The default is a folder that does not exist yet, so finding north and south in the scope
    // means they came from the stored scope.
    SetBrowserOptions(*second, m_dir.path() / "elsewhere", 1);
    ASSERT_TRUE(second->StartBrowsing({}, true));
    EXPECT_EQ(ScopePaths(*second), (std::vector<std::u16string>{(m_dir.path() / "north").u16string(),
                                                                (m_dir.path() / "south").u16string()}));
    second->GetBrowseAndScanManager()->CancelAllJobs();

    // A stored folder deleted in between is dropped; with none left the user is told so, with a
    // check box that turns the warning off, and the default is browsed.
    CloseFrame(second);
    // The folders go only after the second frame has closed, so the stored scope still names both
    // when the third frame reads it.
    fs::remove_all(m_dir.path() / "south");
    fs::remove_all(m_dir.path() / "north");
    fs::create_directories(m_dir.path() / "elsewhere");
    CBrowser* third = Open();
    ASSERT_NE(third, nullptr);
    SetBrowserOptions(*third, m_dir.path() / "elsewhere", 1);
    auto warningOption = [](CBrowser& browser) {
        auto ref = browser.GetFrameOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        const CBrowserOptions* values = guard.Lock();
        // Gives -1 when the options cannot be locked, which matches neither the 1 expected before
        // the dialog nor the 0 expected after it.
        return values ? static_cast<int>(values->ShowNoStartFolderWarning) : -1;
    };
    ASSERT_EQ(warningOption(*third), 1);
    orquil::test::ModalScript script;
    QString told;
    QString caption;
    // The step is registered before StartBrowsing because the modal dialog holds that call until
    // it is closed. The texts are copied out while the dialog still exists.
    script.Then([&](QDialog* dialog) {
        told = orquil::dialogs::ControlText(orquil::ui::FindDialogControl(dialog, CNoShowMessageBox::kMessageId));
        caption = dialog->windowTitle();
        auto* check = qobject_cast<QAbstractButton*>(
            orquil::ui::FindDialogControl(dialog, CNoShowMessageBox::kCheckBoxId));
        ASSERT_NE(check, nullptr);
        check->click();
        qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, IDOK))->click();
    });
    ASSERT_TRUE(third->StartBrowsing({}, true));
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(told, QString::fromStdU16String(orquil::lang::LoadString(29)));
    // Without this check, a string missing from the bundle could make both sides of the comparison
    // above empty and let it pass.
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(caption, QString::fromStdU16String(orquil::lang::LoadString(1034)));
    EXPECT_EQ(warningOption(*third), 0) << "the ticked check turns the warning off";
    EXPECT_EQ(ScopePaths(*third), std::vector<std::u16string>{(m_dir.path() / "elsewhere").u16string()});

    // Turned off, a scope that is lost again is replaced without a word.
    third->GetBrowseAndScanManager()->CancelAllJobs();
    CDirRefTable gone;
    fs::create_directories(m_dir.path() / "brief");
    gone.Add(m_manager->GetDirEntryFromPath((m_dir.path() / "brief").u16string(), {}));
    third->BrowseEntries(gone);
    third->GetBrowseAndScanManager()->CancelAllJobs();
    CloseFrame(third);
    fs::remove_all(m_dir.path() / "brief");
    CBrowser* fourth = Open();
    ASSERT_NE(fourth, nullptr);
    SetBrowserOptions(*fourth, m_dir.path() / "elsewhere", 1);
    {
        auto ref = fourth->GetFrameOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        // Set directly, so this part does not depend on the third frame's choice having been
        // saved.
        guard.Lock()->ShowNoStartFolderWarning = 0;
    }
    ASSERT_TRUE(fourth->StartBrowsing({}, true));
    // The count still stands at the one dialog of the third frame, so the fourth showed none.
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(ScopePaths(*fourth), std::vector<std::u16string>{(m_dir.path() / "elsewhere").u16string()});
}

TEST_F(BrowserScopeStartTest, WithoutStartInLastDirOnlyTheModeAndContentsSwitchAreStored)
{
    CBrowser* browser = Open();
    ASSERT_NE(browser, nullptr);
    SetBrowserOptions(*browser, m_dir.path() / "north", 0);
    ASSERT_TRUE(browser->StartBrowsing({}, true));
    browser->GetBrowseAndScanManager()->CancelAllJobs();
    const std::u16string key = browser->GetFrameOptions()->GetKeyPath();
    CloseFrame(browser);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    EXPECT_EQ(settings.ReadInt(u"ViewFilterMode", -1), 1);
    EXPECT_NE(settings.ReadInt(u"TOCInUse", -1), -1);
    // Here -1 is the wanted answer: with StartInLastDir at 0 the folder count and the category
    // browsing type must be absent, while TOCInUse above may hold any value but -1.
    EXPECT_EQ(settings.ReadInt(u"ViewFilterSavedFolderCount", -1), -1);
    EXPECT_EQ(settings.ReadInt(u"CatBrowsingType", -1), -1);
}

} // namespace
