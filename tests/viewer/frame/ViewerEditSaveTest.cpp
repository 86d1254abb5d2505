// Edits of the shown picture in the View-mode frame: recording, taking back and repeating them,
// the question on leaving an edited picture with scripted answers, and saving (a recording save
// runner, or the real saver on pictures in a temporary folder).

#include "viewer/Viewer.h"
#include "viewer/CViewModeToolbar.h"
#include "viewer/input/ViewerTimers.h"

#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "browser/ScreenMessage.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaveAsRequest.h"
#include "imageview/ImageView.h"
#include "imageview/SurveyWindow.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "panes/CSurveyBar.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "ui/sliders/CZoomSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Takes the path as UTF-8 text and widens it to UTF-16, the form of the paths in a
// ViewerOpenRequest and of an entry's GetPath(). A path made here can therefore be compared
// directly with what the frame reports.
std::u16string EditPath(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Keeps the event loop turning while it waits, since results that arrive through events would not
// show up in a plain sleep. The condition is tested before the clock, so one that already holds
// returns true without handling a single event. After 30 seconds the answer is false, which a
// caller that depends on the state checks with ASSERT_TRUE.
bool PumpUntilDone(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        // The limit is read between two slices, so one long-running event handler can carry the
        // wait beyond the 30 seconds.
        if (limit.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The one kind of edit used in these tests. A crop is enough because its width alone tells
// afterwards which picture is on view. The result is what Apply returns, not the output pointer
// handed in empty.
CDIBPtr CutPicture(const CDIBPtr& image, RECT rect)
{
    CCrop crop;
    CCropParams params;
    params.rect = rect;
    CDIBPtr output;
    return crop.Apply(output, image, params);
}

// A frame listing three pictures of 64 x 48, opened on p1. SetUp puts a save runner and a
// catalogue clearer in place that write to m_requests and m_cleared. A test sets m_chosenPath,
// m_saveSucceeds or m_writeForReal before a save and reads the records after it.
class ViewerEditSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        for (int i = 0; i < 3; ++i)
            WriteTestJpeg(m_dir.path() / ("p" + std::to_string(i + 1) + ".jpg"), 64, 48, i * 10);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        // The frame gets its layout through events, so the view area may still be empty right
        // after show(). Waiting for it here means the first picture is opened into an area with a
        // real width.
        ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->GetViewArea().cx > 0; }));
        // Takes the place of the save dialog and the saver. The request is recorded first, as the
        // frame filled it in, so a test sees the frame's own proposal and not the name put in
        // below. By default nothing is written and m_saveSucceeds is the whole answer.
        m_viewer->SetSaveRunner([this](SaveAsRequest& request) {
            m_requests.push_back(Recorded{request.targetPath, request.sourcePath, request.useTargetPath,
                                          request.keepDatabaseInfo, request.sourceDIB.IsValid() != nullptr,
                                          request.sourceImage != nullptr, request.warnOverwriteSource});
            // The request comes by reference, so the name set here is the one the real saver
            // writes to and the one the frame finds after the runner returns. An empty
            // m_chosenPath leaves the frame's proposal standing.
            if (!m_chosenPath.empty())
                request.targetPath = m_chosenPath;
            if (!m_writeForReal)
                return m_saveSucceeds;
            // These let the real saver run without a window: the target is taken as given, and
            // neither a progress display nor a failure message can hold up the test.
            request.useTargetPath = 1;
            request.showProgress = 0;
            request.reportFailure = 0;
            return RunSaveAsDialog(request);
        });
        m_viewer->SetCatalogueClearer([this](const DirEntryRefCountPtr& entry) { m_cleared.push_back(entry->GetPath()); });
        ASSERT_TRUE(Open({In("p1.jpg"), In("p2.jpg"), In("p3.jpg")}, 0));
    }
    // The frame goes first because it was given a plain pointer to the options. It also has to go
    // before the fixture's members do: m_requests and m_cleared are declared after m_viewer and
    // would be destroyed ahead of it, while the frame's callbacks still refer to them.
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
    }

    // Only builds the path, so it serves as well for a file that a save is yet to create, such as
    // p1-edited.jpg.
    std::u16string In(const char* name) const { return EditPath(m_dir.path() / name); }
    // The request merely points to the list of paths, which has to live until OnOpenRequest
    // returns. The result is the frame's answer alone; whether the wait for the decode succeeded
    // is not passed on. After a refused request the earlier picture is still current, and if it is
    // decoded the wait ends at once.
    BOOL Open(const std::vector<std::u16string>& paths, int index)
    {
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = index;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        const BOOL shown = m_viewer->OnOpenRequest(request);
        PumpUntilDone([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); });
        return shown;
    }
    // Needs a current entry, as the index goes to GetAt unchecked. The folder is left off because
    // its name differs from run to run.
    std::string CurrentName() const
    {
        const CDirRefTable& entries = m_viewer->GetEntries();
        return fs::path(orquil::text::Utf16ToUtf8(entries.GetAt(m_viewer->GetCurrent())->GetPath())).filename().string();
    }
    /// An edit that keeps the top-left part of the shown picture.
    CDIBPtr Edit(int width, int height)
    {
        // Starts from the picture on view, earlier edits included, so calls build on each other:
        // Edit(40, 30) and then Edit(20, 10) leave 20 x 10 on view and two steps in the history.
        const CDIBPtr shown = m_viewer->GetShownDIB();
        EXPECT_TRUE(shown.IsValid());
        const CDIBPtr edited = CutPicture(shown, RECT{0, 0, width, height});
        EXPECT_TRUE(m_viewer->ApplyViewEdit(edited, CString(u"Crop")));
        return edited;
    }
    // Measures the picture on view, not the file: an edit gives its cropped size and a held
    // original gives the original's. Without a picture the result is 0 x 0.
    SIZE ShownSize() const
    {
        const CDIBPtr shown = m_viewer->GetShownDIB();
        return shown.IsValid() ? shown->GetSize() : SIZE{0, 0};
    }

    // What a test needs from a SaveAsRequest, copied out because the request is the frame's and is
    // changed after recording. The fields are filled by position in SetUp, so their order has to
    // match there. pixels and document tell whether the frame sent an edited bitmap or the opened
    // image.
    struct Recorded {
        std::u16string target;
        std::u16string source;
        int noDialog;
        int keepDatabaseInfo;
        bool pixels;
        bool document;
        int refuseSameName;
    };

    // Declared first and so destroyed last: the files stay in place until the decoders, the
    // options and the frame are gone.
    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns;
    std::unique_ptr<COptions> m_options;
    // The frame receives the address of this pointer, so it has to stay in place for as long as
    // the frame lives.
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    std::vector<Recorded> m_requests;
    std::vector<std::u16string> m_cleared;
    std::u16string m_chosenPath;
    // Counts only while m_writeForReal is false; otherwise the real saver's own result is
    // returned.
    bool m_saveSucceeds = true;
    bool m_writeForReal = false;
};

