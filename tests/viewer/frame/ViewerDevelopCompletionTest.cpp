// Develop mode of the View-mode frame keeping its result, over JPEGs made in the test, offscreen:
// Done rewrites the file and keeps its untouched copy with the settings, and stepping or leaving
// with develop changes not applied asks first (scripted answers).

#include "viewer/Viewer.h"

#include "core/ColorProfiles.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopPage.h"
#include "develop/page/CDevelopSAGroup.h"
#include "core/RegistrySettings.h"
#include "edit/CEditMgr.h"
#include "edit/CEditModePage.h"
#include "edit/CEditPanelFaces.h"
#include "edit/EditRegistry.h"
#include "edit/IHostAppCB.h"
#include "edit/develop/CDevelopSession.h"
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"
#include "edit/drawing/DrawingToolController.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "filemodel/tasks/BackgroundTaskServices.h"
#include "imageio/COriginalsController.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/SaverDocument.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "metadata/CMetadataList.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "ui/CDialog.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/MenuResource.h"
#include "shell/services/OptionGroupAccess.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "options/ModeOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/MultiPageTiff.h"
#include "tests/viewer/ScopedPreviewEngine.h"
#include "viewer/commands/ViewerCommandHooks.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "viewer/session/DevelopCompletion.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so two files compare byte for byte. A file that cannot be opened gives an
// empty string instead of an error, so comparing a kept copy with m_before also shows that the
// copy exists.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Shared set-up for the tests: three pictures in a temporary folder, a real frame showing the
// first one, and scripted answers in place of the question box. The hooks set here are reached
// through the program's own static setters, not through the frame, so they outlast a frame and
// must be cleared by TearDown.
class ViewerDevelopCompletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        // The three sizes differ on purpose. Tests tell by its width which picture a session
        // holds: 64 is p1, 40 is p2 and 48 is p3. Changing a size here breaks the checks that wait
        // for a width.
        WriteTestJpeg(m_dir.path() / "p1.jpg", 64, 48, 0);
        WriteTestJpeg(m_dir.path() / "p2.jpg", 40, 30, 10);
        WriteTestJpeg(m_dir.path() / "p3.jpg", 48, 32, 20);
        // Taken before any frame opens the file, so it is the reference for both questions the
        // tests ask: whether p1.jpg was rewritten, and whether the kept copy is the untouched
        // file.
        m_before = FileBytes(m_dir.path() / "p1.jpg");
        // Made before the first fatal assertion, because TearDown runs even when SetUp stops early
        // and uses the options without checking them.
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        SetAutoSave(0);
        // An ASSERT inside a helper ends just that helper. This wrapper carries the failure up, so
        // that SetUp stops as well instead of going on with a half-made frame.
        ASSERT_NO_FATAL_FAILURE(MakeViewer());
        // Entries made here have no catalogue to tell their kind: the session's rule comes by name,
        // a file of several pages never developed.
        GetViewerCommandHooks().sessionSupports = [](const DirEntryRefCountPtr& entry, int mode) {
            // Mode 1 is the one refused for a .tif, so the same file can still be opened in Edit.
            // The match is on the exact lower-case ending.
            return !(mode == 1 && entry->GetPath().ends_with(u".tif"));
        };
        // The answer and the tick are read from the fixture at the time of the question, so a test
        // may change them after the frame is made. Each call is recorded first, which lets a test
        // count the questions as well as answer them.
        Viewer::SetPendingDevelopQuestion([this](QWidget*, bool offered, bool& dontAsk) {
            m_asked.push_back(offered);
            dontAsk = m_tickDontAsk;
            return m_answer;
        });
    }
    // The order matters. The hooks hold references to the fixture and to locals of the test, so
    // they go first; the frame goes next, since it was given a plain pointer to the options; the
    // options are put back to 0 and released last.
    void TearDown() override
    {
        Viewer::SetPendingDevelopQuestion({});
        Viewer::SetStorageWarning({});
        GetViewerCommandHooks().sessionSupports = {};
        m_viewer.reset();
        SetAutoSave(0);
        m_options.reset();
    }

    /// A new frame over the three pictures, the first shown.
    void MakeViewer()
    {
        // The old frame is destroyed before the new one is built. Assigning the new one directly
        // would build it first, and for a moment two frames would share the same options and
        // second-monitor pointer.
        m_viewer.reset();
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        // Layout comes with events after show(), so the view has no width at first. Opening a
        // picture waits until there is an area to show it in.
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetViewArea().cx > 0; }));
        ASSERT_TRUE(Open({"p1.jpg", "p2.jpg", "p3.jpg"}));
        // Decoding finishes in the course of the event loop, not inside Open. Every test can
        // therefore start from a fully decoded p1.jpg.
        ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    }
    std::u16string In(const char* name) const { return orquil::text::Utf8ToUtf16((m_dir.path() / name).string()); }
    /// Opens the files of the test folder in the viewer, the first shown; false when it refuses.
    bool Open(std::initializer_list<const char*> names)
    {
        std::vector<std::u16string> paths;
        for (const char* name : names)
            paths.push_back(In(name));
        ViewerOpenRequest request;
        // The request holds a pointer to this local vector, so the paths are valid for the length
        // of the OnOpenRequest call and no longer.
        request.paths = &paths;
        request.startIndex = 0;
        // The new files take the place of the list from SetUp. A test that opens three files of
        // its own relies on this: its last file has no next picture, although p2.jpg and p3.jpg
        // were listed before.
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        return m_viewer->OnOpenRequest(request);
    }
    // Answers false while there is no current image, so it can be polled from the moment a file is
    // opened or stepped to.
    bool CurrentDecoded() const
    {
        return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete();
    }
    // Asks the program where the copy of this file belongs, without looking whether one is there.
    // Callers check with fs::exists or compare the bytes.
    fs::path KeptOriginal(const char* name) const
    {
        return fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(In(name))));
    }
    // Changes the option and saves the group, so the value can be read back by whatever loads the
    // options later. This is why SetUp and TearDown both set it to 0.
    void SetAutoSave(DWORD value)
    {
        WithOptionGroup(m_options->GetDevelopModeOptions(), [&](CDevelopModeOptions& group) {
            group.AutoSaveDevelopSettings = value;
            group.Save();
        });
    }
    // Reads the option through the same group the frame was given, so it shows a tick that the
    // question box stored.
    DWORD AutoSave()
    {
        DWORD value = 0;
        WithOptionGroup(m_options->GetDevelopModeOptions(),
                        [&](CDevelopModeOptions& group) { value = group.AutoSaveDevelopSettings; });
        return value;
    }
    // Averages each byte of the shown picture's buffer into one brightness figure, cut down to a
    // whole number. It is meant for comparing two states of one picture, with a margin. The
    // picture must hold at least one byte, since the size is the divisor; the sum is 64 bits wide
    // so that large pictures do not overflow it.
    int MeanOfShown() const
    {
        const CDIBPtr shown = m_viewer->GetShownDIB();
        long long sum = 0;
        for (std::size_t i = 0; i < shown->GetImageSize(); ++i)
            sum += shown->GetBits()[i];
        return static_cast<int>(sum / static_cast<long long>(shown->GetImageSize()));
    }
    /// Enters Develop mode and brightens the picture by a stop on the page, not applied yet.
    CDevelopPage* DevelopBrighter()
    {
        // The helper returns a value, so it cannot use ASSERT. Failures here are noted and the run
        // goes on; a missing page comes back as null, which callers must check before they use it.
        EXPECT_TRUE(m_viewer->StartDevelopMode());
        CDevelopDlg* sheet = m_viewer->GetDevelopSheet();
        CDevelopPage* page = sheet ? sheet->GetPage() : nullptr;
        if (!page)
            return nullptr;
        page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 100);
        CEditMgr* session = m_viewer->GetEditManager();
        // Drives the preview by hand: each turn asks for it again and runs the session's timer
        // step directly, until the page reports status 1. Without this wait a test could apply or
        // leave before the moved slider had been rendered.
        EXPECT_TRUE(PumpUntil([&] {
            session->RequestPreview(1, 0, 0, 0);
            session->OnTimer(1);
            return page->GetRenderStatus() == 1;
        }));
        EXPECT_TRUE(page->HasUnsavedChanges());
        return page;
    }
    // Takes the name from the entry list, which moves as soon as a step is made. The picture may
    // still be decoding then, so tests that need pixels also wait for CurrentDecoded.
    std::string CurrentName() const
    {
        const CDirRefTable& entries = m_viewer->GetEntries();
        return fs::path(orquil::text::Utf16ToUtf8(entries.GetAt(m_viewer->GetCurrent())->GetPath())).filename().string();
    }

    // Declared first and so destroyed last: the folder outlives the frame and the options that
    // work on files in it.
    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns;
    std::unique_ptr<COptions> m_options;
    // The frame is given the address of this pointer, not its null value, so the field has to live
    // at least as long as the frame. Being declared before m_viewer gives that.
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    std::string m_before;
    // One entry for each question put, holding whether the box offered the tick. Its size is the
    // number of questions, and an empty vector means that nothing was asked.
    std::vector<bool> m_asked;
    // Staying is the default, so a test that wants to leave with changes pending has to set
    // another answer first. With this one ExitEditMode would be held back by the question.
    int m_answer = Viewer::kDevelopStay;
    bool m_tickDontAsk = false;
};

