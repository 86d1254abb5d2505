// The Manage frame over real folders: which entries the viewer gets and where it starts, what a
// refusal leaves behind, the way back from the viewer, the task pane's context, a changed folder
// listed again and the basket commands.
#include "FrameCommandFixture.h"

#include "app/frames/StandInFrames.h"
#include "online/mode/browserview/COnlineFileBrowserView.h"
#include "browser/CFileListController.h"
#include "manage/IBrowserFrameHost.h"
#include "manage/ModeHandOverState.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "tests/support/DeletedEntriesRecorder.h"
#include "tests/support/TestSupport.h"

#include <QDockWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

/// The application's frame management, recording what the frame hands to the viewer and what it
/// tells every frame.
class RecordingHost final : public IBrowserFrameHost {
public:
    // Keeps a reference and takes no ownership, so the wrapped host has to outlive the recorder.
    explicit RecordingHost(IBrowserFrameHost& app) : m_app(app) {}
    bool QueryCloseFrame(CShellFrame* frame) override { return m_app.QueryCloseFrame(frame); }
    void OnBrowserFrameClose(CBrowser* browser) override { m_app.OnBrowserFrameClose(browser); }
    void OpenStartupWizard(HWND frame, int viewer, int found) override
    {
        m_app.OpenStartupWizard(frame, viewer, found);
    }
    void EnsureViewerFrame(CBrowser* browser) override { m_app.EnsureViewerFrame(browser); }
    // The call is recorded before it is passed on, so a record appears even when the application's
    // host answers false. Tests read an empty list as proof that the frame gave up before it
    // reached the host.
    bool OpenInViewer(CBrowser* browser, const std::vector<std::u16string>& paths, int index, std::uint32_t flags,
                      bool newFamily) override
    {
        opened.push_back({Names(paths), index, flags, newFamily});
        return m_app.OpenInViewer(browser, paths, index, flags, newFamily);
    }
    bool ShowOnlineFrame(CBrowser* browser) override { return m_app.ShowOnlineFrame(browser); }
    void RefreshCategoryAccelerators(CBrowser* browser) override { m_app.RefreshCategoryAccelerators(browser); }
    // Records the names and flags as the frame passed them, then lets the real broadcast run, so
    // the frames still react as in the program.
    void BroadcastDirEntriesAdded(const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                  std::uint32_t flags) override
    {
        added.push_back({Names(entries), flags});
        m_app.BroadcastDirEntriesAdded(folder, entries, flags);
    }
    void BroadcastDirEntriesDeleted(const CDirRefTable& entries) override
    {
        deleted.push_back(Names(entries));
        m_app.BroadcastDirEntriesDeleted(entries);
    }
    orquil::browser::ModeHandOverState* FindModeHandOverState(CBrowser* browser) override
    {
        return m_app.FindModeHandOverState(browser);
    }

    struct Open {
        std::string names;
        int index = 0;
        std::uint32_t flags = 0;
        bool newFamily = false;
    };
    struct Added {
        std::string names;
        std::uint32_t flags = 0;
    };
    // These lists grow over a whole test. Tests that run several cases clear them before the step
    // they check, otherwise an earlier case would be counted again.
    std::vector<Open> opened;
    std::vector<Added> added;
    std::vector<std::string> deleted;

    // Drops the folder, so a path ending in photos/a.jpg gives "a.jpg". Two files of the same name
    // in different folders look alike in the records.
    static std::string NameOf(const std::u16string& path)
    {
        return fs::path(orquil::text::Utf16ToUtf8(path)).filename().string();
    }
    // Keeps the order of the paths, because the recorded index points into it: "a.jpg,c.jpg" with
    // index 1 means c.jpg. No paths give an empty string.
    static std::string Names(const std::vector<std::u16string>& paths)
    {
        std::string names;
        for (const std::u16string& path : paths)
            names += (names.empty() ? "" : ",") + NameOf(path);
        return names;
    }
    // Sorts by full path first, so the result does not depend on the order in the table. The
    // comparison goes by character code: '[' comes before 'g', which is why a test below expects
    // "[Originals],g.jpg", and capitals come before small letters.
    static std::string Names(const CDirRefTable& entries)
    {
        std::vector<std::u16string> paths;
        for (const DirEntryRefCountPtr& entry : entries)
            paths.push_back(entry->GetPath());
        std::sort(paths.begin(), paths.end());
        return Names(paths);
    }

private:
    IBrowserFrameHost& m_app;
};

