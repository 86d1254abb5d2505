// The View-mode frame over a folder of real pictures made in the test: open requests and where
// they land, dropped files, stepping with the kept and the read-ahead images (a counting opener
// shows which steps decode), removing entries, full screen, the status bar, the stored develop
// groups and a creation that fails.

#include "viewer/Viewer.h"

#include "shell/services/ShellConstants.h"
#include "browser/UpdateTypes.h"
#include "core/CFeatureTable.h"
#include "core/ThreadLib.h"
#include "core/ui/WindowState.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDevelopParams.h"
#include "imaging/RawDefaults.h"
#include "imaging/DevelopSettingsText.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "tests/plugins/qxm/TrivialFormat.h"
#include "tests/viewer/MultiPageTiff.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/sliders/CZoomSlider.h"
#include "ui/sliders/HistogramDisplay.h"
#include "viewer/CViewModeToolbar.h"
#include "viewer/CZoomToDlg.h"
#include "viewer/ReadAhead.h"
#include "viewer/periphery/CameraWhiteBalance.h"
#include "viewer/periphery/ViewerOutput.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/FolderSyncWatcher.h"
#include "imageview/MagnifyWindow.h"
#include "imageview/SurveyWindow.h"
#include "panes/CHistogramBar.h"
#include "panes/CImageFlipperDlg.h"
#include "panes/CMagnifyBar.h"
#include "panes/CSurveyBar.h"
#include "browser/CInfoPalette.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QCursor>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// The frame's requests and entries carry UTF-16 paths while the tests build theirs with
// std::filesystem, so results can be compared with GetPath() without further conversion.
std::u16string U16Path(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

#ifdef VIEWLOG_PLUGIN_PATH
// A two-by-two clip of the view-logging decoder, which its plug-in view plays.
fs::path WriteClip(const fs::path& folder)
{
    // One value per pixel: 2 x 2 needs the four given. The file lies in the folder passed in, and
    // its path is returned for the open request.
    trivial::Page page;
    page.width = 2;
    page.height = 2;
    page.pixels = {1, 2, 3, 4};
    const fs::path clip = folder / "clip.tvw";
    WriteFile(clip, trivial::Encode("TVW1", {page}));
    return clip;
}
#endif

// Polls the event loop until done; the limit only ends a hang.
bool PumpFor(const std::function<bool()>& done)
{
    // The condition is evaluated before the clock and again after each slice of at most 10 ms. It
    // may run many times, so it should only look at state; one test below also uses it to note
    // what it saw at the last look.
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// Five pictures, a hidden one and a truncated one in a folder; a second folder with two more.
class PictureFolder {
public:
    // Main gets p1 to p4 and p10, the hidden picture, the cut one and a text file; Other gets two
    // pictures and a document of three pages. Tests rely on these counts: a status text of 3/6
    // comes from the six files that a listing of Main shows.
    PictureFolder()
    {
        fs::create_directories(Main());
        fs::create_directories(Other());
        for (int i = 0; i < 5; ++i)
            WriteTestJpeg(Main() / ("p" + std::to_string(i + 1) + ".jpg"), 64, 48, i * 10);
        // Natural order puts p10 after p5.
        fs::rename(Main() / "p5.jpg", Main() / "p10.jpg");
        WriteTestJpeg(Main() / ".hidden.jpg", 64, 48, 77);
        WriteTestJpeg(Other() / "q1.jpg", 64, 48, 3);
        WriteTestJpeg(Other() / "q2.jpg", 64, 48, 4);
        WriteMultiPageTiff(Other() / "pages.tif", 3);
        // Written next to the two folders and not into them, so it appears in no listing; it only
        // supplies the bytes for the cut file.
        WriteTestJpeg(m_dir.path() / "whole.jpg", 64, 48, 5);
        std::ifstream whole(m_dir.path() / "whole.jpg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        // Cut after 300 bytes, so early that the fixture's opener returns no image for it. Tests
        // of a failing decode cut a larger file at three fifths instead, where the header still
        // reads.
        WriteFile(Main() / "truncated.jpg", bytes.substr(0, 300));
        std::ofstream(Main() / "notes.txt") << "not a picture";
    }
    fs::path Main() const { return m_dir.path() / "main"; }
    fs::path Other() const { return m_dir.path() / "other"; }
    std::u16string In(const char* name) const { return U16Path(Main() / name); }

private:
    // Removed with this object, so the pictures last as long as the fixture holds the folder.
    ScopedTempDir m_dir;
};

// A shown frame with an empty list over a PictureFolder. Unlike a test that opens in SetUp, each
// one here chooses its own list and option values, and waits for decodes itself where it needs
// them.
class ViewerFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        // The options come before the frame, which is given a plain pointer to them.
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        // The slide-show command asks for its settings first: the tests take them as they stand.
        Viewer::SetFlipperDialogRunner([](CImageFlipperDlg&) { return static_cast<int>(QDialog::Accepted); });
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        // Counts each attempt, failed ones included, so a test can tell a step that opened a file
        // from one that took an image already held. A null result stands for an entry without a
        // picture. The image is handed over as a plain pointer, and its ownership goes to the
        // frame.
        m_viewer->SetImageOpener([this](const DirEntryRefCountPtr& entry, int) -> Image* {
            ++m_opens;
            const std::u16string path = entry->GetPath();
            auto image = std::make_unique<Image>(path.c_str(), 0);
            // An image that opens but has no width is turned down too, so the frame gets either a
            // picture with a size or null.
            if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0)
                return nullptr;
            return image.release();
        });
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        // The layout arrives through events; zoom and fit need an area with a real width.
        ASSERT_TRUE(PumpFor([&] { return m_viewer->GetViewArea().cx > 0; }));
    }
    // The frame is destroyed while the options and the counter that its opener uses are still
    // there.
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
    }

    // Returns as soon as the frame has answered. The picture may still be decoding then, and the
    // one ahead may be in the worker, so a test that needs either finished waits for it.
    BOOL Open(const std::vector<std::u16string>& paths, int index, int mode, std::uint32_t flags)
    {
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = index;
        request.listMode = mode;
        request.flags = flags;
        return m_viewer->OnOpenRequest(request);
    }
    // File names in list order, without the folder, so a list can be compared with a plain
    // literal.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        const CDirRefTable& entries = m_viewer->GetEntries();
        for (int i = 0; i < entries.GetCount(); ++i)
            names.push_back(fs::path(orquil::text::Utf16ToUtf8(entries.GetAt(i)->GetPath())).filename().string());
        return names;
    }
    // Gives an empty string when no entry is current, so it can be used on an emptied list as
    // well.
    std::string CurrentName() const
    {
        const CDirRefTable& entries = m_viewer->GetEntries();
        const int current = m_viewer->GetCurrent();
        if (current < 0 || current >= entries.GetCount())
            return {};
        return fs::path(orquil::text::Utf16ToUtf8(entries.GetAt(current)->GetPath())).filename().string();
    }
    // Runs the callback while the options are locked, so the callbacks passed in touch only the
    // structure they receive. If the lock yields nothing the callback is not run.
    template <class Use> void Options(Use&& use)
    {
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            use(*viewer);
    }

    // Empty in a build without the path. The tests that play a clip depend on the same definition,
    // so they are left out exactly when the decoder is.
    static std::vector<std::string> ExtraPlugIns()
    {
#ifdef VIEWLOG_PLUGIN_PATH
        return {VIEWLOG_PLUGIN_PATH};
#else
        return {};
#endif
    }

    // Declared before the frame and thus there before it is made and after it is gone.
    DecoderPlugIns m_plugIns{ExtraPlugIns()};
    PictureFolder m_folder;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    // Open attempts since the fixture was made; tests compare two readings of it, not its absolute
    // value.
    int m_opens = 0;
};

// What a listing of Main gives: the hidden picture and the text file are absent, p10 follows p4 by
// number, and the truncated file is listed although it shows no picture. Its index in here is 5.
const std::vector<std::string> kMainSorted = {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p10.jpg", "truncated.jpg"};

TEST_F(ViewerFrameTest, AnimationFollowsTheDisplayOptionFromTheStart)
{
    EXPECT_EQ(m_viewer->GetImageViewWnd()->GetView()->m_animate, 1) << "on by default";
    {
        // The block gives the guard back before the second frame is made and reads the option.
        auto guard = m_options->GetDisplayOptions().GetGuard();
        guard.Lock()->UseImageAnimation = 0;
    }
    {
        // Only constructed, with no LoadFrame: the view already exists and has its setting by
        // then.
        Viewer still(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        EXPECT_EQ(still.GetImageViewWnd()->GetView()->m_animate, 0);
    }
    auto guard = m_options->GetDisplayOptions().GetGuard();
    // Puts back the value that was checked at the start as the default.
    guard.Lock()->UseImageAnimation = 1;
}

TEST_F(ViewerFrameTest, AColourChangeReachesEachWindowOfTheFrameOnce)
{
    // Notes the message and then passes it on, so counting changes nothing in how the window
    // behaves.
    struct Counting : CWnd {
        using CWnd::CWnd;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_SYSCOLORCHANGE)
                ++heard;
            return CWnd::WindowProc(message, wParam, lParam);
        }
        int heard = 0;
    };
    // A window right under the frame, one inside a plain container, and one under another window.
    auto* direct = new Counting(m_viewer.get());
    // Three places in the window tree. The first is a child of the frame. The second lies in a
    // plain widget, which the message has to be carried through. The third lies under another
    // window of the same kind, where the frame's delivery stops.
    direct->Create(u"", RECT{0, 0, 10, 10}, m_viewer.get(), 0);
    auto* container = new QWidget(m_viewer.get());
    auto* contained = new Counting(container);
    contained->Create(u"", RECT{0, 0, 10, 10}, container, 0);
    auto* nested = new Counting(direct);
    nested->Create(u"", RECT{0, 0, 5, 5}, direct, 0);
    // Sent and not posted, so the counts are final when the call returns.
    SendMessageW(m_viewer->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(direct->heard, 1);
    EXPECT_EQ(contained->heard, 1);
    EXPECT_EQ(nested->heard, 0) << "its own window above it decides";
    // Deleting the container takes the contained window with it, and deleting the first window
    // takes the nested one; both go before the frame does.
    delete container;
    delete direct;
}

TEST_F(ViewerFrameTest, OpenRequestsListAndPositionAsAsked)
{
    struct Case {
        const char* what;
        std::vector<std::u16string> paths;
        int index;
        std::uint32_t flags;
        BOOL shown;
        std::vector<std::string> names;
        std::string current;
    };
    const std::u16string p3 = m_folder.In("p3.jpg");
    const std::u16string hidden = m_folder.In(".hidden.jpg");
    const std::u16string q2 = U16Path(m_folder.Other() / "q2.jpg");
    std::vector<std::string> withHidden = kMainSorted;
    // The hidden file sorts in front of p1, so the list grows to seven. It is named only by the
    // row that asks for it directly.
    withHidden.insert(withHidden.begin(), ".hidden.jpg");
    std::vector<std::string> both = kMainSorted;
    // Paths from two folders with view all list both folders one after the other. The row asks for
    // the second path, q2, which ends up last of the nine entries.
    both.insert(both.end(), {"pages.tif", "q1.jpg", "q2.jpg"});
    const Case cases[] = {
        {"one path with view all", {p3}, 0, ViewerOpenRequest::ViewAll, TRUE, kMainSorted, "p3.jpg"},
        {"one path alone", {p3}, 0, 0, TRUE, {"p3.jpg"}, "p3.jpg"},
        {"a hidden file is sorted in", {hidden}, 0, ViewerOpenRequest::ViewAll, TRUE, withHidden, ".hidden.jpg"},
        {"the second of two paths", {p3, q2}, 1, ViewerOpenRequest::ViewAll, TRUE, both, "q2.jpg"},
        {"an index past the paths", {p3}, 7, 0, TRUE, {"p3.jpg"}, "p3.jpg"},
        {"develop without edit is View", {p3}, 0, ViewerOpenRequest::DevelopMode, TRUE, {"p3.jpg"}, "p3.jpg"},
        {"a folder, a vanished file, an empty and a long path",
         {U16Path(m_folder.Main()), m_folder.In("gone.jpg"), u"", std::u16string(5000, u'x')},
         0,
         0,
         FALSE,
         {},
         ""},
        {"a path with a zero inside", {p3 + std::u16string(1, u'\0') + u"x"}, 0, 0, FALSE, {}, ""},
    };
    // The rows run on one frame, so each Replace also has to clear what the row before left
    // behind. The rows that open nothing leave an empty list and no current name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index refers to the paths as requested, not to the finished list. An index of 7 with
        // a single path settles on that path.
        EXPECT_EQ(Open(c.paths, c.index, ViewerOpenRequest::Replace, c.flags), c.shown);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(CurrentName(), c.current);
        // The request for Develop without Edit must leave both modes off, as the plain ones do.
        EXPECT_EQ(m_viewer->m_inEditMode, 0);
        EXPECT_EQ(m_viewer->m_inDevelopMode, 0);
    }
    // No paths at all through the message: FALSE, the list as it was.
    ASSERT_TRUE(Open({p3}, 0, ViewerOpenRequest::Replace, 0));
    const std::vector<std::u16string> none;
    ViewerOpenRequest empty;
    empty.paths = &none;
    // An empty list of paths and a null request are both answered with 0. This differs from the
    // row above whose paths lead nowhere: there the list was replaced by nothing, here it is left
    // alone.
    EXPECT_EQ(SendMessageW(m_viewer->GetSafeHwnd(), WM_VIEWER_OPEN_REQUEST, 0, reinterpret_cast<LPARAM>(&empty)), 0);
    EXPECT_EQ(SendMessageW(m_viewer->GetSafeHwnd(), WM_VIEWER_OPEN_REQUEST, 0, 0), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"p3.jpg"});
}

