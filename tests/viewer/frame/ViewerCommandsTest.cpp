// The viewer's file, clipboard, open and close, desktop, stepping, window and zoom commands over
// folders of real pictures and a real data manager, with scripted dialogs, keys and prompts.

#include "viewer/Viewer.h"

#include "browser/FileListCommandServices.h"
#include "browser/FileListDropServices.h"
#include "browser/UpdateTypes.h"
#include "core/ui/WindowState.h"
#include "shell/services/IShellDataManager.h"
#include "browser/CInfoPalette.h"
#include "shell/services/COrquilUsageTracker.h"
#include "shell/services/RenameFileDialog.h"
#include "shell/services/ShellConstants.h"
#include "core/ThreadLib.h"
#include "edit/CEditMgr.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopDlg.h"
#include "edit/CViewTabManager.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/MetadataTemplate.h"
#include "metadata/CMetadataHandler.h"
#include "imageio/COriginalsController.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "viewer/periphery/ViewerOutput.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "imageio/CFileOperation.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "options/GeneralOptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "plugins/CX_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "tests/viewer/MultiPageTiff.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/DeletedEntriesRecorder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/StatusTaskPaneClick.h"
#include "ui/bars/COrquilStatusBar.h"
#include "browser/ShellContextMenu.h"
#include "core/CFeatureTable.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "ui/plugins/PlugInSettingsSheet.h"
#include "viewer/CZoomToDlg.h"
#include "viewer/commands/ViewerCommandHooks.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/overlays/CTextOverlaysDlg.h"
#include "viewer/tools/ViewToolCommands.h"
#include "imageview/ImageView.h"
#include "manage/CSecondMonitorBar.h"
#include "panes/CMagnifyBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// The program's interfaces take UTF-16 paths while std::filesystem gives bytes, so expected and
// actual paths in these tests both pass through this one conversion and can be compared as plain
// strings.
std::u16string U16(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

using orquil::test::PumpUntil;

/// The data side the frame asks for entries: a real data manager over a new catalogue.
class DataSide final : public IShellDataManager {
public:
    // Keeps a plain pointer and owns nothing. The manager has to outlive this object, which is why
    // TearDown resets m_data before m_manager.
    explicit DataSide(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }
    // Hands the lookup to the same manager the tests use directly, so an entry the viewer asks for
    // and an entry a test asks for come from one catalogue.
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return m_manager->GetDirEntryFromPath(path, {});
    }

private:
    CDataManager* m_manager;
};

// Writes the desktop setting that hides known file extensions, 1 to hide and 0 to show. The rename
// test relies on it: with 1 the dialog is offered "photo", with 0 "photo.jpg". The assertion
// inside leaves this helper alone when it fails, so the calling test carries on.
void SetHideFileExt(DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// Gives each test a fresh temporary tree (main with a.jpg, b.jpg and c.jpg, other with q.jpg, an
// empty target), a data manager over a new catalogue and a viewer that is laid out and on screen.
// Prompts, key states, hooks and the data home are process-wide, so whatever SetUp replaces,
// TearDown has to put back for the next test.
class ViewerCommandsTest : public ::testing::Test {
protected:
    // The order matters. The data home is redirected before the manager and viewer exist, the
    // pictures are written before a test can open them, and the viewer is built last because it is
    // handed raw pointers to the options and the data side.
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        // An optional keeps "not set" apart from "set to an empty text"; TearDown unsets the
        // variable in the first case and restores the text in the second.
        m_savedDataHome = dataHome ? std::optional<std::string>(dataHome) : std::nullopt;
        // Points the user's data folder into the temporary folder, so files deleted to the Trash
        // land where TrashFiles() looks and not in the real Trash of whoever runs the tests.
        setenv("XDG_DATA_HOME", (m_dir.path() / "data").c_str(), 1);
        fs::create_directories(Main());
        fs::create_directories(Other());
        fs::create_directories(Target());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            WriteTestJpeg(Main() / name, 64, 48, name[0]);
        WriteTestJpeg(Other() / "q.jpg", 64, 48, 9);
        m_manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        m_data = std::make_unique<DataSide>(m_manager.get());
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        // The viewer receives the address of m_secondMonitor, not its value. The slot is null here
        // and can be filled later, as the last test does, without building the viewer again.
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), m_data.get(), nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        // Until the first layout the view area has no width. Zoom tests divide by that area and
        // fit pictures into it, so no test may start before it is real.
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetViewArea().cx > 0; }));
        // From here questions go to the scripted service. A test queues the answer it expects to
        // be needed and counts Questions() before and after a command to see whether the user was
        // asked.
        orquil::window::SetPromptService(&m_prompts);
        // Key states come from m_keys instead of the keyboard: a virtual-key code in the set reads
        // as 0x8000, the high bit that marks a key as down, and one outside it as 0. The lambda
        // holds this fixture's address, so TearDown must remove it.
        orquil::widgets::SetKeyStateProvider(
            [this](int key) -> SHORT { return m_keys.count(key) ? static_cast<SHORT>(0x8000) : 0; });
        // The paste folder belongs to the class and not to one viewer, so a folder left by an
        // earlier test would otherwise decide where this test's pasted pictures go.
        Viewer::PasteFolder().clear();
        SetHideFileExt(0);
    }
    // Runs after the test body has returned. The hooks go first, because their lambdas may refer
    // to locals of the body that no longer exist. Then the viewer goes before the options, the
    // data side and the manager it has pointers to.
    void TearDown() override
    {
        GetViewerCommandHooks() = {};
        orquil::widgets::SetKeyStateProvider({});
        // A key a test left down would stay held for the tests after it.
        QTest::keyRelease(m_viewer.get(), Qt::Key_Shift);
        QTest::keyRelease(m_viewer.get(), Qt::Key_Control);
        orquil::window::SetPromptService(nullptr);
        m_viewer.reset();
        m_options.reset();
        m_data.reset();
        m_manager.reset();
        QGuiApplication::clipboard()->clear();
        Viewer::PasteFolder().clear();
        if (m_savedDataHome)
            setenv("XDG_DATA_HOME", m_savedDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    fs::path Main() const { return m_dir.path() / "main"; }
    fs::path Other() const { return m_dir.path() / "other"; }
    fs::path Target() const { return m_dir.path() / "target"; }
    // The layout of the desktop Trash is a "files" folder under "Trash" in the data home; SetUp
    // made the data home the "data" folder of this tree.
    fs::path TrashFiles() const { return m_dir.path() / "data" / "Trash" / "files"; }

    // Names one file but asks for the whole folder through ViewAll: opening main/b.jpg gives the
    // list a.jpg, b.jpg, c.jpg with b.jpg shown. Use OpenFiles when the list must hold exactly the
    // given files.
    bool OpenFolder(const fs::path& file, int mode = ViewerOpenRequest::Replace)
    {
        const std::vector<std::u16string> paths = {U16(file)};
        ViewerOpenRequest request;
        // The request stores the address of the vector, so the vector has to live until
        // OnOpenRequest returns.
        request.paths = &paths;
        request.listMode = mode;
        request.flags = ViewerOpenRequest::ViewAll;
        return m_viewer->OnOpenRequest(request);
    }
    /// Three camera-sized pictures in place of the list, the first shown.
    bool OpenThreeLarge()
    {
        // At 2400 x 1800 the pictures are far larger than the 800 x 600 window, so a fitted decode
        // and a full-size decode differ clearly in width. The digit in the name (name[3]) gives
        // each file its own last argument.
        for (const char* name : {"big1.jpg", "big2.jpg", "big3.jpg"})
            WriteTestJpeg(m_dir.path() / name, 2400, 1800, name[3]);
        return OpenFiles({m_dir.path() / "big1.jpg", m_dir.path() / "big2.jpg", m_dir.path() / "big3.jpg"});
    }
    /// The width the picture read ahead was decoded at; -1 while none is whole.
    int AheadWidth() const
    {
        Image* ahead = m_viewer->GetNextImage();
        // The page is asked for only once the decode is complete, so a half-read picture gives -1
        // and cannot be taken for one decoded at a small size.
        Image::Page* page = ahead && ahead->IsDecodeComplete() ? ahead->GetPage(ahead->GetCurrentPage()) : nullptr;
        return page ? page->decodedWidth : -1;
    }
    // Opens exactly these files in this order and shows the one at the given index. Without
    // ViewAll the neighbours in the folder stay out of the list, which makes the expected names
    // easy to state.
    bool OpenFiles(const std::vector<fs::path>& files, int index = 0)
    {
        std::vector<std::u16string> paths;
        for (const fs::path& file : files)
            paths.push_back(U16(file));
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = index;
        return m_viewer->OnOpenRequest(request);
    }
    // The viewer's list in its own order, cut down to file names. Folders are lost here, so a test
    // that cares where a file lies has to check the disk or the full path as well.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        const CDirRefTable& entries = m_viewer->GetEntries();
        for (int i = 0; i < entries.GetCount(); ++i)
            names.push_back(fs::path(orquil::text::Utf16ToUtf8(entries.GetAt(i)->GetPath())).filename().string());
        return names;
    }
    // An empty text stands for "no picture on view", so a comparison with a file name simply fails
    // instead of reading through a null entry.
    std::string Current() const
    {
        const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
        return entry.IsNull() ? std::string() : fs::path(orquil::text::Utf16ToUtf8(entry->GetPath())).filename().string();
    }
    // Runs the callback with the options locked and releases them on return. If the lock gives
    // null the callback is skipped without a word, so a test that reads a value this way should
    // start its variable at something other than the value it expects.
    template <class Use> void ViewerOptions(Use&& use)
    {
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            use(*viewer);
    }
    template <class Use> void FileOptions(Use&& use)
    {
        auto guard = m_options->GetFileOperationOptions().GetGuard();
        if (CFileOperationOptions* ops = guard.Lock())
            use(*ops);
    }
    // Returns {enabled, checked}. Both start as false, and a command the viewer does not know also
    // fails the test here, so an unknown command cannot pass for a greyed one.
    std::pair<bool, bool> State(WORD command)
    {
        bool enabled = false;
        bool checked = false;
        EXPECT_TRUE(m_viewer->GetViewerCommandState(command, enabled, checked)) << command;
        return {enabled, checked};
    }
    ImageView* View() const { return m_viewer->GetImageViewWnd()->GetView(); }

#ifdef ZELSTD_PLUGIN_PATH
    // As the first of the fixture's own members it is built before the viewer and destroyed after
    // it, so the decoders are there for as long as pictures may be open.
    DecoderPlugIns m_plugIns;
#endif
    ScopedTempDir m_dir;
    std::optional<std::string> m_savedDataHome;
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<DataSide> m_data;
    std::unique_ptr<COptions> m_options;
    // Null except in the test of the second monitor window, which creates the bar, and whose
    // clean-up object deletes it and clears the slot before the viewer goes.
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    orquil::window::CScriptedPromptService m_prompts;
    // Virtual-key codes that count as held. The set stays as it is until it is changed, so a test
    // with several cases assigns it anew for each of them.
    std::set<int> m_keys;
};

// ---- File commands ----

