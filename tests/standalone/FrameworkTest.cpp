// The viewer's window framework: messages reach the object bound to the handle, a destroyed
// window fails cleanly, and the application object stays one.
#include "standalone/framework/Framework.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
};

class RecordingWin : public CWin {
public:
    std::vector<Seen> commands;
    std::vector<Seen> notifies;
    int created = 0;
    int notifyResult = 0;
    bool throwOnUser = false;

    void OnCommand(WPARAM wParam, LPARAM) override { commands.push_back({WM_COMMAND, wParam}); }
    int OnNotify(WPARAM wParam, LPARAM) override
    {
        notifies.push_back({WM_NOTIFY, wParam});
        return notifyResult;
    }
    void OnWindowCreated() override { ++created; }
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 7) {
            if (throwOnUser)
                throw std::runtime_error("handler failed");
            return 77;
        }
        return CWin::WndProc(hwnd, message, wParam, lParam);
    }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::EnsureApplication(); }
};

TEST_F(FrameworkTest, MessagesReachTheHooksOfTheObjectBoundToTheHandle)
{
    CApp app(nullptr);
    ASSERT_TRUE(app.IsInitialised());
    RecordingWin first;
    RecordingWin second;
    const HWND a = first.Create(nullptr);
    const HWND b = second.CreateEx(0, u"Test Class", u"second", WS_OVERLAPPEDWINDOW, 0, 0, 50, 40, nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first.created, 1);
    EXPECT_EQ(app.FindObject(a), &first);
    EXPECT_EQ(app.FindObject(b), &second);
    EXPECT_EQ(first.FindWindowObject(nullptr), &first);
    EXPECT_EQ(first.FindWindowObject(b), &second);

    struct Case {
        const char* what;
        HWND to;
        UINT message;
        WPARAM wParam;
        int notifyResult;
        LRESULT expected;
    };
    const Case cases[] = {
        {"a command gives 0", a, WM_COMMAND, 4418, 0, 0},
        {"a notification's result is sign-extended", b, WM_NOTIFY, 3, -5, -5},
        {"the object's own procedure answers", a, WM_USER + 7, 0, 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first.commands.clear();
        second.notifies.clear();
        first.notifyResult = second.notifyResult = c.notifyResult;
        EXPECT_EQ(SendMessageW(c.to, c.message, c.wParam, 0), c.expected);
    }
    ASSERT_TRUE(second.commands.empty()) << "a command for the first window reached the second";
    ASSERT_EQ(first.notifies.size(), 0u);

    // A creation on an object that has a window makes nothing new.
    EXPECT_EQ(first.Create(nullptr), a);
    EXPECT_EQ(app.WindowCount(), 2u);
}

TEST_F(FrameworkTest, AnExceptionInAHandlerGivesZeroAndTheWindowGoesOn)
{
    CApp app(nullptr);
    RecordingWin window;
    const HWND hwnd = window.Create(nullptr);
    window.throwOnUser = true;
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 0, 0), 0);
    window.throwOnUser = false;
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 0, 0), 77);
}

TEST_F(FrameworkTest, AMessageToADestroyedWindowFailsAndItsEntryIsGone)
{
    CApp app(nullptr);
    RecordingWin window;
    const HWND hwnd = window.Create(nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(window.Destroy());
    EXPECT_EQ(app.FindObject(hwnd), nullptr);
    EXPECT_EQ(app.WindowCount(), 0u);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, WM_COMMAND, 1, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 0, 0), 0);
    EXPECT_TRUE(window.commands.empty());

    // The object can make a new window; the old handle still reaches nothing.
    const HWND again = window.Create(nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, hwnd);
    EXPECT_EQ(SendMessageW(again, WM_USER + 7, 0, 0), 77);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 0, 0), 0);
}

TEST_F(FrameworkTest, ASecondApplicationObjectLeavesTheFirstInCharge)
{
    CApp first(nullptr);
    RecordingWin window;
    const HWND hwnd = window.Create(nullptr);
    {
        CApp second(nullptr);
        EXPECT_FALSE(second.IsInitialised());
        EXPECT_EQ(CApp::GetApp(), &first);
    }
    EXPECT_EQ(CApp::GetApp(), &first);
    EXPECT_EQ(first.FindObject(hwnd), &window);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 0, 0), 77);
}

TEST_F(FrameworkTest, WithoutAnApplicationObjectNothingIsCreated)
{
    ASSERT_EQ(CApp::GetApp(), nullptr);
    RecordingWin window;
    EXPECT_EQ(window.Create(nullptr), nullptr);
    CWinClass description(u"Nameless");
    EXPECT_FALSE(description.Register());
}

TEST_F(FrameworkTest, TheApplicationObjectDestroysTheWindowsStillListed)
{
    RecordingWin window;
    HWND hwnd = nullptr;
    {
        CApp app(nullptr);
        hwnd = window.Create(nullptr);
        CView view;
        EXPECT_NE(view.Create(hwnd), nullptr);
        EXPECT_EQ(view.GetTopAncestor(view.GetHwnd()), hwnd);
        EXPECT_EQ(view.GetTopAncestor(hwnd), hwnd);
        view.Destroy();
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(window.GetHwnd(), nullptr);
}

} // namespace
