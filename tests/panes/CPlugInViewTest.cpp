// The plug-in view over test decoders of the trivial format whose format offers a view: what the
// view hears and in which order (as a media plug-in and as another one), the result codes of
// Show, which entries can be shown, double-clicks reported by the view, the layout, keys offered
// to the plug-in, a plug-in that crashes while making its view, and the preview pane playing
// media through a view of its own.

#include "panes/CPlugInView.h"

#include "browser/CPreviewPane.h"
#include "filemodel/CAsset.h"
#include "imageview/ImageView.h"
#include "imaging/CDIBFactory.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/window/WindowMessages.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "tests/plugins/qxm/TrivialFormat.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Runs CPlugInView against decoder files copied into a temporary program folder and reads what the
// view plug-in heard from a text log that the plug-in exports. A test calls StartPlugIns first,
// since that scans the plug-ins, makes the owner and the view and clears the log. It then sets
// switches inside the loaded module through Symbol, calls Show and compares the log, the result
// code and the view window. Log and switches are globals of the module, shared by every view in
// the test, so a test clears the log before each new step it wants to read.
constexpr char16_t kOptionsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Tests the condition before handling events, so one that already holds returns at once. It gives
// up with false after 30 seconds, which turns a view that never appears into a failed assertion
// and not a hanging run.
bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Builds an entry with no catalogue behind it. Whether it is a folder is read from the disk at
// this moment, so a folder has to be created before its entry is made.
DirEntryRefCountPtr EntryOf(const fs::path& path)
{
    return MakeDirEntry(std::make_shared<CAsset>(orquil::text::Utf8ToUtf16(path.string()), DirEntryRefCountPtr(),
                                                 DirEntryRefCountPtr(), nullptr, fs::is_directory(path), false),
                        DirEntryRefCountPtr(), nullptr);
}

/// The owner of the view: a window with a handle that records what reaches it.
class OwnerWindow : public QWidget, public CWindowBase {
public:
    // The handle gives the widget an address for window messages; without it a report from the
    // view could not arrive at WindowProc.
    OwnerWindow() { CreateHandle({}, u"Owner", this); }
    ~OwnerWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only these two messages are kept, so the size of the list equals the number of
        // double-clicks reported.
        if (message == WM_LBUTTONDBLCLK || message == 0x0209)
            received.push_back({message, wParam, lParam});
        return 0;
    }
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> received;
};