TEST_F(ViewerDevelopCompletionTest, DoneKeepsTheDevelopedPictureAndItsOriginalAndReturnsToView)
{
    // Measured before Develop is entered, while the shown picture is still the plain file.
    const int before = MeanOfShown();
    ASSERT_NE(DevelopBrighter(), nullptr);
    EXPECT_TRUE(m_viewer->IsDevelopSingleTool());
    // Apply does not finish the work before it returns; the result arrives through the event loop.
    // Checking the mode or the file straight after the call would be too early, hence the wait.
    m_viewer->GetEditManager()->Apply(0, 0);
    // Develop entered from View is one tool: Done ends the session there.
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inEditMode; }));
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    // The margin of 10 keeps small differences from rendering and JPEG rounding from passing as a
    // brighter picture. One unit more would prove little.
    EXPECT_GT(MeanOfShown(), before + 10);
    // The keys go on working in View mode: the picture has the keyboard.
    QApplication::processEvents();
    ASSERT_NE(m_viewer->focusWidget(), nullptr);
    EXPECT_TRUE(m_viewer->focusWidget()->isVisible()) << m_viewer->focusWidget()->metaObject()->className();
    // The file holds the developed picture; its untouched copy is kept with the settings in force.
    EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") != m_before);
    // Equal bytes show that the copy is the file as it was, not a decoded and saved again picture,
    // which would differ even if it looked the same.
    EXPECT_TRUE(FileBytes(KeptOriginal("p1.jpg")) == m_before);
    const std::u16string settings = ReadDevelopSettingsFromXmp(In("p1.jpg"));
    EXPECT_NE(settings.find(u"Exposure"), std::u16string::npos) << orquil::text::Utf16ToUtf8(settings);
    // Nothing is left to lose: leaving the picture asks nothing.
    EXPECT_FALSE(m_viewer->IsModifiedInView());
    EXPECT_NE(m_viewer->ConfirmLeaveImage(0), 0);
    EXPECT_TRUE(m_asked.empty());
    // The file shown again is the developed one.
    m_viewer->OnNext();
    // Going to the next picture and back makes the frame show p1.jpg anew, so the brightness
    // measured after it is not merely what the session left on the screen.
    m_viewer->OnPrevious();
    ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    EXPECT_GT(MeanOfShown(), before + 10);
}

TEST_F(ViewerDevelopCompletionTest, SettingsThatCannotBeStoredSayWhyAndKeepTheDevelopedPictureInEdit)
{
    // A store that refuses the settings and counts what else it is asked to write.
    struct RefusingStore final : orquil::viewer::IDevelopResultStore {
        // The frame takes over the store, so the counts are kept in the test's own variables and
        // the store writes through pointers to them.
        int* stores;
        int* writes;
        RefusingStore(int* s, int* w) : stores(s), writes(w) {}
        bool StoreSettings(const DirEntryRefCountPtr&, const std::u16string&) override
        {
            ++*stores;
            return false;
        }
        // This call and CommitResult would both succeed. A count of zero writes therefore shows
        // that the refused settings stopped the saving, not a later failure.
        bool WriteResult(const CDIBPtr&, const std::u16string&, const DirEntryRefCountPtr&, SIZE, int, bool,
                         std::u16string&) override
        {
            ++*writes;
            return true;
        }
        bool CommitResult(const DirEntryRefCountPtr&, const std::u16string&, const std::u16string&) override
        {
            ++*writes;
            return true;
        }
    };
    const auto mean = [](const CDIBPtr& dib) {
        long long sum = 0;
        for (std::size_t i = 0; i < dib->GetImageSize(); ++i)
            sum += dib->GetBits()[i];
        return static_cast<int>(sum / static_cast<long long>(dib->GetImageSize()));
    };
    int stores = 0;
    int writes = 0;
    // The store is replaced before Develop starts, so the whole session ends against the one that
    // refuses.
    m_viewer->SetDevelopResultStore(std::make_unique<RefusingStore>(&stores, &writes));
    const int before = MeanOfShown();
    ASSERT_NE(DevelopBrighter(), nullptr);
    ASSERT_TRUE(m_viewer->IsDevelopSingleTool());
    orquil::window::CScriptedPromptService prompts;
    // Declared after the prompt service it installs, so it is undone first and the program is
    // never left with a service that is already gone. The answer must be queued before Apply,
    // because the box comes up while events are being pumped.
    orquil::window::CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDOK);
    m_viewer->GetEditManager()->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inDevelopMode; }));
    // Runs events that are still queued once Develop has ended, so a second box or a late write
    // would be seen by the counts that follow.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(writes, 0) << "a preview was written without its settings";
    ASSERT_EQ(prompts.Questions().size(), 1u);
    const std::u16string text = orquil::lang::LoadString(22124);
    // Without a loaded language bundle the string comes back empty and the frame falls back on its
    // built-in English text, so either one is accepted, depending on which applies in this run.
    EXPECT_EQ(prompts.Questions()[0].text, text.empty() ? u"The change could not be made." : text);
    // The low four bits of a message box type name its buttons; the mask drops the icon bits,
    // which are not the point here.
    EXPECT_EQ(prompts.Questions()[0].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == m_before);
    EXPECT_FALSE(fs::exists(KeptOriginal("p1.jpg")));
    // The developed picture is not thrown away: the session stays in Edit with it, to be saved.
    ASSERT_TRUE(m_viewer->m_inEditMode);
    const CDIBPtr kept = m_viewer->GetEditManager()->GetImage();
    ASSERT_TRUE(kept.IsValid());
    EXPECT_GT(mean(kept), before + 10);
    CDIBPtr offered;
    // Stands in for the Save As dialog: it keeps the picture it is handed and returns false, so
    // the test writes no file. The next SetSaveRunner call removes it, since it refers to a local.
    m_viewer->SetSaveRunner([&](SaveAsRequest& request) {
        offered = request.sourceDIB;
        return false;
    });
    m_viewer->RunCommand(VIEWER_FILE_SAVEAS);
    m_viewer->SetSaveRunner({});
    ASSERT_TRUE(offered.IsValid()) << "Save As offers no picture";
    EXPECT_GT(mean(offered), before + 10) << "Save As offers the picture from before Develop";
    // Unsaved, it outlives the session like any edit, so leaving the picture asks first.
    m_viewer->ExitEditMode(0);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_TRUE(m_viewer->IsModifiedInView());
    m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
}