TEST_F(ViewerCommandsTest, DeleteGoesToTheTrashOrForGoodByOptionAndKeys)
{
    // One row of the delete table: the two options, the keys held, the answer given to the
    // question, and what must be true of the file and the Trash afterwards.
    struct Case {
        const char* what;
        DWORD useTrash;
        DWORD confirm;
        std::set<int> keys;
        int answer; // 0: no question expected
        bool gone;
        bool inTrash;
    };
    // Three decisions are crossed here. Ctrl skips the question, Shift goes past the Trash even
    // when the option turns it on, and an option can switch off either the Trash or the question.
    // In the second row Shift and Ctrl are held together: no question is asked and b.jpg is gone
    // without a copy in the Trash.
    const Case cases[] = {
        {"Ctrl asks nothing, to the Trash", 1, 1, {VK_CONTROL}, 0, true, true},
        {"Shift with the Trash on deletes for good", 1, 1, {VK_SHIFT, VK_CONTROL}, 0, true, false},
        {"without the Trash every delete is for good", 0, 1, {VK_CONTROL}, 0, true, false},
        {"asked and confirmed", 1, 1, {}, IDYES, true, true},
        {"asked and refused", 1, 1, {}, IDNO, false, false},
        {"no confirmation by option", 1, 0, {}, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the whole Trash, records included, since b.jpg is deleted in several rows; the
        // copy left by an earlier row would make the inTrash check pass for the wrong reason.
        fs::remove_all(TrashFiles().parent_path());
        WriteTestJpeg(Main() / "b.jpg", 64, 48, 2);
        ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
        ASSERT_EQ(Current(), "b.jpg");
        FileOptions([&](CFileOperationOptions& ops) {
            ops.UseRecycleBin = c.useTrash;
            ops.ConfirmDelete = c.confirm;
        });
        m_keys = c.keys;
        // The service keeps the questions of earlier rows, so the check below works with the
        // difference: 1 more where an answer was queued, 0 more elsewhere.
        const std::size_t asked = m_prompts.Questions().size();
        // An answer is queued only where a question is expected. One left unused would wait in the
        // queue and answer the question of a later row.
        if (c.answer)
            m_prompts.QueueAnswer(c.answer);
        EXPECT_EQ(m_viewer->RunCommand(VIEWER_EDIT_DELETE), true);
        EXPECT_EQ(m_prompts.Questions().size() - asked, c.answer ? 1u : 0u);
        EXPECT_EQ(!fs::exists(Main() / "b.jpg"), c.gone);
        EXPECT_EQ(fs::exists(TrashFiles() / "b.jpg"), c.inTrash);
        if (c.gone) {
            // With b.jpg gone from a, b, c the view moves on to the successor c.jpg, not back to
            // a.jpg.
            EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
            EXPECT_EQ(Current(), "c.jpg");
        } else {
            EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
            EXPECT_EQ(Current(), "b.jpg");
            // Refusing must leave the picture on view as well as the file on disk, so the image is
            // checked in addition to the list.
            EXPECT_NE(m_viewer->GetCurrentImage(), nullptr);
        }
    }
}

TEST_F(ViewerCommandsTest, AFileThatWentIsAskedAboutBeforeItIsShownOrEdited)
{
    // Remembers whether another test had loaded the texts already. The bundle is unloaded at the
    // end only if it was loaded here, which leaves the process as it was found.
    const bool loaded = orquil::lang::IsBundleLoaded();
    if (!loaded)
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    orquil::test::DeletedEntriesRecorder recorder;
    WriteTestJpeg(Main() / "d.jpg", 64, 48, 4);
    ASSERT_TRUE(OpenFiles({Main() / "b.jpg", Main() / "c.jpg", Main() / "d.jpg"}));
    ASSERT_EQ(Current(), "b.jpg");
    // Takes the number of questions asked before the step, so exactly one new question is
    // required. A failed assertion ends this lambda and not the test around it.
    const auto expectQuestion = [this](std::size_t asked, const fs::path& file) {
        const auto questions = m_prompts.Questions();
        ASSERT_EQ(questions.size(), asked + 1);
        const auto& question = questions.back();
        EXPECT_NE(question.text.find(U16(file)), std::u16string::npos) << "the question names the file";
        EXPECT_EQ(question.caption, orquil::lang::LoadString(10544));
        // Masks out the bits that matter: the question must offer Yes and No, with No as the
        // default button, so a careless Enter does not drop the entry. Other bits, such as an
        // icon, are left unchecked.
        EXPECT_EQ(question.type & (MB_YESNO | MB_DEFBUTTON2), static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
    };
    // Stepping onto a picture whose file went: the user is asked whether the catalogue should stop
    // listing it; either way it leaves the viewer's list, and only a Yes tells every list that it is gone.
    struct Step {
        const char* what;
        const char* gone;
        int answer;
        bool next;
        std::vector<std::string> left;
    };
    // The second step builds on the first. From b, c, d with b.jpg shown, c.jpg vanishes and Next
    // lands on d.jpg, leaving b, d. Then b.jpg vanishes and Previous has nowhere to go, leaving
    // d.jpg alone and still shown.
    const Step steps[] = {
        {"kept by the catalogue", "c.jpg", IDNO, true, {"b.jpg", "d.jpg"}},
        {"let go by the catalogue", "b.jpg", IDYES, false, {"d.jpg"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::u16string path = U16(Main() / step.gone);
        recorder.Clear();
        // The file is removed behind the viewer's back, so the list still names it when the step
        // is taken. That is the situation the question is for.
        fs::remove(Main() / step.gone);
        const std::size_t asked = m_prompts.Questions().size();
        m_prompts.QueueAnswer(step.answer);
        if (step.next)
            m_viewer->OnNext();
        else
            m_viewer->OnPrevious();
        expectQuestion(asked, Main() / step.gone);
        EXPECT_EQ(Names(), step.left);
        EXPECT_EQ(Current(), "d.jpg");
        // On Yes the recorder must have heard exactly this path, on No nothing at all; the
        // viewer's own list shrinks in both cases and so cannot tell the two apart.
        const std::vector<std::u16string> gone = step.answer == IDYES ? std::vector{path} : std::vector<std::u16string>{};
        EXPECT_EQ(recorder.Deleted(), gone);
    }
    // Edit and Develop do not start on a picture whose file went.
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // The picture is fully decoded before its file goes, so a refusal to start below comes from
    // the missing file and not from a decode that is still running.
    fs::remove(Main() / "d.jpg");
    struct Session {
        const char* name;
        std::function<BOOL()> start;
    };
    const Session sessions[] = {
        {"Edit", [this] { return m_viewer->StartEditMode(); }},
        {"Develop", [this] { return m_viewer->StartDevelopMode(); }},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.name);
        const std::size_t asked = m_prompts.Questions().size();
        // Both sessions are answered with No, and both must ask. The refusal in Edit does not
        // settle the matter for Develop.
        m_prompts.QueueAnswer(IDNO);
        EXPECT_FALSE(session.start());
        EXPECT_FALSE(m_viewer->m_inEditMode);
        expectQuestion(asked, Main() / "d.jpg");
    }
    if (!loaded)
        orquil::lang::UnloadBundle();
}

TEST_F(ViewerCommandsTest, DeleteRunsThroughTheCurrentEntrysOwnFolder)
{
    // The first entry has no folder of its own (as a list handed over from outside may have);
    // the current one lies in another folder, which must run the delete.
    CDirRefTable entries;
    entries.Add(MakeDirEntry(std::make_shared<CAsset>(U16(Main() / "a.jpg"), DirEntryRefCountPtr(),
                                                      DirEntryRefCountPtr(), nullptr, false, false),
                             DirEntryRefCountPtr(), nullptr));
    // This entry comes from the manager and therefore knows its folder, unlike the hand-made one
    // before it. At index 1 it is the entry on view, so a delete that took its folder from the
    // head of the list would fail here.
    entries.Add(m_manager->GetDirEntryFromPath(U16(Other() / "q.jpg"), {}));
    ASSERT_TRUE(m_viewer->OpenEntries(entries, 1, 0, 0, 1));
    ASSERT_EQ(Current(), "q.jpg");
    m_keys = {VK_CONTROL};
    EXPECT_TRUE(m_viewer->OnEditDelete());
    EXPECT_FALSE(fs::exists(Other() / "q.jpg"));
    EXPECT_TRUE(fs::exists(Main() / "a.jpg"));
    EXPECT_EQ(Names(), std::vector<std::string>{"a.jpg"});
}

// A slide show needs somewhere to step to. Deleting one of two pictures leaves a single one and
// the show must stop; deleting one of three leaves two and it must go on.
TEST_F(ViewerCommandsTest, DeleteInATwoEntrySlideShowLeavesItStopped)
{
    struct Case {
        std::vector<const char*> files;
        bool runsAfter;
    };
    for (const Case& c : {Case{{"a.jpg", "b.jpg"}, false}, Case{{"a.jpg", "b.jpg", "c.jpg"}, true}}) {
        // The delete of the first case took a file off the disk, so whatever is missing is written
        // again before the next list is opened.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            if (!fs::exists(Main() / name))
                WriteTestJpeg(Main() / name, 64, 48, 1);
        std::vector<fs::path> files;
        for (const char* name : c.files)
            files.push_back(Main() / name);
        ASSERT_TRUE(OpenFiles(files));
        m_viewer->StartSlideShow();
        ASSERT_TRUE(m_viewer->IsSlideShowRunning());
        m_keys = {VK_CONTROL};
        EXPECT_TRUE(m_viewer->OnEditDelete());
        EXPECT_EQ(m_viewer->IsSlideShowRunning(), c.runsAfter) << c.files.size();
        // Ends the show that the three-picture case leaves running, so that it does not go on
        // stepping into the tear-down.
        m_viewer->StopSlideShow();
    }
}

// The render lets events through while it works, so a Delete key can arrive in the middle of it.
// The test presses the command from inside the render and checks that the picture, its file and
// the Develop session are all still there afterwards.
TEST_F(ViewerCommandsTest, DeletePressedWhileTheDevelopPreviewRendersOnlyRendersItAgain)
{
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    // Each look at the clock is a while later, so the render lets events through at once.
    std::int64_t now = 0;
    // Each reading of the clock moves it on by 200, so the render believes that much time has
    // passed and calls the pump without any real waiting.
    session->SetClock([&] { return now += 200; });
    m_keys = {VK_CONTROL};
    int pressed = 0;
    bool stayed = false;
    // Called whenever the render lets events through. Only the first call can press Delete, and
    // only while a render is running. In other calls the pump returns at once, and "stayed" keeps
    // its false unless the file was seen right after the press.
    session->SetPump([&] {
        if (pressed++ > 0 || !session->IsRendering())
            return;
        m_viewer->RunCommand(VIEWER_EDIT_DELETE);
        stayed = fs::exists(Main() / "b.jpg");
    });
    CDevelopGroup* exposure = page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure");
    ASSERT_NE(exposure, nullptr);
    exposure->MoveSlider(27288, 100);
    // Drives the session by hand: each round asks for a preview and runs its timer, until the pump
    // has been called and the page reports its render status as 1.
    EXPECT_TRUE(PumpUntil([&] {
        session->RequestPreview(1, 0, 0, 0);
        session->OnTimer(1);
        return pressed > 0 && page->GetRenderStatus() == 1;
    }));
    // The pump refers to locals of this test, so it is taken out of the session as soon as it has
    // served.
    session->SetPump({});
    EXPECT_GT(pressed, 0);
    EXPECT_TRUE(stayed) << "the file the render works on is not deleted";
    EXPECT_TRUE(fs::exists(Main() / "b.jpg"));
    EXPECT_EQ(Current(), "b.jpg");
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
    m_keys.clear();
    // Leaving the mode ends the session before this function returns; until then the session still
    // holds a clock that counts in a local variable.
    m_viewer->ExitEditMode(0);
}

// Edit mode with a tool open works on the picture on view: its file stays until the tool is
// closed, by key or menu, whatever the delete options say.
TEST_F(ViewerCommandsTest, ExportWaitsForTheOpenEditToolToClose)
{
    // An export runner that does nothing, so asking for the state cannot start a real export.
    // TearDown clears the command hooks but not these output hooks, which is why the test removes
    // it again itself.
    orquil::viewer::GetViewerOutputHooks().exportImages = [](Viewer&, orquil::viewer::ViewerExportRequest&) {
        return 0;
    };
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // Asks the menu state afresh on each call, starting from false, so the three checks below see
    // the state at their own moment: before Edit, in Edit without a tool, and with a tool open.
    const auto exportable = [&] {
        bool enabled = false;
        bool checked = false;
        m_viewer->GetMenuCommandState(orquil::viewer::VIEWER_FILE_EXPORT, enabled, checked);
        return enabled;
    };
    EXPECT_TRUE(exportable());
    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_TRUE(exportable()) << "Edit mode without a tool";
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    EXPECT_FALSE(exportable()) << "the open tool's work is not on the picture yet";
    orquil::viewer::GetViewerOutputHooks().exportImages = {};
}

TEST_F(ViewerCommandsTest, DeleteWaitsForTheOpenEditToolToClose)
{
    struct Case {
        const char* what;
        bool toolOpen;
        bool gone;
    };
    // An open tool is the one difference between the rows. Edit mode on its own does not hold the
    // file back; a tool with unfinished work does.
    const Case cases[] = {
        {"Edit mode without a tool deletes", false, true},
        {"Edit mode with a tool open keeps the file", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!fs::exists(Main() / "b.jpg"))
            WriteTestJpeg(Main() / "b.jpg", 64, 48, 2);
        ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
        ASSERT_TRUE(m_viewer->StartEditMode());
        CEditMgr* session = m_viewer->GetEditManager();
        ASSERT_NE(session, nullptr);
        if (c.toolOpen)
            ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
        bool enabled = false;
        bool checked = false;
        ASSERT_TRUE(m_viewer->GetViewerCommandState(VIEWER_EDIT_DELETE, enabled, checked));
        // The state must tell the same story as the command: greyed exactly where the delete that
        // follows leaves the file on the disk.
        EXPECT_EQ(enabled, c.gone);
        // Ctrl keeps the question away, so a file that stays in the second row was kept by the
        // open tool and not by an unanswered prompt.
        m_keys = {VK_CONTROL};
        m_viewer->RunCommand(VIEWER_EDIT_DELETE);
        EXPECT_EQ(!fs::exists(Main() / "b.jpg"), c.gone);
        if (!c.gone)
            EXPECT_EQ(Current(), "b.jpg");
        m_keys = {};
        // A delete may already have ended the session, so the mode is looked at first. If a tool
        // is still open it is closed before the mode is left.
        if (m_viewer->m_inEditMode) {
            if (session->GetSheet())
                session->CloseTool(0);
            m_viewer->ExitEditMode(0);
        }
    }
}

// An open Edit tool holds work for the picture on view: no step leaves that picture; next and
// previous say so by being off.
TEST_F(ViewerCommandsTest, NoStepLeavesThePictureWhileAnEditToolIsOpen)
{
    WriteTestJpeg(Main() / "d.jpg", 64, 48, 4);
    // Four pictures with the second one shown leave room on both sides: without an open tool first
    // and previous would go to a.jpg, next to c.jpg and last to d.jpg. Staying on b.jpg is
    // therefore never just a lack of somewhere to go.
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "b.jpg", Main() / "c.jpg", Main() / "d.jpg"}, 1));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_EQ(Current(), "b.jpg");
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    struct Case {
        const char* what;
        WORD command;
        bool greyed; // next and previous say it in their state; the others only refuse
    };
    const Case cases[] = {
        {"first", VIEWER_VIEW_FIRST, false},
        {"last", VIEWER_VIEW_LAST, false},
        {"slideshow next", VIEWER_VIEW_SSNEXT, false},
        {"slideshow previous", VIEWER_VIEW_SSPREV, false},
        {"next", NEXTIMAGE, true},
        {"previous", PREVIMAGE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true, so the false expected for next and previous has to come from the
        // viewer's answer.
        bool enabled = true;
        bool checked = false;
        ASSERT_TRUE(m_viewer->GetViewerCommandState(c.command, enabled, checked));
        if (c.greyed)
            EXPECT_FALSE(enabled);
        // The command is run whatever its state says, as a key press can do; the refusal has to
        // sit in the command itself and not in the greyed menu item.
        m_viewer->RunCommand(c.command);
        EXPECT_EQ(Current(), "b.jpg");
        EXPECT_NE(session->GetSheet(), nullptr);
    }
    // With the tool closed the steps come back.
    session->CloseTool(0);
    bool enabled = false;
    bool checked = false;
    ASSERT_TRUE(m_viewer->GetViewerCommandState(VIEWER_VIEW_LAST, enabled, checked));
    EXPECT_TRUE(enabled);
    m_viewer->ExitEditMode(0);
}

// The frame's first executed command builds the table of command names; asking a command's state
// does not.
TEST_F(ViewerCommandsTest, AnExecutedCommandBuildsTheCommandNames)
{
    for (const char* name : {"a.jpg", "b.jpg"})
        WriteTestJpeg(Main() / name, 64, 48, 1);
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "b.jpg"}));
    // Drops a table that earlier tests may have built, so the null check after the state query
    // says something about this query alone.
    ReleaseUsageTracker();
    bool enabled = false;
    bool checked = false;
    m_viewer->GetViewerCommandState(VIEWER_EDIT_DELETE, enabled, checked);
    EXPECT_EQ(GetUsageTracker(), nullptr);
    EXPECT_TRUE(m_viewer->RunCommand(NEXTIMAGE));
    const COrquilUsageTracker* names = GetUsageTracker();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->GetCount(), 536u);
    EXPECT_TRUE(m_viewer->RunCommand(PREVIMAGE));
    // The same pointer after a second command shows that the table is built once and then kept,
    // not built again for each command.
    EXPECT_EQ(GetUsageTracker(), names);
    ReleaseUsageTracker();
}

// A click on the status bar's pane of the background tasks opens the engine's task window.
TEST_F(ViewerCommandsTest, TheBackgroundTaskPaneOpensTheTaskWindow)
{
    // The helper clicks the task pane of this very bar and returns how often the task window came
    // up; a result of 1 rules out both a dead pane and a window opened twice.
    ASSERT_NE(m_viewer->GetStatusBar(), nullptr);
    EXPECT_EQ(orquil::test::TaskWindowShowsFromTaskPaneClicks(*m_viewer->GetStatusBar()), 1);
}

TEST_F(ViewerCommandsTest, TheFullScreenSlideshowTakesTheListAndStopsTheInFrameOne)
{
    for (const char* name : {"a.jpg", "b.jpg"})
        WriteTestJpeg(Main() / name, 64, 48, 1);
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "b.jpg"}));
    int entries = -1;
    // Takes the place of the full-screen show and records the length of the list it is given.
    // Starting at -1, "entries" also shows whether the runner was called at all.
    Viewer::SetSlideShowRunner([&](QWidget* frame, const CDirRefTable& list, bool configure) {
        EXPECT_EQ(frame, m_viewer.get());
        EXPECT_FALSE(configure);
        entries = list.GetCount();
        return true;
    });
    // The show inside the frame is running when the command arrives, so the check further down
    // proves that it was stopped and did not simply never start.
    m_viewer->StartSlideShow();
    EXPECT_TRUE(m_viewer->RunCommand(VIEWER_TOOLS_SLIDESHOW));
    EXPECT_EQ(entries, 2);
    EXPECT_FALSE(m_viewer->IsSlideShowRunning());
    // The runner is shared by all viewers and refers to locals of this test. TearDown does not
    // clear it, so it must go here.
    Viewer::SetSlideShowRunner({});
}