// Opens a Manage frame on a folder with pictures, a subfolder and a text file, and puts the
// recorder between the frame and the application. The second folder, trips, serves the tests that
// need an entry from outside the list.
class ViewerHandOverTest : public orquil::test::FrameCommandFixture {
protected:
    // The files are written before the frame opens, and the recorder goes in after that, so the
    // frame's own start is not recorded.
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        // The skip returns from here with m_appHost still null, and TearDown relies on that null.
        if (!LoadDecoders())
            GTEST_SKIP() << "the standard decoder plug-in is not built";
        fs::create_directories(Photos() / "album");
        fs::create_directories(Trips());
        // The files hold text and no image data. The expectations below still count the .jpg ones
        // as pictures, so the choice of what to open cannot rest on decoding them.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "notes.txt"})
            orquil::test::WriteFile(Photos() / name, std::string("picture ") + name);
        orquil::test::WriteFile(Trips() / "beach.jpg", "picture beach");
        OpenListFrame();
        // Stands in for the keyboard: the high bit 0x8000 means the key is down. The lambda reads
        // m_shift at each call, so a test can press Shift halfway by setting the field.
        orquil::widgets::SetKeyStateProvider(
            [this](int key) -> SHORT { return key == VK_SHIFT && m_shift ? 0x8000 : 0; });
        m_appHost = IBrowserFrameHost::Get();
        ASSERT_NE(m_appHost, nullptr);
        m_host = std::make_unique<RecordingHost>(*m_appHost);
        // The host is registered as a plain pointer and the fixture keeps ownership, so it has to
        // be replaced again before m_host is destroyed.
        IBrowserFrameHost::Set(m_host.get());
        ShowFolder(Photos(), {"a.jpg", "album", "b.jpg", "c.jpg", "notes.txt"});
    }
    // Puts the application's host back before the base class cleans up, so nothing that runs later
    // reaches the recorder through the registered pointer. After a skipped SetUp there is nothing
    // to put back.
    void TearDown() override
    {
        if (m_appHost)
            IBrowserFrameHost::Set(m_appHost);
        FrameCommandFixture::TearDown();
    }

    fs::path Trips() const
    {
        return m_dir.path() / "trips";
    }

    // A failed ASSERT in a helper ends the helper and not the calling test; the test goes on and
    // is reported as failed.
    void ShowFolder(const fs::path& folder, const std::vector<std::string>& names)
    {
        ASSERT_FALSE(orquil::test::ShowFolderItems(*m_browser, *m_manager, folder, names).IsNull());
    }
    // Keeps the order of the names, because the index given to OpenViewer counts within this
    // table.
    CDirRefTable Entries(const std::vector<std::string>& names)
    {
        CDirRefTable table;
        for (const std::string& name : names)
            table.Add(Entry(name));
        return table;
    }
    // The names come back sorted by path, so a test can compare them with a fixed string whatever
    // the order of selection.
    std::string SelectedNames()
    {
        CDirRefTable selected;
        List().GetSelectedEntries(selected);
        return RecordingHost::Names(selected);
    }
    // The value stays until the next call, so a test whose result depends on it sets it again for
    // each case.
    void SetViewAll(bool on)
    {
        auto group = m_browser->GetFrameOptions()->GetViewerOptions();
        auto guard = group.GetGuard();
        guard.Lock()->ViewerViewAll = on ? 1 : 0;
    }
    // Gives the viewer that belongs to this frame's family, or null when there is none. The Shift
    // test uses the null to tell a separate viewer from the family's own.
    Viewer* FamilyViewer()
    {
        return app->GetViewerOfBrowser(m_browser);
    }

    // Not owned. It doubles as the sign that SetUp got as far as replacing the host.
    IBrowserFrameHost* m_appHost = nullptr;
    std::unique_ptr<RecordingHost> m_host;
    bool m_shift = false;
};

} // namespace