TEST_F(ViewerDevelopCompletionTest, DoneAfterSwitchingFromEditStaysInEdit)
{
    // Starting Edit first is what makes the difference. Develop is then a tool within a running
    // session, so IsDevelopSingleTool is false and Done closes Develop alone. The wait is on
    // m_inDevelopMode for the same reason: m_inEditMode stays set.
    ASSERT_TRUE(m_viewer->StartEditMode());
    ASSERT_NE(DevelopBrighter(), nullptr);
    EXPECT_FALSE(m_viewer->IsDevelopSingleTool());
    m_viewer->GetEditManager()->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inDevelopMode; }));
    EXPECT_TRUE(m_viewer->m_inEditMode);
    EXPECT_TRUE(FileBytes(KeptOriginal("p1.jpg")) == m_before);
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopCompletionTest, SteppingWithUnappliedChangesAsksAndThePageFollowsThePicture)
{
    // One answer to the question with the picture shown afterwards and whether p1.jpg was saved.
    // Saved means two things at once: its copy exists and its bytes have changed.
    struct Case {
        int answer;
        const char* shownAfter;
        bool kept;
    };
    // The saving case has to come last. It rewrites p1.jpg and leaves a kept copy, and the two
    // cases before it expect neither.
    const Case cases[] = {
        {Viewer::kDevelopStay, "p1.jpg", false},
        {Viewer::kDevelopDiscard, "p2.jpg", false},
        {Viewer::kDevelopSave, "p2.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        m_asked.clear();
        m_answer = c.answer;
        CDevelopPage* page = DevelopBrighter();
        ASSERT_NE(page, nullptr);
        m_viewer->OnNext();
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_TRUE(m_asked[0]); // the box offers "do not ask again"
        EXPECT_EQ(CurrentName(), c.shownAfter);
        EXPECT_EQ(fs::exists(KeptOriginal("p1.jpg")), c.kept);
        EXPECT_EQ(FileBytes(m_dir.path() / "p1.jpg") != m_before, c.kept);
        EXPECT_TRUE(m_viewer->m_inDevelopMode);
        if (c.answer == Viewer::kDevelopStay) {
            EXPECT_TRUE(page->HasUnsavedChanges());
        } else {
            // The page works on the new picture, from its own settings.
            ASSERT_TRUE(PumpUntil([&] {
                // Width 40 belongs to p2.jpg. The step changes the list at once, but the session
                // takes over the new picture later, so the page is judged after that has happened.
                const CDIBPtr image = m_viewer->GetEditManager()->GetImage();
                return image.IsValid() && image->GetWidth() == 40;
            }));
            // The page is fetched again through the sheet rather than through the earlier pointer,
            // as the step may have replaced it.
            EXPECT_FALSE(m_viewer->GetDevelopSheet()->GetPage()->HasUnsavedChanges());
            EXPECT_FALSE(m_viewer->IsDevelopSettled());
        }
        // After the first case the page still has its changes, and leaving would ask again.
        // Answering Discard lets the session end without saving, so the next case finds p1.jpg as
        // this one left it.
        m_answer = Viewer::kDevelopDiscard;
        m_viewer->ExitEditMode(0);
        ASSERT_FALSE(m_viewer->m_inEditMode);
        // The staying case is already at index 0. The others went on to p2.jpg and have to step
        // back.
        if (m_viewer->GetCurrent() != 0)
            m_viewer->OnPrevious();
        ASSERT_EQ(CurrentName(), "p1.jpg");
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    }
}

TEST_F(ViewerDevelopCompletionTest, ComingBackToTheSamePictureKeepsItsDevelopSettingsAndHistory)
{
    // The develop page goes with Develop mode; the frame's develop session keeps what it left for
    // the next page of the same picture, as long as nothing of it was saved, dropped or applied.
    enum Leave { kCancelInEdit, kDiscardToView, kCancelThenNext };
    // A way of leaving Develop, and whether the settings and the history should still be there
    // when the same picture is developed again.
    struct Case {
        const char* name;
        Leave leave;
        bool kept;
    };
    const Case cases[] = {
        {"the page's Cancel, the session goes on in Edit", kCancelInEdit, true},
        {"changes dropped on leaving", kDiscardToView, false},
        {"another picture", kCancelThenNext, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_viewer->StartEditMode());
        CDevelopPage* page = DevelopBrighter();
        ASSERT_NE(page, nullptr);
        // A second change on another slider gives the history more than one step, so the
        // comparison further down covers its order and position and not just its last entry.
        page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27289, 30);
        // A copy, not a reference: the page and its own history are gone once Develop ends, and
        // the comparison needs the values after that.
        const CDevelopUndoManager history = page->GetHistory();
        ASSERT_GE(history.Count(), 2);
        std::u16string text;
        page->GetXMLParameterString(text);

        m_answer = Viewer::kDevelopDiscard;
        if (c.leave == kDiscardToView) {
            // The result 1 means the session really ended. With the answer set to Discard the
            // pending changes cannot hold it back.
            ASSERT_EQ(m_viewer->ExitEditMode(0), 1);
            ASSERT_FALSE(m_viewer->m_inEditMode);
        } else {
            // Closes the develop tool and leaves Edit running, so this path ends in a different
            // state from ExitEditMode and has to be waited for by the develop flag.
            m_viewer->GetEditManager()->CloseTool(1);
            ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inDevelopMode; }));
            ASSERT_TRUE(m_viewer->m_inEditMode);
            EXPECT_TRUE(m_viewer->GetDevelopSession().HoldsDevelopSettings());
            // The held settings are there to be saved, though no step is in the undo buffer.
            EXPECT_TRUE(m_viewer->GetEditManager()->HoldsDevelopSettings());
            const std::unique_ptr<QMenu> saveMenu =
                m_viewer->GetEditPanelFaces()->GetEditModePage()->BuildSaveMenu();
            const QList<QAction*> items = saveMenu->actions();
            EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const QAction* action) {
                return orquil::ui::GetActionCommand(action) == CEditModePage::ID_SAVE && action->isEnabled();
            }));
            // Starts like the kept case and then moves to p2.jpg. Develop is next entered there,
            // so the settings held for p1.jpg must not turn up on another picture's page.
            if (c.leave == kCancelThenNext) {
                m_viewer->OnNext();
                ASSERT_EQ(CurrentName(), "p2.jpg");
                ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
            }
        }

        ASSERT_TRUE(m_viewer->StartDevelopMode());
        CDevelopPage* again = m_viewer->GetDevelopSheet()->GetPage();
        ASSERT_NE(again, nullptr);
        std::u16string restored;
        again->GetXMLParameterString(restored);
        // Checks both directions in one line: the text must be equal when the settings are kept,
        // and must differ when they are not.
        EXPECT_EQ(restored == text, c.kept);
        if (c.kept) {
            EXPECT_EQ(again->GetHistory().Count(), history.Count());
            EXPECT_EQ(again->GetHistory().Position(), history.Position());
            for (int i = 0; i < history.Count(); ++i)
                EXPECT_EQ(again->GetHistory().At(i).settings.Exposure.Exposure,
                          history.At(i).settings.Exposure.Exposure);
            // The kept history goes on working: its undo takes the last step back.
            again->Undo();
            // Undo should land on the entry before the position the history had when it was
            // copied. With three entries and the position at 2, that is entry 1.
            EXPECT_EQ(again->GetCurrentSettings().Exposure.Exposure,
                      history.At(history.Position() - 1).settings.Exposure.Exposure);
        } else {
            // A fresh page has one history entry, its starting state. A count of 1 together with
            // an exposure of 0 shows that nothing of the earlier changes came along.
            EXPECT_EQ(again->GetHistory().Count(), 1);
            EXPECT_EQ(again->GetCurrentSettings().Exposure.Exposure, 0.0);
        }

        m_answer = Viewer::kDevelopDiscard;
        m_viewer->ExitEditMode(0);
        ASSERT_FALSE(m_viewer->m_inEditMode);
        if (m_viewer->GetCurrent() != 0)
            m_viewer->OnPrevious();
        ASSERT_EQ(CurrentName(), "p1.jpg");
        ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    }
}

TEST_F(ViewerDevelopCompletionTest, TheFramesDevelopCommandsAndTheDevelopedPictureGoThroughTheEditSession)
{
    // Outside Develop mode the edit session has no develop page to reach.
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* edit = m_viewer->GetEditManager();
    // The session and the frame must refer to one and the same develop session object. What the
    // page leaves behind could not be found again if each had its own.
    ASSERT_EQ(edit->GetDevelopSession(), &m_viewer->GetDevelopSession());
    int collapse = 0;
    // A develop command returns 0 when no page is there to take it, and asking for the developed
    // picture gives an invalid pointer rather than the plain picture.
    EXPECT_EQ(edit->DevelopCommand(kDevelopSetAutoCollapse, &collapse), 0);
    EXPECT_FALSE(edit->GetDevelopedImage(nullptr, nullptr, nullptr, CDevelopPage::kProofFinal).IsValid());

    CDevelopPage* page = DevelopBrighter();
    ASSERT_NE(page, nullptr);
    const double brighter = page->GetCurrentSettings().Exposure.Exposure;
    ASSERT_GT(brighter, 0.0);
    // The position in the picture's own undo buffer. It is compared again after an undo and a redo
    // in Develop mode to show that these moved through the page's history alone.
    const int editSteps = m_viewer->GetUndoBuffer().GetPosition();

    // The frame's undo and redo step through the page's history; the picture's edits stay.
    std::u16string label;
    EXPECT_EQ(edit->DevelopCommand(kDevelopCanUndo, &label), 1);
    EXPECT_FALSE(label.empty());
    // The view's menu names the step undo takes back.
    QStringList items;
    // The context menu runs its own event loop, so OnViewContextMenu returns when the menu closes
    // and not before. This timer fires inside that loop, reads the item texts and closes the menu;
    // without the close the test would hang.
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions())
                items << action->text();
            menu->close();
        }
    });
    reader.start(5);
    m_viewer->OnViewContextMenu(POINT{10, 10});
    reader.stop();
    // Qt takes a single ampersand in an action's text as the mark for its shortcut key, so a
    // literal one in the step's name is doubled in the menu. The expected text must be changed the
    // same way.
    const QString step = QString::fromStdU16String(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
    EXPECT_TRUE(items.contains(QStringLiteral("&Undo ") + step)) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_UNDO));
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_REDO));
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    EXPECT_EQ(page->GetCurrentSettings().Exposure.Exposure, 0.0);
    EXPECT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_REDO));
    m_viewer->RunCommand(VIEWER_EDIT_REDO);
    EXPECT_EQ(page->GetCurrentSettings().Exposure.Exposure, brighter);
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), editSteps);

    // Auto-collapse: the frame's switch turns the page's setting over and back.
    const BOOL collapsing = page->GetAutoCollapse();
    m_viewer->RunCommand(orquil::viewer::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS);
    EXPECT_NE(page->GetAutoCollapse(), collapsing);
    EXPECT_EQ(edit->DevelopCommand(kDevelopGetAutoCollapse, nullptr), page->GetAutoCollapse() ? 1 : 0);
    m_viewer->RunCommand(orquil::viewer::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS);
    EXPECT_EQ(page->GetAutoCollapse(), collapsing);

    // The picture saving takes is the page's final proof at full size; fitted when asked.
    const CDIBPtr developed = m_viewer->GetDevelopedPictureForSave();
    ASSERT_TRUE(developed.IsValid());
    EXPECT_EQ(developed->GetWidth(), 64);
    EXPECT_EQ(developed->GetHeight(), 48);
    // The developed picture is 64 by 48 and the height is expected to come to 32, not 24, so it
    // covers the 32 by 32 box instead of fitting inside. At that scale of two thirds the width
    // would be close to 42.7; how it is rounded is left to DevelopedFitSize.
    const SIZE fit{32, 32};
    SIZE size{};
    const CDIBPtr fitted = edit->GetDevelopedImage(&fit, &size, nullptr, CDevelopPage::kProofFinal);
    ASSERT_TRUE(fitted.IsValid());
    EXPECT_EQ(size.cx, DevelopedFitSize(SIZE{64, 48}, fit).cx);
    EXPECT_EQ(size.cy, 32);

    m_answer = Viewer::kDevelopDiscard;
    // The edit manager pointer is used once more after this, so the manager has to outlive the
    // session it ran. With the page gone, the developed picture is again not to be had.
    ASSERT_EQ(m_viewer->ExitEditMode(0), 1);
    EXPECT_FALSE(edit->GetDevelopedImage(nullptr, nullptr, nullptr, CDevelopPage::kProofFinal).IsValid());
}

