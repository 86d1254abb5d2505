/*
 * Gives each test a fresh, visible, active Viewer with its own options and its own picture folder.
 * SetUp builds the options before the frame, because the frame is handed a plain pointer to them,
 * and waits until the view has an area and the window is active; TearDown goes the other way
 * round. A test writes its pictures with MakePictures, hands the paths to Open, acts on the frame
 * and reads the result back through CurrentName and View. Waiting goes through PumpFor, so work
 * that reports back through the event loop can finish meanwhile.
 */
#pragma once
// A shown View-mode frame over a folder of pictures made in the test: the base of the filmstrip,
// key, timer and message tests.

#include "viewer/Viewer.h"

#include "shell/services/ShellConstants.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {

namespace fs = std::filesystem;

inline std::u16string U16Path(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

/// Polls the event loop until done; the limit only ends a hang.
inline bool PumpFor(const std::function<bool()>& done)
{
    // The condition is asked before any event is processed, so one that already holds returns at
    // once and leaves queued events where they are.
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class ViewerInputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        // The opener gives up ownership of the image it returns; a picture that cannot be opened
        // or has no width is deleted here and reported as null.
        m_viewer->SetImageOpener([](const DirEntryRefCountPtr& entry, int) -> Image* {
            const std::u16string path = entry->GetPath();
            auto image = std::make_unique<Image>(path.c_str(), 0);
            if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0)
                return nullptr;
            return image.release();
        });
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(900, 700);
        m_viewer->show();
        ASSERT_TRUE(PumpFor([&] { return m_viewer->GetViewArea().cx > 0; }));
        // The frame's accelerators fire only in the active window.
        m_viewer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_viewer.get()));
    }
    void TearDown() override
    {
        // The key state provider outlives the fixture, so a button still held by one test would
        // reach the next.
        orquil::widgets::SetKeyStateProvider({});
        m_viewer.reset();
        m_options.reset();
    }

    /// count small pictures p1.jpg, p2.jpg, ... in the folder; the list holds them all.
    std::vector<std::u16string> MakePictures(int count, int width = 64, int height = 48)
    {
        std::vector<std::u16string> paths;
        for (int i = 0; i < count; ++i) {
            const fs::path path = m_dir.path() / ("p" + std::to_string(i + 1) + ".jpg");
            WriteTestJpeg(path, width, height, i * 10);
            paths.push_back(U16Path(path));
        }
        return paths;
    }
    BOOL Open(const std::vector<std::u16string>& paths, int index)
    {
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = index;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        const BOOL shown = m_viewer->OnOpenRequest(request);
        // The result of the wait is dropped: Open returns only what OnOpenRequest answered, and a
        // test that needs the decoded picture has to check for it.
        PumpFor([&] { return !m_viewer->GetCurrentImage() || m_viewer->GetCurrentImage()->IsDecodeComplete(); });
        return shown;
    }
    std::string CurrentName() const
    {
        const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
        return entry.IsNull() ? std::string() : fs::path(orquil::text::Utf16ToUtf8(entry->GetPath())).filename().string();
    }
    template <class Use> void Options(Use&& use)
    {
        // The guard lives until use returns; when Lock gives null, use is not called and the
        // options stay as they were.
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            use(*viewer);
    }
    ImageView* View() const { return m_viewer->GetImageViewWnd()->GetView(); }
    /// The left button held or not, for everything that asks the key state.
    static void HoldLeftButton(bool held)
    {
        if (!held) {
            orquil::widgets::SetKeyStateProvider({});
            return;
        }
        // 0x8000 is the sign bit of a SHORT, so a held button reads as negative, as GetKeyState
        // reports it.
        orquil::widgets::SetKeyStateProvider(
            [](int key) -> SHORT { return key == VK_LBUTTON ? static_cast<SHORT>(0x8000) : SHORT{0}; });
    }

    DecoderPlugIns m_plugIns;
    ScopedTempDir m_dir;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

} // namespace orquil::test