class PlugInViewTest : public ::testing::Test {
protected:
    /// Starts the plug-in manager over the view-logging decoder under the file name given, the
    /// decoder without the view entry and the standard decoder.
    void StartPlugIns(const std::string& viewLogName)
    {
        // The widgets made further down need an application object.
        EnsureApplication();
        CDIBFactory::CreateInstance();
        const fs::path plugIns = m_program.path() / "PlugIns";
        fs::create_directories(plugIns);
        m_viewLogPath = plugIns / viewLogName;
        // The same decoder is installed under the name the test chooses, and the name decides how
        // it is treated: as ID_Media.qxm it hears the media messages 1229 and 1231, as
        // ID_ViewLog.qxm it does not.
        fs::copy_file(VIEWLOG_PLUGIN_PATH, m_viewLogPath);
        fs::copy_file(VIEWLESS_PLUGIN_PATH, plugIns / "ID_ViewlessView.qxm");
        fs::copy_file(ZELSTD_PLUGIN_PATH, plugIns / "IDE_ZELStd.qxm");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(m_program.path().string());
        ThePlugInManager().Init(startup);
        // Scanning comes after the copies are in place, as a decoder added later would not be
        // found by it.
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);
        m_started = true;
        m_options = std::make_unique<COptions>(kOptionsKey);
        m_owner = std::make_unique<OwnerWindow>();
        m_owner->resize(320, 200);
        // The second argument is 0 for the full view and 1 for a preview. The tests that need a
        // preview make a second view with 1 on the same options and owner.
        m_view = new CPlugInView(m_options.get(), 0, m_owner.get());
        m_view->setGeometry(0, 0, 320, 200);
        m_owner->show();
        // The log is a character buffer, so a zero in its first place empties it. The switches are
        // cleared with it, because the module may still be loaded from an earlier test with that
        // test's values.
        Symbol<char>("Test_ViewLog")[0] = 0;
        for (const char* name : {"Test_OpenAnswer", "Test_LayoutAnswer", "Test_CreateResult", "Test_CrashOnCreate",
                                 "Test_TakeKey"})
            Symbol<std::atomic<int>>(name)->store(0);
    }
    void TearDown() override
    {
        // Takes away the factory that the preview pane test installs, so panes in later tests
        // don't make plug-in views.
        SetPreviewPlugInViewFactory({});
        // The view was given a plain pointer to the options, so the owner goes before them. The
        // manager shuts down last, and only if StartPlugIns got far enough to start it.
        m_owner.reset();
        m_options.reset();
        if (m_started)
            ThePlugInManager().Shutdown();
    }
    template <class T> T* Symbol(const char* name)
    {
        // The view plug-in is loaded by the first view it makes; scanning may have left it out.
        if (!m_module)
            m_module = dlopen(m_viewLogPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!m_module) {
            // When the module is not in memory yet, the manager is made to load it through the
            // extension it serves, and the lookup is repeated. The handle is then kept for later
            // calls.
            ID_PlugIn* decoder = ThePlugInManager().FindDecoderByExtension(u"tvw");
            if (decoder && !decoder->IsLoaded())
                decoder->Load();
            m_module = dlopen(m_viewLogPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        }
        return m_module ? static_cast<T*>(dlsym(m_module, name)) : nullptr;
    }
    // Returns a copy, so a log saved earlier can be compared after the plug-in has written more.
    std::string Log() { return Symbol<char>("Test_ViewLog"); }
    void ClearLog() { Symbol<char>("Test_ViewLog")[0] = 0; }
    fs::path Media(const char* name, const char (&tag)[5] = "TVW1")
    {
        // Writes a real one-page file of two by two pixels, so the decoder accepts its contents
        // and not just its extension. The tag is four characters and a terminator; TVW1 belongs to
        // the decoder with the view and TVN1 to the one that lacks the view entry.
        const fs::path path = m_files.path() / name;
        trivial::Page page;
        page.width = 2;
        page.height = 2;
        page.pixels = {1, 2, 3, 4};
        WriteFile(path, trivial::Encode(tag, {page}));
        return path;
    }

    ScopedTempDir m_program;
    ScopedTempDir m_files;
    fs::path m_viewLogPath;
    void* m_module = nullptr;
    bool m_started = false;
    std::unique_ptr<COptions> m_options;
    std::unique_ptr<OwnerWindow> m_owner;
    CPlugInView* m_view = nullptr;
};

TEST_F(PlugInViewTest, AMediaViewHearsItsModeTheFirstViewOnceAndThePath)
{
    StartPlugIns("ID_Media.qxm");
    const fs::path clip = Media("clip.tvw");
    m_view->SetFirstViewFlag();
    ASSERT_EQ(m_view->Show(EntryOf(clip)), 0);
    ASSERT_NE(m_view->GetViewWindow(), nullptr);
    // Each item is a message number, with a value after the colon where one is logged. 1229
    // carries the display mode, 1231 marks the first view, 1029 brings the path and 1026 asks
    // about the layout.
    EXPECT_EQ(Log(), "1229:1 1231 1029 1026 ");
    EXPECT_EQ(std::string(Symbol<char>("Test_WidePath")), clip.string());
    // Showing a media view has used up the flag, which is why 1231 is missing from the second view
    // below.
    EXPECT_FALSE(m_view->IsFirstViewPending());

    // A second view: no first-view message; a view that answers asks for the path in the ANSI
    // code page too, and one that answers the layout query hears where it was placed.
    ClearLog();
    Symbol<std::atomic<int>>("Test_OpenAnswer")->store(1);
    Symbol<std::atomic<int>>("Test_LayoutAnswer")->store(1);
    const fs::path other = Media("other clip.tvw");
    ASSERT_EQ(m_view->Show(EntryOf(other)), 0);
    // Compared with the first view, 1231 is gone, 1025 follows the answered 1029, and 1027 follows
    // the answered 1026.
    EXPECT_EQ(Log(), "1229:1 1029 1025 1026 1027:77 ");
    EXPECT_EQ(std::string(Symbol<char>("Test_AnsiPath")), other.string());

    // In a preview the display mode is 0.
    CPlugInView preview(m_options.get(), 1, m_owner.get());
    ClearLog();
    Symbol<std::atomic<int>>("Test_OpenAnswer")->store(0);
    Symbol<std::atomic<int>>("Test_LayoutAnswer")->store(0);
    ASSERT_EQ(preview.Show(EntryOf(clip)), 0);
    // No 1231 here either, because the flag was never set on this second view.
    EXPECT_EQ(Log(), "1229:0 1029 1026 ");
}