TEST_F(ViewerDevelopCompletionTest, TheFilmstripsResetPutsTheShownPicturesPageBackToItsDefaults)
{
    CDevelopPage* page = DevelopBrighter();
    ASSERT_NE(page, nullptr);
    const double brighter = page->GetCurrentSettings().Exposure.Exposure;
    CViewerThumbnailListWrapper* strip = m_viewer->GetFilmstrip();
    ASSERT_NE(strip, nullptr);
    CRawProcessFileList* list = strip->GetListController();
    ASSERT_NE(list, nullptr);
    // The filmstrip's commands work on its selection, which is filled in through events. Running
    // the reset before the shown picture is selected would reset nothing.
    ASSERT_TRUE(PumpUntil([&] { return list->GetSelectedCount() == 1; }));
    // The page's change counts as the shown picture's, and the reset takes it back on the page.
    EXPECT_TRUE(list->HasDevelopChanges());
    list->RunMenuCommand(CRawProcessFileList::ID_DEVELOP_RESETSETTINGS);
    EXPECT_EQ(page->GetCurrentSettings().Exposure.Exposure, 0.0);
    // One step of the page's history, as the page's own reset is; the file waits for Done.
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    // One undo must bring back the exact exposure from before the reset. Had the reset been
    // recorded as several steps, or not at all, the value would be another.
    EXPECT_EQ(page->GetCurrentSettings().Exposure.Exposure, brighter);
    EXPECT_EQ(FileBytes(m_dir.path() / "p1.jpg"), m_before);
    m_answer = Viewer::kDevelopDiscard;
    ASSERT_EQ(m_viewer->ExitEditMode(0), 1);
}

TEST_F(ViewerDevelopCompletionTest, TheFilmstripsSettingsChangeTheShownPictureOnItsPageAndTheOthersInTheirStore)
{
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopPage* page = m_viewer->GetDevelopSheet() ? m_viewer->GetDevelopSheet()->GetPage() : nullptr;
    ASSERT_NE(page, nullptr);
    CRawProcessFileList* list = m_viewer->GetFilmstrip()->GetListController();
    ASSERT_TRUE(PumpUntil([&] { return list->GetSelectedCount() == 1; }));
    // Adds p2.jpg to the selection while p1.jpg stays the shown one, so one call has to deal with
    // a picture open on the page and another that is not.
    list->GetList()->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(list->GetSelectedCount(), 2);
    CDevelopParams given(0);
    given.Exposure.Exposure = 0.75;
    // The mask names the groups to take over. With the exposure group alone set, the other values
    // in the given settings are to be left out.
    DevelopGroupMask exposure;
    exposure.Exposure = 1;
    list->ApplyDevelopSettings(given, exposure, u"Paste Develop Settings");
    // The open picture changes on its page, one step of its history; its file waits for Done.
    EXPECT_EQ(page->GetCurrentSettings().Exposure.Exposure, 0.75);
    EXPECT_TRUE(page->HasUnsavedChanges());
    EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == m_before);
    EXPECT_FALSE(fs::exists(KeptOriginal("p1.jpg")));
    // The other selected picture keeps the settings in its own store.
    const DirEntryRefCountPtr second = m_viewer->GetEntries().GetAt(1);
    std::u16string stored;
    // The settings may be found in either of two places, so the second is asked when the first has
    // none. The text is then searched for the group that was given.
    ASSERT_TRUE(second->GetAsset()->GetDevelopSettings(stored, 0, 0) ||
                second->GetAsset()->GetOriginalDevelopSettings(stored));
    EXPECT_NE(stored.find(u"Exposure"), std::u16string::npos) << orquil::text::Utf16ToUtf8(stored);
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    // The undo is checked on the page, which is where the open picture got its 0.75. It goes back
    // to the 0 it started from in a single step.
    EXPECT_EQ(page->GetCurrentSettings().Exposure.Exposure, 0.0);
    m_answer = Viewer::kDevelopDiscard;
    ASSERT_EQ(m_viewer->ExitEditMode(0), 1);
    EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == m_before);
}

TEST_F(ViewerDevelopCompletionTest, TheEditSettingsOfTheBackgroundRenderReachTheDevelopSession)
{
    // "Disable Demosaik & DNG LENS BG Thread" keeps the develop session from any full-quality
    // background job; "Demosaik Notify Message" asks for the notice when one completes.
    struct Case {
        // The two registry values to write and a name for the trace. Each expectation in the loop
        // is worked out from these two values.
        const char* name;
        DWORD noBackground;
        DWORD notify;
    };
    const Case cases[] = {
        {"both off", 0, 0},
        {"background disabled", 1, 0},
        {"notice wanted", 0, 1},
    };
    CRegistrySettings edit;
    edit.Open(HKEY_CURRENT_USER, kEditRegistryKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are written before the frame is made, and each case makes a new frame, so its
        // develop session starts with them in place.
        edit.WriteInt(u"Disable Demosaik & DNG LENS BG Thread", static_cast<int>(c.noBackground));
        edit.WriteInt(u"Demosaik Notify Message", static_cast<int>(c.notify));
        ASSERT_NO_FATAL_FAILURE(MakeViewer());
        ASSERT_TRUE(m_viewer->StartDevelopMode());
        CDevelopSession& session = m_viewer->GetDevelopSession();
        EXPECT_EQ(session.IsBackgroundDisabled(), c.noBackground != 0);
        // Without the background job the session starts short of memory: it never demosaics behind the page.
        EXPECT_EQ(session.IsLowMemory(), c.noBackground != 0);
        EXPECT_EQ(session.NotifiesDemosaicCompleted(), c.notify != 0);
        // The picture wants its full-quality demosaic: only a session allowed a background job starts one.
        session.RawState() = DevelopRawState{true, 3, true, false};
        // Asked for directly, so the outcome depends on the session's settings and the state set
        // above rather than on the test's small JPEG pictures.
        session.StartDevelopBackgroundJob();
        EXPECT_EQ(session.HasJob(), c.noBackground == 0);
        // Stops whatever job was started before the session is left, so none runs on into the next
        // case with its new frame.
        session.StopDevelopJob();
        m_answer = Viewer::kDevelopDiscard;
        ASSERT_EQ(m_viewer->ExitEditMode(0), 1);
    }
    // Takes the values out of the registry again, so tests that run later find the defaults.
    edit.DeleteValue(u"Disable Demosaik & DNG LENS BG Thread");
    edit.DeleteValue(u"Demosaik Notify Message");
}

TEST_F(ViewerDevelopCompletionTest, AutoSaveDevelopSettingsSavesWithoutAsking)
{
    // The scripted answer is still Stay. If the frame did ask, the step would be refused and the
    // name would remain p1.jpg, so the checks below catch a question in two ways.
    SetAutoSave(1);
    ASSERT_NE(DevelopBrighter(), nullptr);
    m_viewer->OnNext();
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_TRUE(FileBytes(KeptOriginal("p1.jpg")) == m_before);
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopCompletionTest, ATickedBoxStopsTheQuestionEvenWhenTheUserStays)
{
    // Stay and the tick together are the unusual pair: the answer refuses to leave, yet the tick
    // must still be stored. The second attempt then shows its effect, since the same Stay answer
    // is no longer asked for and the changes are saved.
    m_answer = Viewer::kDevelopStay;
    m_tickDontAsk = true;
    ASSERT_NE(DevelopBrighter(), nullptr);
    m_viewer->OnModeView();
    EXPECT_EQ(m_asked.size(), 1u);
    // Cancel kept the session and the changes, and the box's tick is stored.
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(AutoSave(), 1u);
    EXPECT_FALSE(fs::exists(KeptOriginal("p1.jpg")));
    // Asked no more: leaving now saves.
    m_viewer->OnModeView();
    // Still 1, the question from the first attempt. The second attempt added none.
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_TRUE(FileBytes(KeptOriginal("p1.jpg")) == m_before);
}

TEST_F(ViewerDevelopCompletionTest, TheQuestionIsThePendingChangesBoxOfferingSaveDiscardAndStay)
{
    // The program's own box, not the test's answer: its texts, its buttons and its tick.
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    // Takes away the fixture's scripted answer, so the frame shows its real box and the timer
    // below has to work it.
    Viewer::SetPendingDevelopQuestion({});
    ASSERT_NE(DevelopBrighter(), nullptr);
    QString title;
    // Both start with the value opposite to the one expected, so a box that never appears fails
    // the checks instead of passing them by default.
    bool laterShown = true, tickShown = false;
    QTimer answer;
    // The box is modal and OnNext does not return while it is open, so it has to be answered from
    // a timer running inside its event loop. Turns that come before the box is up find no dialog
    // and simply wait for the next one.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<orquil::ui::CDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the clicks, so that a later tick cannot answer a second box and hide that
        // one had appeared.
        answer.stop();
        title = box->windowTitle();
        laterShown = box->GetDlgItem(27522)->isVisibleTo(box);
        tickShown = box->GetDlgItem(25728)->isVisibleTo(box);
        qobject_cast<QAbstractButton*>(box->GetDlgItem(25728))->click();
        qobject_cast<QAbstractButton*>(box->GetDlgItem(25726))->click();
    });
    answer.start(10);
    m_viewer->OnNext();
    // Covers the case in which no box came and the timer is still running, with references to this
    // test's locals.
    answer.stop();
    EXPECT_EQ(title, QStringLiteral("Develop Changes Not Saved"));
    EXPECT_FALSE(laterShown);
    EXPECT_TRUE(tickShown);
    // Discarded: the next picture, nothing kept, and the tick stops the question from then on.
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_FALSE(fs::exists(KeptOriginal("p1.jpg")));
    EXPECT_EQ(AutoSave(), 1u);
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopCompletionTest, AFileWithASidecarWarnsBeforeDevelopMovesToIt)
{
    const DirEntryRefCountPtr second = m_viewer->GetEntries().GetAt(1);
    const std::u16string sidecar = second->GetAsset()->GetXmpSidecarPath();
    ASSERT_FALSE(sidecar.empty());
    // A minimal XMP packet with no settings in it. What the warning depends on is that the sidecar
    // is there, not what it says.
    std::ofstream(orquil::text::Utf16ToUtf8(sidecar)) << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    second->GetAsset()->HasXmpSidecar(true);
    struct Case {
        int answer;
        const char* shownAfter;
    };
    // Answer 0 keeps the frame on p1.jpg and answer 1 lets it go on to p2.jpg. The loop steps back
    // afterwards if needed, so both cases start from the first picture.
    for (const Case& c : {Case{0, "p1.jpg"}, Case{1, "p2.jpg"}}) {
        int warned = 0;
        // Set anew in each turn, because it refers to the counter and the case of that turn. Both
        // are gone when the turn ends, so the callback is replaced before the next step is made.
        Viewer::SetStorageWarning([&](QWidget*, const DirEntryRefCountPtr& entry, std::u16string&) {
            ++warned;
            EXPECT_EQ(entry->GetPath(), second->GetPath());
            return c.answer;
        });
        ASSERT_TRUE(m_viewer->StartDevelopMode());
        m_viewer->OnNext();
        EXPECT_EQ(warned, 1) << c.answer;
        EXPECT_EQ(CurrentName(), c.shownAfter);
        m_viewer->ExitEditMode(0);
        if (m_viewer->GetCurrent() != 0)
            m_viewer->OnPrevious();
    }
    // In View mode, and onto the same file, nothing warns.
    int warned = 0;
    // Counts the call and returns 0, the answer that refuses the move. An unwanted warning would
    // thus show in the count and also keep the frame on p1.jpg.
    Viewer::SetStorageWarning([&](QWidget*, const DirEntryRefCountPtr&, std::u16string&) { return ++warned, 0; });
    m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "p2.jpg");
    DirEntryRefCountPtr same = m_viewer->GetEntries().GetAt(1);
    EXPECT_TRUE(m_viewer->ConfirmStorageModel(same));
    EXPECT_EQ(warned, 0);
}