TEST_F(ViewerFrameTest, AnOpenRequestShowsTheWaitCursorWhileItOpensAndTakesItBack)
{
    std::vector<int> shapes;
    // Replaces the fixture's opener and looks at the application's cursor at the moment a file is
    // opened; -1 stands for no override.
    m_viewer->SetImageOpener([&](const DirEntryRefCountPtr& entry, int) -> Image* {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapes.push_back(cursor ? static_cast<int>(cursor->shape()) : -1);
        auto image = std::make_unique<Image>(entry->GetPath().c_str(), 0);
        return image->CanOpen() ? image.release() : nullptr;
    });
    // No override may be left from elsewhere, or the checks after the request would mean nothing.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Open({m_folder.In("p3.jpg")}, 0, ViewerOpenRequest::Replace, ViewerOpenRequest::ViewAll));
    ASSERT_FALSE(shapes.empty());
    // Only the first open is judged. Later ones can belong to the read-ahead, by which time the
    // cursor may have been given back.
    EXPECT_EQ(shapes.front(), static_cast<int>(Qt::WaitCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is given back";
    // A request that shows nothing gives it back too.
    EXPECT_FALSE(Open({m_folder.In("gone.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ViewerFrameTest, ViewAllListsTheFolderInTheOrderItsWatchGives)
{
    // Names on which a plain character-by-character order and the program's natural order part.
    ScopedTempDir dir;
    // Case, digits and a missing number all matter in these names, so two orderings that agree on
    // them are very likely to be the same one.
    for (const char* name : {"a.jpg", "a1.jpg", "B2.jpg", "b10.jpg"})
        WriteTestJpeg(dir.path() / name, 32, 24, 1);
    const std::u16string folder = U16Path(dir.path());
    std::vector<std::string> watched;
    // The expected order is taken from the folder watch and not written out. What counts is that
    // both agree, as a list whose order changed when the watch starts would jump under the user.
    for (const std::u16string& path : ListFolderPictures(folder))
        watched.push_back(fs::path(orquil::text::Utf16ToUtf8(path)).filename().string());
    // Two empty lists would compare equal, so the count is checked first.
    ASSERT_EQ(watched.size(), 4u);
    ASSERT_TRUE(Open({U16Path(dir.path() / "a.jpg")}, 0, ViewerOpenRequest::Replace, ViewerOpenRequest::ViewAll));
    EXPECT_EQ(Names(), watched);
    EXPECT_EQ(CurrentName(), "a.jpg");
}

TEST_F(ViewerFrameTest, InsertModesMergeAroundTheCurrentEntry)
{
    struct Case {
        int mode;
        std::vector<std::string> names;
        std::string current;
    };
    // The starting list is p1, p2, p3 with p2 current. In each row q2, the second of the new
    // paths, becomes the current entry: at index 3 after the current one, 2 in front of it, 4 at
    // the end and 1 on its own.
    const Case cases[] = {
        {ViewerOpenRequest::InsertAfterCurrent, {"p1.jpg", "p2.jpg", "q1.jpg", "q2.jpg", "p3.jpg"}, "q2.jpg"},
        {ViewerOpenRequest::InsertAtCurrent, {"p1.jpg", "q1.jpg", "q2.jpg", "p2.jpg", "p3.jpg"}, "q2.jpg"},
        {ViewerOpenRequest::Append, {"p1.jpg", "p2.jpg", "p3.jpg", "q1.jpg", "q2.jpg"}, "q2.jpg"},
        {ViewerOpenRequest::Replace, {"q1.jpg", "q2.jpg"}, "q2.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg"), m_folder.In("p3.jpg")}, 1,
                         ViewerOpenRequest::Replace, 0));
        ASSERT_EQ(m_viewer->GetCurrent(), 1);
        EXPECT_TRUE(Open({U16Path(m_folder.Other() / "q1.jpg"), U16Path(m_folder.Other() / "q2.jpg")}, 1, c.mode, 0));
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(CurrentName(), c.current);
    }
}

TEST_F(ViewerFrameTest, DroppedFilesInsertAfterTheCurrentOrReplace)
{
    const std::vector<std::u16string> dropped = {U16Path(m_folder.Other() / "q1.jpg")};
    struct Case {
        DWORD mode;
        std::vector<std::string> names;
    };
    // Mode 2 places the file after the current p2 and mode 1 replaces the list. The dropped
    // picture is on view either way.
    for (const Case& c : {Case{2, {"p1.jpg", "p2.jpg", "q1.jpg"}}, Case{1, {"q1.jpg"}}}) {
        ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 1, ViewerOpenRequest::Replace, 0));
        Options([&](CViewerOptions& viewer) { viewer.ViewerDropTargetMode = c.mode; });
        EXPECT_TRUE(m_viewer->OnDropFiles(dropped));
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(CurrentName(), "q1.jpg");
    }
    // A drop without files is answered with FALSE.
    EXPECT_FALSE(m_viewer->OnDropFiles({}));
}

TEST_F(ViewerFrameTest, ADropThatShowsNothingSaysSo)
{
    // A dropped file no decoder reads is not passed over in silence; a picture dropped asks nothing.
    const fs::path notes = m_folder.Other() / "notes.txt";
    WriteFile(notes, "not a picture");
    struct Case {
        const char* what;
        std::u16string path;
        BOOL shown;
        std::size_t told;
    };
    for (const Case& c : {Case{"a text file", U16Path(notes), FALSE, 1}, Case{"a picture", U16Path(m_folder.Other() / "q1.jpg"), TRUE, 0}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open({m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
        // A new service for each row, so the count starts from nothing. The scope object is
        // declared later and goes first, before the service it refers to.
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        EXPECT_EQ(m_viewer->OnDropFiles({c.path}), c.shown);
        ASSERT_EQ(prompts.Questions().size(), c.told);
        if (c.told > 0) {
            EXPECT_EQ(prompts.Questions()[0].text, u"The dropped files could not be opened.");
            EXPECT_EQ(prompts.Questions()[0].caption, u"Orquil Vantor 7");
        }
    }
}

TEST_F(ViewerFrameTest, SteppingKeepsTheImageBehindAndReadsAhead)
{
    // Without wrapping, the two ends of the list are real ends, which the steps below run into.
    Options([](CViewerOptions& viewer) { viewer.ViewerSSWrap = 0; });
    ASSERT_TRUE(Open({m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, ViewerOpenRequest::ViewAll));
    // Previous at the first entry does nothing.
    const int opened = m_opens;
    m_viewer->OnPrevious();
    EXPECT_EQ(CurrentName(), "p1.jpg");

    // The image ahead is p2, decoded by the worker; stepping onto it opens nothing new.
    ASSERT_EQ(m_viewer->GetNextIndexSlot(), 1);
    // Both decodes have to be over before the step: the worker's for the picture ahead and the
    // view's for the current one. Only then do the pointer comparisons show a picture being reused
    // and not one caught half-way.
    ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    Image* ahead = m_viewer->GetNextImage();
    ASSERT_NE(ahead, nullptr);
    EXPECT_TRUE(ahead->IsDecodeComplete());
    m_viewer->OnNext();
    // The same pointer means the frame moved the read-ahead image into the current place instead
    // of opening the file again.
    EXPECT_EQ(m_viewer->GetCurrentImage(), ahead);
    EXPECT_EQ(m_viewer->GetPrevIndex(), 0);
    ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));

    // Going back takes the image kept behind: no open, no decode.
    Image* kept = m_viewer->GetPreviousImage();
    ASSERT_NE(kept, nullptr);
    // Taken after the worker has finished, so a later difference can only come from the step back.
    const int before = m_opens;
    m_viewer->OnPrevious();
    EXPECT_EQ(m_viewer->GetCurrentImage(), kept);
    EXPECT_EQ(CurrentName(), "p1.jpg");
    ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
    EXPECT_EQ(m_opens, before) << "the image ahead was the one left, kept behind";
    EXPECT_GT(m_opens, opened);

    // To the end: onto the last entry the direction turns backward; Next there does nothing.
    for (int i = 0; i < 10; ++i)
        m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "truncated.jpg");
    EXPECT_EQ(m_viewer->GetDirection(), orquil::viewer::kBackward);
    // The truncated file shows what its decoder managed or the failure; stepping goes on.
    m_viewer->OnPrevious();
    EXPECT_EQ(CurrentName(), "p10.jpg");
    // p10 has index 4, so forward leads to 5, the truncated file.
    EXPECT_EQ(m_viewer->NextIndex(orquil::viewer::kForward, true), 5);

    // Onto the last of three the worker reads the one before it.
    ASSERT_TRUE(
        Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg"), m_folder.In("p3.jpg")}, 1, ViewerOpenRequest::Replace, 0));
    m_viewer->OnNext();
    // Index 2 is the last of three. With nothing ahead of it the direction turns, and the slot for
    // the next picture names index 1.
    EXPECT_EQ(m_viewer->GetDirection(), orquil::viewer::kBackward);
    EXPECT_EQ(m_viewer->GetNextIndexSlot(), 1);
}

// The picture ahead is decoded at the size the area shows it: stepping onto it shows those pixels
// and decodes nothing again, whatever fraction of a pixel the fit comes to (the fit's width or its
// height rounded).
TEST_F(ViewerFrameTest, SteppingOntoThePictureAheadDecodesItNoMore)
{
    // Sizes whose fit does not come to whole pixels, or that are limited by width or by height.
    // The worker and the view each work out the fitted size, and a difference of one pixel between
    // them would cause a second decode.
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1999, 1333}, Case{4000, 3000}, Case{3000, 4000}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string first = "first-" + size + ".jpg";
        const std::string second = "second-" + size + ".jpg";
        // Both pictures of a pair have the same size, so the area and the fit are the same before
        // and after the step.
        WriteTestJpeg(m_folder.Main() / first, c.width, c.height, 20);
        WriteTestJpeg(m_folder.Main() / second, c.width, c.height, 60);
        ASSERT_TRUE(Open({m_folder.In(first.c_str()), m_folder.In(second.c_str())}, 0, ViewerOpenRequest::Replace, 0));
        ImageView* view = m_viewer->GetImageViewWnd()->GetView();
        ASSERT_TRUE(
            PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete() && !view->IsDecodeRunning(); }));
        ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
        Image* ahead = m_viewer->GetNextImage();
        ASSERT_NE(ahead, nullptr);
        ASSERT_TRUE(ahead->IsDecodeComplete());
        // The address of the decoded page serves as its identity: a second decode would put
        // another buffer in its place.
        const CDIB* decoded = ahead->GetPageDIB(-1).IsValid();
        ASSERT_NE(decoded, nullptr);
        // Shows that the picture was really decoded at a reduced size; at full size the rounding
        // of the fit would not come into play.
        ASSERT_LT(ahead->GetWidth(-1), c.width) << "the area shows the picture whole";
        m_viewer->OnNext();
        ASSERT_EQ(m_viewer->GetCurrentImage(), ahead);
        // Gives the view the chance to start a decode if it found the pixels unsuitable.
        QApplication::processEvents();
        EXPECT_FALSE(view->IsDecodeRunning());
        EXPECT_EQ(ahead->GetPageDIB(-1).IsValid(), decoded) << "the picture ahead was decoded again";
    }
}

/// Every paint of the picture area, the host's and the view's, with what the view held then.
class AreaPaints : public QObject {
public:
    // Both widgets have to outlive this object, because the destructor takes the filter off them
    // again. In the tests it is a local made after the frame is up.
    AreaPaints(QWidget* host, ImageView* view) : m_host(host), m_view(view)
    {
        host->installEventFilter(this);
        view->installEventFilter(this);
    }
    ~AreaPaints() override
    {
        m_host->removeEventFilter(this);
        m_view->removeEventFilter(this);
    }
    // Recorded at the time of the paint. The image pointer is only compared afterwards; whether
    // the page was decoded is stored as a value, since it may well have changed by the time the
    // test looks.
    struct Seen {
        bool byHost;
        Image* image;
        QRect geometry;
        bool decoded;
    };
    std::vector<Seen> seen;

protected:
    // An event filter sees the paint before the widget handles it, so the record shows the state
    // that the paint is about to draw.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched == m_host || watched == m_view) && event->type() == QEvent::Paint) {
            Image* image = m_view->GetImage();
            seen.push_back({watched == m_host, image, m_view->geometry(), image && image->IsPageDecoded(-1)});
        }
        // Lets the event through; the widgets paint as they would without the recorder.
        return false;
    }

private:
    QWidget* m_host;
    ImageView* m_view;
};

// A step paints the area once the next picture is placed, zoomed and decoded: the picture before
// stays on the screen meanwhile, and no state between the two (the background, the next one
// undecoded or where the one before lay) ever shows. The next picture read ahead, or decoded by
// the view when the step jumps past the one read ahead.
TEST_F(ViewerFrameTest, AStepPaintsTheAreaOnlyOnceTheNextPictureIsPlacedAndDecoded)
{
    // One picture wide and one tall, so the view lies at a different place and size after the
    // step. A paint that comes too early is then recognised by its geometry.
    WriteTestJpeg(m_folder.Main() / "wide.jpg", 96, 32, 40);
    WriteTestJpeg(m_folder.Main() / "tall.jpg", 32, 96, 80);
    WriteTestJpeg(m_folder.Main() / "large.jpg", 1200, 1600, 120);
    struct Case {
        const char* what;
        int target;
        const char* name;
    };
    for (const Case c :
         {Case{"a picture decoded on the step", 2, "large.jpg"}, Case{"the picture read ahead", 1, "tall.jpg"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open({m_folder.In("wide.jpg"), m_folder.In("tall.jpg"), m_folder.In("large.jpg")}, 0,
                         ViewerOpenRequest::Replace, 0));
        CImageViewWnd* host = m_viewer->GetImageViewWnd();
        ImageView* view = host->GetView();
        ASSERT_TRUE(
            PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete() && !view->IsDecodeRunning(); }));
        ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
        // Clears the paints still pending from the opening, so those recorded below belong to the
        // step.
        QApplication::processEvents();
        const QRect before = view->geometry();
        AreaPaints paints(host, view);
        // Next takes the picture that was read ahead. Jumping to index 2 passes it by, so the view
        // has to decode the large picture itself.
        if (c.target == 1)
            m_viewer->OnNext();
        else
            m_viewer->ShowImage(c.target, false);
        ASSERT_EQ(CurrentName(), c.name);
        Image* next = m_viewer->GetCurrentImage();
        // Confirms that the two rows take the two different ways: the read-ahead picture is
        // complete at once, the other is not yet.
        EXPECT_EQ(next->IsDecodeComplete(), c.target == 1);
        ASSERT_TRUE(
            PumpFor([&] { return next->IsDecodeComplete() && !view->IsDecodeRunning() && !paints.seen.empty(); }));
        QApplication::processEvents();
        // Holding the screen is what keeps the earlier picture in view during the step. If the
        // hold did not end, the area would stay frozen.
        EXPECT_FALSE(view->IsScreenHeld());
        EXPECT_TRUE(host->updatesEnabled());
        const QRect after = view->geometry();
        ASSERT_NE(after, before) << "the two pictures are placed alike";
        // Checks each paint and not just the last, as a brief wrong state in between is exactly
        // what a user would see as a flicker.
        for (const AreaPaints::Seen& paint : paints.seen) {
            const char* by = paint.byHost ? "the host" : "the view";
            EXPECT_EQ(paint.image, next) << by << " painted without the next picture";
            EXPECT_EQ(paint.geometry, after) << by << " painted before the next picture was placed";
            EXPECT_TRUE(paint.decoded) << by << " painted the next picture undecoded";
        }
    }
}