TEST_F(PlugInViewTest, OtherPlugInsHearNoMediaMessages)
{
    StartPlugIns("ID_ViewLog.qxm");
    m_view->SetFirstViewFlag();
    ASSERT_EQ(m_view->Show(EntryOf(Media("clip.tvw"))), 0);
    // The same binary as in the media test, but under this file name it gets neither 1229 nor
    // 1231; the path and the layout query still come.
    EXPECT_EQ(Log(), "1029 1026 ");
    // The flag waits for a media view.
    EXPECT_TRUE(m_view->IsFirstViewPending());
}

TEST_F(PlugInViewTest, ShowAnswersWhyItCannotAndKeepsThePreviousView)
{
    StartPlugIns("ID_ViewLog.qxm");
    const DirEntryRefCountPtr shown = EntryOf(Media("clip.tvw"));
    ASSERT_EQ(m_view->Show(shown), 0);
    // Remembered so that every refusal below can be checked to leave this window in place.
    QWidget* kept = m_view->GetViewWindow();
    ASSERT_NE(kept, nullptr);

    // The folder and the garbage file both carry the view format's extension, so their refusal
    // can't come from the name alone.
    fs::create_directories(m_files.path() / "folder.tvw");
    WriteFile(m_files.path() / "garbage.tvw", "not a clip");
    ASSERT_TRUE(WriteTestJpeg(m_files.path() / "picture.jpg", 8, 8, 1));
    struct Case {
        const char* what;
        DirEntryRefCountPtr entry;
        int createResult;
        int expected;
    };
    // The folder and the unreadable file share -6, while a picture whose decoder has no view gives
    // -2 and a format that offers a view without its entry gives -4. The plug-in's own -31 is
    // passed on unchanged.
    const Case cases[] = {
        {"empty entry", DirEntryRefCountPtr(), 0, -3},
        {"folder", EntryOf(m_files.path() / "folder.tvw"), 0, -6},
        {"no decoder opens it", EntryOf(m_files.path() / "garbage.tvw"), 0, -6},
        {"a format without a view", EntryOf(m_files.path() / "picture.jpg"), 0, -2},
        {"the view entry is missing", EntryOf(Media("viewless.tvn", "TVN1")), 0, -4},
        {"the plug-in's own error", EntryOf(Media("refused.tvw")), -31, -31},
    };
    for (const Case& c : cases) {
        // Set for each case, so the -31 of the last one can't affect any other.
        Symbol<std::atomic<int>>("Test_CreateResult")->store(c.createResult);
        EXPECT_EQ(m_view->Show(c.entry), c.expected) << c.what;
        EXPECT_EQ(m_view->GetViewWindow(), kept) << c.what;
        // The entry must stay as well as the window, or the view would name one file while showing
        // another.
        EXPECT_TRUE(m_view->GetEntry()->IsSameAsset(shown)) << c.what;
    }
    // Closing, unlike a failed Show, clears everything: window, plug-in and entry are null and the
    // format index is -1.
    m_view->Close();
    EXPECT_EQ(m_view->GetViewWindow(), nullptr);
    EXPECT_EQ(m_view->GetPlugIn(), nullptr);
    EXPECT_EQ(m_view->GetFormatIndex(), -1);
    EXPECT_TRUE(m_view->GetEntry().IsNull());
}

TEST_F(PlugInViewTest, APlugInThatCrashesMakingItsViewIsShutOutAndTheOldViewStays)
{
    StartPlugIns("ID_ViewLog.qxm");
    ASSERT_EQ(m_view->Show(EntryOf(Media("clip.tvw"))), 0);
    QWidget* kept = m_view->GetViewWindow();
    Symbol<std::atomic<int>>("Test_CrashOnCreate")->store(1);
    EXPECT_EQ(m_view->Show(EntryOf(Media("crash.tvw"))), -14);
    EXPECT_EQ(m_view->GetViewWindow(), kept);
    // Shut out, it is neither found nor called again.
    EXPECT_EQ(ThePlugInManager().FindDecoderByExtension(u"tvw"), nullptr);
    // The crash is switched off first, so the -6 that follows comes from the plug-in being shut
    // out and not from a second crash. The file again.tvw is valid in itself.
    Symbol<std::atomic<int>>("Test_CrashOnCreate")->store(0);
    EXPECT_EQ(m_view->Show(EntryOf(Media("again.tvw"))), -6);
    EXPECT_FALSE(m_view->CanShow(EntryOf(Media("again.tvw"))));
    EXPECT_EQ(m_view->GetViewWindow(), kept);
}