TEST_F(ViewerDevelopCompletionTest, ACopySavedAtTheSidecarWarningIsListedOnceAfterTheFileAndDevelopedInstead)
{
    // The first file keeps its settings in a sidecar; Develop starts on the second and steps back.
    const DirEntryRefCountPtr first = m_viewer->GetEntries().GetAt(0);
    const std::u16string sidecar = first->GetAsset()->GetXmpSidecarPath();
    ASSERT_FALSE(sidecar.empty());
    std::ofstream(orquil::text::Utf16ToUtf8(sidecar)) << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    first->GetAsset()->HasXmpSidecar(true);
    // The copy is written beforehand and the callback merely names it. Its width of 20 is shared
    // with no other picture, so the session's picture can be told apart from the rest.
    WriteTestJpeg(m_dir.path() / "p1 copy.jpg", 20, 10, 30);
    m_viewer->OnNext();
    ASSERT_EQ(CurrentName(), "p2.jpg");
    ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    int warned = 0;
    // Answer 2 means that a copy was saved, with its path handed back through the last parameter.
    // The frame is then to go to the copy instead of the file it was heading for.
    Viewer::SetStorageWarning([&](QWidget*, const DirEntryRefCountPtr&, std::u16string& copyPath) {
        ++warned;
        copyPath = In("p1 copy.jpg");
        return 2;
    });
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    const auto names = [&] {
        std::vector<std::string> listed;
        for (int i = 0; i < m_viewer->GetEntries().GetCount(); ++i)
            listed.push_back(
                fs::path(orquil::text::Utf16ToUtf8(m_viewer->GetEntries().GetAt(i)->GetPath())).filename().string());
        return listed;
    };
    // The copy comes right after the file and is what is shown and developed, not the picture left.
    m_viewer->OnPrevious();
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"p1.jpg", "p1 copy.jpg", "p2.jpg", "p3.jpg"}));
    // The copy was put in at index 1, right after p1.jpg, which moved p2.jpg from 1 to 2. The
    // current index is still 1 but now stands for the copy.
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    EXPECT_EQ(CurrentName(), "p1 copy.jpg");
    EXPECT_TRUE(PumpUntil([&] {
        // The edit manager may not be there while the pictures are being exchanged, so a missing
        // one counts as no picture yet and the wait goes on.
        const CDIBPtr session = m_viewer->GetEditManager() ? m_viewer->GetEditManager()->GetImage() : CDIBPtr();
        return CurrentDecoded() && session.IsValid() && session->GetWidth() == 20;
    }));
    EXPECT_EQ(m_viewer->GetShownDIB()->GetWidth(), 20);
    // Warned again on the way to the file, the copy already listed is not listed twice.
    m_viewer->OnPrevious();
    // The step from the copy at index 1 leads back to p1.jpg, so the warning comes again and names
    // the same copy. The list must stay at four names.
    EXPECT_EQ(warned, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"p1.jpg", "p1 copy.jpg", "p2.jpg", "p3.jpg"}));
    EXPECT_EQ(CurrentName(), "p1 copy.jpg");
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopCompletionTest, UnsavedEditsAreSavedOrDroppedBeforeDevelopStarts)
{
    struct Case {
        int answer;
        bool develops;
        bool saved;
    };
    // Saving comes last, as it rewrites p1.jpg. The first two cases compare the file with its
    // first bytes and expect them unchanged.
    for (const Case& c : {Case{IDCANCEL, false, false}, Case{IDNO, true, false}, Case{IDYES, true, true}}) {
        SCOPED_TRACE(c.answer);
        const CDIBPtr shown = m_viewer->GetShownDIB();
        ASSERT_TRUE(m_viewer->ApplyViewEdit(shown->GetWidth() == 64 ? CDIBFactory::Acquire()->GetDIB(32, 24, 24)
                                                                     : CDIBFactory::Acquire()->GetDIB(16, 12, 24),
                                            CString(u"Crop")));
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        prompts.QueueAnswer(c.answer);
        m_viewer->StartDevelopMode();
        EXPECT_TRUE(PumpUntil([&] { return m_viewer->m_inDevelopMode == (c.develops ? 1 : 0); }));
        EXPECT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(FileBytes(m_dir.path() / "p1.jpg") != m_before, c.saved);
        if (!c.develops) {
            // Nothing changed: the edit is still there to save.
            EXPECT_TRUE(m_viewer->IsModifiedInView());
            // The refused case leaves its edit in place. Undoing it puts the 64 wide picture back,
            // so the next case starts with the same edit, and as no session was started the rest
            // of the turn is skipped.
            m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
            continue;
        }
        // The session develops the file as saved, with no edit history left behind.
        EXPECT_FALSE(m_viewer->IsModifiedInView());
        EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), 0);
        const CDIBPtr session = m_viewer->GetEditManager()->GetImage();
        ASSERT_TRUE(session.IsValid());
        // Saved, the file itself is now 32 wide and is developed so. Dropped, the session holds
        // the file's 64 pixels and no trace of the edit.
        EXPECT_EQ(session->GetWidth(), c.saved ? 32 : 64);
        m_viewer->ExitEditMode(0);
        ASSERT_FALSE(m_viewer->m_inEditMode);
    }
}

TEST_F(ViewerDevelopCompletionTest, FileSaveInDevelopModeSavesTheDevelopedPictureAsANewFile)
{
    std::vector<SaveAsRequest*> seen;
    std::vector<bool> withPixels;
    // Replaces the save itself. It checks the request while it is alive and returns false, so no
    // file is written. The kept pointers are used for counting alone, since a request need not
    // outlive its call.
    m_viewer->SetSaveRunner([&](SaveAsRequest& request) {
        seen.push_back(&request);
        withPixels.push_back(request.sourceDIB.IsValid() != nullptr);
        EXPECT_EQ(request.useTargetPath, 0) << "the developed picture gets a name of its own";
        EXPECT_EQ(request.warnOverwriteSource, 1);
        return false;
    });
    ASSERT_NE(DevelopBrighter(), nullptr);
    const std::string before = FileBytes(m_dir.path() / "p1.jpg");
    for (WORD command : {VIEWER_FILE_SAVE, VIEWER_FILE_SAVEAS}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(m_viewer->IsEditCommandEnabled(command));
        // The count before the command, so each of the two commands must make exactly one request
        // of its own.
        const std::size_t saves = seen.size();
        m_viewer->RunCommand(command);
        ASSERT_EQ(seen.size(), saves + 1) << "the command saves nothing";
        EXPECT_TRUE(withPixels.back()) << "not the developed picture";
    }
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
    EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == before) << "Save wrote over the file";
    // The runner refers to locals of this test, so it is taken out before the frame is used any
    // further.
    m_viewer->SetSaveRunner({});
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopCompletionTest, APictureShownSmallerIsDevelopedAndKeptAtItsFullSize)
{
    // Twice as wide and as high as the 800 by 600 frame, so there is a real difference between the
    // picture decoded for the screen and the one in the file.
    ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "big.jpg", 1600, 1200, 5));
    ASSERT_TRUE(Open({"big.jpg"}));
    ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    // The view decodes for the screen: the shown page is smaller than the file.
    EXPECT_LT(m_viewer->GetShownDIB()->GetWidth(), 1600);
    ASSERT_NE(DevelopBrighter(), nullptr);
    EXPECT_EQ(m_viewer->GetEditManager()->GetImage()->GetWidth(), 1600);
    m_viewer->GetEditManager()->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inEditMode; }));
    // The file and its kept original both keep the picture's full size.
    for (const std::u16string& path : {In("big.jpg"), GetOriginalsPath(In("big.jpg"))}) {
        const std::string name = orquil::text::Utf16ToUtf8(path);
        // Opens the file apart from the viewer and decodes its page, so the size found is the one
        // written and not the smaller one the view works with.
        std::unique_ptr<ISaverDocument> written = OpenImageSaverDocument(path);
        ASSERT_TRUE(written) << name;
        const CDIBPtr pixels = written->DecodePage(0);
        ASSERT_TRUE(pixels.IsValid()) << name;
        EXPECT_EQ(pixels->GetWidth(), 1600) << name;
        EXPECT_EQ(pixels->GetHeight(), 1200) << name;
    }
}