// Each case opens the viewer, compares what the host was given with what the viewer then shows,
// and hands back, so that the next case starts from a frame that is in charge again.
TEST_F(ViewerHandOverTest, TheViewerGetsWhatItCanShowAndStartsWhereTheUserWas)
{
    struct Case {
        const char* name;
        bool viewAll;
        std::vector<std::string> entries;
        // The position in entries of the picture the user was on, counted before files the viewer
        // cannot show are dropped.
        int index;
        int selectionOnly;
        std::string opened;
        // The expected position in opened, which can differ from index once the list is widened or
        // files drop out.
        int start;
    };
    // In the third case index 2 is c.jpg. The text file drops out, b.jpg and c.jpg remain, and
    // c.jpg moves to position 1. In the first case the lone b.jpg is widened to the listed
    // pictures, where it stands at 1; with view-all off it stays alone at 0.
    const Case cases[] = {
        {"one picture stands for the whole list, opened at its row", true, {"b.jpg"}, 0, 0, "a.jpg,b.jpg,c.jpg", 1},
        {"without view-all only the picture itself", false, {"b.jpg"}, 0, 0, "b.jpg", 0},
        {"the first is no picture: two from the second", true, {"notes.txt", "b.jpg", "c.jpg"}, 2, 1, "b.jpg,c.jpg", 1},
        {"a folder alone opens the list from its start", true, {"album"}, 0, 0, "a.jpg,b.jpg,c.jpg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetViewAll(c.viewAll);
        m_host->opened.clear();
        m_browser->OpenViewer(Entries(c.entries), c.index, c.selectionOnly, 0, 0, 0, 0);
        ProcessEvents();
        // An ASSERT, because the lines below read element 0 and would run past an empty list.
        ASSERT_EQ(m_host->opened.size(), 1u);
        EXPECT_EQ(m_host->opened[0].names, c.opened);
        EXPECT_EQ(m_host->opened[0].index, c.start);
        EXPECT_FALSE(m_host->opened[0].newFamily);
        ASSERT_NE(FamilyViewer(), nullptr);
        EXPECT_EQ(FamilyViewer()->GetCurrentIndex(), c.start);
        // While the viewer has the family, the frame no longer counts as created. The check after
        // the hand-back shows that this is reversed.
        EXPECT_FALSE(m_browser->IsCreated());
        // The counters run on through the cases, so they are compared with each other and not with
        // a fixed number: each time the frame is sent back goes with one raise.
        EXPECT_EQ(m_browser->GetViewerHandOverCalls().frameSentBack, m_browser->GetViewerHandOverCalls().topmostRaises);
        FamilyViewer()->HandBackToBrowser();
        ProcessEvents();
        EXPECT_TRUE(m_browser->IsCreated());
    }

    // The anchor is not in the list it stands for: the viewer starts at the first picture.
    SetViewAll(true);
    // There is no event processing before the check: the open has to reach the host before
    // OpenViewer returns.
    m_host->opened.clear();
    CDirRefTable elsewhere;
    elsewhere.Add(m_manager->GetDirEntryFromPath((Trips() / "beach.jpg").u16string(), {}));
    m_browser->OpenViewer(elsewhere, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(m_host->opened.size(), 1u);
    EXPECT_EQ(m_host->opened[0].names, "a.jpg,b.jpg,c.jpg");
    EXPECT_EQ(m_host->opened[0].index, 0);
}

// Each case makes the open fail in its own way, then checks that one question was asked, that
// nothing reached the host and that the frame is still in charge.
TEST_F(ViewerHandOverTest, ARefusedOpenLeavesTheFrameTheManageModeAndItsBasketIsSaved)
{
    m_browser->GetImageBasketBar()->Add(Entry("a.jpg"));
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        // Chooses how a missing file is met: 0 leads to the yes/no question about the catalogue, 1
        // to a plain error message.
        int reportMissing;
        /// Deleted from disk before the open.
        std::string gone;
        // The string id of the expected message. The texts are loaded by id, so the test does not
        // depend on the language.
        UINT text;
        /// The answer given to the question, when one is asked.
        int answer;
    };
    // Deleted files are not written again between the cases, so each case that deletes uses a
    // picture of its own. Reusing b.jpg in a later case would start from a file that is already
    // gone.
    const Case cases[] = {
        {"nothing the viewer can show", {"notes.txt"}, 0, "", 1060, IDOK},
        {"the start file went after the listing: the catalogue keeps it", {"b.jpg"}, 0, "b.jpg", 146, IDNO},
        {"the start file went after the listing: the catalogue lets it go", {"a.jpg"}, 0, "a.jpg", 146, IDYES},
        {"a missing file reported as an error", {"c.jpg"}, 1, "c.jpg", 147, IDOK},
    };
    orquil::test::DeletedEntriesRecorder recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetViewAll(false);
        recorder.Clear();
        // The entries and the path are taken while the file is still on disk. The open then meets
        // an entry whose file has vanished since, which is the situation under test.
        const CDirRefTable entries = Entries(c.entries);
        const std::u16string path = entries.GetAt(0)->GetPath();
        if (!c.gone.empty())
            fs::remove(Photos() / c.gone);
        // The prompt service keeps its questions from earlier cases, so the test checks for one
        // more than before.
        const std::size_t asked = m_prompts.Questions().size();
        m_host->opened.clear();
        // The answer has to be queued before the open, because the question is asked and answered
        // while OpenViewer runs.
        m_prompts.QueueAnswer(c.answer);
        m_browser->OpenViewer(entries, 0, 1, 0, 0, c.reportMissing, 0);
        ProcessEvents();
        EXPECT_TRUE(m_host->opened.empty());
        ASSERT_EQ(m_prompts.Questions().size(), asked + 1);
        const auto question = m_prompts.Questions().back();
        // This text has the file's path worked into it, so it is searched for the path; the other
        // messages are compared as a whole.
        if (c.text == 146) {
            // The question names the file, and only a Yes takes it out of what the program knows.
            EXPECT_NE(question.text.find(path), std::u16string::npos);
            EXPECT_EQ(question.caption, orquil::lang::LoadString(10544));
            EXPECT_EQ(question.type & MB_YESNO, static_cast<UINT>(MB_YESNO));
            // Yes gives a list with the one path, No an empty list, so a deletion reported after
            // No fails the test as well.
            const std::vector<std::u16string> gone = c.answer == IDYES ? std::vector{path} : std::vector<std::u16string>{};
            EXPECT_EQ(recorder.Deleted(), gone);
        } else {
            EXPECT_EQ(question.text, orquil::lang::LoadString(c.text));
        }
        // If the string table gave nothing, both sides of the comparison above would be empty and
        // equal. This check rules that out.
        EXPECT_FALSE(question.text.empty());
        EXPECT_TRUE(m_browser->IsCreated());
        // A refused open must stop before the hand-over begins: no raise, and no basket list
        // committed. Both counters therefore stay at zero through all the cases.
        EXPECT_EQ(m_browser->GetViewerHandOverCalls().topmostRaises, 0);
        EXPECT_EQ(m_browser->GetImageBasketBar()->GetListCommits(), 0);
    }
    // The frame still counts as the Manage mode when it closes: the basket is kept.
    CBrowser* browser = m_browser;
    CImageBasketBar* basket = browser->GetImageBasketBar();
    // Read right before closing, so the check asks for exactly one save made by the close itself.
    const int saves = basket->GetContentSaves();
    browser->PrepareClose();
    EXPECT_EQ(basket->GetContentSaves(), saves + 1);
}