TEST_F(PlugInViewTest, CanShowFilesOfViewFormatsAndInAPreviewOnlyWithPreviewMci)
{
    StartPlugIns("ID_Media.qxm");
    fs::create_directories(m_files.path() / "folder.tvw");
    ASSERT_TRUE(WriteTestJpeg(m_files.path() / "picture.jpg", 8, 8, 1));
    CPlugInView preview(m_options.get(), 1, m_owner.get());
    struct Case {
        const char* what;
        DirEntryRefCountPtr entry;
        bool full;
        bool previewOff;
        bool previewOn;
    };
    const Case cases[] = {
        {"media file", EntryOf(Media("clip.tvw")), true, false, true},
        {"folder", EntryOf(m_files.path() / "folder.tvw"), false, false, false},
        {"picture", EntryOf(m_files.path() / "picture.jpg"), false, false, false},
        {"no entry", DirEntryRefCountPtr(), false, false, false},
    };
    // The guard lives only inside the lambda, so the options are released again before CanShow
    // reads them.
    const auto setMci = [&](DWORD on) {
        auto guard = m_options->GetBrowserOptions().GetGuard();
        guard.Lock()->PreviewMCI = on;
    };
    for (const Case& c : cases) {
        setMci(0);
        // Asked while the setting is 0, which shows that the full view does not depend on it: the
        // media file gives true here and false in the preview.
        EXPECT_EQ(m_view->CanShow(c.entry), c.full) << c.what;
        EXPECT_EQ(preview.CanShow(c.entry), c.previewOff) << c.what;
        setMci(1);
        EXPECT_EQ(preview.CanShow(c.entry), c.previewOn) << c.what;
    }
}

TEST_F(PlugInViewTest, DoubleClicksOfTheViewReachTheOwnerWithoutAPosition)
{
    StartPlugIns("ID_Media.qxm");
    ASSERT_EQ(m_view->Show(EntryOf(Media("clip.tvw"))), 0);
    // Symbol returns a pointer to data, so the exported function is reached by a cast through
    // void*. It takes the view window and a number that picks the double-click: 0 leads to
    // WM_LBUTTONDBLCLK and 1 to 0x0209.
    auto* report = reinterpret_cast<std::intptr_t (*)(void*, int)>(
        reinterpret_cast<void*>(Symbol<char>("Test_ReportDoubleClick")));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report(m_view->GetViewWindow(), 0), 1);
    EXPECT_EQ(report(m_view->GetViewWindow(), 1), 1);
    // Gives messages that were posted and not sent directly the chance to arrive before they are
    // counted.
    QApplication::processEvents();
    ASSERT_EQ(m_owner->received.size(), 2u);
    EXPECT_EQ(m_owner->received[0].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(m_owner->received[1].message, 0x0209u);
    for (const auto& received : m_owner->received) {
        EXPECT_EQ(received.wParam, 0u);
        EXPECT_EQ(received.lParam, 0);
    }
}