/// The mean of a picture's bytes.
int MeanOf(const CDIBPtr& image)
{
    // The same measure as MeanOfShown for a picture that is handed in, so files and session images
    // can be compared. It has the same condition: a picture without bytes would divide by zero.
    long long sum = 0;
    for (std::size_t i = 0; i < image->GetImageSize(); ++i)
        sum += image->GetBits()[i];
    return static_cast<int>(sum / static_cast<long long>(image->GetImageSize()));
}

TEST_F(ViewerDevelopCompletionTest, DevelopingARewrittenFileAgainStartsFromItsOriginalWithItsSettings)
{
    ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "big.jpg", 1600, 1200, 5));
    const std::string untouched = FileBytes(m_dir.path() / "big.jpg");
    ASSERT_TRUE(Open({"big.jpg"}));
    auto decoded = [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); };
    ASSERT_TRUE(PumpUntil(decoded));
    // A file never developed starts from itself.
    int kind = -1;
    EXPECT_EQ(m_viewer->ChooseDevelopSource(kind), m_viewer->GetCurrentImage());
    EXPECT_EQ(kind, Viewer::kDevelopSourceFull);
    // Decodes the file from disk and returns its mean, or -1 after a noted failure when it cannot
    // be read. It also expects 1600 by 1200 on every call, so each measured stage is checked for
    // size too.
    auto fileMean = [&](const std::u16string& path) {
        std::unique_ptr<ISaverDocument> written = OpenImageSaverDocument(path);
        const CDIBPtr pixels = written ? written->DecodePage(0) : CDIBPtr();
        EXPECT_TRUE(pixels.IsValid()) << orquil::text::Utf16ToUtf8(path);
        if (!pixels.IsValid())
            return -1;
        EXPECT_EQ(pixels->GetWidth(), 1600) << orquil::text::Utf16ToUtf8(path);
        EXPECT_EQ(pixels->GetHeight(), 1200) << orquil::text::Utf16ToUtf8(path);
        return MeanOf(pixels);
    };
    const int plain = fileMean(In("big.jpg"));

    CDevelopPage* first = DevelopBrighter();
    ASSERT_NE(first, nullptr);
    const double exposure = first->GetCurrentSettings().Exposure.Exposure;
    ASSERT_NE(exposure, 0.0);
    m_viewer->GetEditManager()->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inEditMode; }));
    const int once = fileMean(In("big.jpg"));
    // Fatal, because the later limits are drawn between these two figures and mean nothing if the
    // first development did not brighten the file.
    ASSERT_GT(once, plain + 10);

    // The rewritten file develops from its kept original, by the settings it was developed by.
    kind = -1;
    // An image other than the current one belongs to the caller, who has to delete it. The first
    // call returned the frame's own image, which must not be deleted, so the check further down
    // compares the pointers before it deletes.
    Image* chosen = m_viewer->ChooseDevelopSource(kind);
    EXPECT_EQ(kind, Viewer::kDevelopSourceOriginal);
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(chosen, m_viewer->GetCurrentImage());
    EXPECT_EQ(chosen->GetKeptOriginalFlag(), 1);
    if (chosen != m_viewer->GetCurrentImage())
        delete chosen;
    // Entered from View, or from Edit before anything is edited.
    for (const bool fromEdit : {true, false}) {
        SCOPED_TRACE(fromEdit ? "from Edit" : "from View");
        if (fromEdit) {
            ASSERT_TRUE(m_viewer->StartEditMode());
        }
        ASSERT_TRUE(m_viewer->StartDevelopMode());
        CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
        ASSERT_NE(page, nullptr);
        // The source must be as bright as the plain file, within 3 for rounding, while the
        // rewritten file is more than 10 above it. Developing the rewritten file again would apply
        // the exposure twice.
        const CDIBPtr source = m_viewer->GetEditManager()->GetImage();
        ASSERT_TRUE(source.IsValid());
        EXPECT_EQ(source->GetWidth(), 1600);
        EXPECT_NEAR(MeanOf(source), plain, 3);
        EXPECT_NEAR(page->GetCurrentSettings().Exposure.Exposure, exposure, 1e-6);
        // The settings came with the file and are its starting point, so having them on the page
        // does not count as a change.
        EXPECT_FALSE(page->HasUnsavedChanges());
        // The turn from Edit ends its session; the turn from View leaves its own open. The steps
        // after the loop go on in that open session, so the order of the two turns matters.
        if (fromEdit) {
            m_viewer->ExitEditMode(0);
            ASSERT_FALSE(m_viewer->m_inEditMode);
        }
    }
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();

    // Half the brightening, made from the original: darker than the first development.
    page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 50);
    CEditMgr* session = m_viewer->GetEditManager();
    // The preview is rendered by hand as in DevelopBrighter, since the slider was moved here
    // without that helper.
    ASSERT_TRUE(PumpUntil([&] {
        session->RequestPreview(1, 0, 0, 0);
        session->OnTimer(1);
        return page->GetRenderStatus() == 1;
    }));
    session->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inEditMode; }));
    const int twice = fileMean(In("big.jpg"));
    EXPECT_GT(twice, plain + 3);
    // Half the exposure from the kept original falls between the plain file and the first result.
    // Applied on top of the rewritten file, it would have come out brighter than the first result.
    EXPECT_LT(twice, once - 3);
    // The kept original is still the file as it first was.
    EXPECT_TRUE(FileBytes(KeptOriginal("big.jpg")) == untouched);
}

TEST_F(ViewerDevelopCompletionTest, ADevelopedResultSmallerThanTheFileIsWrittenAtTheFilesSize)
{
    ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "big.jpg", 1600, 1200, 5));
    ASSERT_TRUE(Open({"big.jpg"}));
    ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    ASSERT_NE(DevelopBrighter(), nullptr);
    EXPECT_EQ(m_viewer->GetDevelopFullSize().cx, 1600);
    EXPECT_EQ(m_viewer->GetDevelopFullSize().cy, 1200);
    // A result at the size of the screen, as a render from a screen-sized page would give.
    const CDIBPtr small = CDIBFactory::Acquire()->GetDIB(400, 300, 24);
    ASSERT_TRUE(small.IsValid());
    // One value throughout, so scaling up to 1600 by 1200 cannot change it and any byte of the
    // written file may be checked. The allowance of 3 is for JPEG rounding.
    std::memset(small->GetBits(), 200, small->GetImageSize());
    // Hands the small result straight to the step that completes Done, with the page's current
    // settings text, so no render takes part and the size handling is tested by itself.
    ASSERT_TRUE(m_viewer->OnDoneDevelopMode(small, m_viewer->GetDevelopSheet()->GetParameterText()));
    std::unique_ptr<ISaverDocument> written = OpenImageSaverDocument(In("big.jpg"));
    ASSERT_TRUE(written);
    const CDIBPtr pixels = written->DecodePage(0);
    ASSERT_TRUE(pixels.IsValid());
    EXPECT_EQ(pixels->GetWidth(), 1600);
    EXPECT_EQ(pixels->GetHeight(), 1200);
    EXPECT_NEAR(pixels->GetBits()[pixels->GetImageSize() / 2], 200, 3);
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopCompletionTest, TheMenuBarFollowsTheModeAndBackGoesToThePreviousMode)
{
    // Looks at the items directly inside each top menu. A command that sits in a submenu is not
    // found.
    auto menuHas = [&](WORD command) {
        for (QAction* top : m_viewer->GetMenuBar()->actions())
            if (QMenu* menu = top->menu())
                for (QAction* item : menu->actions())
                    if (orquil::widgets::GetActionCommandId(item) == command)
                        return true;
        return false;
    };
    // One step with the state expected after it. A developItem of 0 means there is no such item to
    // look for.
    struct Step {
        const char* what;
        std::function<void()> act;
        DWORD menu;
        bool sessionMenu;
        WORD developItem;
        int previous;
    };
    // Each step starts from the state the one before left, so the order is part of the test. The
    // last column reads as the mode just left: 1 after leaving View, 3 after leaving Edit, 2 after
    // leaving Develop, and 0 before any change.
    const Step steps[] = {
        {"view", [] {}, Viewer::kViewerMenu, false, 0, 0},
        {"edit", [&] { m_viewer->RunCommand(VIEWER_EDITMODE); }, Viewer::kEditModeMenuId, true, VIEWER_DEVELOPMODE, 1},
        {"develop", [&] { m_viewer->RunCommand(VIEWER_DEVELOPMODE); }, Viewer::kDevelopModeMenuId, true, 21953, 3},
        // Back from Develop: the session goes on in Edit.
        {"back", [&] { m_viewer->RunCommand(Viewer::VIEWER_PREVIOUS_MODE); }, Viewer::kEditModeMenuId, true,
         VIEWER_DEVELOPMODE, 2},
        {"done", [&] { m_viewer->RunCommand(VIEWER_EXITEDITMODE); }, Viewer::kViewerMenu, false, 0, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(m_viewer->GetShownMenuId(), step.menu);
        // The session menus end the session and go back; the View menu has neither.
        EXPECT_EQ(menuHas(VIEWER_EXITEDITMODE), step.sessionMenu);
        EXPECT_EQ(menuHas(Viewer::VIEWER_PREVIOUS_MODE), step.sessionMenu);
        if (step.developItem) {
            EXPECT_TRUE(menuHas(step.developItem));
        }
        EXPECT_EQ(m_viewer->GetPreviousMode(), step.previous);
    }
    EXPECT_FALSE(m_viewer->m_inEditMode);
    // No slider was moved, so going through Develop and out again has nothing to ask about.
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(ViewerDevelopCompletionTest, DiscardingTheKeptOriginalAsksFirst)
{
    // Asks for the command's state as the menu does. The flag starts as false, so a command the
    // frame does not know would read as disabled.
    const auto enabled = [&] {
        bool on = false, checked = false;
        m_viewer->GetMenuCommandState(orquil::viewer::VIEWER_DISCARD_ORIGINAL, on, checked);
        return on;
    };
    // Nothing kept yet: nothing to discard.
    EXPECT_FALSE(enabled());
    ASSERT_NE(DevelopBrighter(), nullptr);
    m_viewer->GetEditManager()->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inEditMode; }));
    ASSERT_TRUE(fs::exists(KeptOriginal("p1.jpg")));
    EXPECT_TRUE(enabled());
    // The bytes after Done, not those from SetUp: discarding the copy must leave the developed
    // file exactly as it is now.
    const std::string developed = FileBytes(m_dir.path() / "p1.jpg");
    struct Case {
        int answer;
        bool kept;
    };
    // The refusal is tried first, since agreeing removes the copy that both cases need.
    for (const Case& c : {Case{IDNO, true}, Case{IDYES, false}}) {
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        prompts.QueueAnswer(c.answer);
        m_viewer->RunCommand(orquil::viewer::VIEWER_DISCARD_ORIGINAL);
        ASSERT_EQ(prompts.Questions().size(), 1u) << c.answer;
        EXPECT_EQ(fs::exists(KeptOriginal("p1.jpg")), c.kept) << c.answer;
        // The developed file itself is never touched.
        EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == developed) << c.answer;
    }
    EXPECT_FALSE(enabled());
}