// Shift is held for the whole test. The first open goes to a separate viewer; the second asks for
// editing, and there Shift must have no effect.
TEST_F(ViewerHandOverTest, ShiftOpensAViewerOfItsOwnUnlessEditingOrDeveloping)
{
    const std::size_t viewers = app->GetViewerList().size();
    m_shift = true;
    m_browser->OpenViewer(Entries({"a.jpg", "b.jpg"}), 0, 1, 0, 0, 0, 0);
    ProcessEvents();
    ASSERT_EQ(m_host->opened.size(), 1u);
    EXPECT_TRUE(m_host->opened[0].newFamily);
    EXPECT_EQ(app->GetViewerList().size(), viewers + 1);
    // The new viewer is in the application's list, one more than before, but it is not tied to
    // this browser.
    EXPECT_EQ(FamilyViewer(), nullptr);
    // This frame stays the Manage mode of its own family.
    EXPECT_TRUE(m_browser->IsCreated());

    // The fourth argument, 1, asks for editing. It reaches the host as flag 4, and newFamily stays
    // false although Shift is still down.
    m_browser->OpenViewer(Entries({"a.jpg", "b.jpg"}), 1, 1, 1, 0, 0, 0);
    ProcessEvents();
    ASSERT_EQ(m_host->opened.size(), 2u);
    EXPECT_FALSE(m_host->opened[1].newFamily);
    EXPECT_EQ(m_host->opened[1].flags, 4u);
    ASSERT_NE(FamilyViewer(), nullptr);
    EXPECT_EQ(FamilyViewer()->GetOpenedPaths().size(), 2u);
    EXPECT_FALSE(m_browser->IsCreated());
}

// The selection after the return depends on how the viewer was opened: a single picture follows
// the viewer, a multi-selection stays as the user made it.
TEST_F(ViewerHandOverTest, TheListShowsWhatTheViewerShowedLastOnTheWayBack)
{
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::string focus;
        int steps;
        std::string selectedAfter;
    };
    // In the first case a.jpg is opened within the whole list, and two steps lead from position 0
    // to c.jpg at 2. In the second the viewer has two pictures and steps from b.jpg back to a.jpg,
    // yet both stay selected.
    const Case cases[] = {
        {"the viewer's picture is selected", {"a.jpg"}, "a.jpg", 2, "c.jpg"},
        {"a multi-selection is kept", {"a.jpg", "b.jpg"}, "b.jpg", -1, "a.jpg,b.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected, c.focus);
        DirEntryRefCountPtr focused;
        m_browser->GetFocusedEntry(focused, kSourceFileList);
        CDirRefTable selected;
        List().GetSelectedEntries(selected);
        // Finds the focused entry within the selection, as OpenViewer wants a position in the
        // table it is given. With a.jpg and b.jpg selected and the focus on b.jpg this gives 1;
        // without a match it stays 0.
        int start = 0;
        for (int i = 0; i < selected.GetCount(); ++i)
            if (selected.GetAt(i) == focused)
                start = i;
        m_browser->OpenViewer(selected, start, selected.GetCount() > 1 ? 1 : 0, 0, 0, 0, 0);
        ProcessEvents();
        Viewer* viewer = FamilyViewer();
        ASSERT_NE(viewer, nullptr);
        viewer->StepPicture(c.steps);
        viewer->HandBackToBrowser();
        ProcessEvents();
        EXPECT_EQ(SelectedNames(), c.selectedAfter);
        EXPECT_TRUE(m_browser->IsCreated());
        EXPECT_FALSE(viewer->isVisible());
        // c refers to an element of the array, so the difference of the addresses is the number of
        // the case. The counter adds up: 1 after the first case, 2 after the second.
        EXPECT_EQ(m_browser->GetViewerHandOverCalls().reactivations, &c - cases + 1);
    }
}

// Plays the viewer's part by hand: it writes the shared hand-over state and calls the frame's
// reactivation directly, so the folder handed back can differ from the one the viewer was opened
// on.
TEST_F(ViewerHandOverTest, AViewerThatMovedOnBringsTheFrameToItsFolder)
{
    Select({"a.jpg"}, "a.jpg");
    m_browser->OpenViewer(Entries({"a.jpg"}), 0, 0, 0, 0, 0, 0);
    ProcessEvents();
    orquil::browser::ModeHandOverState* state = m_host->FindModeHandOverState(m_browser);
    ASSERT_NE(state, nullptr);
    // The frame's view was captured when it gave way to the viewer; the return request is added to
    // this flag below.
    EXPECT_TRUE(state->flags & orquil::browser::ModeHandOverState::kFlagCaptured);
    // The viewer went on into another folder and hands back from there.
    const DirEntryRefCountPtr trips = m_manager->GetDirEntryFromPath(Trips().u16string(), {});
    const DirEntryRefCountPtr beach = m_manager->GetDirEntryFromPath((Trips() / "beach.jpg").u16string(), trips);
    // The request and the viewer's entry have to be in the state before ReactivateAfterViewer
    // runs, since that call reads them and clears the flags.
    state->returnFlag = 0;
    state->flags |= orquil::browser::ModeHandOverState::kFlagReturnRequest;
    state->RecordViewerEntry(beach, 0, false);
    m_browser->ReactivateAfterViewer(true, false);
    ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
    EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), Trips().u16string());
    // Its picture is selected once the folder is listed.
    EXPECT_TRUE(List().GetPendingSelection().valid);
    // The scope changes at once, but the new list is not filled yet, so the picture waits as a
    // pending selection known by its id. This is checked before events are processed, while it is
    // still waiting.
    EXPECT_EQ(List().GetPendingSelection().focus, beach->GetUniqueID());
    // The request is used up, so it cannot steer a later return.
    EXPECT_EQ(state->flags, 0);
    ProcessEvents();
}