TEST_F(PlugInViewTest, TheViewFillsTheWindowAndThePlugInSeesKeysFirst)
{
    StartPlugIns("ID_Media.qxm");
    ASSERT_EQ(m_view->Show(EntryOf(Media("clip.tvw"))), 0);
    EXPECT_EQ(m_view->GetViewWindow()->geometry(), QRect(0, 0, 320, 200));
    EXPECT_EQ(Symbol<std::int32_t>("Test_LayoutSize")[0], 320);
    m_view->resize(200, 120);
    // No events are handled between the resize and this check, so the view has to follow within
    // the resize itself. The plug-in keeps the size it was told as width, then height.
    EXPECT_EQ(m_view->GetViewWindow()->geometry(), QRect(0, 0, 200, 120));
    EXPECT_EQ(Symbol<std::int32_t>("Test_LayoutSize")[1], 120);

    auto* offered = Symbol<std::atomic<int>>("Test_KeysOffered");
    // Keys are counted from here, so any offered earlier don't matter.
    const int before = offered->load();
    MSG key;
    key.message = WM_KEYDOWN;
    key.wParam = 'A';
    EXPECT_FALSE(m_view->PreTranslateMessage(&key));
    Symbol<std::atomic<int>>("Test_TakeKey")->store('A');
    EXPECT_TRUE(m_view->PreTranslateMessage(&key));
    QTest::keyClick(m_view->GetViewWindow(), Qt::Key_A);
    // Three more keys: two passed to PreTranslateMessage directly and one real key press on the
    // view window. The first counts although the plug-in declined it, and the release in keyClick
    // adds none.
    EXPECT_EQ(offered->load(), before + 3);
    m_view->Close();
    // The switch would still take this key, but after Close there is no plug-in to offer it to.
    EXPECT_FALSE(m_view->PreTranslateMessage(&key));
}

TEST_F(PlugInViewTest, ThePreviewPanePlaysMediaInItsPlugInViewWhilePreviewMciIsOn)
{
    StartPlugIns("ID_Media.qxm");
    // Has to come before the pane is created, because the preview already holds its plug-in view
    // right after Create.
    InstallPreviewPlugInViews();
    FakeBrowserFrame frame;
    // The pane reads the options of its frame, so the setting is changed there and not in
    // m_options.
    const auto setMci = [&](DWORD on) {
        auto group = frame.GetOptions()->GetBrowserOptions();
        auto guard = group.GetGuard();
        guard.Lock()->PreviewMCI = on;
    };
    setMci(1);
    CPreviewPane pane(&frame);
    ASSERT_TRUE(pane.Create(nullptr));
    pane.resize(400, 500);
    pane.show();
    CPreviewPaneCtrl* preview = pane.GetPreview();
    auto* view = dynamic_cast<CPlugInView*>(preview->GetPlugInView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible()) << "made hidden";

    // The first media view of the preview: the preview mode, the first-view message, the path.
    ClearLog();
    const DirEntryRefCountPtr clip = EntryOf(Media("clip.tvw"));
    pane.SetShownEntry(clip, false);
    // The pane may open the clip only once events are handled, so the test waits for the window
    // before it reads the log.
    ASSERT_TRUE(PumpUntil([&] { return view->GetViewWindow() != nullptr; }));
    const std::string opened = Log();
    // Finding the text at position 0 means the log starts with it. More messages may follow, for
    // instance from the layout.
    EXPECT_EQ(opened.rfind("1229:0 1231 1029 1026 ", 0), 0u) << opened;
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), preview->rect());
    EXPECT_FALSE(preview->GetImageView()->isVisible());

    // The clip playing is not opened again; the view follows the preview's size.
    pane.SetShownEntry(clip, false);
    QApplication::processEvents();
    EXPECT_EQ(Log(), opened);
    preview->resize(300, 200);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 300, 200));
    // Once the resize has settled the clip plays on: it is not opened again.
    QElapsedTimer settling;
    settling.start();
    // Handles events for 300 milliseconds, so a delayed reopening of the clip would have time to
    // show itself.
    while (settling.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Searches only what was logged after the opening. The resize may add layout messages, but
    // another 1029 would mean the path was sent again.
    EXPECT_EQ(Log().find("1029", opened.size()), std::string::npos) << Log();
    EXPECT_NE(view->GetViewWindow(), nullptr);

    // Hiding the pane ends the view, so nothing plays unseen and the file is let go.
    pane.hide();
    EXPECT_EQ(view->GetViewWindow(), nullptr);
    EXPECT_TRUE(view->GetEntry().IsNull());
    EXPECT_FALSE(view->isVisible());

    // Without "PreviewMCI" the clip is not played in a preview.
    setMci(0);
    pane.show();
    ClearLog();
    pane.SetShownEntry(EntryOf(Media("other.tvw")), true);
    // There is no event to wait for when nothing should happen, so the loop handles twenty rounds
    // in which a clip started by mistake would leave its trace in the log.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(view->GetViewWindow(), nullptr);
    EXPECT_EQ(Log(), "");
}

} // namespace
} // namespace orquil::test