// The widths 64, 40 and 20 stand for history positions 0, 1 and 2. Going back gives 40 and then
// 64, going forward 40 and then 20, so one number shows which step is on view.
TEST_F(ViewerEditSaveTest, EditsAreTakenBackAndRepeatedInViewMode)
{
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_UNDO));
    // Saving under another name is offered without any edit, unlike Undo.
    EXPECT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_FILE_SAVEAS));
    Edit(40, 30);
    Edit(20, 10);
    EXPECT_TRUE(m_viewer->IsModifiedInView());
    EXPECT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_UNDO));
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_REDO));
    EXPECT_EQ(ShownSize().cx, 20);

    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    EXPECT_EQ(ShownSize().cx, 40);
    EXPECT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_REDO));
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    EXPECT_EQ(ShownSize().cx, 64); // the file's own picture
    EXPECT_FALSE(m_viewer->IsModifiedInView());
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_UNDO));

    m_viewer->RunCommand(VIEWER_EDIT_REDO);
    EXPECT_EQ(ShownSize().cx, 40);
    EXPECT_TRUE(m_viewer->IsModifiedInView());
    m_viewer->RunCommand(VIEWER_EDIT_REDO);
    EXPECT_EQ(ShownSize().cx, 20);
    // Goes from position 2 to 0 in one command, where two single steps were needed above.
    m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
    EXPECT_EQ(ShownSize().cx, 64);
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
}