// The context is a number that depends on the kinds of entries selected. A picture with a folder
// and a lone text file share the value 56, while a lone folder has its own.
TEST_F(ViewerHandOverTest, TheTaskPaneFollowsTheListsSelectionAndTheTitleNamesTheFolder)
{
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        int context;
    };
    const Case cases[] = {
        {"nothing", {}, 39},
        {"a folder", {"album"}, 52},
        {"a picture and a folder", {"a.jpg", "album"}, 56},
        {"another file", {"notes.txt"}, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        // Called directly, so the check does not depend on when the frame would update the pane by
        // itself.
        m_browser->UpdateTaskPaneContext();
        EXPECT_EQ(m_browser->GetTaskPaneBar()->GetContext(), c.context);
    }
    // Private folders are not allowed here: their commands leave the task pane.
    EXPECT_EQ(m_browser->GetTaskPaneBar()->GetRemovedTasks(),
              (std::set<UINT>{CBrowser::GOTO_PRIVATEFOLDERSPANE, ID_PRIVATE_OPEN, ID_PRIVATE_ADD}));
    // One folder: its name, not its path.
    EXPECT_EQ(m_browser->BuildWindowTitle().rfind(u"photos - ", 0), 0u);
}

// Each case changes the folder on disk behind the frame's back and checks what a refresh tells the
// other frames, then undoes the change for the next case.
TEST_F(ViewerHandOverTest, AChangedFolderIsListedAgainByExactNames)
{
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Photos().u16string(), {});
    struct Case {
        const char* name;
        std::vector<std::string> create;
        std::vector<std::string> remove;
        bool autoSelect;
        std::string added;
        // The flags sent with the added entries: 1 lets the new files be selected, 0 leaves the
        // selection alone.
        std::uint32_t flags;
        std::string deleted;
    };
    // The case of A.JPG needs a file system that tells it from a.jpg. In the last case the caller
    // allows selecting, yet the originals folder turns the flag to 0 for the whole batch, g.jpg
    // included.
    const Case cases[] = {
        {"a new picture and a deleted one", {"d.jpg"}, {"c.jpg"}, true, "d.jpg", 1, "c.jpg"},
        {"a name differing only in case is another file", {"A.JPG"}, {}, true, "A.JPG", 1, ""},
        {"the caller does not want new files selected", {"e.jpg"}, {}, false, "e.jpg", 0, ""},
        {"a sidecar is left out as the listing leaves it out", {"f.jpg", "f.XMP"}, {}, true, "f.jpg", 1, ""},
        {"a hidden file is left out as the listing leaves it out", {".h.jpg", "h.jpg"}, {}, true, "h.jpg", 1, ""},
        {"an originals folder is never selected", {"g.jpg", "[Originals]/"}, {}, true, "[Originals],g.jpg", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lists the folder afresh, so the comparison with the disk starts from the same five
        // entries in each case.
        ShowFolder(Photos(), {"a.jpg", "album", "b.jpg", "c.jpg", "notes.txt"});
        Select({"b.jpg"});
        for (const std::string& name : c.create) {
            // A trailing slash asks for a folder and is cut off before creating: "[Originals]/"
            // becomes "[Originals]".
            if (name.back() == '/')
                fs::create_directory(Photos() / name.substr(0, name.size() - 1));
            else
                orquil::test::WriteFile(Photos() / name, "new");
        }
        for (const std::string& name : c.remove)
            fs::remove(Photos() / name);
        m_host->added.clear();
        m_host->deleted.clear();
        bool done = false;
        // Two results: the return value says whether the folder could be handled this way, done
        // whether anything had changed.
        EXPECT_TRUE(m_browser->RefreshChangedFolder(folder, c.autoSelect, &done));
        EXPECT_TRUE(done);
        ASSERT_EQ(m_host->added.size(), 1u);
        EXPECT_EQ(m_host->added[0].names, c.added);
        EXPECT_EQ(m_host->added[0].flags, c.flags);
        // A deletion is told only when something is gone; no empty broadcast is expected.
        EXPECT_EQ(m_host->deleted.size(), c.deleted.empty() ? 0u : 1u);
        if (!c.deleted.empty()) {
            EXPECT_EQ(m_host->deleted[0], c.deleted);
        }
        // Checked only without the select flag, since with it the new pictures may take over the
        // selection from b.jpg.
        if (c.flags == 0) {
            EXPECT_EQ(SelectedNames(), "b.jpg");
        }
        // remove_all serves for files and folders alike. Without this clean-up, the files of one
        // case would count as new in the next.
        for (const std::string& name : c.create)
            fs::remove_all(Photos() / (name.back() == '/' ? name.substr(0, name.size() - 1) : name));
        for (const std::string& name : c.remove)
            orquil::test::WriteFile(Photos() / name, "back");
    }

    // Nothing changed: nothing told, nothing done.
    ShowFolder(Photos(), {"a.jpg", "album", "b.jpg", "c.jpg", "notes.txt"});
    // The same refresh on an unchanged folder still returns true, for it was handled, but done
    // stays false and no broadcast goes out.
    m_host->added.clear();
    bool done = false;
    EXPECT_TRUE(m_browser->RefreshChangedFolder(folder, true, &done));
    EXPECT_FALSE(done);
    EXPECT_TRUE(m_host->added.empty());
    // A folder that cannot be listed is left to a full refresh.
    const DirEntryRefCountPtr missing = m_manager->GetDirEntryFromPath((m_dir.path() / "missing").u16string(), {});
    // The manager may give no entry for a path that does not exist, and then there is nothing to
    // refresh.
    if (!missing.IsNull()) {
        EXPECT_FALSE(m_browser->RefreshChangedFolder(missing, true, &done));
    }
}

