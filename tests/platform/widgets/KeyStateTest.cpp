// GetKeyState for the keys a window saw: letters and digits as well as the arrows, until the key
// goes up or the keyboard goes to another window.

#include "platform/widgets/CWnd.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// The high bit of the 16-bit state means down. The low bits are masked off, so a toggle state does
// not count as a held key.
bool IsKeyDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

// A real window that also notes whether the key already reads as down while its own WM_KEYDOWN is
// being handled.
class KeyWindow : public CWnd {
public:
    KeyWindow() { Create(u"", RECT{0, 0, 100, 100}, nullptr, 1); }
    // The handle goes while this class is still whole, so a message sent by the destruction still
    // finds this WindowProc.
    ~KeyWindow() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Read before the base class runs, so the flag shows the state on entry to the handler.
        // For WM_KEYDOWN, wParam is the virtual key.
        if (message == WM_KEYDOWN)
            downWhileHandled = IsKeyDown(static_cast<int>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // sendEvent delivers before it returns, so the event can live on the stack and the key state
    // can be read straight after the call.
    void Key(QEvent::Type type, int qtKey, bool autoRepeat = false)
    {
        QKeyEvent event(type, qtKey, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(this, &event);
    }

    bool downWhileHandled = false;
};

// Key states outlive the window that saw them, so they are forgotten both before and after each
// test. A key left pressed by a failed test would otherwise read as down in the next one.
class KeyState : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        orquil::widgets::ForgetKeyStates();
    }
    void TearDown() override { orquil::widgets::ForgetKeyStates(); }
};

TEST_F(KeyState, LettersDigitsAndArrowsReadDownUntilReleased)
{
    const struct {
        int qtKey;
        int virtualKey;
    } cases[] = {
        {Qt::Key_A, 'A'}, {Qt::Key_S, 'S'}, {Qt::Key_Z, 'Z'},   {Qt::Key_E, 'E'},
        {Qt::Key_B, 'B'}, {Qt::Key_G, 'G'}, {Qt::Key_0, '0'},   {Qt::Key_7, '7'},
        {Qt::Key_Space, VK_SPACE}, {Qt::Key_Left, VK_LEFT},
    };
    KeyWindow window;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        EXPECT_FALSE(IsKeyDown(c.virtualKey));
        // Cleared in each round, as the one window serves all the cases and a true from the key
        // before would hide a miss.
        window.downWhileHandled = false;
        window.Key(QEvent::KeyPress, c.qtKey);
        EXPECT_TRUE(IsKeyDown(c.virtualKey));
        // For Space and Left only the state after the press is checked, not the state inside
        // WM_KEYDOWN.
        if (c.virtualKey != VK_SPACE && c.virtualKey != VK_LEFT) {
            EXPECT_TRUE(window.downWhileHandled) << "down while its own key-down is handled";
        }
        // The probe has to differ from the pressed key: B while A is held, A for the rest. It
        // catches a state that reports every key as down.
        EXPECT_FALSE(IsKeyDown(c.virtualKey == 'A' ? 'B' : 'A')) << "another key stays up";
        window.Key(QEvent::KeyRelease, c.qtKey);
        EXPECT_FALSE(IsKeyDown(c.virtualKey));
    }
}

TEST_F(KeyState, HeldThroughAutoRepeatAndForgottenWhenTheFocusLeaves)
{
    KeyWindow window;
    window.Key(QEvent::KeyPress, Qt::Key_Z);
    // Qt reports a held key as release and press pairs marked as auto-repeat. Taking the marked
    // release at its word would make Z flicker up while it is still held.
    window.Key(QEvent::KeyRelease, Qt::Key_Z, true);
    window.Key(QEvent::KeyPress, Qt::Key_Z, true);
    EXPECT_TRUE(IsKeyDown('Z')) << "an auto-repeated release is no release";

    // No release of Z is ever sent here, so only the loss of focus can clear it.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&window, &focusOut);
    EXPECT_FALSE(IsKeyDown('Z')) << "the release goes to another window";
}

TEST_F(KeyState, ATestProviderStillAnswersFirst)
{
    KeyWindow window;
    window.Key(QEvent::KeyPress, Qt::Key_A);
    // The provider answers 0 for every key although A is held. Setting an empty one brings the
    // tracked state back, and A still reads down because the provider hid that state without
    // clearing it.
    orquil::widgets::SetKeyStateProvider([](int) -> SHORT { return 0; });
    EXPECT_FALSE(IsKeyDown('A'));
    orquil::widgets::SetKeyStateProvider({});
    EXPECT_TRUE(IsKeyDown('A'));
}

/// A window that scrolls with the wheel, or leaves it to the default handling.
class WheelWindow : public CWnd {
public:
    explicit WheelWindow(bool handles) : m_handles(handles) { Create(u"", RECT{0, 0, 50, 50}, nullptr, 2); }
    ~WheelWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEWHEEL && m_handles) {
            ++turns;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Calls the event handler directly instead of through QApplication, so the return value and
    // the accepted flag are those CWnd itself left, with no passing on to a parent mixed in.
    bool Deliver(QEvent* event) { return CWnd::event(event); }
    int turns = 0;

private:
    bool m_handles;
};

TEST(WheelTurns, AWindowThatLeavesTheWheelToItsDefaultLeavesItToItsParent)
{
    // A turn the window does not take is left unaccepted, which sends a turn of the wheel on to
    // the parent widget (the scroll area around the window, say).
    orquil::test::EnsureApplication();
    for (const bool handles : {true, false}) {
        SCOPED_TRACE(handles ? "handled" : "left to the default");
        WheelWindow window(handles);
        // An angle delta of 120 is one notch of an ordinary wheel. The event is built anew for
        // each window, so its accepted flag carries nothing over.
        QWheelEvent turn(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        EXPECT_EQ(window.Deliver(&turn), handles);
        EXPECT_EQ(turn.isAccepted(), handles);
        EXPECT_EQ(window.turns, handles ? 1 : 0);
    }
}

} // namespace