// Each row opens the list afresh, crops p1 and steps forward with the answer already queued. The
// result has two shapes: the step went through and nothing is left modified, or p1 stays on view
// together with its edit.
TEST_F(ViewerEditSaveTest, LeavingAnEditedPictureAsksAndActsOnTheAnswer)
{
    struct Case {
        const char* what;
        int answer; // 0: no question expected
        bool saveSucceeds;
        bool readOnly;
        const char* after; // the entry shown after stepping
        bool stillModified;
        // Calls of the save runner, counted whether they succeed or not; messages counts the boxes
        // put up, the read-only notice included.
        std::size_t saves;
        std::size_t messages;
    };
    const Case cases[] = {
        {"save", IDYES, true, false, "p2.jpg", false, 1, 1},
        {"discard", IDNO, true, false, "p2.jpg", false, 0, 1},
        {"cancel", IDCANCEL, true, false, "p1.jpg", true, 0, 1},
        {"a save that fails keeps the edits", IDYES, false, false, "p1.jpg", true, 1, 1},
        {"a read-only file keeps the edits and stays", IDYES, true, true, "p1.jpg", true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open({In("p1.jpg"), In("p2.jpg"), In("p3.jpg")}, 0));
        m_requests.clear();
        m_saveSucceeds = c.saveSucceeds;
        // The folder stays writable, so in the read-only row it is the file's own mode that stands
        // in the way.
        chmod(m_dir.path().c_str(), 0755);
        chmod((m_dir.path() / "p1.jpg").c_str(), c.readOnly ? 0444 : 0644);
        Edit(30, 20);
        // Put in place after the opening and the edit, so the boxes counted below belong to the
        // step. The scope object is declared after the service it points to and is therefore
        // destroyed before it.
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService installed(&prompts);
        prompts.QueueAnswer(c.answer);
        // The refusal for a read-only file is a second box after the question, and it needs an
        // answer of its own.
        if (c.readOnly)
            prompts.QueueAnswer(IDOK);
        m_viewer->RunCommand(NEXTIMAGE);
        EXPECT_EQ(CurrentName(), c.after);
        EXPECT_EQ(m_viewer->IsModifiedInView(), c.stillModified);
        EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition() > 0, c.stillModified);
        EXPECT_EQ(m_requests.size(), c.saves);
        // The row with the failing save comes here too, because the runner records before it
        // answers. The target is the entry's own path and no dialog is asked for.
        if (c.saves) {
            EXPECT_EQ(m_requests[0].target, In("p1.jpg"));
            EXPECT_EQ(m_requests[0].noDialog, 1);
            EXPECT_TRUE(m_requests[0].pixels);
        }
        const auto questions = prompts.Questions();
        // Stops the test on a wrong count, since the lines below index into the list.
        ASSERT_EQ(questions.size(), c.messages);
        EXPECT_NE(questions[0].text.find(u"p1.jpg"), std::u16string::npos);
        if (c.readOnly) {
            EXPECT_EQ(questions[1].type & MB_ICONMASK, MB_ICONINFORMATION);
            EXPECT_NE(questions[1].text.find(u"read-only"), std::u16string::npos);
        }
        // Gives the file its write permission back, which after the last row nothing else would
        // do.
        chmod((m_dir.path() / "p1.jpg").c_str(), 0644);
        // Leave the edits behind for the next case.
        m_viewer->GetUndoBuffer().Clear();
    }
}

