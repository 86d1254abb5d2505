// The viewer's placement over two monitors: the offscreen platform is given two screens side by
// side before the application starts.

#include "viewer/Viewer.h"

#include "browser/CPreviewPane.h"
#include "browser/ReadOptionGroup.h"
#include "options/ThumbnailOptions.h"
#include "manage/CSecondMonitorBar.h"
#include "platform/registry/Registry.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "browser/UpdateTypes.h"
#include "platform/widgets/CListViewControl.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "core/ui/WindowState.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace viewer_screens_test {

namespace fs = std::filesystem;
using orquil::test::PumpUntil;

/// Two screens side by side for the offscreen platform, set before the application is made (the
/// first test makes it).
const bool kTwoScreens = [] {
    // The process id in the name keeps two runs at the same time from sharing one file. The exit
    // handler below builds the name again because std::atexit takes a plain function, so its
    // lambda can capture nothing.
    const fs::path config = fs::temp_directory_path() / ("viewer-screens-" + std::to_string(::getpid()) + ".json");
    std::ofstream(config) << R"({"screens": [)"
                          << R"({"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},)"
                          << R"({"name": "right", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96}]})";
    // Qt reads QT_QPA_PLATFORM while the application object is made, so this initialiser has to
    // run before EnsureApplication. As a namespace-scope constant it runs ahead of the test
    // bodies.
    const std::string platform = "offscreen:configfile=" + config.string();
    // The last argument, 1, replaces a value that the environment already holds; with 0 a run
    // started under another platform setting would not get the two screens.
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    // Read once at start-up; gone with the process's end.
    std::atexit([] {
        // The overload with an error code does not throw, and an exception that left an exit
        // handler would end the process through std::terminate.
        std::error_code ignored;
        fs::remove(fs::temp_directory_path() / ("viewer-screens-" + std::to_string(::getpid()) + ".json"), ignored);
    });
    return true;
}();

const QRect kLeft(0, 0, 800, 600);
// Repeats the "right" entry of the JSON above, so the two must change together. It covers x 800 to
// 1823 and y 0 to 767.
const QRect kRight(800, 0, 1024, 768);

// Gives a test its own options object and a registry without a stored viewer placement. A test
// that needs the second-monitor window sets m_secondMonitor before it calls MakeViewer.
class ViewerScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kTwoScreens);
        orquil::test::EnsureApplication();
        // With one screen the later comparisons with kRight would fail without telling why, so the
        // test stops here and names the cause.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the platform took the two screens";
        ThreadLib::Initialize();
        // A placement left by an earlier run or test would decide where the next viewer opens.
        RegDeleteKeyTree(HKEY_CURRENT_USER, (std::u16string(kProgramRegistryKey) + u"\\ModeWndPos").c_str());
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
    }
    void TearDown() override
    {
        // The viewer was given the raw options pointer, so it has to go before the options do.
        m_viewer.reset();
        m_options.reset();
    }
    std::unique_ptr<Viewer> MakeViewer()
    {
        // The viewer gets the address of m_secondMonitor, not its value. The field stays null in
        // the test that has no second-monitor window.
        auto viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        EXPECT_TRUE(viewer->LoadFrame(0, 0));
        return viewer;
    }

    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<COptions> m_options;
    // Not owned: the window belongs to a local unique_ptr of the test that sets it.
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