TEST_F(ViewerDevelopCompletionTest, TheOutputProfileTheSettingsNameGoesWithTheDevelopedPicture)
{
    // A colour folder with one working-space profile, and another profile outside the folder.
    const fs::path colour = m_dir.path() / "colour";
    fs::create_directories(colour);
    // The smallest data that passes for an ICC profile: a header of 128 bytes with the signature
    // "acsp" at offset 36. The word added after it tells one profile from another when the bytes
    // are compared.
    std::string icc(128, '\0');
    icc.replace(36, 4, "acsp");
    WriteFile(colour / "ProPhoto.icm", icc + "prophoto");
    WriteFile(m_dir.path() / "outside.icc", icc + "outside");
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{colour}, {}});
    // Puts the program's own colour folders back when the test ends, even if a fatal assertion
    // leaves it early.
    struct Restore {
        ~Restore() { orquil::color::SetColorProfileFolders(std::nullopt); }
    } restore;
    ASSERT_NE(DevelopBrighter(), nullptr);
    m_viewer->GetEditManager()->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inEditMode; }));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    orquil::viewer::CDevelopResultStore store(nullptr);
    // Builds the settings text that names a profile, the way a file would carry it, so each case
    // can be stored with the file and looked up through the frame.
    const auto nameSettings = [](const std::u16string& name) {
        CDevelopParams params(0);
        params.ColorProfile.Active = 1;
        params.ColorProfile.ProfileName = name;
        std::u16string text;
        WriteAllDevelopSettings(params, text);
        return text;
    };
    // The settings are the file's own: a name reaching out of the colour folders names nothing.
    struct Case {
        std::u16string name;
        bool found;
    };
    const std::u16string outside = orquil::text::Utf8ToUtf16((m_dir.path() / "outside.icc").string());
    // The last two names point to a file that does exist: from the colour folder, "../outside.icc"
    // is the profile written beside it. They are refused for where they lead, not because nothing
    // is there.
    for (const Case& c : {Case{u"ProPhoto.icm", true}, Case{u"", false}, Case{u"AdobeRGB1998.icc", false},
                          Case{u"../outside.icc", false}, Case{outside, false}}) {
        ASSERT_TRUE(store.StoreSettings(entry, nameSettings(c.name)));
        // Filled beforehand, so the lookup has to clear the path when it finds nothing. Leaving
        // the old text in place would fail the comparison with an empty string.
        std::u16string path = u"stale";
        EXPECT_EQ(m_viewer->GetDevelopOutputProfilePath(path), c.found) << orquil::text::Utf16ToUtf8(c.name);
        EXPECT_EQ(path, c.found ? orquil::text::Utf8ToUtf16((colour / "ProPhoto.icm").string()) : std::u16string())
            << orquil::text::Utf16ToUtf8(c.name);
    }
    // The profile found goes into a save's metadata in place of the one the source carried; a
    // file that gives nothing leaves the list as it was.
    CMetadataList* list = CMetadataList::Create();
    WriteFile(m_dir.path() / "source.icc", icc + "source");
    ASSERT_TRUE(orquil::viewer::AttachColourProfile(list, In("source.icc")));
    EXPECT_FALSE(orquil::viewer::AttachColourProfile(list, In("missing.icc")));
    std::uint32_t size = 0;
    const std::uint8_t* bytes = GetColourProfileBytes(list, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), icc + "source");
    ASSERT_TRUE(store.StoreSettings(entry, nameSettings(u"ProPhoto.icm")));
    std::u16string found;
    ASSERT_TRUE(m_viewer->GetDevelopOutputProfilePath(found));
    ASSERT_TRUE(orquil::viewer::AttachColourProfile(list, found));
    // The pointer and the size are fetched again, because the profile they described has been
    // replaced.
    bytes = GetColourProfileBytes(list, &size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), icc + "prophoto");
    // Still one entry after two profiles were attached, so the second took the place of the first.
    EXPECT_EQ(list->GetCount(), 1);
    list->Release();
    // A picture that is not RAW develops in no working space of its own: saved from Develop mode
    // it goes as the user chose, without a profile forced on it.
    WithOptionGroup(m_options->GetFileOperationOptions(), [&](CFileOperationOptions& group) {
        group.SASEmbedColorProfile = 0;
        group.Save();
    });
    int embed = -1;
    // This and embed start with values the test does not expect, so a save that never reaches the
    // runner fails the last two checks.
    bool carried = true;
    m_viewer->SetSaveRunner([&](SaveAsRequest& request) {
        embed = request.keepColorProfile;
        carried = GetColourProfileBytes(request.metadataList) != nullptr;
        return false;
    });
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    EXPECT_FALSE(m_viewer->GetDevelopOutputProfilePath(found));
    EXPECT_FALSE(m_viewer->SaveEditedImage(0, u"", nullptr, 0, 0, 0, 0, 0));
    EXPECT_EQ(embed, 0);
    EXPECT_FALSE(carried);
}

TEST_F(ViewerDevelopCompletionTest, SettingsPastedOntoAFileKeptAsItIsQueueItsPreview)
{
    // Without a catalogue to say an encoder takes it, the file is one the frame keeps as it is.
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    // The case depends on this: with an encoder for the entry the frame could write the settings
    // into the file, and the path tested here would not be taken.
    ASSERT_FALSE(entry->HasEncoderPlugIn());
    CBackgroundEngine engine;
    engine.Pause(); // the task stays queued to be seen
    // Declared after the engine, so the frame stops using the engine before the engine is
    // destroyed.
    const ScopedPreviewEngine preview(engine);
    CDevelopParams warmer(0);
    warmer.WhiteBalance.Active = 1;
    warmer.WhiteBalance.AsShot = 0;
    warmer.WhiteBalance.Temperature = 8000;
    // Only the white balance group is marked, so the text put on the clipboard carries that group
    // and not the rest of the settings.
    DevelopGroupMask balanceOnly;
    balanceOnly.WhiteBalance = 1;
    std::u16string pasted;
    WriteDevelopSettings(warmer, balanceOnly, pasted);
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(pasted));
    m_viewer->RunCommand(orquil::viewer::VIEWER_PASTE_DEVELOP_SETTINGS);
    EXPECT_GT(engine.FindTaskID(BGTASK_RIP_GENERATION, entry), 0);
    EXPECT_TRUE(m_viewer->GetDevelopTouchedEntries().Empty()) << "handed to the engine, not kept";
    // The engine is still paused, so the queued task is dropped here instead of being left for the
    // engine's end.
    engine.CancelAll();
}

TEST_F(ViewerDevelopCompletionTest, DevelopStepsOverFilesItCannotDevelop)
{
    ASSERT_TRUE(WriteMultiPageTiff(m_dir.path() / "pages.tif", 3));
    ASSERT_TRUE(Open({"p1.jpg", "pages.tif", "p2.jpg"}));
    ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    // A file of several pages is edited, never developed: Develop goes past it.
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    EXPECT_FALSE(m_viewer->HasPreviousImage());
    // The neighbour is the .tif, yet there is a next picture, because the search goes on past it
    // to p2.jpg. On the other side of p1.jpg there is nothing at all.
    EXPECT_TRUE(m_viewer->HasNextImage());
    m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_FALSE(m_viewer->HasNextImage());
    // At the last picture that can be developed the step does nothing: it neither wraps round nor
    // falls back to the .tif.
    m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "p2.jpg");
    m_viewer->OnPrevious();
    EXPECT_EQ(CurrentName(), "p1.jpg");
    m_viewer->ExitEditMode(0);
    // View mode shows every file.
    m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "pages.tif");
}