// The list names p1 twice. A step from the first to the second changes the position but not the
// file, so the edit has nothing to be saved from; opening a list of other files does leave it.
TEST_F(ViewerEditSaveTest, AnOpenRequestAsksFirstAndTheSameFileListedAgainNever)
{
    ASSERT_TRUE(Open({In("p1.jpg"), In("p1.jpg"), In("p2.jpg")}, 0));
    Edit(30, 20);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    m_viewer->RunCommand(NEXTIMAGE);
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_TRUE(m_viewer->IsModifiedInView());
    EXPECT_EQ(ShownSize().cx, 30); // the edit came along

    prompts.QueueAnswer(IDCANCEL);
    // The queued Cancel turns the whole request down: the answer is FALSE, and the three entries,
    // the current file and the edit stay as they were.
    EXPECT_FALSE(Open({In("p2.jpg"), In("p3.jpg")}, 0));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"p1.jpg"), std::u16string::npos);
    EXPECT_EQ(CurrentName(), "p1.jpg");
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 3);
    EXPECT_TRUE(m_viewer->IsModifiedInView());
}

// The value 1 lets the caller go on. It is given for an unedited picture and for an emptied list,
// with no answer queued that a question could use up.
TEST_F(ViewerEditSaveTest, NoEditsOrNoEntryAskNothing)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    m_viewer->RunCommand(NEXTIMAGE);
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_EQ(m_viewer->ConfirmLeaveImage(0), 1);
    m_viewer->ClearList();
    EXPECT_EQ(m_viewer->ConfirmLeaveImage(0), 1);
    EXPECT_TRUE(prompts.Questions().empty());
}

TEST_F(ViewerEditSaveTest, SaveAsOfAnEditInsertsTheNewFileAfterTheOldOneAndShowsIt)
{
    m_writeForReal = true;
    Edit(30, 20);
    m_chosenPath = In("p1-edited.jpg");
    m_viewer->RunCommand(VIEWER_FILE_SAVEAS);
    ASSERT_EQ(m_requests.size(), 1u);
    // Still 0 although the runner sets useTargetPath later: the record shows that the frame itself
    // asked for the dialog.
    EXPECT_EQ(m_requests[0].noDialog, 0);
    EXPECT_TRUE(m_requests[0].pixels);
    ASSERT_TRUE(fs::exists(m_dir.path() / "p1-edited.jpg"));
    const CDirRefTable& entries = m_viewer->GetEntries();
    ASSERT_EQ(entries.GetCount(), 4);
    EXPECT_EQ(entries.GetAt(1)->GetPath(), In("p1-edited.jpg"));
    EXPECT_EQ(CurrentName(), "p1-edited.jpg");
    EXPECT_FALSE(m_viewer->IsModifiedInView());
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
    // The new entry is decoded from the file just written, so the width of 30 below comes from the
    // saved picture and not from the edit in memory.
    PumpUntilDone([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); });
    EXPECT_EQ(ShownSize().cx, 30);

    // Onto a file already listed: no second entry, the frame moves to it.
    m_chosenPath = In("p3.jpg");
    // p3 is the last of the four entries by now, so saving onto it leaves the count at 4 and only
    // moves the current position.
    m_viewer->RunCommand(VIEWER_FILE_SAVEAS);
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 4);
    EXPECT_EQ(CurrentName(), "p3.jpg");
}