TEST_F(ViewerCommandsTest, RenameKeepsAHiddenExtensionAndRenamesTheSourceOnlyOnSuccess)
{
    std::ofstream(Main() / ".profile") << "settings";
    struct Case {
        const char* file;
        DWORD hide;
        std::u16string offered;
        int selectBase;
        std::u16string typed;
        const char* result; // null: the rename fails and the file keeps its name
    };
    // With extensions hidden the dialog offers "photo" and the ending is added to what was typed.
    // "holiday.jpg" already carries it and stays as it is, while "holiday.JPG" differs in case and
    // becomes "holiday.JPG.jpg". A name that starts with its only dot has no extension to hide.
    // The last row types 304 characters, more than a file system accepts for one name, so the
    // rename fails.
    const Case cases[] = {
        {"photo.jpg", 1, u"photo", 0, u"holiday", "holiday.jpg"},
        {"photo.jpg", 1, u"photo", 0, u"holiday.JPG", "holiday.JPG.jpg"},
        {"photo.jpg", 1, u"photo", 0, u"holiday.jpg", "holiday.jpg"},
        {"photo.jpg", 0, u"photo.jpg", 1, u"holiday.jpg", "holiday.jpg"},
        {".profile", 1, u".profile", 0, u"dotfile", "dotfile"},
        {"photo.jpg", 0, u"photo.jpg", 1, std::u16string(300, u'x') + u".jpg", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " -> " + orquil::text::Utf16ToUtf8(c.typed.substr(0, 20)));
        // Clears the names a rename may produce, so a file left by an earlier row can neither
        // block this rename nor make it look successful.
        for (const char* leftover : {"holiday.jpg", "holiday.JPG.jpg", "dotfile"})
            fs::remove(Main() / leftover);
        if (c.file == std::string("photo.jpg") && !fs::exists(Main() / "photo.jpg"))
            WriteTestJpeg(Main() / "photo.jpg", 64, 48, 4);
        if (c.file == std::string(".profile") && !fs::exists(Main() / ".profile"))
            std::ofstream(Main() / ".profile") << "settings";
        SetHideFileExt(c.hide);
        // The open call may answer no for ".profile", which is not a picture. The line after it
        // still demands that the file is the entry on view, which is all the rename needs.
        ASSERT_TRUE(OpenFiles({Main() / c.file}) || std::string(c.file) == ".profile");
        ASSERT_EQ(Current(), c.file);
        std::u16string offered;
        int selectBase = -1;
        // Plays the user: notes the name offered and whether the base name alone is to be
        // selected, then puts in the typed name. The record holds a pointer to the name, so
        // writing through it is how the answer gets back.
        GetViewerCommandHooks().renameDialog = [&](QWidget*, RenameFileRecord& record) -> INT_PTR {
            offered = *record.name;
            selectBase = record.selectBaseName;
            *record.name = c.typed;
            return IDOK;
        };
        // The failure message needs someone to press OK. In the rows that succeed nothing is
        // queued, as nothing may be asked.
        if (!c.result)
            m_prompts.QueueAnswer(IDOK);
        const std::size_t asked = m_prompts.Questions().size();
        m_viewer->RunCommand(VIEWER_EDIT_RENAME);
        // A failure is reported; a success asks nothing.
        EXPECT_EQ(m_prompts.Questions().size() - asked, c.result ? 0u : 1u);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(selectBase, c.selectBase);
        const std::string expected = c.result ? c.result : c.file;
        EXPECT_TRUE(fs::is_regular_file(Main() / expected));
        EXPECT_EQ(Current(), expected);
        // The open image remembers the file it came from. It has to follow a rename that worked
        // and keep the old path after one that failed, or later reads would go to a file that does
        // not exist. An entry that is no picture may have no image.
        if (Image* image = m_viewer->GetCurrentImage()) {
            EXPECT_EQ(std::u16string(image->GetSource()->GetName()), U16(Main() / expected));
        }
        if (c.result && std::string(c.result) != c.file) {
            EXPECT_FALSE(fs::exists(Main() / c.file));
        }
        // Gives the file its old name back, since the next row starts from photo.jpg again.
        if (c.result)
            fs::rename(Main() / c.result, Main() / c.file);
    }
}

TEST_F(ViewerCommandsTest, RenameHoldsTheBackgroundTasksWhileTheFileChangesItsName)
{
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    GetViewerCommandHooks().renameDialog = [](QWidget*, RenameFileRecord& record) -> INT_PTR {
        *record.name = u"renamed.jpg";
        return IDOK;
    };
    std::vector<std::string> steps;
    // Looks at the disk at the moment it is called, so each recorded step says whether the rename
    // had already happened when the engine was paused or resumed.
    const auto named = [this] { return fs::exists(Main() / "renamed.jpg") ? "renamed" : "not yet renamed"; };
    GetFileListCommandServices().pauseBackgroundEngine = [&] { steps.push_back(std::string("pause, ") + named()); };
    GetFileListCommandServices().resumeBackgroundEngine = [&] { steps.push_back(std::string("resume, ") + named()); };
    // The two service hooks refer to the locals above. The destructor takes them out on any way
    // out of the test, and it runs before those locals are destroyed because this object was
    // declared after them.
    struct Restore {
        ~Restore()
        {
            GetFileListCommandServices().pauseBackgroundEngine = {};
            GetFileListCommandServices().resumeBackgroundEngine = {};
        }
    } restore;
    m_viewer->RunCommand(VIEWER_EDIT_RENAME);
    // Exactly one pause before the rename and one resume after it. The other way round, a
    // background task could have the file open, or write to its old name, while the name changes.
    EXPECT_EQ(steps, (std::vector<std::string>{"pause, not yet renamed", "resume, renamed"}));
    EXPECT_EQ(Current(), "renamed.jpg");
}

TEST_F(ViewerCommandsTest, RenameCancelledChangesNothing)
{
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    // The dialog answers 0 rather than IDOK, and the name in the record is left as it was offered.
    GetViewerCommandHooks().renameDialog = [](QWidget*, RenameFileRecord&) -> INT_PTR { return 0; };
    m_viewer->RunCommand(VIEWER_EDIT_RENAME);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(fs::exists(Main() / "a.jpg"));
}

TEST_F(ViewerCommandsTest, TheTextOverlaysFollowAChangedCaptionOfTheShownPicture)
{
    // Removes the stored overlay settings, seven fields for each of the two lines, with names such
    // as "ViewerCaptionHeaderText". If the program's key does not exist there is nothing to
    // remove.
    const auto clearStored = [] {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_ALL_ACCESS, &key) != 0)
            return;
        for (const char16_t* line : {u"Header", u"Footer"})
            for (const char16_t* field :
                 {u"Text", u"Font", u"Color", u"ShowBackground", u"BackColor", u"HorzPos", u"Enabled"})
                RegDeleteValueW(key, (std::u16string(u"ViewerCaption") + line + field).c_str());
        RegCloseKey(key);
    };
    CFeatureTable::Instance().SetFeature(kFeatureTextOverlays, TRUE);
    // The fields are named by the language bundle, through the handler's field table.
    const bool loaded = orquil::lang::IsBundleLoaded();
    if (!loaded)
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    CMetadataHandler* handler = m_manager->GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    // The token written into the header below is found through the handler's field table, so the
    // table has to be built first; it may have been built already.
    if (!handler->IsBuilt())
        handler->Build();
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    Viewer& viewer = *m_viewer;
    const DirEntryRefCountPtr entry = viewer.GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    ASSERT_TRUE(entry->GetAsset());
    TextOverlayPair pair = TextOverlayPair::Defaults();
    pair.header.enabled = 1;
    // The header is fixed text plus a placeholder for one metadata field. For a picture without a
    // caption it reads "Now: " with nothing behind it, and after the caption "Harbour" is stored
    // it must read "Now: Harbour".
    pair.header.text = u"Now: " + FormatMetadataToken(*handler, handler->GetTagSlot(19).group, 19);
    ASSERT_TRUE(pair.Save(kProgramRegistryKey, kOverlayTargetViewer));
    // Accepts the overlays dialog without showing it. Running the command is then simply the way
    // to make the viewer take up the settings that were saved just before.
    Viewer::SetCaptionsDialogRunner([](CTextOverlaysDlg&) { return static_cast<int>(QDialog::Accepted); });
    viewer.RunCommand(orquil::viewtools::VIEWER_VIEW_CAPTIONS);
    Viewer::SetCaptionsDialogRunner({});
    // The viewer has read the settings by now, so they are removed at once. A later assertion that
    // ends the test early then leaves nothing stored for other tests.
    clearStored();
    ASSERT_EQ(viewer.GetViewCaptions().header.text, u"Now: ");
    // Whether the status bar shows or not, and whoever changed the caption, the header reads it.
    const struct {
        const char* what;
        bool statusBar;
        bool broadcast;
        const char16_t* caption;
    } cases[] = {{"another window, bar shown", true, true, u"Harbour"},
                 {"another window, bar hidden", false, true, u"Gulls"},
                 {"this window, bar shown", true, false, u"Dunes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer.GetStatusBar()->setVisible(c.statusBar);
        // Changes the caption on the asset directly. The viewer is not told by this call; it hears
        // of the change from one of the two notices sent below.
        ASSERT_TRUE(entry->GetAsset()->SetCaption(c.caption, 0, true));
        CDirRefTable changed;
        changed.Add(entry);
        // A change made in another window arrives as an update through the observer interface, one
        // made in this window through the direct call. Both must lead to the same header text.
        if (c.broadcast) {
            DirEntriesChangedUT update(UpdateCode::EntriesUpdated, changed);
            viewer.Update(nullptr, &update);
        } else {
            viewer.OnDirEntriesUpdated(changed);
        }
        EXPECT_EQ(viewer.GetViewCaptions().header.text, u"Now: " + std::u16string(c.caption));
    }
    if (!loaded)
        orquil::lang::UnloadBundle();
}

TEST_F(ViewerCommandsTest, TheTextOverlaysDialogOffersFieldsWithNoPictureShown)
{
    CFeatureTable::Instance().SetFeature(kFeatureTextOverlays, TRUE);
    ASSERT_TRUE(m_viewer->GetCurrentEntry().IsNull());
    bool offered = false;
    Viewer::SetCaptionsDialogRunner([&](CTextOverlaysDlg& dialog) {
        // The insert button depends on the header being switched on, so the box is clicked first
        // as a user would. Returning Rejected then leaves the settings as they were.
        static_cast<QCheckBox*>(dialog.Control(CTextOverlaysDlg::kHeaderEnabled))->click();
        offered = dialog.Control(CTextOverlaysDlg::kHeaderInsert)->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    });
    m_viewer->RunCommand(orquil::viewtools::VIEWER_VIEW_CAPTIONS);
    Viewer::SetCaptionsDialogRunner({});
    EXPECT_TRUE(offered) << "the fields come from the program's data, not from a shown picture";
}

TEST_F(ViewerCommandsTest, DescribeSetsTheCaptionThroughTheCaptionBox)
{
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    EXPECT_TRUE(State(VIEWER_EDIT_DESCRIBE).first);
    const auto caption = [&] {
        std::u16string text;
        m_viewer->GetCurrentEntry()->GetCaption(text, 1);
        return text;
    };
    // The rows build on one another: the first stores a caption, the second types another but
    // cancels and must find the first still in place, the third confirms an empty text and so
    // removes the caption.
    const struct {
        bool ok;
        const char16_t* typed;
        const char16_t* result;
    } cases[] = {{true, u"Harbour at dawn", u"Harbour at dawn"},
                 {false, u"Thrown away", u"Harbour at dawn"},
                 {true, u"", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok);
        std::u16string offered;
        std::u16string title;
        // Stands for the caption box: "text" comes in with the present caption and leaves with the
        // typed one, while the result says whether OK was pressed.
        GetViewerCommandHooks().captionDialog = [&](QWidget*, std::u16string& text, const std::u16string& name) {
            offered = text;
            title = name;
            // The frame's keys are off while the box is up.
            QTest::keyClick(m_viewer.get(), Qt::Key_End);
            text = c.typed;
            return c.ok;
        };
        const std::u16string before = caption();
        m_viewer->RunCommand(VIEWER_EDIT_DESCRIBE);
        EXPECT_EQ(offered, before);
        EXPECT_EQ(title, u"b.jpg");
        // The End key sent from inside the box would have moved the view to c.jpg, the last
        // picture. Still being on b.jpg shows that the frame ignored it.
        EXPECT_EQ(Current(), "b.jpg");
        EXPECT_EQ(caption(), c.result);
    }

    // Without a scripted box the program's own caption box runs.
    GetViewerCommandHooks().captionDialog = {};
    bool seen = false;
    // The command does not return until the box is closed, so the answer has to be arranged
    // beforehand. A timer of 0 ms fires as soon as the box runs its own event loop; it fills in
    // the text and accepts.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = modal ? modal->findChild<QPlainTextEdit*>(QStringLiteral("Caption")) : nullptr;
        seen = box != nullptr;
        if (box)
            box->setPlainText(QStringLiteral("Gulls"));
        // The dialog is accepted even if the text field was not found. Otherwise the command would
        // wait for ever, and the test would hang instead of failing on "seen".
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
    });
    m_viewer->RunCommand(VIEWER_EDIT_DESCRIBE);
    EXPECT_TRUE(seen);
    EXPECT_EQ(caption(), u"Gulls");
}

TEST_F(ViewerCommandsTest, RevertPutsTheKeptOriginalBackWhenTheUserAgrees)
{
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Asks the state afresh each time. Over the test it has to go from off, to on once an original
    // is kept, and back to off after the revert has used it up.
    const auto offered = [&] {
        bool enabled = false, checked = false;
        EXPECT_TRUE(m_viewer->GetPeriphery()->GetCommandState(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL, enabled, checked));
        return enabled;
    };
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    EXPECT_FALSE(offered()) << "nothing kept";
    const fs::path originals = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(U16(Main() / "b.jpg"))));
    fs::create_directories(originals);
    // The kept file is written by hand with other content than the shown one; the check that the
    // two differ makes sure a revert can be seen in the bytes at all.
    ASSERT_TRUE(WriteTestJpeg(originals / "b.jpg", 64, 48, 77));
    const std::string kept = bytes(originals / "b.jpg");
    const std::string edited = bytes(Main() / "b.jpg");
    ASSERT_NE(kept, edited);
    ASSERT_TRUE(offered());

    // The callback captures nothing, so the answer it gives has to live in a static. A static
    // outlasts the test, which is why it is set again before each command.
    static bool agree = false;
    const DataManagerAppCallbacks before = GetDataManagerAppCallbacks();
    // Puts the previous table of callbacks back on any way out of the test. It refers to "before",
    // which is declared earlier and is therefore still alive when the destructor runs.
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{before};
    // Starts from a copy of the present table and replaces a single entry, so the other callbacks
    // keep working during the revert.
    DataManagerAppCallbacks callbacks = before;
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL { return agree ? TRUE : FALSE; };
    SetDataManagerAppCallbacks(&callbacks);
    agree = false;
    m_viewer->RunCommand(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL);
    EXPECT_EQ(bytes(Main() / "b.jpg"), edited) << "declined: nothing changes";
    agree = true;
    m_viewer->RunCommand(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL);
    EXPECT_EQ(bytes(Main() / "b.jpg"), kept);
    EXPECT_EQ(Current(), "b.jpg");
    EXPECT_NE(m_viewer->GetCurrentImage(), nullptr) << "shown again";
    // The revert consumes the kept original, so there is no second one to go back to and the
    // command has to grey again.
    EXPECT_FALSE(offered()) << "nothing is kept any more";
}

TEST_F(ViewerCommandsTest, TheFilmstripsResetPutsTheKeptOriginalOfASelectedFileBackWhenTheUserAgrees)
{
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    const fs::path originals = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(U16(Main() / "b.jpg"))));
    fs::create_directories(originals);
    ASSERT_TRUE(WriteTestJpeg(originals / "b.jpg", 64, 48, 77));
    const std::string kept = bytes(originals / "b.jpg");
    const std::string developed = bytes(Main() / "b.jpg");
    ASSERT_NE(kept, developed);
    // Develop's strip with the second picture selected beside the shown one.
    m_viewer->m_inDevelopMode = 1;
    // The mode flag is set directly, without a Develop session, and the strip is then told to
    // follow it. That is enough for the strip to allow several selected pictures and to offer
    // Develop's commands.
    m_viewer->SyncFilmstrip();
    CRawProcessFileList* list = m_viewer->GetFilmstrip()->GetListController();
    ASSERT_TRUE(list->IsMultiSelect());
    // Adds b.jpg at index 1 to the selection; a.jpg is already selected as the picture on view,
    // which makes the two expected below.
    list->GetList()->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(list->GetSelectedCount(), 2);
    EXPECT_TRUE(list->HasDevelopChanges()) << "a kept original is a change to reset";

    static bool agree = false;
    // Counts the questions. Two pictures are selected and one of them has a kept original, and
    // each reset may ask just once.
    static int asked = 0;
    const DataManagerAppCallbacks before = GetDataManagerAppCallbacks();
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{before};
    DataManagerAppCallbacks callbacks = before;
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL {
        ++asked;
        return agree ? TRUE : FALSE;
    };
    SetDataManagerAppCallbacks(&callbacks);
    agree = false;
    list->RunMenuCommand(CRawProcessFileList::ID_DEVELOP_RESETSETTINGS);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(bytes(Main() / "b.jpg") == developed) << "declined: nothing changes";
    agree = true;
    list->RunMenuCommand(CRawProcessFileList::ID_DEVELOP_RESETSETTINGS);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(bytes(Main() / "b.jpg") == kept) << "the file is its original again";
    // After the reset the file in the originals folder is gone, so the strip has no original left
    // to offer for this picture.
    EXPECT_FALSE(fs::exists(originals / "b.jpg"));
    // Undoes the flag that was set by hand, so the viewer is not torn down as if it were in a
    // Develop session that was never started.
    m_viewer->m_inDevelopMode = 0;
}