// Where a step ends with nothing of a picture to show, the area is painted at once: a picture
// that fails to decode shows its failure, not the one before, and a list emptied during a step
// leaves the background.
TEST_F(ViewerFrameTest, AStepThatEndsWithoutAPicturePaintsTheAreaAtOnce)
{
    WriteTestJpeg(m_folder.Other() / "whole-big.jpg", 320, 240, 9);
    std::ifstream whole(m_folder.Other() / "whole-big.jpg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    // Three fifths of the file keep the header, so the entry opens and is placed, and the failure
    // turns up only in the decode.
    WriteFile(m_folder.Main() / "cut.jpg", bytes.substr(0, bytes.size() * 3 / 5));
    WriteTestJpeg(m_folder.Main() / "large.jpg", 1200, 1600, 120);
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("large.jpg"), m_folder.In("cut.jpg")}, 0,
                     ViewerOpenRequest::Replace, 0));
    CImageViewWnd* host = m_viewer->GetImageViewWnd();
    ImageView* view = host->GetView();
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete() && !view->IsDecodeRunning(); }));
    ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
    QApplication::processEvents();

    // The failure is told and painted as the decode gives up, not once a later limit runs out.
    m_viewer->ShowImage(2, false);
    ASSERT_EQ(CurrentName(), "cut.jpg");
    Image* cut = m_viewer->GetCurrentImage();
    ASSERT_NE(cut, nullptr);
    AreaPaints failed(host, view);
    bool heldAtTheFailure = true;
    // The hold is sampled before the status text in the same look. When the wait ends, the
    // variable therefore describes the moment at which the failure was first seen, and a hold
    // released only later would be caught.
    ASSERT_TRUE(PumpFor([&] {
        heldAtTheFailure = view->IsScreenHeld() || !host->updatesEnabled();
        return m_viewer->StatusText(3) == QStringLiteral("The picture could not be opened.");
    }));
    EXPECT_FALSE(heldAtTheFailure) << "the picture before stayed over the one that failed";
    ASSERT_TRUE(PumpFor([&] { return !failed.seen.empty(); }));
    // The last paint shows the view holding the failed picture, not the one on view before it.
    EXPECT_EQ(failed.seen.back().image, cut);

    // Emptied while the next picture decodes: the background at once.
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("large.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete() && !view->IsDecodeRunning(); }));
    // Stops the worker so that the large picture is still undecoded when the step reaches it. The
    // step then has to hold the screen, which is the state the list is emptied in.
    m_viewer->StopReadAhead();
    m_viewer->ShowImage(1, false);
    ASSERT_EQ(CurrentName(), "large.jpg");
    // If the screen were not held here, the checks after ClearList would pass without testing
    // anything.
    ASSERT_TRUE(view->IsScreenHeld()) << "the step painted the next picture undecoded";
    AreaPaints emptied(host, view);
    m_viewer->ClearList();
    QApplication::processEvents();
    EXPECT_FALSE(view->IsScreenHeld());
    EXPECT_TRUE(host->updatesEnabled());
    ASSERT_FALSE(emptied.seen.empty()) << "the emptied area was not painted";
    EXPECT_EQ(emptied.seen.back().image, nullptr);
}

TEST_F(ViewerFrameTest, AnUndecodableEntryReportsAndNavigationGoesOn)
{
    // A file of no bytes: it exists and is listed, but gives no image.
    WriteFile(m_folder.Main() / "empty.jpg", "");
    // FALSE says that no picture is shown. The list is kept all the same, with the unreadable
    // entry current, so the user can step on from it.
    ASSERT_FALSE(Open({m_folder.In("empty.jpg"), m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    EXPECT_EQ(CurrentName(), "empty.jpg");
    EXPECT_EQ(m_viewer->GetCurrentImage(), nullptr);
    m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "p1.jpg");
    EXPECT_NE(m_viewer->GetCurrentImage(), nullptr);

    // A file deleted between listing and showing leaves the list.
    ASSERT_TRUE(
        Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg"), m_folder.In("p3.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    // Deleted while it is next in line. The step finds the file missing, takes its entry out and
    // lands on p3, which has moved up into its place.
    fs::remove(m_folder.Main() / "p2.jpg");
    m_viewer->OnNext();
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1.jpg", "p3.jpg"}));
    EXPECT_EQ(CurrentName(), "p3.jpg");
}

TEST_F(ViewerFrameTest, AWorkerAskedToStopStillReportsAndClosingJoinsIt)
{
    // A large picture keeps the worker busy long enough to be stopped half-way.
    WriteTestJpeg(m_folder.Other() / "big.jpg", 6000, 4000, 1);
    // The small picture shows quickly while the worker has the big one ahead of it.
    const std::vector<std::u16string> paths = {m_folder.In("p1.jpg"), U16Path(m_folder.Other() / "big.jpg")};
    ASSERT_TRUE(Open(paths, 0, ViewerOpenRequest::Replace, 0));
    ASSERT_TRUE(m_viewer->IsReadAheadRunning());
    Image* ahead = m_viewer->GetNextImage();
    // The running state ends with the call, whereas the result comes later through the event loop;
    // that is why the result is waited for and the state is not.
    m_viewer->StopReadAhead();
    EXPECT_FALSE(m_viewer->IsReadAheadRunning());
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetLastReadAheadResult() >= 0; }));
    // 0 is the report of a decode that was stopped. A negative value, by the wait above, means
    // that no report has come yet.
    EXPECT_EQ(m_viewer->GetLastReadAheadResult(), 0);
    EXPECT_FALSE(ahead->IsDecodeComplete());

    // Closing the frame mid-decode joins the worker before the images go.
    m_viewer->ClearList();
    ASSERT_TRUE(Open(paths, 0, ViewerOpenRequest::Replace, 0));
    EXPECT_TRUE(m_viewer->IsReadAheadRunning());
    // The worker is still busy with the big picture's pixels at this point. TearDown resets the
    // pointer once more, which does nothing on an empty one.
    m_viewer.reset();
}

TEST(ViewerReadAheadTest, TheDecodeGivesWayAndFitsTheArea)
{
    // Set from the beginning, so the first decode has to notice it without any timing between
    // threads.
    std::atomic<bool> stop{true};
    ScopedTempDir dir;
    DecoderPlugIns plugIns;
    WriteTestJpeg(dir.path() / "a.jpg", 400, 300, 1);
    Image stopped(U16Path(dir.path() / "a.jpg").c_str(), 0);
    // A refused decode returns false and leaves the image incomplete, so the caller can tell it
    // from a finished one.
    EXPECT_FALSE(
        orquil::viewer::ReadAheadDecode(stopped, orquil::viewer::ReadAheadRequest(400, 300, SIZE{0, 0}), stop));
    EXPECT_FALSE(stopped.IsDecodeComplete());
    stop = false;
    Image whole(U16Path(dir.path() / "a.jpg").c_str(), 0);
    EXPECT_TRUE(
        orquil::viewer::ReadAheadDecode(whole, orquil::viewer::ReadAheadRequest(400, 300, SIZE{200, 200}), stop));
    EXPECT_TRUE(whole.IsDecodeComplete());

    struct Case {
        int width, height;
        SIZE area;
        int wantWidth, wantHeight;
    };
    // In the first row the height decides: 1080 / 4000 is 0.27, less than 1920 / 6000 at 0.32, and
    // 6000 x 0.27 gives 1620. The other rows ask for 0 x 0, that is no reduced size: a picture
    // smaller than the area, an area not laid out yet, and a picture without a width.
    const Case cases[] = {{6000, 4000, {1920, 1080}, 1620, 1080},
                          {640, 480, {1920, 1080}, 0, 0},
                          {6000, 4000, {0, 0}, 0, 0},
                          {0, 4000, {1920, 1080}, 0, 0}};
    for (const Case& c : cases) {
        const ImageDecodeRequest request = orquil::viewer::ReadAheadRequest(c.width, c.height, c.area);
        EXPECT_EQ(request.width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(request.height, c.wantHeight) << c.width << "x" << c.height;
    }
}

TEST_F(ViewerFrameTest, RemovingTheLastEntryInFullScreenLeavesItAndRemembersIt)
{
    ASSERT_TRUE(Open({m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    // Entered through the call and not the command, as the state to be left again by itself once
    // the list is empty.
    m_viewer->SetFullScreen(true, true);
    ASSERT_TRUE(m_viewer->IsFullScreen());
    m_viewer->RemoveCurrentEntry(true);
    EXPECT_FALSE(m_viewer->IsFullScreen());
    EXPECT_TRUE(m_viewer->GetEntries().GetCount() == 0);
    // Read from the options and not from the frame: the frame has left full screen, but the option
    // still says 1, and the next open goes by that.
    DWORD remembered = 0;
    Options([&](CViewerOptions& viewer) { remembered = viewer.ViewerFullScreenMode; });
    EXPECT_EQ(remembered, 1u);
    // The next open starts in full screen.
    ASSERT_TRUE(Open({m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    EXPECT_TRUE(m_viewer->IsFullScreen());
    // Leaves full screen by the command, so the frame is back in a window when the test ends.
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    EXPECT_FALSE(m_viewer->IsFullScreen());
}

TEST_F(ViewerFrameTest, APictureWhoseDataIsCutShortSaysItCannotBeOpened)
{
    // The header reads (its size shows), the pixels do not: the status bar says so, and the next
    // picture shows as ever.
    WriteTestJpeg(m_folder.Other() / "whole-big.jpg", 320, 240, 9);
    std::ifstream whole(m_folder.Other() / "whole-big.jpg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    // The same cut as in the step test: enough for the header, not for the pixels.
    WriteFile(m_folder.Main() / "cut.jpg", bytes.substr(0, bytes.size() * 3 / 5));
    ASSERT_TRUE(Open({m_folder.In("cut.jpg"), m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ASSERT_NE(m_viewer->GetCurrentImage(), nullptr) << "the header of the cut file reads";
    // The text is waited for because the entry opens normally and the failure is known only once
    // the decode gives up.
    EXPECT_TRUE(PumpFor([&] { return m_viewer->StatusText(3) == QStringLiteral("The picture could not be opened."); }))
        << m_viewer->StatusText(3).toStdString();
    m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "p1.jpg");
    // The failure text must give way to the next picture's size and not stick to the field.
    EXPECT_TRUE(PumpFor([&] { return m_viewer->StatusText(3) == QStringLiteral("64 x 48 x 24"); }))
        << m_viewer->StatusText(3).toStdString();
}

TEST_F(ViewerFrameTest, TheStatusBarShowsThePositionAndTheTitleTheName)
{
    ASSERT_TRUE(Open({m_folder.In("p3.jpg")}, 0, ViewerOpenRequest::Replace, ViewerOpenRequest::ViewAll));
    // p3 is the third of the six files listed from Main, and the position is counted from 1 in the
    // text.
    EXPECT_EQ(m_viewer->StatusText(0), QStringLiteral("3/6"));
    EXPECT_EQ(m_viewer->StatusText(1), QStringLiteral("p3.jpg"));
    EXPECT_EQ(m_viewer->StatusText(3), QStringLiteral("64 x 48 x 24"));
    EXPECT_FALSE(m_viewer->StatusText(2).isEmpty()) << "the file size";
    EXPECT_EQ(m_viewer->windowTitle(), QStringLiteral("p3.jpg - Orquil Vantor 7"));
    m_viewer->RunCommand(NEXTIMAGE);
    EXPECT_EQ(m_viewer->StatusText(0), QStringLiteral("4/6"));
    // P held shows the full path while it is down.
    QTest::keyPress(m_viewer->GetImageViewWnd(), Qt::Key_P);
    EXPECT_EQ(m_viewer->StatusText(1), QString::fromStdU16String(m_folder.In("p4.jpg")));
    QTest::keyRelease(m_viewer->GetImageViewWnd(), Qt::Key_P);
    EXPECT_EQ(m_viewer->StatusText(1), QStringLiteral("p4.jpg"));
    // The pan lock marks the zoom as held, as the zoom lock does.
    EXPECT_FALSE(m_viewer->StatusText(6).startsWith(u'*'));
    // Changing the option alone does not redraw the bar; the zoom change that follows does.
    Options([](CViewerOptions& viewer) { viewer.ViewerPanLock = 1; });
    m_viewer->SetZoom(1.0); // a change of zoom refreshes the bar
    EXPECT_TRUE(m_viewer->StatusText(6).startsWith(u'*')) << m_viewer->StatusText(6).toStdString();
    Options([](CViewerOptions& viewer) { viewer.ViewerPanLock = 0; });
    m_viewer->ClearList();
    // An emptied list has a text of its own, and not a position such as 0/0.
    EXPECT_EQ(m_viewer->StatusText(0), QStringLiteral("No pictures"));
}

TEST_F(ViewerFrameTest, TheTitleNamesThePictureByOptionAndMarksStoredDevelopSettings)
{
    ASSERT_TRUE(Open({m_folder.In("p3.jpg")}, 0, ViewerOpenRequest::Replace, ViewerOpenRequest::ViewAll));
    // The frame does not watch this option, so UpdateTitle is called after each change.
    Options([](CViewerOptions& viewer) { viewer.ViewerShowFullPath = 1; });
    m_viewer->UpdateTitle();
    EXPECT_EQ(m_viewer->windowTitle(), QString::fromStdU16String(m_folder.In("p3.jpg") + u" - Orquil Vantor 7"));
    Options([](CViewerOptions& viewer) { viewer.ViewerShowFullPath = 0; });
    m_viewer->UpdateTitle();
    EXPECT_EQ(m_viewer->windowTitle(), QStringLiteral("p3.jpg - Orquil Vantor 7"));

    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    const AssetPtr asset = entry->GetAsset();
    ASSERT_TRUE(asset);
    CDevelopParams params;
    // One active group is enough for the settings to count as stored.
    params.Exposure.Active = 1;
    std::u16string settings;
    WriteAllDevelopSettings(params, settings);
    std::u16string stored;
    // Saved and read back before anything is checked. Where the settings cannot be kept, the sign
    // has no basis and the rest of the test is skipped.
    if (!asset->SaveDevelopSettings(settings, entry, nullptr, false) ||
        !asset->GetDevelopSettings(stored, kReadCatalogThenFile, 0) || stored.empty())
        GTEST_SKIP() << "develop settings cannot be kept here";
    m_viewer->UpdateTitle();
    // Title and status bar are refreshed in different ways: UpdateTitle serves the title, and the
    // change of zoom makes the bar read its texts again.
    m_viewer->SetZoom(1.0); // a change of zoom refreshes the bar
    EXPECT_EQ(m_viewer->windowTitle(), QStringLiteral("p3.jpg* - Orquil Vantor 7"));
    EXPECT_EQ(m_viewer->StatusText(1), QStringLiteral("p3.jpg*")) << "the status bar's name carries the sign too";
    // Once Develop was entered in the frame the sign is left out.
    m_viewer->m_bDevelopUsed = true;
    m_viewer->UpdateTitle();
    m_viewer->SetZoom(1.0); // a change of zoom refreshes the bar
    EXPECT_EQ(m_viewer->windowTitle(), QStringLiteral("p3.jpg - Orquil Vantor 7"));
    EXPECT_EQ(m_viewer->StatusText(1), QStringLiteral("p3.jpg"));
    // Back to the value it had, so the empty list below is tested in the ordinary state.
    m_viewer->m_bDevelopUsed = false;
    // Without a picture only the program is named.
    m_viewer->ClearList();
    m_viewer->UpdateTitle();
    EXPECT_EQ(m_viewer->windowTitle(), QStringLiteral("Orquil Vantor 7"));
}

TEST_F(ViewerFrameTest, ZoomCommandsStepAndTheFitFollowsTheWindow)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    // Mode 3 together with the shrink option is the fit that ComputeFitZoom(3) is compared with
    // below.
    Options([](CViewerOptions& viewer) {
        viewer.ViewerZoomMode = 3;
        viewer.ViewerAutoShrink = 1;
    });
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    const SIZE area = m_viewer->GetViewArea();
    ASSERT_GT(area.cx, 0);
    const double fit = m_viewer->ComputeFitZoom(3);
    // The smaller of the two ratios lets the whole picture into the area.
    EXPECT_DOUBLE_EQ(fit, std::min(area.cx / 1600.0, area.cy / 1200.0));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    m_viewer->RunCommand(VIEWER_ZOOM_IN);
    // The steps run over fixed levels: from 1.0 up to 1.5, then two steps down over 1.0 to 0.7.
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.5);
    m_viewer->RunCommand(VIEWER_ZOOM_OUT);
    m_viewer->RunCommand(VIEWER_ZOOM_OUT);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.7);
    // Zoom kept: a resize leaves it.
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    EXPECT_EQ(m_viewer->GetZoomMode(), 4);
    // The lock takes the zoom in force, here 0.7, and the mode turns to 4. A smaller window would
    // give another fit, so an unchanged zoom shows that the lock holds.
    const double locked = view->GetZoom();
    m_viewer->resize(500, 400);
    EXPECT_DOUBLE_EQ(view->GetZoom(), locked);
}

TEST_F(ViewerFrameTest, AZoomStepOnALockedZoomKeepsTheLockForTheFollowingPictures)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    WriteTestJpeg(m_folder.Other() / "wide2.jpg", 1600, 1200, 6);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg"), U16Path(m_folder.Other() / "wide2.jpg")}, 0,
                     ViewerOpenRequest::Replace, 0));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    // From 1.0, two steps in and one out end at 1.5. The command states are checked after each
    // step: the lock stays ticked although the zoom moves, and actual size is not ticked.
    for (const WORD command : {VIEWER_ZOOM_IN, VIEWER_ZOOM_IN, VIEWER_ZOOM_OUT}) {
        SCOPED_TRACE(command);
        m_viewer->RunCommand(command);
        EXPECT_EQ(m_viewer->GetZoomMode(), 4);
        EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
        bool enabled = false, checked = false;
        ASSERT_TRUE(m_viewer->GetViewerCommandState(VIEWER_ZOOM_LOCK, enabled, checked));
        EXPECT_TRUE(checked);
        ASSERT_TRUE(m_viewer->GetViewerCommandState(VIEWER_ZOOM_100, enabled, checked));
        EXPECT_FALSE(checked) << "not at actual size";
    }
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.5);
    m_viewer->OnNext();
    ASSERT_EQ(CurrentName(), "wide2.jpg");
    // Both files have the same dimensions, so a fit would have come out well below 1 here; 1.5 can
    // only be the locked zoom.
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.5) << "the next picture keeps the stepped zoom";
}

TEST_F(ViewerFrameTest, TheFrameServicesAnswerForTheCurrentEntry)
{
    // Starts at -1 so that the 0 below is seen to be written by the call.
    int count = -1;
    DirEntryRefCountPtr focused;
    m_viewer->GetSelectedCount(0, count, 0);
    EXPECT_EQ(count, 0);
    // The entry is returned and an output argument is passed as well. With an empty list the
    // result is a null entry, not a failure.
    EXPECT_TRUE(m_viewer->GetFocusedEntry(focused, 0).IsNull());
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 1, ViewerOpenRequest::Replace, 0));
    m_viewer->GetSelectedCount(0, count, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m_viewer->GetFocusedEntry(focused, 0)->GetPath(), m_folder.In("p2.jpg"));
    CDirRefTable entries;
    m_viewer->GetEntries(0, entries, 0);
    // The number of selected entries follows the current one, while this overload gives the whole
    // list.
    EXPECT_EQ(entries.GetCount(), 2);
}