TEST_F(ViewerScreensTest, AMaximisedPlacementOnTheSecondScreenComesBackThereAndFullScreenCoversIt)
{
    // Used maximised on the right-hand screen, then closed.
    {
        std::unique_ptr<Viewer> first = MakeViewer();
        // The frame lies wholly on the right screen: x from 900 to 1499 and y from 80 to 529.
        // Maximising then has just one screen to choose.
        first->setGeometry(kRight.left() + 100, kRight.top() + 80, 600, 450);
        first->show();
        ASSERT_TRUE(PumpUntil([&] { return first->screen() && first->screen()->geometry() == kRight; }));
        first->showMaximized();
        ASSERT_TRUE(PumpUntil([&] { return first->isMaximized(); }));
        // Saved while the frame still exists and is maximised; the end of the block destroys it,
        // and the second viewer has the stored placement alone to go by.
        SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", first.get());
    }
    // A new frame takes the place while still hidden, and shows maximised on that screen.
    m_viewer = MakeViewer();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString((m_dir.path() / "p.jpg").string())));
    const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "p.jpg").string())};
    ViewerOpenRequest request;
    // The request holds a pointer to the list, so the vector has to outlive the OnOpenRequest
    // call.
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    m_viewer->OnOpenRequest(request);
    ASSERT_FALSE(m_viewer->isVisible()) << "placed before it shows";
    m_viewer->show();
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->isVisible() && m_viewer->screen(); }));
    EXPECT_TRUE(m_viewer->isMaximized());
    EXPECT_EQ(m_viewer->screen()->geometry(), kRight);
    // The centre is tested, not the whole rectangle, so the size of a maximised window does not
    // matter, just the screen it is on.
    EXPECT_TRUE(kRight.contains(m_viewer->geometry().center()))
        << m_viewer->geometry().x() << "," << m_viewer->geometry().y();

    // Full screen covers the screen the window is on, not the first one.
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->isFullScreen(); }));
    EXPECT_EQ(m_viewer->geometry(), kRight);
    // The same command leaves full screen again, and the window must come back on the right-hand
    // screen.
    m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->isFullScreen(); }));
    EXPECT_TRUE(kRight.contains(m_viewer->geometry().center()));
}

// Reads the stored mode straight from the registry, so the test sees what was written and not what
// the window remembers. It returns ~0u, which matches neither mode, when the key or the value
// can't be read.
DWORD SecondMonitorMode()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ~0u;
    DWORD value = ~0u;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, u"SecondMonWndMode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        value = ~0u;
    RegCloseKey(key);
    return value;
}