TEST_F(ViewerCommandsTest, TheFilmstripsResetTellsTheFramesOfEveryFileItPutBack)
{
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    for (const char* name : {"b.jpg", "c.jpg"}) {
        const fs::path originals = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(U16(Main() / name))));
        fs::create_directories(originals);
        ASSERT_TRUE(WriteTestJpeg(originals / name, 64, 48, 70));
    }
    m_viewer->m_inDevelopMode = 1;
    m_viewer->SyncFilmstrip();
    CRawProcessFileList* list = m_viewer->GetFilmstrip()->GetListController();
    // Takes the shown picture out of the selection and puts in the two others, so the files
    // reported below are not the one on view.
    list->GetList()->SetItemState(0, 0, LVIS_SELECTED);
    list->GetList()->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list->GetList()->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(list->GetSelectedCount(), 2);
    const DataManagerAppCallbacks before = GetDataManagerAppCallbacks();
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{before};
    DataManagerAppCallbacks callbacks = before;
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL { return TRUE; };
    SetDataManagerAppCallbacks(&callbacks);
    // What the other frames hear of.
    struct Changes final : Observer {
        std::vector<std::u16string> paths;
        bool Update(Observable*, void* hint) override
        {
            if (const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(static_cast<const UpdateType*>(hint)))
                for (int i = 0; i < changed->GetEntries().GetCount(); ++i)
                    paths.push_back(changed->GetEntries().GetAt(i)->GetPath());
            return true;
        }
    } changes;
    // The observer is a local object, so it has to be taken off the hub again before the function
    // returns. It is added just around the one command, which keeps unrelated updates out of its
    // record.
    m_viewer->GetNotificationHub().AddObserver(&changes);
    list->RunMenuCommand(CRawProcessFileList::ID_DEVELOP_RESETSETTINGS);
    m_viewer->GetNotificationHub().RemoveObserver(&changes);
    // Both files are reported, once and in list order. If just the first or the last were told,
    // other windows would go on showing the developed version of the other one.
    EXPECT_EQ(changes.paths, (std::vector<std::u16string>{U16(Main() / "b.jpg"), U16(Main() / "c.jpg")}));
    m_viewer->m_inDevelopMode = 0;
}

TEST_F(ViewerCommandsTest, AFileTheFilmstripsResetPutBackIsDecodedAgainWhenSteppedTo)
{
    // The kept original is larger than the developed file the frame decodes ahead.
    const fs::path originals = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(U16(Main() / "b.jpg"))));
    fs::create_directories(originals);
    // 80 x 60 against the 64 x 48 of the file in the folder, so the width of the decoded picture
    // alone tells which of the two was read.
    ASSERT_TRUE(WriteTestJpeg(originals / "b.jpg", 80, 60, 70));
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    // Waits until b.jpg has been decoded ahead from the developed file. Without that the step
    // below would decode it for the first time, and the test could not show that an outdated
    // decode is thrown away.
    ASSERT_TRUE(PumpUntil([&] {
        return m_viewer->GetNextIndexSlot() == 1 && m_viewer->GetNextImage() &&
               m_viewer->GetNextImage()->IsDecodeComplete();
    }));
    m_viewer->m_inDevelopMode = 1;
    m_viewer->SyncFilmstrip();
    CRawProcessFileList* list = m_viewer->GetFilmstrip()->GetListController();
    list->GetList()->SetItemState(0, 0, LVIS_SELECTED);
    list->GetList()->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(list->GetSelectedCount(), 1);
    const DataManagerAppCallbacks before = GetDataManagerAppCallbacks();
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{before};
    DataManagerAppCallbacks callbacks = before;
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL { return TRUE; };
    SetDataManagerAppCallbacks(&callbacks);
    list->RunMenuCommand(CRawProcessFileList::ID_DEVELOP_RESETSETTINGS);
    ASSERT_FALSE(fs::exists(originals / "b.jpg"));
    m_viewer->m_inDevelopMode = 0;
    // Steps onto the picture whose file has just been replaced. The viewer still had a finished
    // decode of it at hand, and that decode must not be used.
    m_viewer->RunCommand(NEXTIMAGE);
    ASSERT_EQ(Current(), "b.jpg");
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    EXPECT_EQ(m_viewer->GetCurrentImage()->GetNativeWidth(-1), 80) << "the file as it is now, not the decode before";
}

TEST_F(ViewerCommandsTest, TheFilmstripsSettingsFitACropToEachSelectedPicture)
{
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    m_viewer->m_inDevelopMode = 1;
    m_viewer->SyncFilmstrip();
    CRawProcessFileList* list = m_viewer->GetFilmstrip()->GetListController();
    ASSERT_TRUE(list->IsMultiSelect());
    // Selects the second picture before letting go of the first, so the strip is at no point
    // without a selection. The crop then goes to b.jpg alone and not to the picture on view.
    list->GetList()->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list->GetList()->SetItemState(0, 0, LVIS_SELECTED);
    ASSERT_EQ(list->GetSelectedCount(), 1);
    // A square crop made over some other picture, the whole of it.
    CDevelopParams given(0);
    given.Crop.Active = 1;
    given.Crop.Automatic = 0;
    given.Crop.ProportionConstrained = 1;
    given.Crop.ProportionConstrainedOriginal = 0;
    given.Crop.ProportionNum = 1;
    given.Crop.ProportionDen = 1;
    given.Crop.ProportionOrientation = 2;
    given.Crop.Left = 0.0;
    given.Crop.Top = 0.0;
    given.Crop.Right = 1.0;
    given.Crop.Bottom = 1.0;
    // The mask limits what is applied to the crop; the other groups in "given" are left out of the
    // picture's settings.
    DevelopGroupMask crop;
    crop.Crop = 1;
    list->ApplyDevelopSettings(given, crop, u"Square");
    const DirEntryRefCountPtr entry = list->GetEntryAt(1);
    ASSERT_FALSE(entry.IsNull());
    std::u16string stored;
    // Where the settings are stored depends on the file: one that has an encoder keeps them with
    // its original, another in the catalogue or in the file itself. The test has to read from the
    // same place.
    if (entry->HasEncoderPlugIn())
        entry->GetAsset()->GetOriginalDevelopSettings(stored);
    else
        entry->GetAsset()->GetDevelopSettings(stored, kReadCatalogThenFile, 0);
    CDevelopParams kept(0);
    ASSERT_EQ(ParseDevelopSettings(stored, kept), 1);
    // In the 64 x 48 picture the square spans the height, centred across.
    EXPECT_EQ(kept.Crop.Active, 1);
    // The square has the side 48, the height of the picture. Centred in a width of 64 it starts at
    // (64 - 48) / 2 = 8 and ends at 56, and as fractions these are 8 / 64 = 0.125 and 56 / 64 =
    // 0.875. The tolerance of 0.02 is a little more than one pixel.
    EXPECT_NEAR(kept.Crop.Left, 0.125, 0.02);
    EXPECT_NEAR(kept.Crop.Top, 0.0, 0.02);
    EXPECT_NEAR(kept.Crop.Right, 0.875, 0.02);
    EXPECT_NEAR(kept.Crop.Bottom, 1.0, 0.02);
    m_viewer->m_inDevelopMode = 0;
}

TEST_F(ViewerCommandsTest, RevertClearsTheSettingsOfAFileWithoutAKeptOriginal)
{
    const fs::path file = Other() / "s.jpg";
    ASSERT_TRUE(WriteTestJpeg(file, 64, 48, 12));
    {
        // The stream is closed at the end of this inner block, so the sidecar is complete on the
        // disk before the picture is opened.
        std::ofstream sidecar(Other() / "s.jpg.xmp", std::ios::binary);
        sidecar << "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                   "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                   "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    }
    ASSERT_TRUE(OpenFiles({file}));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    const AssetPtr asset = entry->GetAsset();
    ASSERT_TRUE(asset);
    CDevelopParams params;
    params.Exposure.Active = 1;
    std::u16string settings;
    WriteAllDevelopSettings(params, settings);
    // A file the program can write keeps its settings with its original.
    const auto storedSettings = [&] {
        std::u16string text;
        if (entry->HasEncoderPlugIn())
            asset->GetOriginalDevelopSettings(text);
        else
            asset->GetDevelopSettings(text, kReadCatalogThenFile, 0);
        return text;
    };
    // The test needs settings that were really stored. Where saving fails, or reading back gives
    // nothing, there would be nothing to clear and the check at the end would pass without
    // meaning, so the test is skipped.
    if (!asset->SaveDevelopSettings(settings, entry, nullptr, false) || storedSettings().empty())
        GTEST_SKIP() << "develop settings cannot be kept here";
    bool enabled = false, checked = false;
    ASSERT_TRUE(m_viewer->GetPeriphery()->GetCommandState(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL, enabled, checked));
    ASSERT_TRUE(enabled) << "the sidecar holds settings to go back from";

    const DataManagerAppCallbacks before = GetDataManagerAppCallbacks();
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{before};
    DataManagerAppCallbacks callbacks = before;
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL { return TRUE; };
    SetDataManagerAppCallbacks(&callbacks);
    m_viewer->RunCommand(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL);
    // Without a kept original, reverting means emptying the settings. The picture file was not
    // changed by them, so it has to stay.
    EXPECT_TRUE(storedSettings().empty());
    EXPECT_TRUE(fs::exists(file)) << "the picture itself stays";
}

/// A folder of a chosen kind, as archives and private archives report themselves.
class KindFolder final : public CDirEntry {
public:
    // Builds the base entry over an asset that has just a path: no parent, no folder object, no
    // manager. The two overrides below answer for the folder in their place.
    KindFolder(const std::u16string& path, FolderKind kind)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          m_kind(kind)
    {
    }
    // Says yes although no folder object was given to the base class, so that callers go on to ask
    // for the kind.
    bool HasFolderObject() override { return true; }
    FolderKind GetFolderKind() override { return m_kind; }

private:
    FolderKind m_kind;
};

/// A picture whose catalogue standing and folder the test chooses.
class StandingEntry final : public CDirEntry {
public:
    // The folder is passed in ready made, so a test can put the same picture path into a plain
    // folder, an archive or a private folder without having such files on the disk.
    StandingEntry(const std::u16string& path, bool outside, DirEntryRefCountPtr folder)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          m_outside(outside), m_folder(std::move(folder))
    {
    }
    // Ignores both arguments: the test's choice holds however the question is put.
    bool IsOutsideCatalog(int, bool) override { return m_outside; }
    // The way callers learn about the folder, and through it about its kind. The entry holds a
    // counted reference, so the folder lives as long as the picture does.
    DirEntryRefCountPtr GetParent(bool) override { return m_folder; }

private:
    bool m_outside;
    DirEntryRefCountPtr m_folder;
};

TEST_F(ViewerCommandsTest, LockedMetadataAndArchivesTakeTheirCommandsAway)
{
    // A sidecar gives Revert something to go back to; whether it may depends on the folder.
    {
        std::ofstream sidecar(Main() / "b.jpg.xmp", std::ios::binary);
        sidecar << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    }
    // Two rules that do not depend on each other. An entry outside the catalogue loses the
    // metadata commands but may still be reverted; an entry in an archive or a private archive
    // keeps its metadata but may not be reverted. A private folder behaves like a plain one.
    const struct {
        const char* name;
        bool outside;
        FolderKind kind;
        bool metadata;
        bool revert;
    } cases[] = {
        {"plain folder", false, kFolderFile, true, true},
        {"outside the catalogue", true, kFolderFile, false, true},
        {"archive", false, kFolderArchive, true, false},
        {"private archive", false, kFolderPrivateArchive, true, false},
        {"private folder", false, kFolderPrivateRoot, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DirEntryRefCountPtr folder(new KindFolder(U16(Main()), c.kind));
        CDirRefTable entries;
        entries.Add(DirEntryRefCountPtr(new StandingEntry(U16(Main() / "b.jpg"), c.outside, folder)));
        ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 0, 0, 1));
        ASSERT_EQ(Current(), "b.jpg");
        EXPECT_EQ(State(VIEWER_EDIT_DESCRIBE).first, c.metadata);
        EXPECT_EQ(State(VIEWER_EDIT_TOGGLETAG).first, c.metadata);
        bool enabled = false, checked = false;
        // Rating and label are answered by other functions than describe and tag, so the same rule
        // is checked on each path separately.
        ASSERT_TRUE(m_viewer->GetViewToolsCommandState(orquil::viewtools::RATING_ZERO + 3, enabled, checked));
        EXPECT_EQ(enabled, c.metadata) << "rating";
        ASSERT_TRUE(m_viewer->GetViewToolsCommandState(orquil::viewtools::VIEWER_LABEL_NONE + 1, enabled, checked));
        EXPECT_EQ(enabled, c.metadata) << "label";
        ASSERT_TRUE(m_viewer->GetPeriphery()->GetCommandState(orquil::viewer::VIEWER_REVERT_TO_ORIGINAL, enabled, checked));
        EXPECT_EQ(enabled, c.revert) << "revert";
        // Fired anyway (as a key does), a locked entry keeps its tag and rating.
        const AssetPtr asset = m_viewer->GetCurrentEntry()->GetAsset();
        const bool tagged = asset->IsTagged(0);
        const std::int32_t rating = asset->GetRating(0);
        m_viewer->RunCommand(VIEWER_EDIT_TOGGLETAG);
        // Picks a rating that differs from the present one: with 4 stored it sends 2, otherwise 4.
        // A command that works is therefore sure to change the value, and an unchanged value means
        // a refusal.
        m_viewer->RunCommand(static_cast<WORD>(orquil::viewtools::RATING_ZERO + (rating == 4 ? 2 : 4)));
        EXPECT_EQ(asset->IsTagged(0) != tagged, c.metadata) << "tag";
        EXPECT_EQ(asset->GetRating(0) != rating, c.metadata) << "rating";
    }
}

TEST_F(ViewerCommandsTest, TheSessionsFilmstripListsWhatTheSessionOpens)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "entries outside a catalogue are pictures by their decoder";
#endif
    CViewerThumbnailListWrapper* strip = m_viewer->GetFilmstrip();
    CRawProcessFileList* list = strip->GetListController();
    // Fills the strip anew for one mode and returns what it shows. The list is cleared first, so
    // entries of the mode tried before cannot linger. Mode 0 is viewing, 1 Develop and 2 Edit.
    const auto listed = [&](int mode) {
        strip->ClearList();
        strip->SetEntries(m_viewer->GetEntries(), mode);
        std::vector<std::string> names;
        for (int i = 0; i < list->GetItemCount(FALSE); ++i)
            names.push_back(fs::path(orquil::text::Utf16ToUtf8(list->GetEntryAt(i)->GetPath())).filename().string());
        return names;
    };
    // A picture inside an archive is never rewritten: neither session lists it.
    const DirEntryRefCountPtr folder(new KindFolder(U16(Main()), kFolderFile));
    const DirEntryRefCountPtr archive(new KindFolder(U16(Main()), kFolderArchive));
    // Three files of one kind that differ in their folder alone: b.jpg is said to lie in an
    // archive. Any difference between the modes below therefore comes from the folder and not from
    // the file.
    CDirRefTable entries;
    entries.Add(DirEntryRefCountPtr(new StandingEntry(U16(Main() / "a.jpg"), false, folder)));
    entries.Add(DirEntryRefCountPtr(new StandingEntry(U16(Main() / "b.jpg"), false, archive)));
    entries.Add(DirEntryRefCountPtr(new StandingEntry(U16(Main() / "c.jpg"), false, folder)));
    ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 0, 0, 1));
    EXPECT_EQ(listed(0), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(listed(1), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(listed(2), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    // A file of several pages is edited, never developed.
    ASSERT_TRUE(orquil::test::WriteMultiPageTiff(Main() / "pages.tif", 3));
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "pages.tif"}));
    ASSERT_EQ(m_viewer->GetEntries().GetCount(), 2);
    // The same list gives different strips: Develop leaves the file with three pages out, Edit
    // takes it.
    EXPECT_EQ(listed(1), (std::vector<std::string>{"a.jpg"}));
    EXPECT_EQ(listed(2), (std::vector<std::string>{"a.jpg", "pages.tif"}));
}

