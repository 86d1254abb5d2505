// Wheel forwarding: the container rule, the registered-ancestor rule, the list limits and the
// rebuilt message.

#include "ui/MouseWheelForwarding.h"

#include "ControlsTestApp.h"

#include "platform/widgets/CWnd.h"

#include <gtest/gtest.h>

#include <QWheelEvent>

#include <memory>
#include <vector>

namespace {

class WheelRecorder : public CWnd {
public:
    explicit WheelRecorder(QWidget* parent = nullptr) : CWnd(parent) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEWHEEL)
            received.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> received;
};

// A frame holding a container, a list inside it and an unrelated window beside it.
struct WheelScene {
    WheelScene()
    {
        orquil::test::ControlsApp();
        frame = std::make_unique<WheelRecorder>();
        frame->Create({}, RECT{0, 0, 400, 300}, nullptr, 0);
        container = new WheelRecorder(frame.get());
        container->Create({}, RECT{10, 10, 210, 210}, frame.get(), 10);
        list = new WheelRecorder(container);
        list->Create({}, RECT{20, 20, 120, 120}, container, 11);
        other = new WheelRecorder(frame.get());
        other->Create({}, RECT{250, 10, 350, 110}, frame.get(), 12);
        frame->show();
    }
    ~WheelScene()
    {
        EnableMouseWheelRedirect(0);
        RemoveMouseWheelContainer(container->GetSafeHwnd());
        while (RemoveMouseWheelWindow(container->GetSafeHwnd())) {
        }
    }

    static void Wheel(QWidget* at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local(5, 5);
        QWheelEvent event(local, at->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(at, &event);
    }

    std::unique_ptr<WheelRecorder> frame;
    WheelRecorder* container = nullptr;
    WheelRecorder* list = nullptr;
    WheelRecorder* other = nullptr;
};

TEST(MouseWheelForwardingTest, RedirectModeSendsToTheContainerAroundTheCursorWindow)
{
    WheelScene scene;
    EnableMouseWheelRedirect(1);
    WheelScene::Wheel(scene.list, -120);
    EXPECT_EQ(scene.list->received.size(), 1u);
    ASSERT_TRUE(AddMouseWheelContainer(scene.container->GetSafeHwnd()));
    EXPECT_TRUE(AddMouseWheelContainer(scene.container->GetSafeHwnd()));
    EXPECT_EQ(orquil::ui::MouseWheelContainerCount(), 1);
    // Moving the cursor forgets the window found at the last point.
    MOUSEHOOKSTRUCTEX move;
    move.pt = POINT{-5, -5};
    MouseWheelHookProc(0, WM_MOUSEMOVE, &move);
    WheelScene::Wheel(scene.list, -120);
    EXPECT_EQ(scene.container->received.size(), 1u);
    EXPECT_EQ(scene.list->received.size(), 1u);
    MouseWheelHookProc(0, WM_MOUSEMOVE, &move);
    WheelScene::Wheel(scene.other, 120);
    EXPECT_EQ(scene.other->received.size(), 1u);
}

TEST(MouseWheelForwardingTest, AHiddenContainerIsSkipped)
{
    WheelScene scene;
    EnableMouseWheelRedirect(1);
    AddMouseWheelContainer(scene.container->GetSafeHwnd());
    scene.container->hide();
    MOUSEHOOKSTRUCTEX info;
    const QPoint g = scene.list->mapToGlobal(QPoint(5, 5));
    info.pt = POINT{g.x() + 1000, g.y() + 1000}; // a fresh point, away from any window
    info.hwnd = scene.list->GetSafeHwnd();
    info.mouseData = static_cast<DWORD>(static_cast<WORD>(-120)) << 16;
    EXPECT_EQ(MouseWheelHookProc(0, WM_MOUSEWHEEL, &info), 1);
    EXPECT_TRUE(scene.container->received.empty());
    EXPECT_EQ(scene.list->received.size(), 1u);
}

TEST(MouseWheelForwardingTest, WithoutRedirectTheNearestRegisteredAncestorGetsTheWheel)
{
    WheelScene scene;
    ASSERT_TRUE(AddMouseWheelWindow(scene.container->GetSafeHwnd()));
    EXPECT_TRUE(orquil::ui::AreMouseWheelHooksInstalled());
    WheelScene::Wheel(scene.list, 240);
    ASSERT_EQ(scene.container->received.size(), 1u);
    EXPECT_TRUE(scene.list->received.empty());
    // No registered ancestor: the window under the cursor handles the wheel itself.
    MOUSEHOOKSTRUCTEX move;
    move.pt = POINT{-7, -7};
    MouseWheelHookProc(0, WM_MOUSEMOVE, &move);
    WheelScene::Wheel(scene.other, 120);
    EXPECT_EQ(scene.other->received.size(), 1u);
    EXPECT_TRUE(RemoveMouseWheelWindow(scene.container->GetSafeHwnd()));
    EXPECT_FALSE(orquil::ui::AreMouseWheelHooksInstalled());
}

TEST(MouseWheelForwardingTest, TheListsHoldAtMost256Windows)
{
    orquil::test::ControlsApp();
    auto fake = [](int i) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + i)); };
    for (int i = 0; i < MouseWheelListCapacity; ++i)
        ASSERT_TRUE(AddMouseWheelWindow(fake(i)));
    EXPECT_FALSE(AddMouseWheelWindow(fake(999)));
    EXPECT_TRUE(RemoveMouseWheelWindow(fake(3)));
    EXPECT_TRUE(AddMouseWheelWindow(fake(3)));
    EXPECT_TRUE(AddMouseWheelWindow(fake(3)) == FALSE);
    for (int i = 0; i < MouseWheelListCapacity; ++i)
        RemoveMouseWheelWindow(fake(i));
    EXPECT_EQ(orquil::ui::MouseWheelWindowCount(), 0);
    // Duplicates are kept in the window list: one removal leaves one.
    AddMouseWheelWindow(fake(1));
    AddMouseWheelWindow(fake(1));
    RemoveMouseWheelWindow(fake(1));
    EXPECT_EQ(orquil::ui::MouseWheelWindowCount(), 1);
    RemoveMouseWheelWindow(fake(1));
    for (int i = 0; i < MouseWheelListCapacity; ++i)
        ASSERT_TRUE(AddMouseWheelContainer(fake(i)));
    EXPECT_FALSE(AddMouseWheelContainer(fake(999)));
    for (int i = 0; i < MouseWheelListCapacity; ++i)
        RemoveMouseWheelContainer(fake(i));
}

TEST(MouseWheelForwardingTest, TheForwardedMessageKeepsTheDeltaAndTheKeys)
{
    WheelScene scene;
    EnableMouseWheelRedirect(1);
    WheelScene::Wheel(scene.list, -120, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(scene.list->received.size(), 1u);
    const auto [wParam, lParam] = scene.list->received[0];
    EXPECT_EQ(static_cast<SHORT>(HIWORD(wParam)), -120);
    EXPECT_EQ(LOWORD(wParam), MK_CONTROL | MK_SHIFT);
    const QPoint g = scene.list->mapToGlobal(QPoint(5, 5));
    EXPECT_EQ(static_cast<SHORT>(LOWORD(lParam)), g.x());
    EXPECT_EQ(static_cast<SHORT>(HIWORD(lParam)), g.y());
}

} // namespace