TEST_F(ViewerEditSaveTest, SavingInPlaceWritesTheEditAndEmptiesTheHistory)
{
    m_writeForReal = true;
    // Where the original will be kept. The path is asked for before the save, and the file's bytes
    // are read then too, as the save replaces them.
    const fs::path kept(orquil::text::Utf16ToUtf8(GetOriginalsPath(In("p1.jpg"))));
    const std::string untouched = ReadFile(m_dir.path() / "p1.jpg");
    Edit(30, 20);
    m_viewer->RunCommand(VIEWER_FILE_SAVE); // first Save shows the dialog: it takes the same name
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].target, In("p1.jpg"));
    // The file as it was is kept first, byte for byte.
    EXPECT_NE(ReadFile(m_dir.path() / "p1.jpg"), untouched);
    EXPECT_TRUE(fs::exists(kept) && ReadFile(kept) == untouched) << "no original kept as " << kept;
    EXPECT_EQ(m_requests[0].keepDatabaseInfo, 1);
    EXPECT_TRUE(m_cleared.empty());
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
    EXPECT_FALSE(m_viewer->IsModifiedInView());
    PumpUntilDone([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); });
    EXPECT_EQ(ShownSize().cx, 30);
    EXPECT_EQ(CurrentName(), "p1.jpg");

    // Saved since shown: the next Save goes without the dialog; without keeping the catalogue
    // information the entry's is cleared.
    {
        // The inner block ends the guard before the next save runs, so the changed option is no
        // longer locked when the frame reads it.
        auto guard = m_options->GetFileOperationOptions().GetGuard();
        guard.Lock()->SaveAsPreserveDBInfo = 0;
    }
    // Crops the saved picture of 30 x 20, so the file is about to change a second time while the
    // kept copy has to stay as the first save left it.
    Edit(10, 10);
    m_viewer->RunCommand(VIEWER_FILE_SAVE);
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[1].noDialog, 1);
    EXPECT_TRUE(ReadFile(kept) == untouched) << "a later save replaced the first original";
    EXPECT_TRUE(m_cleared.empty()); // in place keeps it
    Edit(5, 5);
    m_saveSucceeds = true;
    m_writeForReal = false;
    auto* viewer = m_viewer.get();
    // Called directly and not through the Save command. With this set of arguments the option set
    // above takes effect: the request says not to keep the information, and after the runner's
    // success the clearer is called for p1. Nothing is written here.
    viewer->SaveEditedImage(0, {}, nullptr, 0, 0, 0, 1, 0);
    ASSERT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(m_requests[2].keepDatabaseInfo, 0);
    ASSERT_EQ(m_cleared.size(), 1u);
    EXPECT_EQ(m_cleared[0], In("p1.jpg"));
}

// The runner answers false and writes nothing, so whatever the frame gave up before knowing the
// result would be missing afterwards.
TEST_F(ViewerEditSaveTest, AFailedSaveKeepsTheEditsTheHistoryAndThePicture)
{
    m_saveSucceeds = false;
    Edit(30, 20);
    EXPECT_FALSE(m_viewer->SaveEditedImage(0, {}, nullptr, 0, 0, 0, 1, 0));
    EXPECT_TRUE(m_viewer->IsModifiedInView());
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 1);
    EXPECT_EQ(ShownSize().cx, 30);
    // The saving state has to end on the failing path as well as on the successful one.
    EXPECT_FALSE(m_viewer->IsSaving());

    // An unedited picture goes to the saver as its document.
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    // The runner still answers false, which does not matter here: the request it recorded is what
    // is looked at. With the edit undone the frame sends the opened image and no bitmap.
    m_viewer->SaveEditedImage(0, {}, nullptr, 0, 0, 0, 1, 1);
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_TRUE(m_requests[1].document);
    EXPECT_FALSE(m_requests[1].pixels);
    EXPECT_EQ(m_requests[1].refuseSameName, 1); // a copy never takes the source's own name
}

TEST_F(ViewerEditSaveTest, TheSaveReserveDropsKeptPicturesOnlyWhenShort)
{
    // Stepping to p2 leaves p1 behind as the previous picture, which is the one the reserve may
    // drop.
    m_viewer->RunCommand(NEXTIMAGE);
    PumpUntilDone([&] { return m_viewer->GetPreviousImage() != nullptr; });
    ASSERT_NE(m_viewer->GetPreviousImage(), nullptr);
    std::size_t available = 1000;
    // The budget is a callback, so the test decides how much memory counts as available.
    m_viewer->GetUndoBuffer().SetMemoryBudget([&] { return available; });
    // Asking for nothing drops nothing. The next call sits just under the limit: 909 plus a tenth
    // is 999.9, against 1000 available.
    m_viewer->ReserveMemoryForSave(0);
    m_viewer->ReserveMemoryForSave(909); // 999.9 bytes fit
    EXPECT_NE(m_viewer->GetPreviousImage(), nullptr);
    m_viewer->ReserveMemoryForSave(std::int64_t{1} << 40); // far past: no overflow, kept pictures go
    EXPECT_EQ(m_viewer->GetPreviousImage(), nullptr);
}