TEST_F(ViewerCommandsTest, SessionsStepOverAPictureInAnArchiveAndRefuseToOpenOnItWithAMessage)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "entries outside a catalogue are pictures by their decoder";
#endif
    const DirEntryRefCountPtr folder(new KindFolder(U16(Main()), kFolderFile));
    const DirEntryRefCountPtr archive(new KindFolder(U16(Main()), kFolderArchive));
    CDirRefTable entries;
    entries.Add(DirEntryRefCountPtr(new StandingEntry(U16(Main() / "a.jpg"), false, folder)));
    entries.Add(DirEntryRefCountPtr(new StandingEntry(U16(Main() / "b.jpg"), false, archive)));
    entries.Add(DirEntryRefCountPtr(new StandingEntry(U16(Main() / "c.jpg"), false, folder)));
    ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 0, 0, 1));
    ASSERT_EQ(Current(), "a.jpg");
    for (const int develop : {0, 1}) {
        SCOPED_TRACE(develop ? "Develop" : "Edit");
        EXPECT_EQ(IsEntrySupportedForMode(entries.GetAt(1), develop ? 1 : 2), false);
        EXPECT_EQ(IsEntrySupportedForMode(entries.GetAt(2), develop ? 1 : 2), true);
        // Sets the mode flags directly instead of starting a session. Stepping depends on the
        // flags, and no tool or view of a session gets in the way.
        m_viewer->m_inEditMode = 1;
        m_viewer->m_inDevelopMode = develop;
        EXPECT_TRUE(m_viewer->HasNextImage());
        // The order is a, b, c with b.jpg in an archive. In a session one step goes from a.jpg
        // straight to c.jpg and one step back returns to a.jpg.
        m_viewer->RunCommand(NEXTIMAGE);
        EXPECT_EQ(Current(), "c.jpg");
        m_viewer->RunCommand(PREVIMAGE);
        EXPECT_EQ(Current(), "a.jpg");
        m_viewer->m_inEditMode = 0;
        m_viewer->m_inDevelopMode = 0;
    }
    // In View the archived picture is shown, but Develop and Edit say why they do not open.
    m_viewer->RunCommand(NEXTIMAGE);
    ASSERT_EQ(Current(), "b.jpg");
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // Started from the picture in the archive itself, both commands have to leave the mode flags
    // off and explain themselves with one message.
    for (const WORD command : {VIEWER_DEVELOPMODE, VIEWER_EDITMODE}) {
        SCOPED_TRACE(command);
        const std::size_t asked = m_prompts.Questions().size();
        m_prompts.QueueAnswer(IDOK);
        m_viewer->RunCommand(command);
        EXPECT_FALSE(m_viewer->m_inDevelopMode);
        EXPECT_FALSE(m_viewer->m_inEditMode);
        const auto questions = m_prompts.Questions();
        ASSERT_EQ(questions.size(), asked + 1);
        const std::u16string text = orquil::lang::LoadString(285);
        // The message comes from the language bundle when one is loaded; without it the English
        // text in the code is used, so the test works either way.
        EXPECT_EQ(questions.back().text, text.empty() ? u"This file cannot be developed." : text);
        EXPECT_EQ(questions.back().type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    }
}

TEST_F(ViewerCommandsTest, MoveShowsTheSuccessorCopyKeepsTheList)
{
    struct Case {
        WORD command;
        DWORD preserve;
        bool noCatalogFlag;
        std::vector<std::string> names;
        std::string current;
        bool sourceStays;
    };
    // A copy leaves the list and the shown picture alone; a move takes the entry out and shows its
    // successor, as a delete does. The option about the catalogue's data concerns copies alone: at
    // 0 a copy carries the kNoCatalogCopy flag, while the move in the last row does not.
    const Case cases[] = {
        {VIEWER_EDIT_COPYTO, 1, false, {"a.jpg", "b.jpg", "c.jpg"}, "b.jpg", true},
        {VIEWER_EDIT_COPYTO, 0, true, {"a.jpg", "b.jpg", "c.jpg"}, "b.jpg", true},
        {VIEWER_EDIT_MOVETO, 0, false, {"a.jpg", "c.jpg"}, "c.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command * 10 + c.preserve);
        fs::remove(Target() / "b.jpg");
        if (!fs::exists(Main() / "b.jpg"))
            WriteTestJpeg(Main() / "b.jpg", 64, 48, 2);
        ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
        FileOptions([&](CFileOperationOptions& ops) { ops.CopyPreserveDBInfo = c.preserve; });
        bool askedCopy = false;
        GetViewerCommandHooks().chooseFolder = [&](QWidget*, bool copy, std::u16string& folder) {
            askedCopy = copy;
            folder = U16(Target());
            return true;
        };
        // Starts with every bit set. If the hook were never called the flag would seem to be
        // present, and the rows that expect it absent would fail.
        std::uint32_t flags = 0xFFFFFFFF;
        // Sees the finished set of operations just before it runs, which is the one place to check
        // flags that leave no trace on the disk.
        GetViewerCommandHooks().beforeOperation = [&](const CFileOperation& set) { flags = set.flags; };
        m_viewer->RunCommand(c.command);
        EXPECT_EQ(askedCopy, c.command == VIEWER_EDIT_COPYTO);
        EXPECT_EQ((flags & CFileOperation::kNoCatalogCopy) != 0, c.noCatalogFlag);
        EXPECT_TRUE(fs::exists(Target() / "b.jpg"));
        EXPECT_EQ(fs::exists(Main() / "b.jpg"), c.sourceStays);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(Current(), c.current);
    }
    // A cancelled destination changes nothing.
    GetViewerCommandHooks().chooseFolder = [](QWidget*, bool, std::u16string&) { return false; };
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    m_viewer->RunCommand(VIEWER_EDIT_MOVETO);
    EXPECT_TRUE(fs::exists(Main() / "a.jpg"));
    EXPECT_EQ(Current(), "a.jpg");
}

TEST_F(ViewerCommandsTest, CopyToAndMoveToAskThroughTheProgramsDestinationDialog)
{
    struct Call {
        int type;
        FileOperationKind kind;
        std::size_t entries;
    };
    std::vector<Call> calls;
    // Takes the place of the program's own destination dialog. It notes how it was called and
    // names the target; returning true lets the operation go ahead.
    SetViewerMoveCopyDialog([&](QWidget* owner, int type, CFileOperation& operation, std::u16string& folder) {
        EXPECT_EQ(owner, m_viewer.get());
        calls.push_back({type, operation.kind, static_cast<std::size_t>(operation.GetGroupCount())});
        folder = U16(Target());
        return true;
    });
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    m_viewer->RunCommand(VIEWER_EDIT_COPYTO);
    EXPECT_TRUE(fs::exists(Target() / "b.jpg"));
    EXPECT_TRUE(fs::exists(Main() / "b.jpg"));
    // Clears the copy out of the way, so the move finds the name free and does not run into the
    // case of a taken name, which has a test of its own.
    fs::remove(Target() / "b.jpg");
    m_viewer->RunCommand(VIEWER_EDIT_MOVETO);
    // Removes the replacement before the checks. It refers to locals of this test, and TearDown
    // does not clear it.
    SetViewerMoveCopyDialog({});
    EXPECT_TRUE(fs::exists(Target() / "b.jpg"));
    EXPECT_FALSE(fs::exists(Main() / "b.jpg"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, 1) << "copy";
    EXPECT_EQ(calls[0].kind, FileOperationKind::Copy);
    EXPECT_EQ(calls[1].type, 0) << "move";
    EXPECT_EQ(calls[1].kind, FileOperationKind::Move);
    EXPECT_EQ(calls[0].entries, 1u);
}

TEST_F(ViewerCommandsTest, ACopyOverAFileOfTheSameNameTellsTheListsOfTheReplacedFile)
{
    // The file already in the target is 32 x 24 and so has another size on the disk than the 64 x
    // 48 source. Equal sizes after the copy prove that it was replaced.
    WriteTestJpeg(Target() / "b.jpg", 32, 24, 7);
    const std::u16string target = U16(Target() / "b.jpg");
    SetViewerMoveCopyDialog([&](QWidget*, int, CFileOperation& operation, std::u16string& folder) {
        folder = U16(Target());
        // The name taken in the target is replaced.
        operation.progressCallback = [](FileOperationProgress* progress) -> std::int32_t {
            if (progress->state == 2)
                return -1;
            return progress->state == 1 ? 2 : 1;
        };
        return true;
    });
    std::vector<std::u16string> replaced;
    std::vector<std::u16string> changed;
    // Two services have to hear of the target file: one that a file was replaced, so lists can
    // drop what they hold of the old one, and one that the entry changed. Each is recorded on its
    // own.
    GetFileListDropServices().broadcastReplaced = [&](const CDirRefTable& entries) {
        for (int i = 0; i < entries.GetCount(); ++i)
            replaced.push_back(entries.GetAt(i)->GetPath(false));
    };
    GetFileListCommandServices().broadcastChanged = [&](const CDirRefTable& entries) {
        for (int i = 0; i < entries.GetCount(); ++i)
            changed.push_back(entries.GetAt(i)->GetPath(false));
    };
    // Takes out the dialog and both services on any way out of the test, before the two vectors
    // they write to are destroyed.
    struct Restore {
        ~Restore()
        {
            SetViewerMoveCopyDialog({});
            GetFileListDropServices().broadcastReplaced = {};
            GetFileListCommandServices().broadcastChanged = {};
        }
    } restore;
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    m_viewer->RunCommand(VIEWER_EDIT_COPYTO);
    EXPECT_EQ(fs::file_size(Target() / "b.jpg"), fs::file_size(Main() / "b.jpg")) << "the copy took its place";
    EXPECT_EQ(replaced, std::vector<std::u16string>{target});
    EXPECT_EQ(changed, std::vector<std::u16string>{target});
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(Current(), "b.jpg");
}

// ---- Clipboard ----

TEST_F(ViewerCommandsTest, CutLeavesTheFileForAFileManagerToMove)
{
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    // Cutting takes the entry out of the viewer's list at once but does not touch the file. Moving
    // it is up to whoever pastes.
    m_viewer->RunCommand(VIEWER_EDIT_CUT);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_TRUE(fs::exists(Main() / "b.jpg"));
    // A file manager's paste: the mark line says cut, the next line names the file.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QList<QByteArray> lines = data->data(dataxfer::kGnomeCopiedFilesMimeType).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "cut");
    const fs::path source = QUrl(QString::fromLatin1(lines[1])).toLocalFile().toStdString();
    EXPECT_EQ(source, Main() / "b.jpg");
    // Does the paste's part by hand with the path read from the clipboard, which proves that the
    // path names the real file.
    fs::rename(source, Target() / "b.jpg");
    EXPECT_TRUE(fs::exists(Target() / "b.jpg"));
    std::vector<std::u16string> paths;
    // The same clipboard content also carries the Windows file-list form, for programs that read
    // that one. It must name the same file.
    ASSERT_TRUE(dataxfer::ParseDropFilesBlock(data->data(RegisterClipboardFormat(dataxfer::kFormatHDrop)), paths));
    EXPECT_EQ(paths, std::vector<std::u16string>{U16(Main() / "b.jpg")});
}

TEST_F(ViewerCommandsTest, CopyWithASelectionPastTheEdgeCopiesToTheLastPixel)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    struct Case {
        RECT selection;
        int width;
        int height;
    };
    // The right and bottom edges belong to the selection. {5, 5, 20, 30} gives 20 - 5 + 1 = 16 by
    // 30 - 5 + 1 = 26. {10, 8, 500, 400} is first cut to the last pixel (63, 47) of the picture,
    // giving 54 by 40. An empty selection stands for the whole picture.
    for (const Case& c : {Case{{10, 8, 500, 400}, 54, 40}, Case{{0, 0, 0, 0}, 64, 48}, Case{{5, 5, 20, 30}, 16, 26}}) {
        SCOPED_TRACE(c.selection.right);
        // Emptied for each case, so a copy that fails cannot be hidden by the picture the case
        // before it put there.
        QGuiApplication::clipboard()->clear();
        View()->SetSelection(c.selection);
        const std::size_t asked = m_prompts.Questions().size();
        EXPECT_TRUE(m_viewer->OnEditCopy());
        EXPECT_EQ(m_prompts.Questions().size(), asked);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        EXPECT_EQ(copied.width(), c.width);
        EXPECT_EQ(copied.height(), c.height);
    }
}

TEST_F(ViewerCommandsTest, PastedPicturesGetTheirOwnNamesAndGoBeforeTheCurrent)
{
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::vector<std::u16string> proposed;
    // Stands for the save dialog and really writes the file under the proposed name. The second
    // paste therefore meets a folder in which "New Image.png" is taken and has to propose another
    // name.
    GetViewerCommandHooks().savePicture = [&](QWidget*, const std::u16string& folder, const std::u16string& name,
                                              std::u16string& saved) {
        proposed.push_back(name);
        saved = folder + u"/" + name;
        return QGuiApplication::clipboard()->image().save(QString::fromStdU16String(saved), "PNG");
    };
    for (int i = 0; i < 2; ++i) {
        QGuiApplication::clipboard()->setImage(picture);
        EXPECT_TRUE(State(VIEWER_EDIT_PASTE).first);
        m_viewer->RunCommand(VIEWER_EDIT_PASTE);
    }
    EXPECT_EQ(proposed, (std::vector<std::u16string>{u"New Image.png", u"New Image_2.png"}));
    EXPECT_TRUE(fs::exists(Main() / "New Image.png"));
    EXPECT_TRUE(fs::exists(Main() / "New Image_2.png"));
    // Each paste goes in before the entry on view, which the last paste made.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "New Image_2.png", "New Image.png", "b.jpg", "c.jpg"}));
    EXPECT_EQ(Current(), "New Image_2.png");
    // A save that did not happen adds nothing.
    GetViewerCommandHooks().savePicture = [](QWidget*, const std::u16string&, const std::u16string&,
                                             std::u16string&) { return false; };
    QGuiApplication::clipboard()->setImage(picture);
    m_viewer->RunCommand(VIEWER_EDIT_PASTE);
    // Still the five entries from before: the picture was on the clipboard and the command ran,
    // but without a saved file there is nothing to list.
    EXPECT_EQ(Names().size(), 5u);
}

TEST_F(ViewerCommandsTest, PastedFileListsKeepTheirOrderAndBadListsAddNothing)
{
    fs::create_directories(m_dir.path() / "many");
    std::vector<std::u16string> many;
    for (int i = 0; i < 150; ++i) {
        // The names run backwards, from m149.jpg down to m0.jpg, so keeping the order of the
        // clipboard cannot be confused with sorting by name or with the order in which a folder is
        // read.
        const fs::path file = m_dir.path() / "many" / ("m" + std::to_string(149 - i) + ".jpg");
        WriteTestJpeg(file, 8, 8, i);
        many.push_back(U16(file));
    }
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    auto* data = new QMimeData;
    data->setData(RegisterClipboardFormat(dataxfer::kFormatHDrop), dataxfer::BuildDropFilesBlock(many));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    m_viewer->RunCommand(VIEWER_EDIT_PASTE);
    const CDirRefTable& entries = m_viewer->GetEntries();
    // The 150 pasted files and the one that was open. They go in before the current entry, which
    // leaves a.jpg at the end.
    ASSERT_EQ(entries.GetCount(), 151);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(entries.GetAt(i)->GetPath(), many[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(Names().back(), "a.jpg");

    struct Bad {
        const char* what;
        const char* format;
        QByteArray bytes;
    };
    // Cutting 6 bytes off the end takes away the nulls that close the list, so a reader that looks
    // for them would run past the block.
    QByteArray truncated = dataxfer::BuildDropFilesBlock({U16(Main() / "b.jpg")});
    truncated.chop(6);
    // A file-list block begins with the offset of its list. Setting the two low bytes to 0x7f
    // makes that offset at least 0x7f7f, or 32639 bytes, far beyond the end of this short block.
    QByteArray oversized = dataxfer::BuildDropFilesBlock({U16(Main() / "b.jpg")});
    oversized[0] = '\x7f';
    oversized[1] = '\x7f';
    const Bad bad[] = {
        {"a remote entry", dataxfer::kUriListMimeType, "https://example.org/b.jpg\r\n"},
        {"a relative entry", dataxfer::kUriListMimeType, "b.jpg\r\n"},
        {"a truncated block", nullptr, truncated},
        {"a block whose list lies outside it", nullptr, oversized},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // Opens the single picture again for each bad list, so an entry slipped in by one case
        // cannot affect the next.
        ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
        auto* mime = new QMimeData;
        mime->setData(b.format ? QString::fromLatin1(b.format) : RegisterClipboardFormat(dataxfer::kFormatHDrop),
                      b.bytes);
        QGuiApplication::clipboard()->setMimeData(mime);
        // The content has to be turned down twice: Paste is greyed, and running it all the same,
        // as a key does, adds nothing.
        EXPECT_FALSE(State(VIEWER_EDIT_PASTE).first);
        m_viewer->RunCommand(VIEWER_EDIT_PASTE);
        EXPECT_EQ(Names(), std::vector<std::string>{"a.jpg"});
    }
}

// ---- Open, close, desktop ----

TEST_F(ViewerCommandsTest, WallpaperFormsByKeysOptionAndSelection)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    struct Call {
        bool hasPath;
        int flags;
        bool hasCrop;
        RECT crop;
    };
    std::vector<Call> calls;
    // Records the call instead of changing the desktop. The crop is copied at once, since the
    // pointer need not stay good after the call; a missing crop is kept as a flag with an empty
    // rectangle.
    GetViewerCommandHooks().wallpaper = [&](const char16_t* path, const char16_t*, int flags, const RECT* crop) {
        calls.push_back({path != nullptr, flags, crop != nullptr, crop ? *crop : RECT{}});
        return 1;
    };
    struct Case {
        const char* what;
        WORD command;
        std::set<int> keys;
        DWORD stretch;
        RECT selection;
        bool hasPath;
        int flags;
    };
    // Keys are looked at before the option. Alt with Shift restores the earlier wallpaper and
    // passes no path, and Shift alone tiles although stretching is on. With no key held the option
    // decides between flag 16 and flag 0. In the last row the selection adds a crop and leaves the
    // flags as they are.
    const Case cases[] = {
        {"Alt and Shift restore the previous", VIEWER_WALLPAPER, {VK_MENU, VK_SHIFT}, 1, {}, false, 0},
        {"Shift tiles", VIEWER_WALLPAPER, {VK_SHIFT}, 1, {}, true, 1},
        {"plain fits", VIEWER_WALLPAPER, {}, 1, {}, true, 16},
        {"plain centres without stretching", VIEWER_WALLPAPER, {}, 0, {}, true, 0},
        {"stretched", VIEWER_WALLPAPER_STRETCHED, {}, 1, {}, true, 32},
        {"a selection crops", VIEWER_WALLPAPER_CENTERED, {}, 1, {4, 6, 30, 20}, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        m_keys = c.keys;
        {
            // The lock is given back at the end of this block, before the command runs, because
            // the command has to read the same options.
            auto guard = m_options->GetGenericOptions().GetGuard();
            guard.Lock()->StretchWallpaper = c.stretch;
        }
        View()->SetSelection(c.selection);
        m_viewer->RunCommand(c.command);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].hasPath, c.hasPath);
        EXPECT_EQ(calls[0].flags, c.flags);
        // The rows without a selection have a rectangle of zeros, whose right edge is not beyond
        // its left, and for those no crop may be passed.
        const bool cropped = c.selection.right > c.selection.left;
        EXPECT_EQ(calls[0].hasCrop, cropped);
        if (cropped) {
            EXPECT_EQ(calls[0].crop.right, c.selection.right);
        }
    }
}

TEST_F(ViewerCommandsTest, OpenAddsAfterTheCurrentAndCloseAllLeavesFullScreen)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "b.jpg"}, 0));
    // Stands for the file dialog. It must allow several files, and it answers with one from
    // another folder, so both the place in the list and the remembered folder can be checked.
    GetViewerCommandHooks().openDialog = [&](ImageOpenDialog& dialog) {
        EXPECT_TRUE(dialog.multiSelect);
        dialog.paths = {U16(Other() / "q.jpg")};
        return true;
    };
    m_viewer->RunCommand(VIEWER_FILE_OPEN);
    // From a, b with a.jpg shown, the new picture goes right behind the current one and not to the
    // end.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "q.jpg", "b.jpg"}));
    std::u16string folder;
    FileOptions([&](CFileOperationOptions& ops) { folder = ops.OpenFolder; });
    EXPECT_EQ(folder, U16(Other()));
    // A cancelled dialog changes neither the list nor the folder.
    GetViewerCommandHooks().openDialog = [](ImageOpenDialog&) { return false; };
    m_viewer->RunCommand(VIEWER_FILE_OPEN);
    EXPECT_EQ(Names().size(), 3u);

    // Close takes out the picture on view, which is the q.jpg just opened. The list being back at
    // a, b therefore also shows that the opened file had become the current one.
    m_viewer->RunCommand(VIEWER_FILE_CLOSE);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    m_viewer->SetFullScreen(true, true);
    ASSERT_TRUE(m_viewer->IsFullScreen());
    m_viewer->RunCommand(VIEWER_FILE_CLOSEALL);
    EXPECT_TRUE(Names().empty());
    // With no picture left there is nothing to show over the whole screen, so closing all has to
    // bring the window frame back.
    EXPECT_FALSE(m_viewer->IsFullScreen());
    EXPECT_FALSE(State(VIEWER_FILE_CLOSE).first);
    EXPECT_FALSE(State(VIEWER_FILE_CLOSEALL).first);
}