// Notes only the code of each notice, in the order of arrival. The hint comes as a void pointer
// and is taken back to UpdateType, the type the notifier passes; the object need not last beyond
// the call.
struct Observed : Observer {
    bool Update(Observable*, void* hint) override
    {
        codes.push_back(static_cast<UpdateType*>(hint)->GetCode());
        return true;
    }
    std::vector<int> codes;
};

TEST_F(ViewerFrameTest, ChangedAndUpdatedEntriesReachThePanesWithTheirEntries)
{
    // The properties pane, the filmstrip and the others act on what the frame tells them: a change
    // made through the frame (a rating, settings, a pane's own edit) is passed on with its entries.
    struct Heard : Observer {
        bool Update(Observable*, void* hint) override
        {
            // The void pointer first goes back to the base class and only then to the wanted one
            // with a checked cast. Notices of another kind give null and are not recorded.
            const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(static_cast<UpdateType*>(hint));
            // A change without entries is recorded with a null entry, so it still counts in the
            // size check.
            if (changed)
                heard.emplace_back(changed->GetCode(), changed->GetEntries().GetCount() > 0
                                                           ? changed->GetEntries().GetAt(0)
                                                           : DirEntryRefCountPtr());
            return true;
        }
        std::vector<std::pair<int, DirEntryRefCountPtr>> heard;
    } observer;
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 1, ViewerOpenRequest::Replace, 0));
    m_viewer->GetNotificationHub().AddObserver(&observer);
    CDirRefTable listed;
    // Entry 0 is not the one on view, which shows that the frame passes on the entries it was
    // given and not its current one.
    listed.Add(m_viewer->GetEntries().GetAt(0));
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    // The names cross over: OnDirEntriesChanged sends EntriesUpdated, and OnDirEntriesUpdated
    // sends EntriesChanged. Mixing the two up would reach the panes with the wrong code.
    for (const Case& c : {Case{"changed", [&] { m_viewer->OnDirEntriesChanged(listed); }, UpdateCode::EntriesUpdated},
                          Case{"updated", [&] { m_viewer->OnDirEntriesUpdated(listed); }, UpdateCode::EntriesChanged}}) {
        SCOPED_TRACE(c.what);
        observer.heard.clear();
        c.call();
        ASSERT_EQ(observer.heard.size(), 1u);
        EXPECT_EQ(observer.heard[0].first, c.code);
        EXPECT_EQ(observer.heard[0].second, listed.GetAt(0));
    }
    // The observer is a local of this test and has to be off the hub before it goes out of scope.
    m_viewer->GetNotificationHub().RemoveObserver(&observer);
}

TEST_F(ViewerFrameTest, OpeningAReadyListNotifiesOnce)
{
    Observed observer;
    m_viewer->GetNotificationHub().AddObserver(&observer);
    CDirRefTable entries;
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    m_viewer->GetEntries(0, entries, 0);
    // Forgets the notices of the first opening, so the count below belongs to OpenEntries.
    observer.codes.clear();
    // Index 5 lies beyond the two entries and ends on the last one, p2.
    EXPECT_TRUE(m_viewer->OpenEntries(entries, 5, 0, 0, 0));
    EXPECT_EQ(CurrentName(), "p2.jpg");
    // Other codes may come along, but this one exactly once: a second notice would make the panes
    // fill their lists twice.
    EXPECT_EQ(std::count(observer.codes.begin(), observer.codes.end(), 21), 1);
    // An empty table is taken (nothing to show) and the list empties.
    EXPECT_TRUE(m_viewer->OpenEntries(CDirRefTable(), 0, 0, 0, 0));
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 0);
    m_viewer->GetNotificationHub().RemoveObserver(&observer);
}

TEST_F(ViewerFrameTest, PageCommandsWalkTheDocumentAndTheStatusBarFollows)
{
    const std::u16string tiff = U16Path(m_folder.Other() / "pages.tif");
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg"), tiff}, 2, ViewerOpenRequest::Replace, 0));
    ASSERT_EQ(m_viewer->GetCurrentImage()->GetPageCount(), 3);
    EXPECT_EQ(m_viewer->StatusText(0), QStringLiteral("3/3 Page 1 of 3"));
    // Pages are numbered from 0. The order is chosen to run into both ends: Next on page 2 and
    // Prev on page 0 leave the page where it is.
    struct Step {
        WORD command;
        int page;
    };
    for (const Step step :
         {Step{VIEWER_VIEW_PAGENEXT, 1}, Step{VIEWER_VIEW_PAGELAST, 2}, Step{VIEWER_VIEW_PAGENEXT, 2},
          Step{VIEWER_VIEW_PAGEPREV, 1}, Step{VIEWER_VIEW_PAGEFIRST, 0}, Step{VIEWER_VIEW_PAGEPREV, 0}}) {
        m_viewer->RunCommand(step.command);
        EXPECT_EQ(m_viewer->GetCurrentImage()->GetCurrentPage(), step.page) << step.command;
        // The text counts pages from 1, hence the addition; the entry's position stays at 3/3, as
        // the page commands do not leave the document.
        EXPECT_EQ(m_viewer->StatusText(0), QStringLiteral("3/3 Page %1 of 3").arg(step.page + 1));
    }
}

TEST_F(ViewerFrameTest, ThePageViewFollowsMultiPageImagesAndShowsTheChosenPage)
{
    const std::u16string tiff = U16Path(m_folder.Other() / "pages.tif");
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), tiff}, 1, ViewerOpenRequest::Replace, 0));
    CPageView* pane = m_viewer->GetPageView();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetPageCount(), 3);

    // The focus key: first the frame, then the pane's list of pages.
    m_viewer->activateWindow();
    // Focus is only given within an active window, so without this wait hasFocus() could be false
    // for reasons outside the frame.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_viewer.get()));
    m_viewer->RunCommand(VIEWER_TAB);
    EXPECT_TRUE(m_viewer->hasFocus());
    m_viewer->RunCommand(VIEWER_TAB);
    EXPECT_TRUE(pane->GetList()->hasFocus());

    // Pages chosen in the pane: the list, the combo, and a page out of range that is ignored.
    pane->GetList()->selectionModel()->setCurrentIndex(pane->GetList()->model()->index(2, 0),
                                                       QItemSelectionModel::ClearAndSelect);
    // Row 2 of the list is the third page. The selection is set through the list's model, as a
    // click in the pane would do it, and the frame follows.
    EXPECT_EQ(m_viewer->GetCurrentImage()->GetCurrentPage(), 2);
    pane->GetCombo()->lineEdit()->setText(QStringLiteral("2"));
    // The box takes numbers as the user sees them, from 1, so typing 2 leads to page index 1. The
    // 0 typed next lies outside and leaves the page unchanged.
    QTest::keyClick(pane->GetCombo()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(m_viewer->GetCurrentImage()->GetCurrentPage(), 1);
    pane->GetCombo()->lineEdit()->setText(QStringLiteral("0"));
    QTest::keyClick(pane->GetCombo()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(m_viewer->GetCurrentImage()->GetCurrentPage(), 1);
    // The frame's own page commands move the pane's selection.
    m_viewer->RunCommand(VIEWER_VIEW_PAGEFIRST);
    EXPECT_EQ(pane->GetCombo()->currentIndex(), 0);
    // Page Down in the pane steps to the next image; a single-page image hides the pane.
    QTest::keyClick(pane->GetList(), Qt::Key_PageDown, Qt::ShiftModifier);
    // With Shift the key walks the pages, from 0 to 1 here; without it the same kind of key steps
    // to another picture.
    EXPECT_EQ(m_viewer->GetCurrentImage()->GetCurrentPage(), 1);
    QTest::keyClick(pane->GetList(), Qt::Key_PageUp);
    EXPECT_EQ(CurrentName(), "p1.jpg");
    EXPECT_FALSE(pane->isVisible());
    // Hidden and emptied, so the pages of the document left behind cannot come up again with the
    // next one.
    EXPECT_EQ(pane->GetPageCount(), 0);

    // Command 2310 turns the pane off for the following images and on again.
    m_viewer->OnNext();
    ASSERT_TRUE(pane->isVisible());
    m_viewer->RunCommand(VIEWER_VIEW_PAGEVIEW);
    EXPECT_FALSE(pane->isVisible());
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowPageView, 0u); });
    // Away from the document and back, since opening one would normally bring the pane up; the
    // choice to hide it has to outlast that.
    m_viewer->OnPrevious();
    m_viewer->OnNext();
    EXPECT_FALSE(pane->isVisible());
    m_viewer->RunCommand(VIEWER_VIEW_PAGEVIEW);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetPageCount(), 3);
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowPageView, 1u); });

    // In Edit mode the command leaves the pane and the View-mode choice alone.
    m_viewer->RunCommand(VIEWER_VIEW_PAGEVIEW);
    m_viewer->RunCommand(VIEWER_EDITMODE);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    m_viewer->RunCommand(VIEWER_VIEW_PAGEVIEW);
    EXPECT_FALSE(pane->isVisible());
    // The option was set to 0 by the command given before entering Edit mode. Still reading 0 here
    // shows that the second command did not turn it back to 1.
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowPageView, 0u); });
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(ViewerFrameTest, AMediaEntryShowsInThePlugInViewInPlaceOfTheImageView)
{
#ifndef VIEWLOG_PLUGIN_PATH
    GTEST_SKIP() << "the view-logging test decoder is not built";
#else
    const fs::path clip = WriteClip(m_folder.Other());
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), U16Path(clip)}, 1, ViewerOpenRequest::Replace, 0));
    // A clip is a medium and not a still picture, so its decoder brings the window that plays it
    // and the frame makes room for that.
    ASSERT_TRUE(m_viewer->IsPlugInViewShown());
    CPlugInView* plugInView = m_viewer->GetPlugInView();
    ASSERT_NE(plugInView, nullptr);
    ASSERT_NE(plugInView->GetViewWindow(), nullptr);
    EXPECT_TRUE(plugInView->isVisible());
    EXPECT_FALSE(m_viewer->GetImageViewWnd()->GetView()->isVisible());
    // The plug-in's view covers the same area as the image view it replaces.
    EXPECT_EQ(plugInView->size(), m_viewer->GetImageViewWnd()->size());

    // Back to a picture: the image view returns and the plug-in's view goes.
    m_viewer->OnPrevious();
    EXPECT_EQ(CurrentName(), "p1.jpg");
    EXPECT_FALSE(m_viewer->IsPlugInViewShown());
    EXPECT_FALSE(plugInView->isVisible());
    // Gone and not merely hidden: the decoder's window must not live on once its entry has been
    // left.
    EXPECT_EQ(plugInView->GetViewWindow(), nullptr);
    EXPECT_TRUE(m_viewer->GetImageViewWnd()->GetView()->isVisible());
#endif
}