TEST_F(ViewerEditSaveTest, ShowOriginalShowsTheKeptCopyWhileHeld)
{
    // The kept copy is put by hand where the frame looks for it. At 128 x 96 it is twice as wide
    // as p1, so the width on view tells the two apart.
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(In("p1.jpg"))));
    fs::create_directories(original.parent_path());
    ASSERT_TRUE(WriteTestJpeg(original, 128, 96, 50));
    // SetUp opened p1 before there was a kept copy, so it is opened again for the frame to find
    // it.
    ASSERT_TRUE(Open({In("p1.jpg"), In("p2.jpg")}, 0));
    EXPECT_TRUE(PumpUntilDone([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    const double zoom = view->GetZoom();

    // Pressed and released before the decode ends: the picture stays, the wait ends.
    m_viewer->OnShowOriginal(1);
    EXPECT_TRUE(IsScreenMessageShown(kOriginalWaitMessage));
    m_viewer->OnShowOriginal(0);
    EXPECT_FALSE(IsScreenMessageShown(kOriginalWaitMessage));
    // The decode is not given up with the release: its result arrives and is held ready, but must
    // not come on view any more.
    ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->GetOriginalImage() != nullptr; }));
    QApplication::processEvents();
    EXPECT_FALSE(m_viewer->IsShowingOriginal());
    EXPECT_EQ(ShownSize().cx, 64);

    // Another size is fitted, and that fit is kept for the next press; the O key holds as the button does.
    view->setFocus();
    // The original is decoded by now, so the press shows it within the call and no waiting is
    // needed.
    QTest::keyPress(view, Qt::Key_O);
    EXPECT_TRUE(m_viewer->IsShowingOriginal());
    EXPECT_EQ(ShownSize().cx, 128);
    const double fit = m_viewer->GetOriginalFitZoom();
    EXPECT_GE(fit, 0.01);
    EXPECT_LE(fit, 100.0);
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);
    QTest::keyRelease(view, Qt::Key_O);
    EXPECT_FALSE(m_viewer->IsShowingOriginal());
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    EXPECT_EQ(ShownSize().cx, 64);

    // Over an edit: the edit comes back on release.
    Edit(30, 20);
    // An edit makes the frame let go of the decoded original. The next press has to fetch it
    // again, which is why it is followed by a wait here and was not above.
    ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->GetOriginalImage() == nullptr; }));
    m_viewer->OnShowOriginal(1);
    ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->IsShowingOriginal(); }));
    EXPECT_EQ(ShownSize().cx, 128);
    m_viewer->OnShowOriginal(0);
    EXPECT_EQ(ShownSize().cx, 30);
    EXPECT_TRUE(m_viewer->IsModifiedInView());

    // A file without a kept copy has no button and ignores the request.
    m_viewer->GetUndoBuffer().Clear();
    // The history was emptied just before, so the step raises no question; no scripted answers are
    // installed in this test.
    m_viewer->RunCommand(NEXTIMAGE);
    EXPECT_TRUE(PumpUntilDone([&] { return !m_viewer->GetShowOriginalButton()->isVisible(); }));
    m_viewer->OnShowOriginal(1);
    EXPECT_FALSE(IsScreenMessageShown(kOriginalWaitMessage));
    EXPECT_EQ(m_viewer->GetOriginalImage(), nullptr);
}