TEST_F(ViewerCommandsTest, TheOpenDialogsPreviewTakesTheDisplayGamma)
{
    struct Case {
        DWORD useGamma;
        double gamma;
        double previewGamma;
    };
    // The stored value is 1.8 both times. With the option off the preview must get 1.0, which
    // changes nothing, and not the stored number.
    for (const Case& c : {Case{1, 1.8, 1.8}, Case{0, 1.8, 1.0}}) {
        SCOPED_TRACE(c.useGamma);
        {
            auto guard = m_options->GetDisplayOptions().GetGuard();
            CDisplayOptions* display = guard.Lock();
            ASSERT_NE(display, nullptr);
            display->UseGamma = c.useGamma;
            display->GammaVal = c.gamma;
        }
        double seen = 0;
        GetViewerCommandHooks().openDialog = [&](ImageOpenDialog& dialog) {
            seen = dialog.previewGamma;
            // Cancelling is enough here: the dialog has been filled in by the time the hook sees
            // it, and no file needs to be opened.
            return false;
        };
        m_viewer->RunCommand(VIEWER_FILE_OPEN);
        EXPECT_DOUBLE_EQ(seen, c.previewGamma);
    }
}

// ---- Stepping and states ----

TEST_F(ViewerCommandsTest, RandomOrderWithoutWrapStopsAtItsEnds)
{
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    ViewerOptions([](CViewerOptions& viewer) {
        viewer.ViewerSSSequenceMode = 2;
        viewer.ViewerSSWrap = 0;
    });
    // Before the order exists, previous is off without wrap.
    EXPECT_FALSE(State(VIEWER_VIEW_SSPREV).first);
    // Starting the show creates the random order and stopping it keeps the order, so the steps
    // below can be taken by command without a running timer.
    m_viewer->StartSlideShow();
    m_viewer->StopSlideShow();
    EXPECT_FALSE(State(VIEWER_VIEW_SSPREV).first);
    std::set<std::string> seen = {Current()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(State(VIEWER_VIEW_SSNEXT).first);
        m_viewer->RunCommand(VIEWER_VIEW_SSNEXT);
        seen.insert(Current());
        EXPECT_TRUE(State(VIEWER_VIEW_SSPREV).first);
    }
    // Three pictures in the first one and two steps means that the order repeats none of them
    // before the end is reached.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(State(VIEWER_VIEW_SSNEXT).first);
    const std::string last = Current();
    // Runs the command although it is greyed. At the end of the order without wrap the view has to
    // stay where it is.
    m_viewer->RunCommand(VIEWER_VIEW_SSNEXT);
    EXPECT_EQ(Current(), last);
}

TEST_F(ViewerCommandsTest, FirstAndLastAndInDevelopTheLastRawEntry)
{
    // Copies a JPEG under raw file names. The content does not matter here, because the hook
    // further down decides by the name.
    for (const char* name : {"d1.dng", "d2.dng"})
        fs::copy_file(Main() / "a.jpg", Main() / name);
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "d1.dng", Main() / "b.jpg", Main() / "d2.dng", Main() / "c.jpg"},
                          2));
    EXPECT_TRUE(State(VIEWER_VIEW_FIRST).first);
    m_viewer->RunCommand(VIEWER_VIEW_LAST);
    EXPECT_EQ(Current(), "c.jpg");
    EXPECT_FALSE(State(VIEWER_VIEW_LAST).first);
    m_viewer->RunCommand(VIEWER_VIEW_FIRST);
    EXPECT_EQ(Current(), "a.jpg");
    EXPECT_FALSE(State(VIEWER_VIEW_FIRST).first);

    // Answers in place of the real check of what a session can open. Mode 1 is Develop, and in it
    // just the .dng names count.
    GetViewerCommandHooks().sessionSupports = [](const DirEntryRefCountPtr& entry, int mode) {
        return mode == 1 && entry->GetPath().ends_with(u".dng");
    };
    m_viewer->m_inEditMode = 1;
    m_viewer->m_inDevelopMode = 1;
    m_viewer->RunCommand(VIEWER_VIEW_LAST);
    // The last picture in the list is c.jpg, but Develop cannot open it, so the last one it can
    // open is shown. From there nothing that fits follows, while d1.dng still lies before it.
    EXPECT_EQ(Current(), "d2.dng");
    EXPECT_FALSE(State(NEXTIMAGE).first);
    EXPECT_TRUE(State(PREVIMAGE).first);
    m_viewer->m_inEditMode = 0;
    m_viewer->m_inDevelopMode = 0;
}

TEST_F(ViewerCommandsTest, WindowCommandsOnOneMonitorAndInFullScreen)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    for (WORD command : {VIEWER_SECONDMONITOR_LIST, VIEWER_SECONDMONITOR_PREVIEW}) {
        EXPECT_FALSE(State(command).first) << command;
        EXPECT_FALSE(State(command).second) << command;
    }
    // Hiding the status bar in full screen keeps the option; leaving shows the bar again.
    m_viewer->SetFullScreen(true, false);
    m_viewer->GetStatusBar()->show();
    m_viewer->RunCommand(VIEWER_VIEW_STATUSBAR);
    EXPECT_TRUE(m_viewer->GetStatusBar()->isHidden());
    // Starts at 0, so the 1 expected below has to come from the stored option.
    DWORD shown = 0;
    ViewerOptions([&](CViewerOptions& viewer) { shown = viewer.ViewerShowStatusbar; });
    EXPECT_EQ(shown, 1u);
    m_viewer->SetFullScreen(false, false);
    EXPECT_FALSE(m_viewer->GetStatusBar()->isHidden());
    // Outside full screen the option follows.
    m_viewer->RunCommand(VIEWER_VIEW_STATUSBAR);
    ViewerOptions([&](CViewerOptions& viewer) { shown = viewer.ViewerShowStatusbar; });
    EXPECT_EQ(shown, 0u);
    EXPECT_FALSE(State(VIEWER_VIEW_STATUSBAR).second);
}

TEST_F(ViewerCommandsTest, FullScreenPutsTheFilmstripAwayAndLeavingItBringsItBack)
{
    ASSERT_TRUE(OpenFolder(Main() / "a.jpg"));
    QWidget* strip = m_viewer->GetFilmstrip();
    ASSERT_NE(strip, nullptr);
    // The option says that the user wants the strip. Full screen may hide the strip but must not
    // change this option, since leaving full screen goes by it.
    ViewerOptions([](CViewerOptions& viewer) { viewer.ViewerShowFilmstrip = 1; });
    strip->show();
    ASSERT_TRUE(PumpUntil([&] { return strip->isVisible(); }));
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    ASSERT_TRUE(m_viewer->IsFullScreen());
    EXPECT_FALSE(strip->isVisible()) << "the strip stays over the full-screen picture";
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    ASSERT_FALSE(m_viewer->IsFullScreen());
    EXPECT_TRUE(strip->isVisible()) << "the strip the options keep is not back";
    // A strip switched off stays off after full screen.
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
    ASSERT_FALSE(strip->isVisible());
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    // In and out of full screen once more. A strip the user has switched off must not come back
    // merely because full screen ended.
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(ViewerCommandsTest, TheStatusBarShowsTheBackgroundEnginesPendingWork)
{
    struct Tasks final : IStatusBarTasks {
        std::vector<int> typeTwo;
        std::vector<int> others;
        void GetTaskDescription(int, DirEntryRefCountPtr&, std::u16string&) override {}
        void ListTasks(int kind, std::vector<int>& ids) override { ids = kind == 2 ? typeTwo : others; }
        void ActivateTask(int) override {}
    } tasks;
    IStatusBarTasks* const saved = COrquilStatusBar::GetDefaultTasks();
    COrquilStatusBar::SetDefaultTasks(&tasks);
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    COrquilStatusBar* bar = m_viewer->GetStatusBar();
    // Setting the zoom makes the frame fill its status bar again, which is when the bar asks for
    // the pending tasks.
    const auto refresh = [&] { m_viewer->SetZoom(1.0); };
    struct Case {
        const char* what;
        std::vector<int> typeTwo;
        std::vector<int> others;
        int typeTwoPane;
        int otherPane;
    };
    // A pane index of -1 means that the pane is not there. The general pane reads 10 both with and
    // without the other one, which takes 9 when it shows. The last row returns to empty lists, so
    // panes must also go away again.
    const Case cases[] = {{"nothing pending", {}, {}, -1, -1},
                          {"previews waiting", {}, {4}, -1, 10},
                          {"both kinds", {7}, {4, 5}, 9, 10},
                          {"done again", {}, {}, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tasks.typeTwo = c.typeTwo;
        tasks.others = c.others;
        refresh();
        EXPECT_EQ(bar->CommandToIndex(COrquilStatusBar::kSecondTaskPane), c.typeTwoPane);
        EXPECT_EQ(bar->CommandToIndex(COrquilStatusBar::kTaskPane), c.otherPane);
    }
    COrquilStatusBar::SetDefaultTasks(saved);
}

TEST_F(ViewerCommandsTest, TheStatusBarCarriesThePicturesCaptionWithItsTip)
{
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    // Gives the picture a caption that is longer than a pane is likely to show, which is what the
    // tip is for: it has to hold the complete text.
    GetViewerCommandHooks().captionDialog = [](QWidget*, std::u16string& text, const std::u16string&) {
        text = u"Harbour at dawn, the fishing boats coming in";
        return true;
    };
    m_viewer->RunCommand(VIEWER_EDIT_DESCRIBE);
    const QString caption = QStringLiteral("Harbour at dawn, the fishing boats coming in");
    EXPECT_TRUE(PumpUntil([&] { return m_viewer->StatusText(8) == caption; })) << m_viewer->StatusText(8).toStdString();
    EXPECT_EQ(m_viewer->GetStatusBar()->GetPaneTipText(8), caption);
    // A picture without a caption leaves the pane empty, tip and all.
    m_viewer->RunCommand(NEXTIMAGE);
    ASSERT_EQ(Current(), "c.jpg");
    EXPECT_TRUE(m_viewer->StatusText(8).isEmpty()) << m_viewer->StatusText(8).toStdString();
    EXPECT_TRUE(m_viewer->GetStatusBar()->GetPaneTipText(8).isEmpty());
}

TEST_F(ViewerCommandsTest, ShiftOverThePictureReadsItsPixelOrTheSelectionsSize)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    m_viewer->SetZoom(2.0);
    ImageView* view = View();
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(view->rect().contains(QPoint(31, 21)));
    COrquilStatusBar* bar = m_viewer->GetStatusBar();
    QPoint read;
    // Takes the place of reading a pixel from the screen. It returns a fixed colour and keeps the
    // point it was asked for, turned back into view coordinates, so that the test does not depend
    // on what is really drawn.
    bar->SetPixelReader([&](QWidget* window, QPoint screen) -> std::optional<COLORREF> {
        read = window->mapFromGlobal(screen);
        return RGB(200, 100, 7);
    });
    // Places the real cursor and also sends the move event, because the code may look at either.
    // The cursor alone would not be sure to bring an event.
    const auto move = [&](QPoint at) {
        QCursor::setPos(view->mapToGlobal(at));
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    const QString label = QString::fromStdU16String(orquil::lang::LoadString(26634));
    // The label comes from the language bundle; when none is loaded the plain "RGB" is expected.
    const QString rgb = label.isEmpty() ? QStringLiteral("RGB") : label;
    // Without Shift the pane keeps its caption.
    move(QPoint(31, 21));
    EXPECT_TRUE(m_viewer->StatusText(8).isEmpty()) << m_viewer->StatusText(8).toStdString();
    m_keys = {VK_SHIFT};
    move(QPoint(31, 21));
    // Some platforms do not let a program move the cursor. The coordinates checked below would
    // then be wrong for reasons outside the viewer, so the test is skipped.
    if (QCursor::pos() != view->mapToGlobal(QPoint(31, 21)))
        GTEST_SKIP() << "the cursor cannot be placed here";
    // The view's point at a zoom of 2 is the picture's pixel (15, 10), its colour the one shown.
    EXPECT_EQ(m_viewer->StatusText(8), QStringLiteral("(15,10) - %1: 200, 100, 7").arg(rgb));
    EXPECT_EQ(read, QPoint(31, 21));
    EXPECT_GT(bar->GetItemRect(8).width(), 0);
    // Off the picture nothing is read.
    read = QPoint(-1, -1);
    move(QPoint(-5, 10));
    EXPECT_EQ(read, QPoint(-1, -1));
    // A selection shows its size in picture pixels.
    view->SetSelection(RECT{4, 6, 24, 36});
    move(QPoint(31, 21));
    // The pane gives the size as the difference of the edges: 24 - 4 = 20 across and 36 - 6 = 30
    // down. With a selection present this replaces the pixel reading.
    EXPECT_EQ(m_viewer->StatusText(8), QStringLiteral("(20x30)"));
    m_keys.clear();
    // Shift pressed over the picture without a move reads it too; let go, the pane is the bar's again.
    view->SetSelection(RECT{});
    move(QPoint(31, 21));
    m_viewer->activateWindow();
    view->setFocus();
    // Here a real key event is sent and the scripted key set is empty, so the reading has to start
    // from the key press itself and not from a mouse move.
    QTest::keyPress(view, Qt::Key_Shift);
    EXPECT_EQ(m_viewer->StatusText(8), QStringLiteral("(15,10) - %1: 200, 100, 7").arg(rgb));
    QTest::keyRelease(view, Qt::Key_Shift);
    EXPECT_TRUE(m_viewer->StatusText(8).isEmpty()) << m_viewer->StatusText(8).toStdString();
}

// What the view's menu offers when it opens: its items (with their sub-menus' items after a
// "/"), each marked "{off}" when disabled.
QStringList ShownMenu(const std::function<void()>& open)
{
    QStringList items;
    // Walks the menu and its sub-menus, with the text of the parent in front of each item. It
    // calls itself, so it is held in a std::function and captured by reference.
    const std::function<void(const QMenu&, const QString&)> read = [&](const QMenu& menu, const QString& prefix) {
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            const QString text = prefix + action->text() + (action->isEnabled() ? QString() : QStringLiteral("{off}"));
            items << text;
            if (action->menu())
                read(*action->menu(), text + QLatin1Char('/'));
        }
    };
    // An open menu runs its own event loop and "open" does not return until the menu is closed.
    // The timer fires inside that loop, reads the menu and closes it. It keeps firing until the
    // menu is there; if none opens the result is an empty list.
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            read(*menu, QString());
            menu->close();
        }
    });
    reader.start(5);
    open();
    reader.stop();
    return items;
}