TEST_F(ViewerFrameTest, TheInfoPaletteFollowsTheCurrentImageAndItsCommand)
{
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ASSERT_NE(m_viewer->GetInfoPalette(), nullptr);
    // On by default. The command then turns it off and on again, and the option is checked each
    // time because the choice has to outlast the frame.
    EXPECT_TRUE(m_viewer->IsInfoPaletteShown());
    m_viewer->RunCommand(VIEWER_VIEW_INFOPALETTE);
    EXPECT_FALSE(m_viewer->IsInfoPaletteShown());
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowInfoPalette, 0u); });
    m_viewer->RunCommand(VIEWER_VIEW_INFOPALETTE);
    EXPECT_TRUE(m_viewer->IsInfoPaletteShown());
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowInfoPalette, 1u); });
    // Pictures without shooting data have no icons; painting them is safe.
    m_viewer->OnNext();
    // -1 is an empty place; these test pictures carry no shooting data, so all five places hold
    // it.
    EXPECT_EQ(m_viewer->GetInfoPalette()->GetIcons(), (std::array<int, 5>{-1, -1, -1, -1, -1}));
    EXPECT_FALSE(m_viewer->GetInfoPalette()->grab().isNull());
}

TEST_F(ViewerFrameTest, TheSlideShowStepsOnItsTimerAndStopsAtTheEndWithoutWrap)
{
    // Held timers fire only when the test says so, which makes the number of steps independent of
    // how fast the machine is.
    orquil::window::HoldTimers(true);
    Options([](CViewerOptions& viewer) {
        viewer.ViewerSSWrap = 0;
        viewer.ViewerSSSequenceMode = 0;
        viewer.ViewerSSFlipDelay = 1500;
    });
    ASSERT_TRUE(
        Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg"), m_folder.In("p3.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    const HWND window = m_viewer->GetSafeHwnd();
    m_viewer->RunCommand(VIEWER_IMAGEFLIPPER);
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    // The period is the delay from the options, taken over as the show starts.
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kSlideShowTimer), 1500u);
    for (const char* expected : {"p2.jpg", "p3.jpg"}) {
        // A tick while a picture still decodes or the one ahead is read waits for it.
        ASSERT_TRUE(PumpFor([&] {
            // Each of these states would make a tick wait for a decode. With all three over, the
            // tick below leads to a step.
            if (!m_viewer->GetCurrentImage()->IsDecoding() && !m_viewer->IsReadAheadRunning() &&
                !m_viewer->IsSlideShowWaiting())
                return true;
            return false;
        }));
        ASSERT_TRUE(orquil::window::FireTimer(window, kSlideShowTimer));
        ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsSlideShowWaiting(); }));
        EXPECT_EQ(CurrentName(), expected);
    }
    // Reaching p3 ends the show by itself, and the timer goes with it; a period of 0 stands for a
    // timer that is not set.
    EXPECT_FALSE(m_viewer->IsSlideShowRunning()) << "it stops on the last without wrap";
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kSlideShowTimer), 0u);

    // Stepping by hand stops a running show.
    m_viewer->RunCommand(PREVIMAGE);
    // The step back from p3 leaves p2 current, so the show has a picture to go on to. The second
    // step back by hand then stops it.
    m_viewer->RunCommand(VIEWER_IMAGEFLIPPER);
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    m_viewer->RunCommand(PREVIMAGE);
    EXPECT_FALSE(m_viewer->IsSlideShowRunning());
    orquil::window::HoldTimers(false);
}

TEST_F(ViewerFrameTest, TheSlideShowSettingsNeedTwoPicturesOrThePagesOfOne)
{
    int asked = 0;
    // Counts the dialogs and cancels each. The runner is shared by all frames and refers to a
    // local here, so the accepting one is put back at the end.
    Viewer::SetFlipperDialogRunner([&](CImageFlipperDlg&) {
        ++asked;
        return static_cast<int>(QDialog::Rejected);
    });
    // Reads the state from the menu side; the command itself is run as well, to show that it
    // agrees with what the menu offers.
    auto offered = [&] {
        bool enabled = false, checked = false;
        m_viewer->GetMenuCommandState(VIEWER_IMAGEFLIPPER, enabled, checked);
        return enabled;
    };
    ASSERT_TRUE(Open({m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    EXPECT_FALSE(offered());
    // Nothing to step through in a single picture of one page, so not even the dialog is put up.
    m_viewer->RunCommand(VIEWER_IMAGEFLIPPER);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(m_viewer->IsSlideShowRunning());

    const fs::path pages = m_folder.Other() / "pages.tif";
    ASSERT_TRUE(WriteMultiPageTiff(pages, 3));
    ASSERT_TRUE(Open({U16Path(pages)}, 0, ViewerOpenRequest::Replace, 0));
    // One entry, but several pages: the condition counts pages too, and the show is offered.
    ASSERT_GT(m_viewer->GetCurrentImage()->GetPageCount(), 1);
    EXPECT_TRUE(offered());

    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    EXPECT_TRUE(offered());
    // Offered and asked, but the runner rejects, so this shows the dialog being reached and not a
    // show starting.
    m_viewer->RunCommand(VIEWER_IMAGEFLIPPER);
    EXPECT_EQ(asked, 1);
    Viewer::SetFlipperDialogRunner([](CImageFlipperDlg&) { return static_cast<int>(QDialog::Accepted); });
}

TEST_F(ViewerFrameTest, TheDecodeProgressTimerEndsWithTheDecode)
{
    orquil::window::HoldTimers(true);
    // Large enough for its decode to take a while, so the progress timer has an occasion to be
    // set.
    WriteTestJpeg(m_folder.Other() / "large.jpg", 2400, 1800, 6);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "large.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    const HWND window = m_viewer->GetSafeHwnd();
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // The period's end after the decode: the pane goes and the timer stops.
    if (orquil::window::GetTimerPeriod(window, kDecodeProgressTimer) != 0) {
        // The timer exists only if the decode outlasted the opening, hence the condition around
        // it. Fired after the end of the decode, it finds nothing left to report and stops itself.
        EXPECT_TRUE(orquil::window::FireTimer(window, kDecodeProgressTimer));
    }
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kDecodeProgressTimer), 0u);
    orquil::window::HoldTimers(false);
}

TEST_F(ViewerFrameTest, FullScreenHidesTheStillCursorAndShowsItsHintOnce)
{
    orquil::window::HoldTimers(true);
    ASSERT_TRUE(Open({m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    // The flag is shared by all frames, and an earlier test may have used the hint up, so it is
    // raised here by hand.
    Viewer::FullScreenHintPending() = true;
    const HWND window = m_viewer->GetSafeHwnd();
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    ASSERT_TRUE(m_viewer->IsFullScreen());
    EXPECT_FALSE(Viewer::FullScreenHintPending()) << "the hint went up";
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kHideCursorTimer), 1000u);
    // The cursor has to rest over the picture area for the timer to hide it.
    QCursor::setPos(m_viewer->GetImageViewWnd()->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(orquil::window::FireTimer(window, kHideCursorTimer));
    // Not each platform lets a program move the cursor. The hiding is checked only where it really
    // lies in the area.
    if (m_viewer->GetImageViewWnd()->rect().contains(m_viewer->GetImageViewWnd()->mapFromGlobal(QCursor::pos()))) {
        EXPECT_TRUE(m_viewer->IsCursorHidden());
        EXPECT_EQ(m_viewer->GetImageViewWnd()->cursor().shape(), Qt::BlankCursor);
    }
    // Leaving full screen shows the cursor again; the hint does not come back on the next entry.
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    EXPECT_FALSE(m_viewer->IsCursorHidden());
    // The timer runs in full screen only; left running, it would hide the cursor over an ordinary
    // window.
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kHideCursorTimer), 0u);
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    EXPECT_FALSE(Viewer::FullScreenHintPending());
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    orquil::window::HoldTimers(false);
}

TEST_F(ViewerFrameTest, TheZoomToAnswerSetsTheZoomAndItsMode)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    struct Case {
        int mode;
        double percent;
        bool keep;
        int zoomMode;
        double zoom;
    };
    // The area's width over the picture's. It is worked out once because the window keeps its size
    // during the test.
    const double fitWidth = m_viewer->GetViewArea().cx / 1600.0;
    // A percentage of 250 is a zoom of 2.5. Without keeping, the percentage goes with mode 3 and
    // the other choice with its own mode 1; kept, both end in mode 4, the lock.
    const Case cases[] = {{CZoomToDlg::kPercentMode, 250, false, 3, 2.5},
                          {CZoomToDlg::kPercentMode, 30, true, 4, 0.3},
                          {1, 0, false, 1, fitWidth},
                          {1, 0, true, 4, fitWidth}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.keep);
        m_viewer->ApplyZoomTo(c.mode, c.percent, c.keep);
        EXPECT_EQ(m_viewer->GetZoomMode(), c.zoomMode);
        // The zoom is the same whether it is kept or not: keeping changes the mode and the mark in
        // the bar, not the size chosen.
        EXPECT_DOUBLE_EQ(view->GetZoom(), c.zoom);
        // The status bar marks a kept zoom whichever choice kept it.
        EXPECT_EQ(m_viewer->StatusText(6).startsWith(u'*'), c.keep) << m_viewer->StatusText(6).toStdString();
    }
}

TEST_F(ViewerFrameTest, TheZoomToCommandNeedsAPictureInTheImageView)
{
    const auto enabled = [&] {
        bool on = false, checked = false;
        m_viewer->GetMenuCommandState(VIEWER_ZOOM_TO, on, checked);
        return on;
    };
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("truncated.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    EXPECT_TRUE(enabled());
    m_viewer->OnNext();
    ASSERT_EQ(CurrentName(), "truncated.jpg");
    // The cut file gives no image at all, which is what the state of the command depends on.
    ASSERT_EQ(m_viewer->GetCurrentImage(), nullptr);
    EXPECT_FALSE(enabled()) << "an entry that shows no picture has no zoom to choose";
#ifdef VIEWLOG_PLUGIN_PATH
    const fs::path clip = WriteClip(m_folder.Other());
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), U16Path(clip)}, 1, ViewerOpenRequest::Replace, 0));
    ASSERT_TRUE(m_viewer->IsPlugInViewShown());
    // There is an entry on view, but it is shown by its plug-in, and the frame's zoom does not
    // reach into that window.
    EXPECT_FALSE(enabled()) << "the plug-in's own view has no zoom of the frame";
#endif
}

TEST_F(ViewerFrameTest, TheSliderZoomsAndFollowsTheZoomWithoutAnEcho)
{
    // Before any picture the slider stands at 100 %.
    ASSERT_NE(m_viewer->GetToolBar(), nullptr);
    // The slider counts in percent, so 100 stands for a zoom of 1.0.
    EXPECT_EQ(m_viewer->GetToolBar()->GetZoomSlider()->GetZoom(), 100);
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    CViewModeToolbar* bar = m_viewer->GetToolBar();
    ASSERT_NE(bar, nullptr);
    CZoomSlider* slider = bar->GetZoomSlider();
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();

    // The frame's zoom moves the slider; the slider's report of its own value changes nothing.
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    // The bar remembers the percentage it last handled. A report from the slider with that same
    // value is dropped, which breaks the circle of view, slider and view.
    EXPECT_EQ(bar->GetLastZoomPercent(), slider->GetZoom());
    EXPECT_EQ(slider->GetZoom(), 100);
    // With the lock on, a value that wrongly came back to the frame would show as a change of mode
    // even though the zoom itself stayed the same.
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    const int mode = m_viewer->GetZoomMode();
    SendMessageW(bar->GetSafeHwnd(), ZSN_ZOOMCHANGED, reinterpret_cast<WPARAM>(slider->GetSafeHwnd()), 0);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    EXPECT_EQ(m_viewer->GetZoomMode(), mode) << "no echo reached the frame";

    // A new value on the slider zooms the view.
    slider->SetPos(slider->ZoomToPosition(300));
    // Read back from the slider, as its positions are whole steps and may not hit 300 exactly; the
    // expected zoom has to come from the value it really has.
    const int chosen = slider->GetZoom();
    // Setting the position from code is followed by the report that the slider sends to the bar,
    // given here by hand.
    SendMessageW(bar->GetSafeHwnd(), ZSN_ZOOMCHANGED, reinterpret_cast<WPARAM>(slider->GetSafeHwnd()), 0);
    EXPECT_DOUBLE_EQ(view->GetZoom(), chosen / 100.0);
    EXPECT_EQ(bar->GetLastZoomPercent(), chosen);
    // The tool bar's buttons run the frame's commands.
    ASSERT_NE(bar->FindButton(VIEWER_ZOOM_100), nullptr);
    bar->FindButton(VIEWER_ZOOM_100)->trigger();
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);

    // The slider sits on the tool bar's colour of the scheme.
    const QImage drawn = slider->Render();
    ASSERT_FALSE(drawn.isNull());
    ASSERT_NE(bar->GetMainToolBar(), nullptr);
    const COLORREF barColour = bar->GetMainToolBar()->GetBarSchemeColor();
    // The channels are taken out one by one because COLORREF and Qt's QRgb order red and blue
    // differently.
    EXPECT_EQ(drawn.pixel(0, 0), qRgb(GetRValue(barColour), GetGValue(barColour), GetBValue(barColour)));
}

TEST_F(ViewerFrameTest, TheNavigatorButtonShowsTheWholePictureWhileHeldAndItsFrameMovesTheView)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    CViewModeToolbar* bar = m_viewer->GetToolBar();
    QToolButton* button = bar->GetNavigatorButton();
    ASSERT_NE(button, nullptr);
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    // The fitted picture shows whole: nothing to navigate.
    ASSERT_FALSE(view->IsScrollable());
    EXPECT_FALSE(button->isVisibleTo(bar));
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    ASSERT_TRUE(view->IsScrollable());
    // Asked relative to the bar, so the answer does not depend on whether the window itself is on
    // the screen.
    EXPECT_TRUE(button->isVisibleTo(bar));

    // Held down: the whole picture in its own shape within 200 pixels, over the other windows.
    const POINT before = view->GetScrollPosition();
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    SurveyWindow* survey = bar->GetNavigatorWindow();
    ASSERT_NE(survey, nullptr);
    EXPECT_TRUE(survey->isVisible());
    EXPECT_TRUE(survey->isWindow());
    // 1600 x 1200 within 200 pixels gives 200 x 150. One pixel is allowed for rounding.
    EXPECT_NEAR(survey->width(), 200, 1);
    EXPECT_NEAR(survey->height(), 150, 1);
    // Its frame dragged to the top left moves the view to the picture's top left.
    ASSERT_GT(before.x, 0);
    ASSERT_GT(before.y, 0);
    // Dragging is a mouse move with the left button held; the point 0, 0 counts from the
    // overview's own corner.
    SendMessage(survey->GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, 0));
    EXPECT_EQ(view->GetScrollPosition().x, 0);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    // Let go: the overview goes and the view stays where it was moved.
    QTest::mouseRelease(survey, Qt::LeftButton, {}, QPoint(0, 0));
    // The overview goes away through the event loop, so its end is visible only after the events
    // are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->GetNavigatorWindow(), nullptr);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(view->GetScrollPosition().x, 0);

    // Back to the fit, the button goes.
    m_viewer->RunCommand(VIEWER_ZOOM_AUTO);
    EXPECT_FALSE(button->isVisibleTo(bar));
}