TEST_F(ViewerDevelopCompletionTest, SwitchingAFileOfSeveralPagesToDevelopSaysWhyAndStaysInEdit)
{
    ASSERT_TRUE(WriteMultiPageTiff(m_dir.path() / "pages.tif", 3));
    ASSERT_TRUE(Open({"pages.tif"}));
    ASSERT_TRUE(PumpUntil([&] { return CurrentDecoded(); }));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    // From View the file is refused with the reason, and the frame stays in View.
    prompts.QueueAnswer(IDOK);
    // Here the refusal comes from the rule on the entry, before any session is opened, which is
    // why the frame is still in View afterwards.
    EXPECT_FALSE(m_viewer->StartDevelopMode());
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(prompts.Questions()[0].text.empty());
    EXPECT_FALSE(m_viewer->m_inEditMode);
    // A catalogue that does not know the pages lets the file through; its picture still says why.
    GetViewerCommandHooks().sessionSupports = [](const DirEntryRefCountPtr&, int) { return true; };
    prompts.QueueAnswer(IDOK);
    EXPECT_FALSE(m_viewer->StartDevelopMode());
    // The prompt service keeps all its questions, so the counts run up over the three attempts and
    // each check reads the newest entry.
    ASSERT_EQ(prompts.Questions().size(), 2u);
    const std::u16string several = orquil::lang::LoadString(22107);
    EXPECT_EQ(prompts.Questions()[1].text,
              several.empty() ? u"This file holds several pages. Only a single picture can be developed." : several);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    // Puts the fixture's rule back. It lets the file into Edit and refuses it for Develop, which
    // the third attempt needs.
    GetViewerCommandHooks().sessionSupports = [](const DirEntryRefCountPtr& entry, int mode) {
        return !(mode == 1 && entry->GetPath().ends_with(u".tif"));
    };
    ASSERT_TRUE(m_viewer->StartEditMode());
    prompts.QueueAnswer(IDOK);
    EXPECT_FALSE(m_viewer->StartDevelopMode());
    ASSERT_EQ(prompts.Questions().size(), 3u);
    EXPECT_EQ(prompts.Questions()[2].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_FALSE(prompts.Questions()[2].text.empty());
    // The refusal must not cost the user the session: Edit goes on as it was and just the switch
    // is turned down.
    EXPECT_TRUE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerDevelopCompletionTest, TheRadialFeatherAndTheFramesToolNotificationsReachTheDrawingTool)
{
    // A tool that keeps the host commands it is given, with their values.
    class CountingTool : public CDrawingTool {
    public:
        // The controller owns the tool, so the tool writes into a list that belongs to the test
        // and can be read without reaching the tool.
        CountingTool(IDrawingToolHostApp* host, std::vector<std::pair<int, int>>& heard)
            : CDrawingTool(host, kLineTool), m_heard(heard)
        {
        }
        void OnHostCommand(int code, void* data) override
        {
            // Each command is kept as its code and the int its data points to, with -1 standing
            // for no data. This holds for the commands sent here; other data must not be read as
            // an int.
            m_heard.emplace_back(code, data ? *static_cast<const int*>(data) : -1);
        }

    private:
        std::vector<std::pair<int, int>>& m_heard;
    };
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopDlg* sheet = m_viewer->GetDevelopSheet();
    CDevelopPage* page = sheet ? sheet->GetPage() : nullptr;
    CDrawingToolController* tools = m_viewer->GetDrawingTools();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(tools, nullptr);
    std::vector<std::pair<int, int>> heard;
    // Replaces the controller's way of making tools, so selecting any kind gives the counting one.
    // It has to be set before the selection, which is when the tool is made.
    tools->makeTool = [&](int, IDrawingToolHostApp* host) { return std::make_unique<CountingTool>(host, heard); };
    tools->SelectDrawingTool(kLineTool, 0);
    ASSERT_NE(tools->GetTool(), nullptr);

    // The radial gradient's feather slider on the Tune tab.
    page->GetTab(CDevelopPage::kTune)->SetSelectiveAdjustmentMode(CDevelopSAGroup::kRadialGradients, true);
    CDevelopSAGroup* group = page->GetTab(CDevelopPage::kTune)->GetSelectiveGroup(CDevelopSAGroup::kRadialGradients);
    ASSERT_NE(group, nullptr);
    auto* radial = dynamic_cast<CRadialGradientControlsDlg*>(group->GetToolControls());
    ASSERT_NE(radial, nullptr);
    // Switching the kind on tells the tool the feather the slider shows.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(3, radial->GetFeatherValue()));
    heard.clear();
    radial->SetFeatherValue(72);
    radial->SendFeather();
    ASSERT_EQ(heard.size(), 1u);
    // One entry for setting and sending together, so the new value reaches the tool once.
    EXPECT_EQ(heard[0], std::make_pair(3, 72));

    // The frame's other two notifications, as the session's host receives them.
    heard.clear();
    IHostAppCB* host = m_viewer->GetEditManager()->GetHost();
    ASSERT_NE(host, nullptr);
    host->ExecuteHostAction(14, 0, 0);
    host->ExecuteHostAction(21, 0, 0);
    host->ExecuteHostAction(18, 0, 0); // a query, not a command
    // Action 14 arrives as command 0 and action 21 as command 2, both with the value 0. Action 18
    // leaves no entry.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));
    // Lets go of the tool while the list it writes to still exists, and then removes the maker,
    // which refers to locals of this test.
    tools->SelectDrawingTool(kNoTool, 0);
    tools->makeTool = nullptr;
}

TEST_F(ViewerDevelopCompletionTest, DoneOverEditsKeepsThemWithTheFileAndLeavesNothingToAskAbout)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    // A step applied in Edit: the session and the frame hold the darker picture.
    CEditMgr* session = m_viewer->GetEditManager();
    // Works on a copy, since halving the bytes in place would change the session's own picture
    // behind its back.
    const CDIBPtr darker = CDIBFactory::Acquire()->CopyDIB(session->GetImage());
    for (std::size_t i = 0; i < darker->GetImageSize(); ++i)
        darker->GetBits()[i] /= 2;
    session->SetImage(darker, CDIBPtr(), 0, 0);
    // The edit has to be made known to the frame as well as to the session. Without this call the
    // frame would have no step to clear after Done, and the checks on the undo count would prove
    // nothing.
    ASSERT_TRUE(m_viewer->ApplyViewEdit(darker, CString(u"Darker")));
    const int edited = MeanOf(darker);
    ASSERT_NE(DevelopBrighter(), nullptr);
    session->Apply(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->m_inDevelopMode; }));
    ASSERT_TRUE(m_viewer->m_inEditMode);
    // The file holds the edit developed; its untouched copy is kept.
    EXPECT_TRUE(FileBytes(KeptOriginal("p1.jpg")) == m_before);
    // Compared with the darkened picture, not with the file as it was: the brightening was made on
    // top of the edit.
    EXPECT_GT(MeanOf(session->GetImage()), edited + 10);
    EXPECT_EQ(m_viewer->GetUndoCount(0), 0);
    EXPECT_FALSE(m_viewer->IsModifiedInView());
    // Nothing is asked on leaving the picture, and nothing written again.
    const std::string written = FileBytes(m_dir.path() / "p1.jpg");
    m_viewer->ExitEditMode(0);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    // Any result but 0 lets the frame leave the picture. Both kinds of question are watched, the
    // general prompt and the develop one, and neither may come up.
    EXPECT_NE(m_viewer->ConfirmLeaveImage(0), 0);
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == written);
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(ViewerDevelopCompletionTest, GoingOnInEditTakesThePagesChangesAsAnUnsavedEdit)
{
    const int before = MeanOfShown();
    for (const bool fromEdit : {true, false}) {
        SCOPED_TRACE(fromEdit ? "Develop entered from Edit" : "Develop entered from View");
        // The list of questions belongs to the fixture and lasts through both turns, so it is
        // emptied to count this turn alone.
        m_asked.clear();
        if (fromEdit)
            ASSERT_TRUE(m_viewer->StartEditMode());
        ASSERT_NE(DevelopBrighter(), nullptr);
        m_viewer->RunCommand(VIEWER_EDITMODE);
        // Lets queued events run before the checks, so that a write or a question set off by the
        // switch would have shown itself.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(m_viewer->m_inEditMode);
        EXPECT_FALSE(m_viewer->m_inDevelopMode);
        // Edit goes on with the developed picture, as one step to take back or save.
        const CDIBPtr edited = m_viewer->GetEditManager()->GetImage();
        ASSERT_TRUE(edited.IsValid());
        EXPECT_GT(MeanOf(edited), before + 10);
        // Exactly one step, however many changes were made on the page, so a single undo goes back
        // to the picture from before Develop.
        EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
        // Nothing is written on the way, and nothing asked.
        EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == m_before);
        EXPECT_FALSE(fs::exists(KeptOriginal("p1.jpg")));
        EXPECT_TRUE(m_asked.empty());
        // Out of the session it is the picture's unsaved change: leaving the picture asks.
        m_viewer->ExitEditMode(0);
        ASSERT_FALSE(m_viewer->m_inEditMode);
        EXPECT_TRUE(m_viewer->IsModifiedInView());
        EXPECT_GT(MeanOfShown(), before + 10);
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        // The No answer drops the edit. That leaves p1.jpg as it was on disk, which the next turn
        // needs for its comparison with the first measurement.
        prompts.QueueAnswer(IDNO);
        EXPECT_NE(m_viewer->ConfirmLeaveImage(0), 0);
        EXPECT_EQ(prompts.Questions().size(), 1u);
        EXPECT_FALSE(m_viewer->IsModifiedInView());
        EXPECT_TRUE(FileBytes(m_dir.path() / "p1.jpg") == m_before);
        // The second turn gets a frame of its own, with no session or undo history from the first.
        ASSERT_NO_FATAL_FAILURE(MakeViewer());
    }
}

} // namespace
} // namespace orquil::test