TEST_F(ViewerCommandsTest, ShiftOrCtrlOnTheViewOpensTheDesktopsMenuOfTheFile)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    std::vector<std::vector<std::u16string>> shown;
    // Records the files the desktop's menu would be opened for and shows none. The hook is shared
    // by the process, so the test takes it out at the end.
    SetShellContextMenuHook([&](HWND, const std::vector<std::u16string>& paths, int, int) { shown.push_back(paths); });
    const std::vector<std::u16string> file = {U16(Main() / "a.jpg")};
    struct Case {
        const char* what;
        std::set<int> keys;
        bool desktopMenu;
    };
    // Shift together with F10 is the usual key for opening a context menu, so Shift held for that
    // reason must not be read as a wish for the desktop's menu.
    const Case cases[] = {{"Shift", {VK_SHIFT}, true},
                          {"Ctrl", {VK_CONTROL}, true},
                          {"Shift with F10 asks for the frame's menu", {VK_SHIFT, VK_F10}, false},
                          {"no key", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        m_keys = c.keys;
        const QStringList frameMenu = ShownMenu([&] { m_viewer->OnViewContextMenu(POINT{10, 10}); });
        EXPECT_EQ(shown.size(), c.desktopMenu ? 1u : 0u);
        if (c.desktopMenu && !shown.empty()) {
            EXPECT_EQ(shown.front(), file);
        }
        // Exactly one of the two menus opens: where the desktop's menu was asked for the frame's
        // own list is empty, and the other way round.
        EXPECT_EQ(frameMenu.isEmpty(), c.desktopMenu) << frameMenu.join(u'|').toStdString();
    }
    m_keys.clear();
    SetShellContextMenuHook({});
}

TEST_F(ViewerCommandsTest, TheViewsMenuComesFromTheBundleWithoutWhatCannotBeOffered)
{
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    // Two pictures with the first one shown: Next can be offered and Previous cannot, which the
    // checks below tell apart by presence and not by greying.
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "b.jpg"}));
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    const auto open = [&] { m_viewer->OnViewContextMenu(POINT{10, 10}); };
    QStringList items = ShownMenu(open);
    // The bundle's texts; the first picture has no previous one, so that item is left out.
    EXPECT_TRUE(items.contains(QStringLiteral("&Next Picture\tPage Down"))) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Zoom &In\t+")));
    EXPECT_FALSE(items.contains(QStringLiteral("Pre&vious Picture\tPage Up")));
    EXPECT_FALSE(items.contains(QStringLiteral("Pre&vious Picture\tPage Up{off}")));
    EXPECT_FALSE(std::any_of(items.begin(), items.end(), [](const QString& item) { return item.endsWith(u"{off}"); }))
        << "a disabled item is shown: " << items.join(u'|').toStdString();
    EXPECT_TRUE(
        std::any_of(items.begin(), items.end(), [](const QString& item) { return item.contains(u"Wallpaper"); }));
    EXPECT_TRUE(
        std::any_of(items.begin(), items.end(), [](const QString& item) { return item.startsWith(u"&Desktop"); }));
    // Without the wallpaper feature the sub-menu holding the wallpapers goes; without export its item.
    CFeatureTable::Instance().SetFeature(22, FALSE);
    CFeatureTable::Instance().SetFeature(43, FALSE);
    items = ShownMenu(open);
    // The feature table is shared by the whole process. It is put back to its defaults as soon as
    // the menu has been read, before a check can fail.
    CFeatureTable::Instance() = CFeatureTable();
    EXPECT_FALSE(std::any_of(items.begin(), items.end(), [](const QString& item) {
        return item.startsWith(u"&Desktop");
    })) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("&Next Picture\tPage Down")));
    // Stepped on, the previous picture is offered.
    m_viewer->RunCommand(NEXTIMAGE);
    items = ShownMenu(open);
    EXPECT_TRUE(items.contains(QStringLiteral("Pre&vious Picture\tPage Up"))) << items.join(u'|').toStdString();
    // The second of two pictures is on view now, so the two step items have changed places:
    // Previous is offered and Next is left out.
    EXPECT_FALSE(items.contains(QStringLiteral("&Next Picture\tPage Down")));
}

TEST_F(ViewerCommandsTest, ARightClickOnTheSelectionOffersTheSelectionsMenu)
{
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    m_viewer->SetZoom(1.0);
    ImageView* view = View();
    // At a zoom of 1 the selection covers 4 to 30 in both directions. The point (10, 10) lies on
    // it; (50, 40) lies beside it but still on the 64 x 48 picture.
    view->SetSelection(RECT{4, 4, 30, 30});
    const QPoint on = view->mapToGlobal(QPoint(10, 10));
    const QPoint off = view->mapToGlobal(QPoint(50, 40));
    // The menu is asked for in screen coordinates, which is why both points are mapped from the
    // view first.
    const QStringList selection = ShownMenu([&] { m_viewer->OnViewContextMenu(POINT{on.x(), on.y()}); });
    EXPECT_EQ(selection.first(), QStringLiteral("&Copy\tCtrl+C")) << selection.join(u'|').toStdString();
    EXPECT_TRUE(selection.contains(QStringLiteral("Select &None")));
    EXPECT_FALSE(selection.contains(QStringLiteral("&Next Picture\tPage Down")));
    const QStringList frame = ShownMenu([&] { m_viewer->OnViewContextMenu(POINT{off.x(), off.y()}); });
    EXPECT_FALSE(frame.contains(QStringLiteral("Select &None"))) << "off the selection the frame's menu shows";
    EXPECT_TRUE(
        std::any_of(frame.begin(), frame.end(), [](const QString& item) { return item.startsWith(u"Zoom &In"); }));
}

TEST_F(ViewerCommandsTest, ZoomStepsFromBetweenTheTableEntries)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    struct Case {
        double from;
        double up;
        double down;
    };
    // A step goes to the next table entry above or below the present zoom: 1.23 goes up to 1.5 and
    // down to 1.0. 0.996 is so near to 1.0 that it counts as that entry: a step up gives 1.5 and
    // not 1.0, a step down gives 0.7.
    for (const Case& c : {Case{1.0, 1.5, 0.7}, Case{1.23, 1.5, 1.0}, Case{0.996, 1.5, 0.7}}) {
        SCOPED_TRACE(c.from);
        m_viewer->SetZoom(c.from);
        m_viewer->RunCommand(VIEWER_ZOOM_IN);
        EXPECT_DOUBLE_EQ(View()->GetZoom(), c.up);
        EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
        m_viewer->SetZoom(c.from);
        m_viewer->RunCommand(VIEWER_ZOOM_OUT);
        EXPECT_DOUBLE_EQ(View()->GetZoom(), c.down);
    }
    // The two ends of the zoom range. At 100 there is no larger step and at 0.01 no smaller one,
    // so the matching command has to be off.
    m_viewer->SetZoom(100.0);
    EXPECT_FALSE(State(VIEWER_ZOOM_IN).first);
    m_viewer->SetZoom(0.01);
    EXPECT_FALSE(State(VIEWER_ZOOM_OUT).first);
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    EXPECT_EQ(m_viewer->GetZoomChosen(), 0);
    EXPECT_TRUE(State(VIEWER_ZOOM_100).second);
}

TEST_F(ViewerCommandsTest, ZoomToAreaFillsTheViewWithTheDraggedArea)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    ASSERT_TRUE(View()->IsPanTool());
    m_viewer->RunCommand(VIEWER_ZOOM_AREA);
    ASSERT_TRUE(m_viewer->IsZoomAreaArmed());
    EXPECT_TRUE(View()->IsSelectTool());
    // Armed twice is still one drag.
    m_viewer->RunCommand(VIEWER_ZOOM_AREA);
    // The drag ends with a selection of 16 x 12 pixels.
    View()->SetSelection(RECT{8, 8, 24, 20});
    View()->OnSelectionMade();
    const SIZE area = m_viewer->GetViewArea();
    // The dragged area is 24 - 8 = 16 wide and 20 - 8 = 12 high, and the smaller ratio wins so
    // that all of it stays visible. A view area of 640 x 360 would give 40 and 30, hence a zoom of
    // 30. The limit of 100 matters for very small areas.
    const double expected = std::min(std::min(area.cx / 16.0, area.cy / 12.0), 100.0);
    EXPECT_DOUBLE_EQ(View()->GetZoom(), expected);
    EXPECT_FALSE(m_viewer->IsZoomAreaArmed());
    EXPECT_TRUE(View()->IsPanTool());
    EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
    // Once the zoom is done the selection has served its purpose and must not stay on the picture.
    const RECT none = View()->GetSelection(1);
    EXPECT_EQ(none.right - none.left, 0);
    // Later selections are the select tool's own again: the zoom stays.
    m_viewer->SetZoom(1.0);
    View()->SetSelection(RECT{0, 0, 4, 4});
    View()->OnSelectionMade();
    EXPECT_DOUBLE_EQ(View()->GetZoom(), 1.0);
}

TEST_F(ViewerCommandsTest, ZoomLockPressedTwiceRestartsTheReadAheadOnce)
{
    ASSERT_TRUE(OpenThreeLarge());
    ASSERT_NE(m_viewer->GetNextImage(), nullptr);
    // Choosing 100 % alone leaves the picture ahead as it was read for the fit. The first lock
    // makes that too small and causes one new read; the second finds the zoom already locked and
    // causes none.
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    EXPECT_EQ(m_viewer->GetZoomMode(), 4);
    EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
    EXPECT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), 1);
    EXPECT_TRUE(State(VIEWER_ZOOM_LOCK).second);
    // Lets the background read finish, so the viewer is not taken down in the middle of a decode.
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
}

TEST_F(ViewerCommandsTest, AZoomKeptInTheZoomToDialogReadsThePictureAheadAgainWhenItWasReadSmaller)
{
    ASSERT_TRUE(OpenThreeLarge());
    ASSERT_NE(m_viewer->GetNextImage(), nullptr);
    // A percentage not kept leaves the picture ahead for the fit it will show at.
    m_viewer->ApplyZoomTo(CZoomToDlg::kPercentMode, 100, false);
    // No restart: a zoom chosen for this picture alone says nothing about how the next one will be
    // shown.
    EXPECT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), 0);
    m_viewer->ApplyZoomTo(CZoomToDlg::kPercentMode, 100, true);
    EXPECT_EQ(m_viewer->GetZoomMode(), 4);
    EXPECT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), 1);
    EXPECT_NE(m_viewer->GetNextImage(), nullptr) << "read ahead again";
    // Already kept: the lock command reads nothing again.
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    EXPECT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
}

TEST_F(ViewerCommandsTest, ThePictureReadAheadAgainForAKeptZoomIsReadAtThatZoom)
{
    ASSERT_TRUE(OpenThreeLarge());
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    ASSERT_LT(AheadWidth(), 1200) << "fitted into the window";
    // Kept at 50 %, the picture ahead is read again at half its size, not fitted once more.
    m_viewer->ApplyZoomTo(CZoomToDlg::kPercentMode, 50, true);
    // Keeping the zoom at 50 % has already started the new read when the call returns. The wait
    // below is for its end; 50 % of 2400 gives the width of 1200.
    ASSERT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    EXPECT_EQ(AheadWidth(), 1200);
    // Locked at 100 %, it is read at its own size; stepping onto it decodes nothing again.
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    ASSERT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), 2);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    EXPECT_EQ(AheadWidth(), 2400);
    // The image object is remembered before the step, so the check can tell that the picture read
    // ahead becomes the current one and is not replaced by a new decode.
    Image* ahead = m_viewer->GetNextImage();
    m_viewer->RunCommand(NEXTIMAGE);
    ASSERT_EQ(m_viewer->GetCurrentImage(), ahead);
    EXPECT_DOUBLE_EQ(View()->GetZoom(), 1.0);
    EXPECT_FALSE(View()->NeedsDecodeForZoom());
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    EXPECT_EQ(AheadWidth(), 2400) << "the next one ahead at the locked zoom too";
}

TEST_F(ViewerCommandsTest, ALockedZoomMadeLargerReadsThePictureAheadAgainAtTheNewZoom)
{
    ASSERT_TRUE(OpenThreeLarge());
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    // Locked at the fit: the picture ahead, read at the fit, is what the lock shows.
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    ASSERT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), 0);
    struct Case {
        const char* how;
        std::function<void()> zoom;
        int width;
    };
    // Each way of zooming in makes the decode ahead too small, so it is read again at the new
    // zoom. One step up from the fit shows the 2400 wide picture at 30 %, hence 720; the slider at
    // 50 % gives 1200.
    const Case cases[] = {
        {"zoom in", [&] { m_viewer->RunCommand(VIEWER_ZOOM_IN); }, 720},
        {"tool bar slider", [&] { m_viewer->OnToolbarZoom(50); }, 1200},
    };
    // The viewer's counter runs on over both cases, so each of them has to add exactly one.
    int restarts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.zoom();
        EXPECT_EQ(m_viewer->GetZoomMode(), 4);
        EXPECT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), ++restarts);
        ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
        EXPECT_EQ(AheadWidth(), c.width);
    }
    // Smaller again: the picture ahead is large enough as it is.
    m_viewer->RunCommand(VIEWER_ZOOM_OUT);
    EXPECT_EQ(m_viewer->GetZoomLockReadAheadRestarts(), restarts);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
}