TEST_F(ViewerHandOverTest, FilesAViewFilterKeepsOutAreNotNewToAChangedFolder)
{
    // Under a rating filter the list shows a.jpg and b.jpg; c.jpg is on disk, held back. A change
    // of the folder must not take c.jpg for new, nor select it in place of the user's choice.
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Photos().u16string(), {});
    ShowFolder(Photos(), {"a.jpg", "album", "b.jpg", "c.jpg", "notes.txt"});
    // Fetched while c.jpg is still listed, because the next listing leaves it out.
    const DirEntryRefCountPtr held = Entry("c.jpg");
    ShowFolder(Photos(), {"a.jpg", "album", "b.jpg", "notes.txt"});
    // Comes after the listing, and is repeated after the later one, so that the held-back entry
    // belongs to the list being tested.
    List().GetGroups().HoldBackEntry(held);
    Select({"b.jpg"});
    m_host->added.clear();
    m_host->deleted.clear();
    bool done = false;
    EXPECT_TRUE(m_browser->RefreshChangedFolder(folder, true, &done));
    EXPECT_FALSE(done);
    EXPECT_TRUE(m_host->added.empty());
    EXPECT_TRUE(m_host->deleted.empty());
    EXPECT_EQ(SelectedNames(), "b.jpg");

    // A file that is really new still is.
    orquil::test::WriteFile(Photos() / "d.jpg", "new");
    // The counterpart to the check above: holding c.jpg back must not hide d.jpg, and only d.jpg
    // is reported.
    EXPECT_TRUE(m_browser->RefreshChangedFolder(folder, true, &done));
    EXPECT_TRUE(done);
    ASSERT_EQ(m_host->added.size(), 1u);
    EXPECT_EQ(m_host->added[0].names, "d.jpg");
    fs::remove(Photos() / "d.jpg");

    // The held-back file goes from disk: it is gone, and no later filter brings it back.
    ShowFolder(Photos(), {"a.jpg", "album", "b.jpg", "notes.txt"});
    // The folder was listed again without d.jpg, which has just been removed. Otherwise the
    // refresh would report two deletions where one is expected.
    List().GetGroups().HoldBackEntry(held);
    fs::remove(Photos() / "c.jpg");
    m_host->added.clear();
    m_host->deleted.clear();
    EXPECT_TRUE(m_browser->RefreshChangedFolder(folder, true, &done));
    ASSERT_EQ(m_host->deleted.size(), 1u);
    EXPECT_EQ(m_host->deleted[0], "c.jpg");
    CDirRefTable stillHeld;
    // Asks for the entries a changed filter would bring back. An empty table shows that the
    // refresh dropped c.jpg from the held-back ones too.
    List().GetGroups().TakeHeldBackEntries(stillHeld);
    EXPECT_EQ(stillHeld.GetCount(), 0);
    orquil::test::WriteFile(Photos() / "c.jpg", "back");
}