TEST_F(ViewerEditSaveTest, AKeptCopyThatCannotBeDecodedWaitsOnlyWhileHeld)
{
    // A kept copy cut short: its header opens, its pixels do not decode.
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(In("p1.jpg"))));
    fs::create_directories(original.parent_path());
    ASSERT_TRUE(WriteTestJpeg(original, 128, 96, 50));
    fs::resize_file(original, fs::file_size(original) / 2);
    ASSERT_TRUE(Open({In("p1.jpg"), In("p2.jpg")}, 0));
    ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));
    // The second press meets a decode that has already failed. It has to run the same course as
    // the first: the wait appears, nothing comes of it, and the release ends it.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press == 0 ? "first press" : "a press after the failed decode");
        m_viewer->OnShowOriginal(1);
        EXPECT_TRUE(IsScreenMessageShown(kOriginalWaitMessage));
        ASSERT_TRUE(PumpUntilDone([&] { return !m_viewer->IsDecodingOriginal(); }));
        // Lets through whatever the end of the decode has still posted, so a late change would
        // show in the checks below.
        QApplication::processEvents();
        // Nothing came of it: the wait stays while the button is held, the picture stays in view.
        EXPECT_EQ(m_viewer->GetOriginalImage(), nullptr);
        EXPECT_FALSE(m_viewer->IsShowingOriginal());
        EXPECT_TRUE(IsScreenMessageShown(kOriginalWaitMessage));
        m_viewer->OnShowOriginal(0);
        EXPECT_FALSE(IsScreenMessageShown(kOriginalWaitMessage));
        EXPECT_EQ(ShownSize().cx, 64);
    }
}

// The press goes through the real button instead of OnShowOriginal, so the connection between the
// two is tested along with the button's place.
TEST_F(ViewerEditSaveTest, TheToolBarsBeforeButtonStandsLeftOfTheNavigatorAndShowsTheOriginalWhileHeld)
{
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(In("p1.jpg"))));
    fs::create_directories(original.parent_path());
    ASSERT_TRUE(WriteTestJpeg(original, 128, 96, 50));
    ASSERT_TRUE(Open({In("p1.jpg"), In("p2.jpg")}, 0));
    QToolButton* before = m_viewer->GetShowOriginalButton();
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(PumpUntilDone([&] { return before->isVisible(); }));
    // The button is the tool bar's, captioned from the language library, as wide as its caption
    // plus 10, 30 pixels left of the zoom slider with the navigator button between them.
    CViewModeToolbar* bar = m_viewer->GetToolBar();
    ASSERT_EQ(before->parentWidget(), bar);
    EXPECT_EQ(before->text(), QStringLiteral("Before"));
    EXPECT_FALSE(before->toolTip().isEmpty());
    EXPECT_EQ(before->width(), before->fontMetrics().horizontalAdvance(before->text()) + 10);
    EXPECT_EQ(before->x() + before->width(), bar->GetZoomSlider()->x() - 30);
    EXPECT_LE(before->x() + before->width(), bar->GetNavigatorButton()->x());
    // Held, the original shows; let go, the picture again.
    QTest::mousePress(before, Qt::LeftButton, {}, before->rect().center());
    ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->IsShowingOriginal(); }));
    EXPECT_EQ(ShownSize().cx, 128);
    QTest::mouseRelease(before, Qt::LeftButton, {}, before->rect().center());
    EXPECT_FALSE(m_viewer->IsShowingOriginal());
    EXPECT_EQ(ShownSize().cx, 64);
}

TEST_F(ViewerEditSaveTest, TheWaitForTheOriginalEndsWithTheList)
{
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(In("p1.jpg"))));
    fs::create_directories(original.parent_path());
    ASSERT_TRUE(WriteTestJpeg(original, 128, 96, 50));
    for (const bool removeEntry : {false, true}) {
        SCOPED_TRACE(removeEntry ? "the only entry removed" : "the list cleared");
        ASSERT_TRUE(Open({In("p1.jpg")}, 0));
        ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));
        m_viewer->OnShowOriginal(1);
        // Has to be up at this point, otherwise its absence after the list is emptied would prove
        // nothing.
        ASSERT_TRUE(IsScreenMessageShown(kOriginalWaitMessage));
        if (removeEntry)
            m_viewer->RemoveCurrentEntry(true);
        else
            m_viewer->ClearList();
        EXPECT_FALSE(IsScreenMessageShown(kOriginalWaitMessage));
        EXPECT_FALSE(m_viewer->IsShowingOriginal());
        EXPECT_EQ(m_viewer->GetOriginalImage(), nullptr);
        // The release still comes after the entry has gone. It must do no harm, and it leaves the
        // button let go for the next round.
        m_viewer->OnShowOriginal(0);
    }
}