TEST_F(ViewerFrameTest, AClickZoomsToActualSizeAndAHeldButtonOnlyWhileHeld)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    const double fit = view->GetZoom();
    ASSERT_LT(fit, 1.0);
    // Time stands still unless the test moves it on, so the half second between a click and a hold
    // is reached exactly when wanted.
    TestClock clock;
    const QPoint at(40, 30);

    // A quick click: 100 % at once, and it stays after the release.
    EXPECT_TRUE(m_viewer->OnViewLButtonDown(at, Qt::NoModifier));
    // The press already zooms, before it is known whether it will be a click or a hold; only the
    // release decides whether the zoom stays.
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    clock.AdvanceMs(200);
    m_viewer->OnViewLButtonUp(at, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    // A second click goes back to the fit.
    m_viewer->OnViewLButtonDown(at, Qt::NoModifier);
    clock.AdvanceMs(100);
    // 100 ms is short, so this is a click as well, and on an enlarged picture a click leads back
    // to the fit.
    EXPECT_TRUE(m_viewer->OnViewLButtonUp(at, Qt::NoModifier));
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);

    // Held longer than half a second: 100 % only while held.
    EXPECT_TRUE(m_viewer->OnViewLButtonDown(at, Qt::NoModifier));
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    clock.AdvanceMs(600);
    // 600 ms lies beyond the half second, and the pointer has moved a little in between; the
    // release ends the enlargement all the same.
    EXPECT_TRUE(m_viewer->OnViewLButtonUp(at + QPoint(5, 5), Qt::NoModifier));
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);

    // Shift never zooms; nor does a view in its selection tool.
    EXPECT_FALSE(m_viewer->OnViewLButtonDown(at, Qt::ShiftModifier));
    // A press that the frame did not take is followed by a release that it does not take either,
    // so the view is free to use both.
    EXPECT_FALSE(m_viewer->OnViewLButtonUp(at, Qt::ShiftModifier));
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);
    view->SetSelectTool();
    EXPECT_FALSE(m_viewer->OnViewLButtonDown(at, Qt::NoModifier));
    m_viewer->OnViewLButtonUp(at, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);
    // Back to the tool the view started with.
    view->SetPanTool();
}

TEST_F(ViewerFrameTest, AClickZoomToActualSizeHoldsWhenTheWindowChangesSize)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    ASSERT_LT(view->GetZoom(), 1.0);
    TestClock clock;
    const QPoint at(40, 30);
    EXPECT_TRUE(m_viewer->OnViewLButtonDown(at, Qt::NoModifier));
    clock.AdvanceMs(200);
    m_viewer->OnViewLButtonUp(at, Qt::NoModifier);
    ASSERT_DOUBLE_EQ(view->GetZoom(), 1.0);
    // 1 marks a zoom chosen by the user, as opposed to the automatic fit; it is what keeps the
    // resize below from fitting again.
    EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
    // The window's new size does not fit the picture again behind the user's back.
    const SIZE area = m_viewer->GetViewArea();
    m_viewer->resize(m_viewer->width() - 40, m_viewer->height() - 30);
    // The new layout is waited for, because an unchanged zoom says nothing before the area has
    // really changed.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetViewArea().cx != area.cx; }));
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    // The second click goes back to the fit, which follows the window again.
    m_viewer->OnViewLButtonDown(at, Qt::NoModifier);
    clock.AdvanceMs(100);
    EXPECT_TRUE(m_viewer->OnViewLButtonUp(at, Qt::NoModifier));
    EXPECT_LT(view->GetZoom(), 1.0);
    // The mark goes with the second click. From then on the zoom follows the window, which the
    // growing window below shows by a larger fit.
    EXPECT_EQ(m_viewer->GetZoomChosen(), 0);
    const double fit = view->GetZoom();
    m_viewer->resize(m_viewer->width() + 40, m_viewer->height() + 30);
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetViewArea().cx == area.cx; }));
    EXPECT_GT(view->GetZoom(), fit);
}

TEST_F(ViewerFrameTest, AClickWithCtrlBringsThePictureBackToTheFit)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    const double fit = view->GetZoom();
    ASSERT_LT(fit, 1.0);
    TestClock clock;
    const QPoint at(40, 30);
    // On the fitted picture the press shows 100 %; the release with Ctrl goes back to the fit.
    EXPECT_TRUE(m_viewer->OnViewLButtonDown(at, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    clock.AdvanceMs(100);
    m_viewer->OnViewLButtonUp(at, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);
    // In the selection tool a Ctrl click on an enlarged picture fits it again.
    view->SetSelectTool();
    m_viewer->SetZoom(2.0);
    ASSERT_DOUBLE_EQ(view->GetZoom(), 2.0);
    // FALSE, as the press belongs to the selection tool. The release still sees the Ctrl key and
    // fits the picture.
    EXPECT_FALSE(m_viewer->OnViewLButtonDown(at, Qt::ControlModifier));
    m_viewer->OnViewLButtonUp(at, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);
    // Without Ctrl the release leaves the zoom alone.
    m_viewer->SetZoom(2.0);
    // A release on its own, with no press before it and no Ctrl, changes nothing.
    m_viewer->OnViewLButtonUp(at, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 2.0);
    view->SetPanTool();
}

TEST_F(ViewerFrameTest, AClickIntoTheSelectionZoomsToItAndAReleaseRightAfterAMaximiseZoomsNothing)
{
    WriteTestJpeg(m_folder.Other() / "wide.jpg", 1600, 1200, 2);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "wide.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    const double fit = view->GetZoom();
    ASSERT_LT(fit, 1.0);
    TestClock clock;

    // A selection on the fitted picture: the press inside it is not a click zoom, and the
    // click fills the view with the selected part.
    view->SetSelection(RECT{400, 300, 800, 600});
    // The selection is set in the picture's pixels, while the click needs a point in the view, so
    // the rectangle as drawn is asked for and its middle taken.
    const RECT drawn = view->GetSelection(0);
    const QPoint inside((drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2);
    // Real mouse events through the view are used here, because it is the view that decides
    // whether the point lies in the selection.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);
    clock.AdvanceMs(100);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, inside);
    const SIZE area = m_viewer->GetViewArea();
    // The selected part measures 400 x 300, from 400 to 800 and from 300 to 600; the smaller ratio
    // brings all of it into the area.
    EXPECT_DOUBLE_EQ(view->GetZoom(), std::min(area.cx / 400.0, area.cy / 300.0));
    const RECT cleared = view->GetSelection(1);
    EXPECT_EQ(cleared.right - cleared.left, 0);
    // After zooming the selection is gone and the view is back in its panning tool, so the next
    // drag moves the picture.
    EXPECT_TRUE(view->IsPanTool());

    // The release that ends a maximise zooms nothing; the next click zooms again.
    m_viewer->RunCommand(VIEWER_ZOOM_AUTO);
    m_viewer->setWindowState(Qt::WindowMaximized);
    // Maximising by a double click ends with a release over the picture that is not meant for it.
    // This mark is how the frame recognises that release.
    ASSERT_TRUE(m_viewer->IsJustMaximized());
    const double fitted = view->GetZoom();
    ASSERT_LT(fitted, 1.0);
    const QPoint at(40, 30);
    EXPECT_FALSE(m_viewer->OnViewLButtonUp(at, Qt::NoModifier));
    EXPECT_DOUBLE_EQ(view->GetZoom(), fitted);
    // Used up by one release, so the click that follows works as usual.
    EXPECT_FALSE(m_viewer->IsJustMaximized());
    EXPECT_TRUE(m_viewer->OnViewLButtonDown(at, Qt::NoModifier));
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    clock.AdvanceMs(100);
    m_viewer->OnViewLButtonUp(at, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
}

TEST_F(ViewerFrameTest, CategoryRefreshesCoalesceAndTheSelectionIsTheCurrentEntry)
{
    CDirRefTable selected;
    // A null entry is put in beforehand, so the count of 0 shows that the call empties the table
    // and does not merely add nothing.
    selected.Add(DirEntryRefCountPtr());
    m_viewer->GetSelectedEntries(selected);
    EXPECT_EQ(selected.GetCount(), 0) << "no current entry: nothing selected";
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 1, ViewerOpenRequest::Replace, 0));
    m_viewer->GetSelectedEntries(selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(selected.GetAt(0)->GetPath(), m_folder.In("p2.jpg"));

    // Three requests within the timer's 200 ms: one refresh, then exactly one more.
    TestClock clock;
    const HWND window = m_viewer->GetSafeHwnd();
    UpdateType categories(44);
    // The first request arrives as a notice on the frame's own hub and the other two as direct
    // calls; they lead to the same timer.
    m_viewer->GetNotificationHub().NotifyObservers(&categories);
    m_viewer->ScheduleCategoryRefresh();
    m_viewer->ScheduleCategoryRefresh();
    // Nothing is done on request, only on the timer.
    EXPECT_EQ(m_viewer->GetCategoryRefreshCount(), 0);
    EXPECT_EQ(TestClock::Period(window, kCategoryRefreshTimer), 200u);
    ASSERT_TRUE(clock.Fire(window, kCategoryRefreshTimer));
    EXPECT_EQ(m_viewer->GetCategoryRefreshCount(), 1);
    ASSERT_TRUE(clock.Fire(window, kCategoryRefreshTimer));
    EXPECT_EQ(m_viewer->GetCategoryRefreshCount(), 2);
    // The timer has stopped itself: without new requests the second refresh was the last.
    EXPECT_FALSE(clock.Fire(window, kCategoryRefreshTimer)) << "nothing more was asked";
    EXPECT_EQ(m_viewer->GetCategoryRefreshCount(), 2);

    // A category changed in one of the frame's panes: the panes hear it, and the frame's category
    // keys are refreshed once more.
    Observed observer;
    m_viewer->GetNotificationHub().AddObserver(&observer);
    m_viewer->NotifyCategoriesRefresh(1);
    m_viewer->NotifyCategoriesMerged(7, 3);
    m_viewer->GetNotificationHub().RemoveObserver(&observer);
    // The vector is compared whole, so order and number of the notices are fixed, with nothing
    // between the two.
    EXPECT_EQ(observer.codes, (std::vector<int>{UpdateCode::CategoriesRefresh, UpdateCode::CategoriesMerged}));
    // The changes made through the frame have set the timer again, and one more firing gives the
    // third refresh.
    ASSERT_TRUE(clock.Fire(window, kCategoryRefreshTimer));
    EXPECT_EQ(m_viewer->GetCategoryRefreshCount(), 3);
}

TEST_F(ViewerFrameTest, EntryAndCatalogueChangesReachThePanesWithTheirCodes)
{
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    Observed observer;
    m_viewer->GetNotificationHub().AddObserver(&observer);
    CDirRefTable listed;
    // The second entry, while the first is current, so no code can come from a change of the
    // picture on view.
    listed.Add(m_viewer->GetEntries().GetAt(1));
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"added", [&] { m_viewer->OnDirEntriesAdded(DirEntryRefCountPtr(), listed, 1); }, {UpdateCode::EntriesAdded}},
        {"deleted", [&] { m_viewer->OnDirEntriesDeleted(listed); }, {UpdateCode::EntriesDeleted}},
        {"keywords merged", [&] { m_viewer->NotifyKeywordsMerged(5, 6); }, {UpdateCode::KeywordsMerged}},
        {"assignments", [&] { m_viewer->NotifyCategoryAssignmentsChanged(); }, {UpdateCode::CategoryAssignmentsChanged}},
        // What the catalogue lost leaves the trees, and the current entry's texts are read again.
        {"removed from scope",
         [&] { m_viewer->RemoveFromScope({}, {}, {}); },
         {UpdateCode::SelectiveBrowsingCriteriaSet, UpdateCode::EntriesChanged}},
    };
    // Each call has to send exactly the codes of its row. Removing from scope sends two, and their
    // order is part of the check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer.codes.clear();
        c.call();
        EXPECT_EQ(observer.codes, c.codes);
    }
    m_viewer->GetNotificationHub().RemoveObserver(&observer);
}