TEST_F(ViewerCommandsTest, AZoomByHandInAFitModeHoldsForThePictureAndTheNextIsFittedAgain)
{
    ASSERT_TRUE(OpenThreeLarge());
    ASSERT_EQ(m_viewer->GetZoomMode(), 3);
    const double fit = View()->GetZoom();
    // The fit has to lie well below the zooms tried below, so that each of them really enlarges
    // the picture.
    ASSERT_LT(fit, 0.5);
    struct Case {
        const char* how;
        std::function<void()> zoom;
    };
    const Case cases[] = {
        {"zoom in", [&] { m_viewer->RunCommand(VIEWER_ZOOM_IN); }},
        {"tool bar slider", [&] { m_viewer->OnToolbarZoom(150); }},
        {"zoom to area",
         [&] {
             // Arms the drag and then plays its end: an area of 200 x 150 is selected and reported
             // as made, which zooms it into the view.
             m_viewer->RunCommand(VIEWER_ZOOM_AREA);
             View()->SetSelection(RECT{100, 100, 300, 250});
             View()->OnSelectionMade();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Shows the first picture again for each case, so each starts from the fit and not from
        // the zoom the case before it chose.
        ASSERT_TRUE(m_viewer->ShowImage(0, false));
        ASSERT_DOUBLE_EQ(View()->GetZoom(), fit);
        c.zoom();
        const double chosen = View()->GetZoom();
        ASSERT_GT(chosen, fit);
        EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
        // The zoom mode stays fit; 100 % is not what the picture shows.
        EXPECT_EQ(m_viewer->GetZoomMode(), 3);
        EXPECT_TRUE(State(VIEWER_ZOOM_AUTO).second);
        EXPECT_FALSE(State(VIEWER_ZOOM_100).second);
        // A new window size does not fit the zoom chosen by hand.
        const SIZE area = m_viewer->GetViewArea();
        m_viewer->resize(760, 580);
        // The new size reaches the view with a later event, so the test waits for the area to
        // change before it looks at the zoom. It does the same after going back to the old size,
        // because the fit of the next picture depends on it.
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetViewArea().cx != area.cx; }));
        EXPECT_DOUBLE_EQ(View()->GetZoom(), chosen);
        m_viewer->resize(800, 600);
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetViewArea().cx == area.cx; }));
        // The next picture is fitted as the mode says.
        m_viewer->RunCommand(NEXTIMAGE);
        ASSERT_EQ(m_viewer->GetCurrent(), 1);
        EXPECT_DOUBLE_EQ(View()->GetZoom(), fit);
        EXPECT_EQ(m_viewer->GetZoomChosen(), 0);
        // The step starts a read ahead. Waiting for it here lets the next case begin with an idle
        // viewer.
        ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    }
}

TEST_F(ViewerCommandsTest, WhileTheMagnifierShowsThePictureAheadIsReadAtItsOwnSize)
{
    ASSERT_TRUE(OpenThreeLarge());
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    // The glass is switched on after the first read ahead has finished, so the picture ahead at
    // that moment is a fitted one. What counts is the read started by the step below.
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
    ASSERT_TRUE(m_viewer->GetMagnifyBar()->isVisible());
    m_viewer->RunCommand(NEXTIMAGE);
    ASSERT_EQ(m_viewer->GetCurrent(), 1);
    Image* ahead = m_viewer->GetNextImage();
    ASSERT_NE(ahead, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->IsReadAheadRunning(); }));
    // The glass magnifies the picture's own pixels, so a decode made for the fitted size would not
    // do once that picture is shown.
    EXPECT_TRUE(ahead->IsDecodeComplete() && ahead->IsPageDecodedFullSize(-1));
    // The same command switches the glass off again.
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
}

TEST_F(ViewerCommandsTest, InASessionTheZoomToAnswerZoomsTheEditViews)
{
    WriteTestJpeg(Main() / "big.jpg", 1600, 1200, 7);
    ASSERT_TRUE(OpenFiles({Main() / "big.jpg"}));
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    CViewTabManager* views = m_viewer->GetViewTabs();
    ASSERT_NE(views, nullptr);
    const int fitted = views->GetZoomPercent();
    // The picture has to be larger than the edit view, so the fitted zoom differs from 100 and the
    // return to it at the end can be seen.
    ASSERT_LT(fitted, 100);
    m_viewer->ApplyZoomTo(CZoomToDlg::kPercentMode, 250, false);
    EXPECT_EQ(views->GetZoomPercent(), 250);
    // The status bar tells the zoom of the views the session shows, not of the image view behind.
    EXPECT_EQ(m_viewer->StatusText(6), QStringLiteral("250%"));
    m_viewer->RunCommand(VIEWER_ZOOM_IN);
    ASSERT_GT(views->GetZoomPercent(), 250);
    EXPECT_EQ(m_viewer->StatusText(6), QStringLiteral("%1%").arg(views->GetZoomPercent()));
    m_viewer->ApplyZoomTo(CZoomToDlg::kPercentMode, 250, false);
    // The dialog opens on the zoom the edit views show.
    QString offered;
    // Answers the dialog from inside its own event loop. The text in its box is noted first;
    // rejecting it then leaves the zoom alone.
    QTimer::singleShot(0, m_viewer.get(), [&] {
        if (auto* dialog = dynamic_cast<CZoomToDlg*>(QApplication::activeModalWidget())) {
            offered = dialog->ZoomCombo()->currentText();
            dialog->reject();
        }
    });
    m_viewer->RunCommand(VIEWER_ZOOM_TO);
    EXPECT_EQ(offered, QStringLiteral("250"));
    // Mode 3 is the fit and the percentage beside it plays no part. The edit views go back to the
    // value they started with.
    m_viewer->ApplyZoomTo(3, 0, false);
    EXPECT_EQ(views->GetZoomPercent(), fitted);
    EXPECT_EQ(m_viewer->GetZoomMode(), 3);
}

TEST_F(ViewerCommandsTest, TheZoomToDialogKeepsTheFramesKeysWhileItIsUp)
{
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg"}));
    // Starts as FALSE and is read while the dialog is up. The flag on the frame is what keeps its
    // keys from acting, and it has to be down again once the dialog has closed.
    BOOL inDialog = FALSE;
    bool seen = false;
    QTimer::singleShot(0, m_viewer.get(), [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        seen = dialog != nullptr;
        inDialog = m_viewer->m_bInModalDialog;
        if (auto* zoomTo = qobject_cast<QDialog*>(dialog))
            zoomTo->reject();
    });
    m_viewer->RunCommand(VIEWER_ZOOM_TO);
    EXPECT_TRUE(seen);
    EXPECT_EQ(inDialog, TRUE);
    EXPECT_EQ(m_viewer->m_bInModalDialog, FALSE);
}

TEST_F(ViewerCommandsTest, KeysReachTheFileCommands)
{
    ASSERT_TRUE(OpenFolder(Main() / "b.jpg"));
    int renames = 0;
    // Counts the calls and cancels, so F2 is shown to reach the command without a file changing
    // its name.
    GetViewerCommandHooks().renameDialog = [&](QWidget*, RenameFileRecord&) -> INT_PTR {
        ++renames;
        return 0;
    };
    m_viewer->activateWindow();
    // Key events go to the active window, so the keys are sent only once the system has really
    // activated it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_viewer.get()));
    QTest::keyClick(m_viewer.get(), Qt::Key_F2);
    EXPECT_EQ(renames, 1);
    QTest::keyClick(m_viewer.get(), Qt::Key_End);
    EXPECT_EQ(Current(), "c.jpg");
    QTest::keyClick(m_viewer.get(), Qt::Key_Home);
    EXPECT_EQ(Current(), "a.jpg");
    // Ctrl is given in both ways it can be read: through the scripted key state, which the delete
    // asks to skip its question, and as a modifier of the key event itself.
    m_keys = {VK_CONTROL};
    QTest::keyClick(m_viewer.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(Main() / "a.jpg"));
    EXPECT_EQ(Current(), "b.jpg");
}

// A picture reached with the arrow keys shows its camera and exposure in the info palette, as
// one opened straight away does: the viewer reads what the palette shows before it shows it.
TEST_F(ViewerCommandsTest, TheInfoPaletteShowsTheShootingDataOfAPictureReachedByStepping)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    for (const char* name : {"b.jpg", "c.jpg"}) {
        int status = -1;
        // Writes the camera name into the file, with the first letter of the file's name at its
        // end: b.jpg gets "Field Camera b". Data left over from the picture before can therefore
        // be told from data that was read anew.
        RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-Make=Orquil", "-Model=Field Camera " + std::string(1, name[0]),
                    "-FNumber=2.8", "-ExposureTime=1/250", (Main() / name).string()},
                   &status);
        ASSERT_EQ(status, 0) << name;
    }
    ASSERT_TRUE(m_viewer->IsInfoPaletteShown());
    ASSERT_TRUE(OpenFiles({Main() / "a.jpg", Main() / "b.jpg", Main() / "c.jpg"}, 0));
    CInfoPalette* palette = m_viewer->GetInfoPalette();
    ASSERT_NE(palette, nullptr);
    constexpr METADATA_TAG kModel = 56;
    constexpr METADATA_TAG kExposureTime = 70;
    constexpr METADATA_TAG kFNumber = 71;
    struct Step {
        const char* picture;
        std::u16string model;
        bool exposure;
    } steps[] = {
        {"b.jpg", u"Field Camera b", true},
        {"c.jpg", u"Field Camera c", true},
        {"b.jpg", u"Field Camera b", true},
        {"a.jpg", u"", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.picture);
        // Works out the direction from the picture on view: from a.jpg there is only forward, from
        // b.jpg it depends on the goal, and from c.jpg it is back.
        if (Current() == "a.jpg" || (Current() == "b.jpg" && std::string(step.picture) == "c.jpg"))
            m_viewer->OnNext();
        else
            m_viewer->OnPrevious();
        ASSERT_EQ(Current(), step.picture);
        EXPECT_EQ(palette->ShownText(kModel), step.model);
        EXPECT_EQ(!palette->ShownText(kFNumber).empty(), step.exposure);
        EXPECT_EQ(!palette->ShownText(kExposureTime).empty(), step.exposure);
    }
#endif
}

// Tools > Plug-in Settings of the viewer opens the plug-in settings sheet with a page for every kind.
TEST_F(ViewerCommandsTest, PlugInSettingsOpenTheSheetWithEveryKind)
{
    bool enabled = false, checked = false;
    m_viewer->GetMenuCommandState(VIEWER_TOOLS_PLUGINSETTINGS, enabled, checked);
    ASSERT_TRUE(enabled);
    QString title;
    int pages = -1;
    // The command does not return while the sheet is open, so a repeating timer looks for it,
    // notes its title and number of pages and presses Cancel. The -1 in "pages" would show that no
    // sheet was found.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* sheet = dynamic_cast<CPlugInSettingsSheet*>(QApplication::activeModalWidget())) {
            title = sheet->windowTitle();
            pages = sheet->GetPageCount();
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        }
    });
    closer.start(5);
    EXPECT_TRUE(m_viewer->RunCommand(VIEWER_TOOLS_PLUGINSETTINGS));
    closer.stop();
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(title.toStdU16String(), orquil::lang::LoadString(6767));
}

#if defined(ZELSTD_PLUGIN_PATH) && defined(FAKE_EXTENSIONS_PATH)
// A command-extension plug-in switched off in the viewer's plug-in settings gives up its commands.
TEST_F(ViewerCommandsTest, PlugInSettingsRelistTheCommandExtensions)
{
    ScopedTempDir extensions;
    // The extension is copied into a folder of its own, so the scan finds this one file and
    // nothing else that may lie beside it.
    fs::copy_file(FAKE_EXTENSIONS_PATH, extensions.path() / "XX_FakeExtensions.qxm");
    ThePlugInManager().AddPlugInFolderAndScan(PLUGIN_KIND_COMMAND, U16(extensions.path()));
    CX_PlugIn* plugIn = nullptr;
    // Finds the plug-in by its file name, because other command extensions may be loaded as well.
    for (CX_PlugIn* candidate : ThePlugInManager().GetCommandExtensions()) {
        if (fs::path(orquil::text::Utf16ToUtf8(candidate->GetPath())).filename() == "XX_FakeExtensions.qxm")
            plugIn = candidate;
    }
    ASSERT_NE(plugIn, nullptr);
    orquil::viewer::ViewerPeriphery& periphery = *m_viewer->GetPeriphery();
    ASSERT_TRUE(periphery.IsCommandExtensionLoaded(u"XX_FakeExtensions.qxm", 0));

    // Switched off, then the sheet closed with OK (cancelled: nothing changes).
    plugIn->SetEnabled(false);
    // Cancel comes first, since OK makes the change take effect. The plug-in is already switched
    // off both times: after Cancel its commands must still be loaded, after OK they must be gone.
    for (const int button : {orquil::ui::PSBTN_CANCEL, orquil::ui::PSBTN_OK}) {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* sheet = dynamic_cast<CPlugInSettingsSheet*>(QApplication::activeModalWidget()))
                sheet->PressButton(button);
        });
        closer.start(5);
        EXPECT_TRUE(m_viewer->RunCommand(VIEWER_TOOLS_PLUGINSETTINGS));
        closer.stop();
        EXPECT_EQ(periphery.IsCommandExtensionLoaded(u"XX_FakeExtensions.qxm", 0), button == orquil::ui::PSBTN_CANCEL)
            << button;
    }
    // The plug-in manager is shared by the process, so the extension is switched on again for
    // whatever runs later.
    plugIn->SetEnabled(true);
}
#endif

TEST_F(ViewerCommandsTest, MovingTheFramePushesTheSecondMonitorWindowOffTheFramesMonitor)
{
    // A normal window, saved on the frame's monitor.
    WINDOWPLACEMENT placement;
    placement.showCmd = SW_SHOWNORMAL;
    // 450 - 50 = 400 wide and 360 - 60 = 300 high, which is the size checked at the end after the
    // window has been moved.
    placement.rcNormalPosition = RECT{50, 60, 450, 360};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"SecondMonWndPos", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement),
                   sizeof placement);
    // Deletes the bar and nulls the slot while the viewer still exists, then removes the two
    // stored values. It holds a reference to the slot, not its value, because the bar is created
    // only after this object.
    struct Cleanup {
        CSecondMonitorBar*& slot;
        HKEY key;
        ~Cleanup()
        {
            delete slot;
            slot = nullptr;
            RegDeleteValueW(key, u"SecondMonWnd");
            RegDeleteValueW(key, u"SecondMonWndPos");
            RegCloseKey(key);
        }
    } cleanup{m_secondMonitor, key};
    m_secondMonitor = new CSecondMonitorBar;
    // The window is shown only after the bar is attached, and showing it takes up the placement
    // stored above.
    m_secondMonitor->AttachToFrame(m_viewer.get(), m_viewer.get());
    m_secondMonitor->Show(true);
    QWidget* window = m_secondMonitor->GetWindow();
    ASSERT_TRUE(window->isVisible());
    ASSERT_FALSE(m_secondMonitor->IsMaximized());

    const QList<QScreen*> screens = QGuiApplication::screens();
    // Goes by the centre of the window, so one that reaches over an edge still belongs to a single
    // screen. The answer is -1 if the centre lies on none.
    auto screenOf = [&](QWidget* widget) {
        for (int i = 0; i < screens.size(); ++i)
            if (screens[i]->geometry().contains(widget->frameGeometry().center()))
                return i;
        return -1;
    };
    const int frameScreen = screenOf(m_viewer.get());
    ASSERT_GE(frameScreen, 0);
    ASSERT_EQ(screenOf(window), frameScreen);
    // The next monitor in the list; with a single one, the same monitor's corner.
    const QPoint expected = screens[(frameScreen + 1) % screens.size()]->geometry().topLeft();
    // The window must not already be at the target, or the wait below would succeed without any
    // push.
    ASSERT_NE(window->pos(), expected);

    // A small move is enough: what brings the other window to move is the frame's move event, not
    // the distance.
    m_viewer->move(m_viewer->pos() + QPoint(8, 6));
    EXPECT_TRUE(PumpUntil([&] { return window->pos() == expected; })) << "at " << window->pos().x() << ","
                                                                      << window->pos().y();
    EXPECT_EQ(window->size(), QSize(400, 300)) << "moved, not resized";
}

} // namespace
} // namespace orquil::test