#ifdef ZELSTD_PLUGIN_PATH
TEST_F(ViewerScreensTest, TheSecondMonitorWindowListsTheFramesPicturesOrPreviewsTheCurrentOne)
{
    orquil::test::DecoderPlugIns plugIns;
    auto window = std::make_unique<CSecondMonitorBar>();
    // The field is filled before MakeViewer, so the viewer finds the window from its first moment
    // on.
    m_secondMonitor = window.get();
    m_viewer = MakeViewer();
    std::vector<std::u16string> paths;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        ASSERT_TRUE(picture.save(QString::fromStdString((m_dir.path() / name).string())));
        paths.push_back(orquil::text::Utf8ToUtf16((m_dir.path() / name).string()));
    }
    ViewerOpenRequest request;
    request.paths = &paths;
    // Starts at b.jpg, the middle one of three, so that a list which merely selects its first or
    // last item fails the check for index 1.
    request.startIndex = 1;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    m_viewer->OnOpenRequest(request);
    m_viewer->show();
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentEntry().GetEntryOrNull() != nullptr; }));

    const auto state = [&](WORD command) {
        bool enabled = false;
        bool checked = false;
        EXPECT_TRUE(m_viewer->GetViewerCommandState(command, enabled, checked));
        return std::pair{enabled, checked};
    };
    // One command and what must hold after it. The steps build on each other: the last one runs
    // the list command while the list is already checked, which hides the window but leaves its
    // mode at the list.
    struct Step {
        WORD command;
        bool visible;
        int mode;
        bool listShown;
    };
    // The list, then the preview switches without hiding, then the checked preview hides.
    const Step steps[] = {
        {VIEWER_SECONDMONITOR_LIST, true, CSecondMonitorBar::kFileListMode, true},
        {VIEWER_SECONDMONITOR_PREVIEW, true, CSecondMonitorBar::kPreviewMode, false},
        {VIEWER_SECONDMONITOR_LIST, true, CSecondMonitorBar::kFileListMode, true},
        {VIEWER_SECONDMONITOR_LIST, false, CSecondMonitorBar::kFileListMode, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_TRUE(state(step.command).first) << "two monitors enable it";
        m_viewer->RunCommand(step.command);
        EXPECT_EQ(window->IsWindowVisible(), step.visible);
        EXPECT_EQ(window->GetMode(), step.mode);
        // The mode must be in the registry right after the command, also when that command hid the
        // window.
        EXPECT_EQ(SecondMonitorMode(), static_cast<DWORD>(step.mode));
        EXPECT_EQ(state(VIEWER_SECONDMONITOR_LIST).second, step.visible && step.mode == 1);
        EXPECT_EQ(state(VIEWER_SECONDMONITOR_PREVIEW).second, step.visible && step.mode == 0);
        ASSERT_NE(window->GetListWindow(), nullptr);
        EXPECT_EQ(window->GetListWindow()->isVisible(), step.listShown);
        // The check depends on a preview being there; where one exists, it and the list must not
        // show at the same time.
        if (window->GetPreview())
            EXPECT_EQ(window->GetPreview()->isVisible(), step.visible && !step.listShown);
        if (step.listShown) {
            // The list holds the frame's pictures, the current one selected.
            CRawProcessFileList* list = m_viewer->GetSecondMonitorList();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->GetItemCount(FALSE), 3);
            EXPECT_EQ(list->GetCurrentIndex(), 1);
            // Its thumbnails are as large as the file list's, not the strip's.
            SIZE size{};
            list->GetThumbnailSize(size);
            // Reads the box through the option group, with an empty box as the fallback, so the
            // expected size comes from the options and not from a number written here.
            const ThumbnailBoxSize box = ReadOptionGroup(
                m_options->GetThumbnailOptions(),
                [](const CThumbnailOptions& group) { return group.GetThumbnailBoxSize(false); }, ThumbnailBoxSize{});
            EXPECT_EQ(size.cx, box.width);
            EXPECT_EQ(size.cy, box.height);
        }
    }

    // The list follows the frame's current picture.
    m_viewer->RunCommand(VIEWER_SECONDMONITOR_LIST);
    // The last step hid the window, so the list command before this line shows it again. The
    // viewer then goes from index 1 to the last of three pictures, index 2.
    m_viewer->RunCommand(VIEWER_VIEW_LAST);
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetSecondMonitorList()->GetCurrentIndex() == 2; }));

    // It follows the thumbnail options as the file list does: names under the thumbnails and the
    // spacing between them, laid out again when the options change.
    CRawProcessFileList* list = m_viewer->GetSecondMonitorList();
    const auto* grid = static_cast<const CListViewControl*>(list->GetList());
    // Writes the two options, then tells the observers with the given flags. The default 0x40 is
    // the flag for which the list must lay itself out again.
    const auto setOptions = [&](DWORD labels, DWORD spacing, DWORD flags = 0x40) {
        auto group = m_options->GetThumbnailOptions();
        // The guard lives in the if statement, so the group is released before the observers are
        // called and read the options themselves.
        if (auto guard = group.GetGuard(); CThumbnailOptions* values = guard.Lock()) {
            values->ShowLabels = labels;
            values->ThumbSpacingX = spacing;
        }
        OptionsUpdatedUT update(flags, m_options.get(), nullptr);
        m_viewer->GetNotificationHub().NotifyObservers(&update);
        QApplication::processEvents();
    };
    setOptions(1, 4);
    EXPECT_TRUE(list->AreLabelsShown());
    const LONG narrow = grid->GetIconSpacing().cx;
    setOptions(0, 24);
    EXPECT_FALSE(list->AreLabelsShown());
    // The spacing went from 4 to 24, so the grid's step grows by the difference of 20 whatever the
    // thumbnail's own width is.
    EXPECT_EQ(grid->GetIconSpacing().cx, narrow + 20);
    // A change of options that do not touch the thumbnails' layout leaves it as it is.
    for (const DWORD unrelated : {0x1u, 0x4u, 0x80u, 0x4000u}) {
        // A spacing of 40 is written, but the flags announce something else. A list that laid
        // itself out anyway would give narrow + 36 here.
        setOptions(0, 40, unrelated);
        EXPECT_EQ(grid->GetIconSpacing().cx, narrow + 20) << unrelated;
    }
    // Announces the layout once more with a spacing of 24; the three items and the current index 2
    // must survive being laid out again.
    setOptions(0, 24);
    EXPECT_EQ(list->GetItemCount(FALSE), 3);
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    // The frame's own strip keeps its bare thumbnails.
    if (CRawProcessFileList* strip = m_viewer->GetFilmstrip() ? m_viewer->GetFilmstrip()->GetListController() : nullptr)
        EXPECT_FALSE(strip->AreLabelsShown());

    // The mode is kept for the next window; the frame going takes its list with it.
    EXPECT_EQ(CSecondMonitorBar().GetMode(), CSecondMonitorBar::kFileListMode);
    // The viewer goes while the window lives on, so the window must be left without a pointer to
    // the destroyed list.
    m_viewer.reset();
    EXPECT_EQ(window->GetFileList(), nullptr);
    EXPECT_EQ(window->GetListWindow(), nullptr);
    window->Show(false);
}
#endif

} // namespace viewer_screens_test