TEST_F(ViewerFrameTest, ABroadcastChangeOfTheShownEntryReadsItsTitleAndStatusTextsAgain)
{
    // The frame's timers are held: only the broadcast can refresh the texts.
    TestClock clock;
    ASSERT_TRUE(Open({m_folder.In("p3.jpg"), m_folder.In("p4.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    // The read-ahead's end refreshes the bar too: it is over first.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetLastReadAheadResult() >= 0 && !m_viewer->IsReadAheadRunning(); }));
    QApplication::processEvents();
    ASSERT_EQ(m_viewer->StatusText(1), QStringLiteral("p3.jpg"));
    ASSERT_EQ(m_viewer->windowTitle(), QStringLiteral("p3.jpg - Orquil Vantor 7"));
    // Settings stored elsewhere (the Manage frame, a batch): the title and the bar get the sign
    // only when they hear of the change.
    const AssetPtr asset = entry->GetAsset();
    ASSERT_TRUE(asset);
    CDevelopParams params;
    params.Exposure.Active = 1;
    std::u16string settings;
    WriteAllDevelopSettings(params, settings);
    std::u16string stored;
    // Writes through the asset and past the frame, so the frame cannot know of it before a message
    // arrives. Without a place to keep the settings the test is skipped.
    if (!asset->SaveDevelopSettings(settings, entry, nullptr, false) ||
        !asset->GetDevelopSettings(stored, kReadCatalogThenFile, 0) || stored.empty())
        GTEST_SKIP() << "develop settings cannot be kept here";
    // The message carries a table of its own, which is handed over with it; it is handled only
    // when the event loop runs, after the caller has gone on.
    const auto post = [&](UINT message, const DirEntryRefCountPtr& one) {
        auto list = std::make_unique<CDirRefTable>();
        list->Add(one);
        return orquil::window::PostOwnedMessage(m_viewer->GetSafeHwnd(), message, 0, std::move(list));
    };
    // One changed entry: only the shown one refreshes the status texts.
    ASSERT_TRUE(post(WM_DIR_ENTRY_CHANGED, m_viewer->GetEntries().GetAt(1)));
    QApplication::processEvents();
    // The settings are stored already, so a refresh for the wrong entry would have brought the
    // sign up here.
    EXPECT_EQ(m_viewer->StatusText(1), QStringLiteral("p3.jpg"));
    ASSERT_TRUE(post(WM_DIR_ENTRY_CHANGED, entry));
    EXPECT_TRUE(PumpFor([&] { return m_viewer->StatusText(1) == QStringLiteral("p3.jpg*"); }))
        << m_viewer->StatusText(1).toStdString();
    // Changed entries: the frame hears its own notice and reads the title again.
    ASSERT_TRUE(post(WM_DIR_ENTRIES_CHANGED, entry));
    // The title takes another way than the bar: the list message makes the frame send a notice,
    // and hearing that notice it reads the title again.
    EXPECT_TRUE(PumpFor([&] { return m_viewer->windowTitle() == QStringLiteral("p3.jpg* - Orquil Vantor 7"); }))
        << m_viewer->windowTitle().toStdString();
}

// ---- Without the fixture's frame ----

class FailingStatusBarViewer : public Viewer {
public:
    using Viewer::Viewer;

protected:
    // The frame gets its status bar from this overridable step, so returning null here stands for
    // a bar that could not be made, without any trick on the platform.
    std::unique_ptr<COrquilStatusBar> MakeStatusBar() override { return nullptr; }
};

TEST(ViewerCreationTest, AStatusBarThatCannotBeMadeFailsTheCreation)
{
    EnsureApplication();
    ThreadLib::Initialize();
    COptions options(kProgramRegistryKey);
    // Gives the frame the address it asks for; it is declared before the frame and so outlives it.
    CSecondMonitorBar* second = nullptr;
    FailingStatusBarViewer viewer(nullptr, &options, nullptr, nullptr, nullptr, &second);
    EXPECT_FALSE(viewer.LoadFrame(0, 0));
    // After the failure there is no half-built frame: neither the window nor any of the bars made
    // before the failing step is left to be used by mistake.
    EXPECT_EQ(viewer.GetSafeHwnd(), nullptr);
    EXPECT_EQ(viewer.GetToolBar(), nullptr);
    EXPECT_EQ(viewer.GetStatusBar(), nullptr);
}

TEST(ViewerCreationTest, AHiddenViewerOpensWhereTheManageWindowWas)
{
    EnsureApplication();
    ThreadLib::Initialize();
    DecoderPlugIns plugIns;
    ScopedTempDir dir;
    WriteTestJpeg(dir.path() / "a.jpg", 64, 48, 1);
    // The Manage window's place as it leaves the screen.
    QWidget manage;
    manage.setGeometry(120, 90, 1000, 640);
    manage.show();
    ASSERT_TRUE(PumpFor([&] { return manage.isVisible(); }));
    // Stores the placement under the value name that the viewer reads when it is asked to open
    // something while hidden.
    SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", &manage);
    // Compared with what the window really got, which may differ from the geometry asked for
    // above.
    const QRect left = manage.geometry();
    manage.hide();

    COptions options(kProgramRegistryKey);
    CSecondMonitorBar* second = nullptr;
    Viewer viewer(nullptr, &options, nullptr, nullptr, nullptr, &second);
    ASSERT_TRUE(viewer.LoadFrame(0, 0));
    const std::vector<std::u16string> paths = {U16Path(dir.path() / "a.jpg")};
    // Only the paths are set; the other fields keep their defaults.
    ViewerOpenRequest request;
    request.paths = &paths;
    EXPECT_EQ(SendMessageW(viewer.GetSafeHwnd(), WM_VIEWER_OPEN_REQUEST, 0, reinterpret_cast<LPARAM>(&request)), 1);
    EXPECT_TRUE(viewer.isVisible());
    // The frame was loaded but not shown until the request, which is when it takes over the stored
    // place.
    EXPECT_EQ(viewer.geometry(), left);

    // A stored placement of the wrong size is ignored: the viewer keeps its place.
    viewer.hide();
    viewer.setGeometry(200, 150, 900, 600);
    // A place unlike the stored one, so a viewer that still read the old value would be noticed.
    const QRect kept = viewer.geometry();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_WRITE, &key), 0);
    const std::vector<BYTE> wrong(30, 7);
    // 30 bytes that form no placement. The size is the sign by which the value is turned down.
    ASSERT_EQ(RegSetValueExW(key, u"ModeWndPos", 0, REG_BINARY, wrong.data(), 30), 0);
    RegCloseKey(key);
    EXPECT_EQ(SendMessageW(viewer.GetSafeHwnd(), WM_VIEWER_OPEN_REQUEST, 0, reinterpret_cast<LPARAM>(&request)), 1);
    EXPECT_EQ(viewer.geometry(), kept);
}

TEST(ViewerCreationTest, TheFamilysThumbnailCacheIsSizedForTheOptionsBox)
{
    EnsureApplication();
    // "ThumbAspect" above 1 is a portrait box: 1.25 with width 130 is 97 x 130; 0.75 is 130 x 97.
    struct Case {
        float aspect;
        SIZE box;
    };
    for (const Case& c : {Case{1.25f, SIZE{97, 130}}, Case{0.75f, SIZE{130, 97}}}) {
        SCOPED_TRACE(c.aspect);
        COptions options(kProgramRegistryKey);
        {
            // The block ends the guard, so the options are free when the frame reads them in its
            // constructor.
            auto guard = options.GetThumbnailOptions().GetGuard();
            guard.Lock()->ThumbWidth = 130;
            guard.Lock()->ThumbAspect = c.aspect;
        }
        // Declared before the frame, which gets its address and sizes it while being made.
        CThumbnailCache cache(nullptr);
        CSecondMonitorBar* secondMonitor = nullptr;
        Viewer viewer(nullptr, &options, nullptr, nullptr, &cache, &secondMonitor);
        // The capacity is the memory budget over the bytes of one thumbnail, cut to a whole
        // number. Both boxes hold the same number of pixels, so the two rows also show that a
        // portrait box is no different in cost as long as the formula treats its sides alike.
        EXPECT_EQ(cache.GetCapacity(),
                  static_cast<int>(cache.GetMemoryBudget() / CThumbnailCache::BytesPerThumbnail(c.box)));
    }
}

TEST(ViewerCreationTest, DevelopGroupsAreStoredWhole)
{
    // Cleared first, then marked at both far switches and in the two fields behind them, so a
    // record stored only in part would not compare equal.
    DevelopSettingsFlags flags{};
    flags.switches[0] = 1;
    flags.switches[127] = 2;
    flags.extra = 0x1122334455667788ull;
    flags.value = 0xCAFE;
    Viewer::WriteDevelopSettingsFlags(flags);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ | KEY_WRITE, &key), 0);
    DWORD type = 0;
    DWORD size = 0;
    // Asked without a buffer, which returns the type and the size alone.
    ASSERT_EQ(RegQueryValueExW(key, u"DevelopSettingsFlags", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 140u);
    const DevelopSettingsFlags read = Viewer::ReadDevelopSettingsFlags();
    // Compared byte for byte over the stored size, which covers the fields not set above as well.
    EXPECT_EQ(std::memcmp(&read, &flags, 140), 0);

    // A DWORD of an older store, or a record of another size, reads as the default.
    const DWORD old = 7;
    // Filled with ones, so a reader that took part of the short record over would show switches
    // that are not 0.
    const std::vector<BYTE> shorter(100, 1);
    struct Case {
        DWORD type;
        const BYTE* data;
        DWORD size;
    };
    for (const Case& c :
         {Case{REG_DWORD, reinterpret_cast<const BYTE*>(&old), 4}, Case{REG_BINARY, shorter.data(), 100}}) {
        // Replaces the record just written, type included; the reader has to check both the type
        // and the size before it uses the data.
        ASSERT_EQ(RegSetValueExW(key, u"DevelopSettingsFlags", 0, c.type, c.data, c.size), 0);
        const DevelopSettingsFlags fallback = Viewer::ReadDevelopSettingsFlags();
        EXPECT_EQ(fallback.switches[0], 0);
        EXPECT_EQ(fallback.value, 0u);
    }
    RegCloseKey(key);
}

TEST_F(ViewerFrameTest, ThePaneAndToolCommandsReachTheirPanesAndDialogs)
{
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    // The histogram is made from decoded pixels, so the picture has to be complete before the pane
    // is asked for.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));

    // 2088 shows the histogram pane with the picture's histogram and remembers it; again hides it.
    CHistogramBar* histogram = m_viewer->GetHistogramBar();
    ASSERT_NE(histogram, nullptr);
    EXPECT_FALSE(histogram->isVisible());
    m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM);
    // The pane builds its display when it is first shown, hence the check for the pointer within
    // the wait.
    ASSERT_TRUE(PumpFor([&] { return histogram->isVisible() && histogram->GetDisplay(); }));
    EXPECT_GT(histogram->GetDisplay()->GetChannelCount(), 0) << "the page's buffer reached the display";
    DWORD stored = 0;
    Options([&](CViewerOptions& viewer) { stored = viewer.ViewerShowHistogram; });
    EXPECT_EQ(stored, 1u);
    m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM);
    EXPECT_FALSE(histogram->isVisible());
    Options([&](CViewerOptions& viewer) { stored = viewer.ViewerShowHistogram; });
    EXPECT_EQ(stored, 0u);

    // 2357 opens the settings; Cancel starts nothing, OK starts the show with what was chosen.
    int asked = 0;
    // The first answer is Cancel and the second OK. Both runners refer to the local counter, so
    // the fixture's own is put back before the test goes on.
    Viewer::SetFlipperDialogRunner([&](CImageFlipperDlg&) {
        ++asked;
        return static_cast<int>(QDialog::Rejected);
    });
    m_viewer->RunCommand(VIEWER_IMAGEFLIPPER);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(m_viewer->IsSlideShowRunning());
    Viewer::SetFlipperDialogRunner([&](CImageFlipperDlg& dialog) {
        ++asked;
        // Position 6 stands for 3000 ms, so one step of the slider is half a second; the timer's
        // period below confirms it.
        dialog.DelaySlider()->setValue(6); // 3000 ms
        dialog.accept();
        return static_cast<int>(QDialog::Accepted);
    });
    m_viewer->RunCommand(VIEWER_IMAGEFLIPPER);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(m_viewer->IsSlideShowRunning());
    EXPECT_EQ(orquil::window::GetTimerPeriod(m_viewer->GetSafeHwnd(), kSlideShowTimer), 3000u);
    m_viewer->RunCommand(VIEWER_IMAGEFLIPPER);
    // No dialog comes up this time: on a running show the same command is the way to stop it.
    EXPECT_FALSE(m_viewer->IsSlideShowRunning()) << "while it runs the command stops the show";
    Viewer::SetFlipperDialogRunner([](CImageFlipperDlg&) { return static_cast<int>(QDialog::Accepted); });

    // 2260 puts the picture on the clipboard with its file.
    m_viewer->RunCommand(VIEWER_EDIT_COPY);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QByteArray bmp = copied->data(QStringLiteral("image/bmp"));
    // 54 bytes are the two headers of a BMP file, 14 and 40, so anything usable is at least that
    // long.
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    // The file is offered beside the pixels, so a program that takes files and one that takes
    // pictures can both paste.
    EXPECT_TRUE(copied->data(QStringLiteral("text/uri-list")).contains("p1.jpg"));

    // 2283 follows the folder that the dialog names; the first list comes at once.
    FolderSyncWatcher::SetDialogRunner([](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    });
    m_viewer->RunCommand(VIEWER_TOOLS_SYNCTOFOLDER);
    ASSERT_NE(m_viewer->GetFolderSync(), nullptr);
    // The dialog was accepted as it stood, so the folder followed is the one it proposed, that of
    // the picture on view.
    EXPECT_TRUE(m_viewer->GetFolderSync()->IsRunning());
    EXPECT_EQ(m_viewer->GetFolderSync()->m_folder, U16Path(m_folder.Main()));
    // From the two entries opened at the start to all six of the folder: the watch adds what the
    // list lacks.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetEntries().GetCount() == 6; }));
    m_viewer->RunCommand(VIEWER_TOOLS_SYNCTOFOLDER);
    EXPECT_FALSE(m_viewer->GetFolderSync()->IsRunning());
    // An empty runner takes the test's answer away again; it is shared and would otherwise reach
    // later tests.
    FolderSyncWatcher::SetDialogRunner({});
}