TEST_F(ViewerHandOverTest, TheImageBasketTakesOnlyPicturesThatItDoesNotHoldYet)
{
    CImageBasketBar* basket = m_browser->GetImageBasketBar();
    ASSERT_NE(basket, nullptr);
    // Hidden first, so that the visibility check after the cases proves that adding brings the bar
    // up.
    m_browser->GetPane(VIEW_IMAGEBASKETBAR)->hide();
    List().FocusList();
    QApplication::setActiveWindow(m_browser);
    ProcessEvents();

    struct Case {
        const char* name;
        std::vector<std::string> selected;
        bool enabled;
        std::vector<std::string> basketAfter;
    };
    // The cases build on each other, because the basket is not emptied between them. a.jpg goes in
    // with the third; the fourth adds b.jpg and does not repeat a.jpg; in the fifth both are held,
    // so the command is off.
    const Case cases[] = {
        {"nothing selected", {}, false, {}},
        {"a folder only", {"album"}, false, {}},
        {"a picture and a folder: the picture goes in", {"a.jpg", "album"}, true, {"a.jpg"}},
        {"two pictures, one already held", {"a.jpg", "b.jpg"}, true, {"a.jpg", "b.jpg"}},
        {"two pictures, both held: off", {"a.jpg", "b.jpg"}, false, {"a.jpg", "b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        EXPECT_EQ(Enabled(CBrowser::EDIT_ADDTOIMAGEBASKET), c.enabled);
        // Run even where the command is disabled: the basket must then stay as it was, without
        // duplicates.
        m_browser->ExecuteCommand(CBrowser::EDIT_ADDTOIMAGEBASKET);
        ProcessEvents();
        std::vector<std::string> held;
        for (const DirEntryRefCountPtr& entry : basket->GetEntries())
            held.push_back(RecordingHost::NameOf(entry->GetPath()));
        EXPECT_EQ(held, c.basketAfter);
    }
    EXPECT_TRUE(basket->isVisible());

    // Removing takes the selected items; clearing with none selected asks first. Adding selected
    // the pictures just added, so the selection is set from scratch.
    EXPECT_TRUE(Enabled(CBrowser::EDIT_CLEAR_IMAGEBASKET));
    // One command does two things. With the first of the two pictures selected it removes that one
    // without asking; with nothing selected it asks, No keeps the remaining picture and Yes
    // empties the basket.
    basket->Selection().ClearSelection();
    basket->Selection().SetSelected(basket->GetEntries().front(), true);
    m_browser->ExecuteCommand(CBrowser::EDIT_CLEAR_IMAGEBASKET);
    ASSERT_EQ(basket->GetEntries().size(), 1u);
    m_prompts.QueueAnswer(IDNO);
    m_browser->ExecuteCommand(CBrowser::EDIT_CLEAR_IMAGEBASKET);
    EXPECT_EQ(basket->GetEntries().size(), 1u);
    EXPECT_EQ(m_prompts.Questions().back().text, u"Remove all pictures from the image basket?");
    EXPECT_EQ(m_prompts.Questions().back().type & MB_YESNO, static_cast<UINT>(MB_YESNO));
    m_prompts.QueueAnswer(IDYES);
    m_browser->ExecuteCommand(CBrowser::EDIT_CLEAR_IMAGEBASKET);
    EXPECT_TRUE(basket->GetEntries().empty());
    EXPECT_FALSE(Enabled(CBrowser::EDIT_CLEAR_IMAGEBASKET));

    // The burn basket takes the selection as it is and shows itself.
    m_browser->GetPane(VIEW_BURNBASKETBAR)->hide();
    // Unlike the image basket, this one takes the folder as well, hence two entries.
    Select({"a.jpg", "album"});
    m_browser->ExecuteCommand(CBrowser::BURNBASKET_ADD);
    ProcessEvents();
    EXPECT_EQ(m_browser->GetBurnBasketBar()->GetEntries().size(), 2u);
    EXPECT_TRUE(m_browser->GetPane(VIEW_BURNBASKETBAR)->isVisible());
    // Adding leaves nothing selected in the burn basket, so removing is off until an item there is
    // selected.
    EXPECT_FALSE(Enabled(CBrowser::BURNBASKET_REMOVE));
    m_browser->GetBurnBasketBar()->Selection().SetSelected(m_browser->GetBurnBasketBar()->GetEntries().front(), true);
    EXPECT_TRUE(Enabled(CBrowser::BURNBASKET_REMOVE));
    m_browser->ExecuteCommand(CBrowser::BURNBASKET_REMOVE);
    EXPECT_EQ(m_browser->GetBurnBasketBar()->GetEntries().size(), 1u);
}

// Leaving for the online mode goes through the same captured state as the viewer, and the return
// has to restore the selection from it.
TEST_F(ViewerHandOverTest, TheOnlineModeKeepsTheViewForTheWayBack)
{
    Select({"a.jpg", "b.jpg"}, "b.jpg");
    ASSERT_TRUE(SendMessageW(m_browser->GetSafeHwnd(), WM_MODE_ONLINE, 0, 0));
    ProcessEvents();
    orquil::browser::ModeHandOverState* state = m_host->FindModeHandOverState(m_browser);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->flags & orquil::browser::ModeHandOverState::kFlagCaptured);
    EXPECT_FALSE(m_browser->IsCreated());
    EXPECT_EQ(m_browser->GetViewerHandOverCalls().frameSentBack, 1);

    // Meanwhile the list lost its selection; the way back brings it again.
    List().ClearSelection();
    // The selection was cleared on purpose, so finding both pictures selected at the end proves
    // that they come from the captured state and were not simply left over.
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(m_browser);
    ASSERT_NE(online, nullptr);
    online->HandBackToBrowser();
    ProcessEvents();
    EXPECT_TRUE(m_browser->IsCreated());
    EXPECT_FALSE(online->isVisible());
    EXPECT_EQ(SelectedNames(), "a.jpg,b.jpg");
    // The captured view has been used, so nothing is left over for the next hand-over.
    EXPECT_EQ(state->flags, 0);
}

TEST_F(ViewerHandOverTest, TheOnlineFramesModeBarShowsOnlineAndItsManageButtonGoesBack)
{
    Select({"a.jpg"}, "a.jpg");
    ASSERT_TRUE(SendMessageW(m_browser->GetSafeHwnd(), WM_MODE_ONLINE, 0, 0));
    ProcessEvents();
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(m_browser);
    ASSERT_NE(online, nullptr);
    online->EnterOnlineMode();
    ASSERT_NE(online->GetOnlineBrowser()->GetMenuAndModeBar(), nullptr);
    CModeBar* bar = online->GetOnlineBrowser()->GetMenuAndModeBar()->GetModeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetCurrentMode(), CModeBar::Online);

    // Over the web and starting views the frame shows a mode bar of its own; the file view shows
    // its browser's.
    COrquilMenuAndModeBar* own = online->GetMenuAndModeBar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetModeBar()->GetCurrentMode(), CModeBar::Online);
    // Exactly one of the two is shown, so there are never two mode bars and never none.
    // isVisibleTo leaves aside whether the frame itself is on screen.
    EXPECT_NE(own->isVisibleTo(online), online->GetFileBrowserView()->isVisibleTo(online));

    // Online asks for nothing; Manage hands the family back to its browser.
    EXPECT_EQ(SendMessageW(online->GetSafeHwnd(), WM_MODEBAR_ONLINE, 0, 0), 0);
    // The frame is already online, so the message returns 0 and the Manage frame stays out of
    // charge.
    EXPECT_FALSE(m_browser->IsCreated());
    // Sends the bar the command its Manage button stands for, so the path from the bar to the
    // online frame is tested too.
    own->GetModeBar()->WindowProc(WM_COMMAND, CModeBar::kManageCommand, 0);
    ProcessEvents();
    EXPECT_TRUE(m_browser->IsCreated());
    EXPECT_FALSE(online->isVisible());
    EXPECT_EQ(SelectedNames(), "a.jpg");
}