TEST_F(ViewerEditSaveTest, TheNavigatorFollowsTheOriginalWhileItIsShown)
{
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(In("p1.jpg"))));
    fs::create_directories(original.parent_path());
    ASSERT_TRUE(WriteTestJpeg(original, 128, 96, 50));
    ASSERT_TRUE(Open({In("p1.jpg")}, 0));
    EXPECT_TRUE(PumpUntilDone([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));
    CSurveyBar* survey = m_viewer->GetSurveyBar();
    m_viewer->RunCommand(VIEWER_VIEW_SURVEYWINDOW);
    // The survey window may not exist until its pane is shown, so the condition allows for a null
    // pointer before asking for the size.
    ASSERT_TRUE(PumpUntilDone([&] { return survey->GetSurveyWindow() && survey->GetSurveyWindow()->GetImageSize().cx == 64; }));

    m_viewer->OnShowOriginal(1);
    ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->IsShowingOriginal(); }));
    EXPECT_TRUE(PumpUntilDone([&] { return survey->GetSurveyWindow()->GetImageSize().cx == 128; }));
    m_viewer->OnShowOriginal(0);
    EXPECT_TRUE(PumpUntilDone([&] { return survey->GetSurveyWindow()->GetImageSize().cx == 64; }));
}

TEST_F(ViewerEditSaveTest, ReleasingTheOriginalHurriesTheDecodeOfAPictureNotWhollyDecoded)
{
    // The shown picture may lose its pixels while the original stands in for it (memory wanted
    // elsewhere): on release its decode is hurried at once, not left to the next paint.
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(In("p1.jpg"))));
    fs::create_directories(original.parent_path());
    ASSERT_TRUE(WriteTestJpeg(original, 128, 96, 50));
    struct Case {
        const char* what;
        bool pixelsLetGo, hurried;
    };
    for (const Case& c : {Case{"wholly decoded", false, false}, Case{"pixels let go", true, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open({In("p1.jpg"), In("p2.jpg")}, 0));
        ImageView* view = m_viewer->GetImageViewWnd()->GetView();
        // With no decode under way, a boost timer found later can only stem from the release.
        ASSERT_TRUE(PumpUntilDone([&] { return !view->IsDecodeRunning(); }));
        m_viewer->OnShowOriginal(1);
        ASSERT_TRUE(PumpUntilDone([&] { return m_viewer->IsShowingOriginal(); }));
        Image* picture = m_viewer->GetCurrentImage();
        if (c.pixelsLetGo)
            picture->ReleasePages(false);
        // Held timers run only when a test fires them. FireTimer then succeeds exactly if the
        // release set the timer, which is how the hurrying is observed.
        orquil::window::HoldTimers(true);
        m_viewer->OnShowOriginal(0);
        const HWND frame = m_viewer->GetSafeHwnd();
        const bool hurried = orquil::window::FireTimer(frame, orquil::viewer::kDecodeBoostTimer) != FALSE;
        orquil::window::HoldTimers(false);
        EXPECT_EQ(hurried, c.hurried);
        EXPECT_EQ(view->GetImage(), picture);
        EXPECT_TRUE(PumpUntilDone([&] { return picture->IsDecodeComplete() && !view->IsDecodeRunning(); }));
        EXPECT_EQ(ShownSize().cx, 64);
    }
}

} // namespace
} // namespace orquil::test