TEST_F(ViewerFrameTest, AFolderToSyncWithIsListedAtOnceAndWatched)
{
    const std::u16string other = U16Path(m_folder.Other());
    struct Refusal {
        const char* what;
        BOOL feature;
        std::u16string folder;
    };
    // Each row spoils one condition only, so it is clear which one the refusal comes from.
    for (const Refusal& c : {Refusal{"the feature off", FALSE, other},
                             Refusal{"a folder that is not there", TRUE, U16Path(m_folder.Other() / "gone")},
                             Refusal{"no folder", TRUE, u""}}) {
        SCOPED_TRACE(c.what);
        // The switch holds for the whole program, so it is turned on again right after the call,
        // before anything is checked.
        SetFeatureEnabled(kFeatureCommandLineSync, c.feature);
        EXPECT_FALSE(m_viewer->SyncToFolder(c.folder));
        SetFeatureEnabled(kFeatureCommandLineSync, TRUE);
        EXPECT_FALSE(m_viewer->GetFolderSync()->IsRunning());
        // A refusal leaves the empty list as it was.
        EXPECT_TRUE(Names().empty());
    }

    // The folder's pictures are there when the call returns, the first on view; no dialog asked.
    FolderSyncWatcher::SetDialogRunner([](QDialog&) {
        // Reaching this runner is itself the failure; it then cancels, so the test can still come
        // to its end.
        ADD_FAILURE() << "no dialog for a folder given";
        return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_TRUE(m_viewer->SyncToFolder(other));
    EXPECT_TRUE(m_viewer->GetFolderSync()->IsRunning());
    EXPECT_EQ(m_viewer->GetFolderSync()->m_folder, other);
    const std::vector<std::string> listed = {"pages.tif", "q1.jpg", "q2.jpg"};
    // Checked without running the event loop, because the list has to be complete when the call
    // returns.
    EXPECT_EQ(Names(), listed);
    EXPECT_EQ(CurrentName(), "pages.tif");
    // The watcher's own first list brings nothing twice; a new picture joins the list.
    WriteTestJpeg(m_folder.Other() / "q3.jpg", 64, 48, 9);
    // The fourth entry shows that the watch is alive, and the count of exactly four that its first
    // report did not list the first three again.
    EXPECT_TRUE(PumpFor([&] { return Names().size() == 4; }));
    EXPECT_EQ(Names().back(), "q3.jpg");
    m_viewer->GetFolderSync()->Stop();
    FolderSyncWatcher::SetDialogRunner({});
}

TEST_F(ViewerFrameTest, SyncToAnotherFolderEmptiesTheListFirstAndTheSameFolderKeepsIt)
{
    // Unsorted, the new files only join the list on view.
    Options([](CViewerOptions& viewer) { viewer.ViewerSyncSort = 0; });
    const std::u16string other = U16Path(m_folder.Other());
    std::u16string offered;
    std::u16string chosen;
    bool accept = true;
    // One runner for all dialogs of this test: it notes the folder offered, then either cancels or
    // types the chosen folder and accepts. The variables outside steer it from row to row.
    FolderSyncWatcher::SetDialogRunner([&](QDialog& dialog) {
        auto& sync = static_cast<CFolderSyncDlg&>(dialog);
        offered = sync.FolderCombo()->currentText().toStdU16String();
        if (!accept)
            return static_cast<int>(QDialog::Rejected);
        sync.FolderCombo()->setEditText(QString::fromStdU16String(chosen));
        dialog.accept();
        return dialog.result();
    });
    struct Case {
        const char* what;
        bool otherFolder;
        std::vector<std::string> listed;
    };
    for (const Case& c :
         {Case{"the picture's own folder", false, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p10.jpg", "truncated.jpg"}},
          Case{"another folder", true, {"pages.tif", "q1.jpg", "q2.jpg"}}}) {
        SCOPED_TRACE(c.what);
        // Opened in reverse order with p2 in front, so a list that had been sorted or rebuilt
        // would no longer start with p2.
        ASSERT_TRUE(Open({m_folder.In("p2.jpg"), m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
        chosen = c.otherFolder ? other : U16Path(m_folder.Main());
        m_viewer->RunCommand(VIEWER_TOOLS_SYNCTOFOLDER);
        EXPECT_EQ(offered, U16Path(m_folder.Main())) << "the dialog starts on the folder of the picture on view";
        ASSERT_TRUE(m_viewer->GetFolderSync()->IsRunning());
        std::vector<std::string> listed = c.listed;
        std::sort(listed.begin(), listed.end());
        // Both sides are sorted before comparing, since with sorting turned off the order in which
        // new files join is not fixed here.
        EXPECT_TRUE(PumpFor([&] {
            std::vector<std::string> names = Names();
            std::sort(names.begin(), names.end());
            return names == listed;
        })) << ::testing::PrintToString(Names());
        if (!c.otherFolder) {
            EXPECT_EQ(Names().front(), "p2.jpg") << "the list on view stays as it was";
        }
        // The command ends the watch that it started, so the next row begins without one.
        m_viewer->RunCommand(VIEWER_TOOLS_SYNCTOFOLDER);
        ASSERT_FALSE(m_viewer->GetFolderSync()->IsRunning());
    }

    // A cancelled dialog leaves the slide show stopped and starts no watch.
    ASSERT_TRUE(Open({m_folder.In("p1.jpg"), m_folder.In("p2.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    accept = false;
    // The show is stopped as soon as the command runs, before the answer is known, and cancelling
    // does not start it again.
    m_viewer->RunCommand(VIEWER_TOOLS_SYNCTOFOLDER);
    EXPECT_FALSE(m_viewer->IsSlideShowRunning());
    EXPECT_FALSE(m_viewer->GetFolderSync()->IsRunning());
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1.jpg", "p2.jpg"}));

    // Without the feature the command asks nothing and watches nothing.
    SetFeatureEnabled(kFeatureCommandLineSync, FALSE);
    // A word that the dialog could not have offered. If it is still there afterwards, the runner
    // was not reached.
    offered = u"none";
    accept = true;
    m_viewer->RunCommand(VIEWER_TOOLS_SYNCTOFOLDER);
    SetFeatureEnabled(kFeatureCommandLineSync, TRUE);
    EXPECT_EQ(offered, u"none");
    EXPECT_FALSE(m_viewer->GetFolderSync()->IsRunning());
    FolderSyncWatcher::SetDialogRunner({});
    // Turned on again, along with the runner taken out above.
    Options([](CViewerOptions& viewer) { viewer.ViewerSyncSort = 1; });
}

TEST_F(ViewerFrameTest, ASyncRequestRefusedLeavesTheWatchAsItIsAndTheManageFrameEndsIt)
{
    const std::u16string other = U16Path(m_folder.Other());
    ASSERT_TRUE(m_viewer->SyncToFolder(other));
    ASSERT_TRUE(m_viewer->GetFolderSync()->IsRunning());
    // A show is running as well, so a refusal that stopped it on the way would be seen.
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    WriteFile(m_folder.Other() / "pictures.zip", "PK");
    struct Refusal {
        const char* what;
        std::u16string path;
    };
    for (const Refusal& c : {Refusal{"a folder that is not there", U16Path(m_folder.Other() / "gone")},
                             Refusal{"a file", U16Path(m_folder.Other() / "q1.jpg")},
                             Refusal{"an archive", U16Path(m_folder.Other() / "pictures.zip")}}) {
        SCOPED_TRACE(c.what);
        // The path has to be judged before anything is stopped. In the other order a mistyped
        // folder would cost the user the running watch and show.
        EXPECT_FALSE(m_viewer->SyncToFolder(c.path));
        EXPECT_TRUE(m_viewer->GetFolderSync()->IsRunning()) << "the watch already running goes on";
        EXPECT_EQ(m_viewer->GetFolderSync()->m_folder, other);
        EXPECT_TRUE(m_viewer->IsSlideShowRunning());
    }
    // A second folder takes the watch's place.
    ASSERT_TRUE(m_viewer->SyncToFolder(U16Path(m_folder.Main())));
    EXPECT_TRUE(m_viewer->GetFolderSync()->IsRunning());
    EXPECT_EQ(m_viewer->GetFolderSync()->m_folder, U16Path(m_folder.Main()));
    m_viewer->StopSlideShow();

    // Gone over to the Manage frame, the hidden viewer watches nothing.
    struct Shell : IViewerShell {
        // Counts the way back to Manage; the other calls are needed by the interface and do
        // nothing here, apart from allowing the viewer to close.
        void ReturnToManage(Viewer*, const DirEntryRefCountPtr&) override { ++returns; }
        bool QueryCloseViewer(Viewer*) override { return true; }
        void OnViewerClosed(Viewer*) override {}
        void OpenStartupWizard(Viewer*) override {}
        void RefreshCategoryAccelerators(Viewer*) override {}
        int returns = 0;
    } shell;
    m_viewer->SetShell(&shell);
    // The frame stays in existence afterwards, only hidden, so the watch has to be ended
    // explicitly and does not go with it.
    m_viewer->SwitchToManageMode();
    ASSERT_EQ(shell.returns, 1);
    EXPECT_FALSE(m_viewer->GetFolderSync()->IsRunning());
    // The shell is a local and ends before the frame does, so the frame is made to forget it.
    m_viewer->SetShell(nullptr);
}

TEST_F(ViewerFrameTest, TheSurveyAndMagnifierPanesFollowThePictureOnView)
{
    ASSERT_TRUE(Open({m_folder.In("p1.jpg")}, 0, ViewerOpenRequest::Replace, 0));
    // The panes take their pixels from the decoded picture, so it is completed before they are
    // shown.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));

    CSurveyBar* survey = m_viewer->GetSurveyBar();
    ASSERT_NE(survey, nullptr);
    m_viewer->RunCommand(VIEWER_VIEW_SURVEYWINDOW);
    // The window is made with the pane and its display arrives later; the condition waits for both
    // in that order.
    ASSERT_TRUE(PumpFor([&] { return survey->GetSurveyWindow() && survey->GetSurveyWindow()->GetDisplay().IsValid(); }));
    EXPECT_EQ(survey->GetSurveyWindow()->GetImageSize().cx, 64);
    DWORD shown = 0;
    Options([&](CViewerOptions& viewer) { shown = viewer.ViewerShowSurvey; });
    EXPECT_EQ(shown, 1u);

    CMagnifyBar* magnifier = m_viewer->GetMagnifyBar();
    ASSERT_NE(magnifier, nullptr);
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
    ASSERT_TRUE(PumpFor([&] { return magnifier->isVisible() && magnifier->GetSettings(); }));
    // The starting value is read and not assumed, as it comes from stored settings; one step in
    // has to add 1 and one step out to take it away.
    const int power = magnifier->GetSettings()->Slider()->value();
    m_viewer->RunCommand(VIEWER_MAG_ZOOM_IN);
    EXPECT_EQ(magnifier->GetSettings()->Slider()->value(), power + 1);
    m_viewer->RunCommand(VIEWER_MAG_ZOOM_OUT);
    EXPECT_EQ(magnifier->GetSettings()->Slider()->value(), power);
    EXPECT_TRUE(magnifier->GetMagnifier()->IsDocked());

    m_viewer->RunCommand(VIEWER_VIEW_SURVEYWINDOW);
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
    // The command that shows a pane hides it too, in either case without touching the other pane.
    EXPECT_FALSE(survey->isVisible());
    EXPECT_FALSE(magnifier->isVisible());
}

TEST_F(ViewerFrameTest, WhileTheMagnifierShowsThePictureIsDecodedAtItsFullSize)
{
    // The fourth character of the name differs, so the two pictures are filled differently.
    for (const char* name : {"big1.jpg", "big2.jpg"})
        WriteTestJpeg(m_folder.Other() / name, 2400, 1800, name[3]);
    ASSERT_TRUE(Open({U16Path(m_folder.Other() / "big1.jpg"), U16Path(m_folder.Other() / "big2.jpg")}, 0,
                     ViewerOpenRequest::Replace, 0));
    // Asks for the current picture anew at each look, because the step below changes it, and
    // allows for there being none.
    auto fullSize = [&] {
        Image* image = m_viewer->GetCurrentImage();
        return image && image->IsDecodeComplete() && image->IsPageDecodedFullSize(-1);
    };
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // Finishes the read-ahead before the magnifier is turned on, so that the second picture is
    // held at the window's size as the later part needs.
    ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
    // Fitted into the window, the picture is decoded at the window's size.
    ASSERT_FALSE(m_viewer->GetCurrentImage()->IsPageDecodedFullSize(-1));

    // The magnifier reads the picture's own pixels: turned on, it has them decoded.
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
    ASSERT_TRUE(m_viewer->GetMagnifyBar()->isVisible());
    // Waits for a second decode of the same picture; the first, at the window's size, has already
    // ended.
    EXPECT_TRUE(PumpFor(fullSize));

    // The next picture was read ahead at the window's size: stepping onto it decodes it again.
    Image* ahead = m_viewer->GetNextImage();
    ASSERT_NE(ahead, nullptr);
    ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsReadAheadRunning(); }));
    // Makes sure that the picture ahead is still the small version, as a full-size one would make
    // the step below prove nothing.
    ASSERT_FALSE(ahead->IsPageDecodedFullSize(-1));
    m_viewer->OnNext();
    // The image object stays the same and only its pixels are decoded again.
    ASSERT_EQ(m_viewer->GetCurrentImage(), ahead);
    EXPECT_TRUE(PumpFor(fullSize));
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
}

TEST_F(ViewerFrameTest, TheSessionsExportReachesTheFramesExport)
{
    ASSERT_TRUE(Open({m_folder.In("p3.jpg")}, 0, ViewerOpenRequest::Replace, ViewerOpenRequest::ViewAll));
    std::vector<int> exported;
    std::vector<std::u16string> settings;
    // The hook is shared by the whole program and refers to locals of this test, so all hooks are
    // cleared at the end. It returns 1 in place of a real export.
    orquil::viewer::GetViewerOutputHooks().exportImages = [&](Viewer&, orquil::viewer::ViewerExportRequest& request) {
        exported.push_back(request.entries.GetCount());
        settings.push_back(request.developSettings);
        return 1;
    };
    // Called through the interface that the develop session knows the frame by, which is the way
    // under test.
    IHostAppCB& host = *m_viewer;
    host.ExportImage(u"");
    // The develop settings the session shows go with the files to the export job.
    host.ExportImage(u"<develop exposure=\"1\"/>");
    // Six files are listed but each call exports one, the current entry.
    EXPECT_EQ(exported, (std::vector<int>{1, 1}));
    EXPECT_EQ(settings, (std::vector<std::u16string>{u"", u"<develop exposure=\"1\"/>"}));
    orquil::viewer::GetViewerOutputHooks() = {};
}

TEST(CUnicodeErrDlgTest, HelpOpensItsTopic)
{
    orquil::test::EnsureApplication();
    ScopedTempDir folder;
    // The topic's file has to exist in the help folder, which is pointed to the temporary one for
    // the test.
    WriteFile(folder.path() / "115000.html", "<p>names</p>");
    orquil::dialogs::SetHelpFolder(folder.path());
    std::vector<std::u16string> opened;
    // Notes the target instead of starting a program. The text is copied because the view passed
    // in is only good for the call.
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    CUnicodeErrDlg dialog(nullptr, u"/photos/a.jpg");
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.TextLabel()->text().isEmpty()) << "the name comes with its explanation";
    QPushButton* help = nullptr;
    // The button is found by its control id and not by its caption, which depends on the language.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->property("controlId").toInt() == CUnicodeErrDlg::kHelpId)
            help = button;
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(opened.size(), 1u);
    // Only the end is compared, as the temporary folder has a new name each time.
    EXPECT_TRUE(opened[0].ends_with(u"/115000.html"));
    EXPECT_FALSE(dialog.isVisible());
    orquil::dialogs::SetShellOpenerForTest({});
    // Both settings are shared by the program and go back to empty, or later tests would look for
    // help in a folder that is gone.
    orquil::dialogs::SetHelpFolder({});
}

TEST(CameraWhiteBalanceTest, EachClassGivesItsDevelopPreset)
{
    struct Case {
        int whiteBalanceClass;
        int preset;
    };
    // Listed class by class, with the values outside the known ones, -1 and 25, at the end. A
    // class without a preset of its own gives 9, the same value the call-back below reports when
    // nothing is known.
    const Case cases[] = {{1, 7},  {3, 1},  {21, 1}, {4, 3},  {5, 5},  {7, 5},  {8, 5},  {9, 5},  {17, 5},
                          {18, 5}, {19, 5}, {6, 4},  {14, 4}, {10, 6}, {16, 6}, {11, 2}, {0, 9},  {2, 9},
                          {12, 9}, {13, 9}, {15, 9}, {20, 9}, {22, 9}, {23, 9}, {24, 9}, {-1, 9}, {25, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(orquil::viewer::WhiteBalancePresetOfClass(c.whiteBalanceClass), c.preset) << c.whiteBalanceClass;
}

TEST_F(ViewerFrameTest, TheCameraWhiteBalanceCallBackAnswersTheGenericDefaultAndTheEntrysPreset)
{
    // The expected temperature is loaded in the same way as the program's own defaults, with all
    // groups chosen, so no number is fixed here.
    CDevelopParams generic(0);
    DevelopGroupMask all;
    all.SetAll();
    LoadGenericRawDefaults(all, generic);
    EXPECT_EQ(orquil::viewer::GetGenericDevelopDefault(), static_cast<double>(generic.WhiteBalance.Temperature));

    // A null entry with no record to fill is turned down.
    EXPECT_FALSE(orquil::viewer::FillCameraWhiteBalance(DirEntryRefCountPtr(), nullptr));
    // Neither without a picture nor for one that records no white balance is the camera's known.
    IHostAppCB& host = *m_viewer;
    for (const bool withPicture : {false, true}) {
        if (withPicture)
            ASSERT_TRUE(Open({m_folder.In("p3.jpg")}, 0, ViewerOpenRequest::Replace, ViewerOpenRequest::ViewAll));
        CameraWhiteBalanceRecord record;
        // Set to something other than 9, so the check shows that the call has written the field.
        record.preset = 0;
        EXPECT_TRUE(host.GetCameraWhiteBalance(&record));
        EXPECT_EQ(record.preset, 9);
        EXPECT_EQ(record.defaultValue, orquil::viewer::GetGenericDevelopDefault());
    }
    // Without a record there is nowhere to put the answer, and the call says so by its result.
    EXPECT_FALSE(host.GetCameraWhiteBalance(nullptr));
}

} // namespace
} // namespace orquil::test