TEST_F(ViewerHandOverTest, TheOnlineFramesViewButtonOpensTheViewerOnItsLocalSelection)
{
    ASSERT_TRUE(SendMessageW(m_browser->GetSafeHwnd(), WM_MODE_ONLINE, 0, 0));
    ProcessEvents();
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(m_browser);
    ASSERT_NE(online, nullptr);
    online->EnterOnlineMode();
    // Shown explicitly, so that the check at the end, that the frame is hidden, means something.
    online->show();
    // The online frame has a browser of its own, separate from m_browser. The viewer must open on
    // the selection made here, beach.jpg, and not on the pictures in the Manage frame's list.
    CBrowser& local = *online->GetOnlineBrowser();
    ASSERT_FALSE(orquil::test::ShowFolderItems(local, *m_manager, Trips(), {"beach.jpg"}).IsNull());
    CDirRefTable shown;
    local.GetFileListController()->GetEntries(shown, true, false);
    ASSERT_EQ(shown.GetCount(), 1);
    local.GetFileListController()->SelectItemsByID({shown.GetAt(0)->GetUniqueID()});
    ProcessEvents();
    m_host->opened.clear();

    EXPECT_TRUE(SendMessageW(online->GetSafeHwnd(), WM_MODEBAR_VIEW, 0, 0));
    ProcessEvents();
    ASSERT_EQ(m_host->opened.size(), 1u);
    EXPECT_EQ(m_host->opened[0].names, "beach.jpg");
    // The viewer is the family's mode now: the online frame stepped back.
    EXPECT_FALSE(online->isVisible());
}

TEST_F(ViewerHandOverTest, TheListsKeyAndTheViewButtonOpenTheViewer)
{
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::string focus;
        // The user action that opens the viewer; what it should hand over is the same kind of
        // record for a key and for a button.
        std::function<void()> open;
        std::string opened;
        int start;
    };
    // Positions count pictures only: c.jpg is 2 among a, b and c, although album is listed in
    // between. With a.jpg and c.jpg selected the list shrinks to those two and the focused c.jpg
    // stands at 1.
    const Case cases[] = {
        {"Return on one picture: the whole list at its row",
         {"c.jpg"},
         "c.jpg",
         [this] { QTest::keyClick(List().GetListWidget(), Qt::Key_Return); },
         "a.jpg,b.jpg,c.jpg",
         2},
        {"the View button on two pictures: those two at the focused one",
         {"a.jpg", "c.jpg"},
         "c.jpg",
         [this] { SendMessageW(m_browser->GetSafeHwnd(), WM_MODE_VIEW, 0, 0); },
         "a.jpg,c.jpg",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected, c.focus);
        List().FocusList();
        m_host->opened.clear();
        c.open();
        ProcessEvents();
        ASSERT_EQ(m_host->opened.size(), 1u);
        EXPECT_EQ(m_host->opened[0].names, c.opened);
        EXPECT_EQ(m_host->opened[0].index, c.start);
        ASSERT_NE(FamilyViewer(), nullptr);
        // Brings the frame back, so the next case selects and opens from the Manage mode.
        FamilyViewer()->HandBackToBrowser();
        ProcessEvents();
    }
}

TEST_F(ViewerHandOverTest, TheEditAndDevelopButtonsOpenTheSelectionInTheirSession)
{
    struct Case {
        const char* name;
        UINT message;
        std::uint32_t flags;
    };
    // Develop carries the flag of Edit and adds one of its own, 4 | 8 = 12, so code that tests for
    // 4 sees both sessions.
    const Case cases[] = {
        {"Edit", WM_MODE_EDIT, 4},
        {"Develop", WM_MODE_DEVELOP, 4 | 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({"a.jpg", "c.jpg"}, "c.jpg");
        List().FocusList();
        m_host->opened.clear();
        SendMessageW(m_browser->GetSafeHwnd(), c.message, 0, 0);
        ProcessEvents();
        ASSERT_EQ(m_host->opened.size(), 1u);
        EXPECT_EQ(m_host->opened[0].names, "a.jpg,c.jpg");
        EXPECT_EQ(m_host->opened[0].index, 1);
        EXPECT_EQ(m_host->opened[0].flags, c.flags);
        // These files hold no pixels: the viewer shows them in View; the session itself is the
        // viewer's to test.
        ASSERT_NE(FamilyViewer(), nullptr);
        FamilyViewer()->HandBackToBrowser();
        ProcessEvents();
        EXPECT_TRUE(m_browser->IsCreated());
    }
}
