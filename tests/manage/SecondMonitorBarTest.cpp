// The second-monitor window: its stored placement, which monitor it moves to, and the window itself
// offscreen (first use maximised without caption, double-click, close box, visibility record).

#include "manage/CSecondMonitorBar.h"

#include "browser/CPreviewPane.h"
#include "browser/ScreenMessage.h"
#include "core/ProgramKey.h"
#include "core/ui/WindowState.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the bytes of a placement record as the registry value holds them: a WINDOWPLACEMENT
// copied whole, 44 bytes long. The length field is a parameter of its own, so a test can make a
// record that is the right size but states a wrong length, as the case with 40 does.
Bytes Record(UINT length, UINT showCmd, RECT normal)
{
    WINDOWPLACEMENT placement;
    placement.length = length;
    placement.showCmd = showCmd;
    placement.rcNormalPosition = normal;
    Bytes bytes(sizeof placement);
    std::memcpy(bytes.data(), &placement, sizeof placement);
    return bytes;
}

// Creates the program's key if it isn't there yet, so a test can store a value on a fresh profile.
// ASSERT_EQ leaves only this helper when it fails, and needs its void return type; the calling
// test still runs on with its failure recorded.
void WriteValue(const char16_t* name, DWORD type, const Bytes& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// Asks for the size first and then for the data, so a value of whatever length comes back whole. A
// missing key or value gives an empty vector, which ParseSecondMonitorPlacement treats as nothing
// saved.
Bytes ReadValue(const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    Bytes bytes;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
}

// A missing key or value is passed over without a failure, because the fixture calls this before
// each test, when there may be nothing to delete.
void DeleteValue(const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// Reads the visibility record. The start value 0xFFFFFFFF is neither of the two recorded states, 0
// and 1, so a missing value or one that isn't four bytes long fails a check for either.
DWORD ShownValue()
{
    const Bytes bytes = ReadValue(u"SecondMonWnd");
    DWORD value = 0xFFFFFFFF;
    if (bytes.size() == sizeof value)
        std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

} // namespace

TEST(SecondMonitorPlacementRecord, ReadsOnlyAWholeRecord)
{
    // The right and bottom of a RECT lie just outside it, so RECT{10, 20, 610, 470} is 610 - 10 =
    // 600 wide and 470 - 20 = 450 high. Building the QRect from a point and a size avoids QRect's
    // own inclusive corners, which would be off by one.
    const QRect normal(QPoint(10, 20), QSize(600, 450));
    struct Case {
        const char* name;
        Bytes bytes;
        QRect expectedNormal;
        bool expectedMaximized;
    };
    // Each refused record must give the same result as an empty one: a null rectangle and
    // maximised. The refused records all say SW_SHOWNORMAL, so a true in the last column proves
    // that nothing of a bad record is used, not even its show command.
    const Case cases[] = {
        {"normal window", Record(44, SW_SHOWNORMAL, RECT{10, 20, 610, 470}), normal, false},
        {"maximised window", Record(44, SW_SHOWMAXIMIZED, RECT{10, 20, 610, 470}), normal, true},
        {"nothing saved", {}, QRect(), true},
        {"a byte short", [] { Bytes b = Record(44, SW_SHOWNORMAL, RECT{10, 20, 610, 470}); b.pop_back(); return b; }(),
         QRect(), true},
        {"a byte over", [] { Bytes b = Record(44, SW_SHOWNORMAL, RECT{10, 20, 610, 470}); b.push_back(0); return b; }(),
         QRect(), true},
        {"wrong length field", Record(40, SW_SHOWNORMAL, RECT{10, 20, 610, 470}), QRect(), true},
        {"empty rectangle", Record(44, SW_SHOWNORMAL, RECT{10, 20, 10, 470}), QRect(), true},
        {"inverted rectangle", Record(44, SW_SHOWNORMAL, RECT{610, 470, 10, 20}), QRect(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SecondMonitorSavedPlacement read = ParseSecondMonitorPlacement(c.bytes);
        EXPECT_EQ(read.normal, c.expectedNormal);
        EXPECT_EQ(read.maximized, c.expectedMaximized);
    }
}

TEST(SecondMonitorPlacementRecord, WritesTheRecordItReads)
{
    // The negative left edge stands for a monitor to the left of the primary one. The record holds
    // it as RECT{-1280, 40, -640, 520}, and the sign has to survive the round trip.
    const QRect normal(QPoint(-1280, 40), QSize(640, 480));
    for (const bool maximized : {false, true}) {
        const Bytes bytes = MakeSecondMonitorPlacement(normal, maximized);
        ASSERT_EQ(bytes.size(), 44u);
        // The length is the first field of the structure, so the first four bytes of the record
        // are enough to read it. It has to equal the record's size, since the reader refuses any
        // other length, as the case with 40 above shows.
        UINT length = 0;
        std::memcpy(&length, bytes.data(), sizeof length);
        EXPECT_EQ(length, 44u);
        const SecondMonitorSavedPlacement read = ParseSecondMonitorPlacement(bytes);
        EXPECT_EQ(read.normal, normal);
        EXPECT_EQ(read.maximized, maximized);
    }
}

TEST(SecondMonitorTargetMonitor, MovesAwayFromTheFramesMonitorInOrder)
{
    const std::vector<QRect> two{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)};
    const std::vector<QRect> three{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024), QRect(2560, 0, 1280, 1024)};
    struct Case {
        const char* name;
        // Points to one of the local lists, so those have to be declared before the table and
        // outlive it.
        const std::vector<QRect>* monitors;
        QPoint window;
        QPoint frame;
        int expected;
    };
    const std::vector<QRect> none;
    const std::vector<QRect> one{QRect(0, 0, 1280, 1024)};
    // The result is an index into the list, or -1 for no move. A window on the frame's monitor
    // goes to (index + 1) % count: from 2 of three, (2 + 1) % 3 = 0. With a single monitor that
    // gives (0 + 1) % 1 = 0, a real target and not -1. The point (-300, 500) lies 300 left of
    // monitor 0 and counts as on it, which is the frame's monitor too, so the answer is 1.
    const Case cases[] = {
        {"two, both on the first", &two, {600, 500}, {100, 100}, 1},
        {"two, both on the second: back to the first", &two, {1900, 500}, {1500, 100}, 0},
        {"three, on the first", &three, {600, 500}, {100, 100}, 1},
        {"three, on the second", &three, {1900, 500}, {1500, 100}, 2},
        {"three, last to first", &three, {3000, 500}, {3000, 100}, 0},
        {"already away from the frame", &three, {1900, 500}, {100, 100}, -1},
        {"off every monitor counts as the nearest", &two, {-300, 500}, {100, 100}, 1},
        {"one monitor stays on it", &one, {600, 500}, {100, 100}, 0},
        {"no monitors", &none, {600, 500}, {100, 100}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SecondMonitorTarget(*c.monitors, c.window, c.frame), c.expected);
    }
}

// Each test starts as a first use, with neither registry value present, and makes the bar itself
// once it has stored what the bar should find.
class SecondMonitorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this has to stay
        // ahead of frameWindow.
        orquil::test::EnsureApplication();
        DeleteValue(u"SecondMonWnd");
        DeleteValue(u"SecondMonWndPos");
        frameWindow = std::make_unique<QWidget>();
        // Keeps the frame inside the primary monitor, so the monitor it counts as being on is
        // known.
        frameWindow->setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(20, 20, -400, -300));
    }
    void TearDown() override
    {
        // The bar goes before the widget it follows, so an ordinary test doesn't also run through
        // the loss of the frame, which ForgetsAFrameThatIsDestroyed covers. The values are deleted
        // last, so nothing written while these two go away can reach the next test.
        bar.reset();
        frameWindow.reset();
        DeleteValue(u"SecondMonWnd");
        DeleteValue(u"SecondMonWndPos");
    }
    // Kept out of SetUp so that a test can write SecondMonWndPos first; the saved placement has to
    // be there before the window is made.
    void MakeBar()
    {
        bar = std::make_unique<CSecondMonitorBar>();
        bar->AttachToFrame(&frame, frameWindow.get());
    }
    // Goes by the window flag rather than by a drawn title bar, so it also works on a platform
    // that draws none.
    static bool HasCaption(QWidget* window) { return !(window->windowFlags() & Qt::FramelessWindowHint); }

    // Declared before bar, and so destroyed after it: the bar holds a pointer to this object while
    // it is attached.
    orquil::test::FakeBrowserFrame frame;
    std::unique_ptr<QWidget> frameWindow;
    std::unique_ptr<CSecondMonitorBar> bar;
};

TEST_F(SecondMonitorWindow, FirstUseIsMaximisedWithoutCaptionAndDoubleClickToggles)
{
    MakeBar();
    bar->Show(true);
    QWidget* window = bar->GetWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(ShownValue(), 1u);
    EXPECT_TRUE(bar->IsMaximized());
    EXPECT_FALSE(HasCaption(window));
    // Showing the window must not take the activation away from the frame the user is working in.
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // The maximised window covers the monitor's full geometry, not just the available part that
    // leaves out a taskbar.
    const QRect screen = window->screen()->geometry();
    EXPECT_EQ(window->geometry(), screen);
    ASSERT_NE(bar->GetPreview(), nullptr);
    EXPECT_EQ(bar->GetPreview()->GetDlgCtrlID(), 101);
    EXPECT_EQ(bar->GetPreview()->geometry(), window->rect()) << "the preview fills the window";

    // The preview's double-clicks reach the window; the window's own restore the caption and size.
    QTest::mouseDClick(window, Qt::LeftButton);
    EXPECT_FALSE(bar->IsMaximized());
    EXPECT_TRUE(HasCaption(window));
    EXPECT_TRUE(window->isVisible());
    // Nothing was saved, so the first restore has no rectangle to go back to and uses the default
    // size of 600 by 450.
    EXPECT_EQ(window->size(), QSize(600, 450));
    // Read while the bar still exists: the placement is stored at the toggle itself, not only when
    // the window goes away.
    SecondMonitorSavedPlacement saved = ParseSecondMonitorPlacement(ReadValue(u"SecondMonWndPos"));
    EXPECT_FALSE(saved.maximized);
    EXPECT_EQ(saved.normal.size(), QSize(600, 450));

    // With one monitor it stays on it, filling it again without caption.
    QTest::mouseDClick(window, Qt::LeftButton);
    EXPECT_TRUE(bar->IsMaximized());
    EXPECT_FALSE(HasCaption(window));
    EXPECT_EQ(window->geometry(), screen);
    saved = ParseSecondMonitorPlacement(ReadValue(u"SecondMonWndPos"));
    EXPECT_TRUE(saved.maximized);
    EXPECT_EQ(saved.normal.size(), QSize(600, 450)) << "the normal size is kept for the next restore";
}

TEST_F(SecondMonitorWindow, SavedNormalPlacementIsUsed)
{
    // Positions in the record count from the top left of the primary monitor's available area, not
    // of the screen. With a 30 pixel panel along the top, the origin is (0, 30) and a stored (50,
    // 60) is expected at (50, 90). The size needs no shift: 450 - 50 = 400 by 360 - 60 = 300.
    const QPoint origin = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    WriteValue(u"SecondMonWndPos", REG_BINARY, Record(44, SW_SHOWNORMAL, RECT{50, 60, 450, 360}));
    MakeBar();
    QWidget* window = bar->GetWindow();
    EXPECT_FALSE(bar->IsMaximized());
    EXPECT_TRUE(HasCaption(window));
    EXPECT_EQ(window->geometry(), QRect(origin + QPoint(50, 60), QSize(400, 300)));
    EXPECT_FALSE(window->isVisible()) << "made, not shown";
}

TEST_F(SecondMonitorWindow, ABadRecordGivesTheDefaults)
{
    Bytes bytes = Record(44, SW_SHOWNORMAL, RECT{50, 60, 450, 360});
    // One byte less than the 44 of a whole record. Its content asks for a normal window with a
    // caption, so a maximised one without caption shows that the record was dropped.
    bytes.resize(43);
    WriteValue(u"SecondMonWndPos", REG_BINARY, bytes);
    MakeBar();
    QWidget* window = bar->GetWindow();
    EXPECT_TRUE(bar->IsMaximized());
    EXPECT_FALSE(HasCaption(window));
}

TEST_F(SecondMonitorWindow, CloseBoxOnlyHidesAndRecordsIt)
{
    MakeBar();
    bar->Show(true);
    QWidget* window = bar->GetWindow();
    ASSERT_TRUE(window->isVisible());
    // QWidget::close returns false when the close event is ignored. The window object survives,
    // which is why the same pointer can be used again after the next Show.
    EXPECT_FALSE(window->close()) << "the close is refused: the window lives on";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ShownValue(), 0u);

    bar->Show(true);
    EXPECT_TRUE(window->isVisible());
    bar->Show(false);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ShownValue(), 0u);
}

TEST_F(SecondMonitorWindow, TheFirstShowInTheProcessGivesTheHintUntilTheWindowIsHiddenClosedOrMoved)
{
    // The bundle is shared by the whole process and another test may have loaded it already.
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    const int hint = CSecondMonitorBar::kHintMessage;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; they get
        // the bar and the window as arguments.
        void (*dismiss)(CSecondMonitorBar& bar, QWidget& window);
    };
    const Case cases[] = {
        {"hidden", [](CSecondMonitorBar& bar, QWidget&) { bar.Show(false); }},
        {"closed", [](CSecondMonitorBar&, QWidget& window) { window.close(); }},
        {"moved", [](CSecondMonitorBar&, QWidget& window) { window.move(window.pos() + QPoint(30, 20)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag belongs to the process, not to the bar, and the previous case or an earlier
        // test that showed a window has used it up. Without this line only the first window shown
        // in the process would give the hint.
        CSecondMonitorBar::HintPending() = true;
        // Starts each case from a normal window, so the last one is a plain move by (30, 20) and
        // not a move of a maximised window.
        WriteValue(u"SecondMonWndPos", REG_BINARY, Record(44, SW_SHOWNORMAL, RECT{50, 60, 450, 360}));
        MakeBar();
        bar->Show(true);
        QWidget* window = bar->GetWindow();
        // The hint comes from a timer and not from within Show, so events have to run before it
        // can be seen.
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return IsScreenMessageShown(hint); }, 1000));
        EXPECT_EQ(GetScreenMessageWidget(hint)->parentWidget(), window);
        EXPECT_FALSE(CSecondMonitorBar::HintPending());
        c.dismiss(*bar, *window);
        EXPECT_TRUE(orquil::test::PumpUntil([&] { return !IsScreenMessageShown(hint); }, 1000));

        // Once per process: showing it again gives no hint. A timer started after the show fires
        // after any the show started, so once it has, a hint would stand.
        bar->Show(false);
        // The case that moves the window leaves it visible, so it is hidden first to make this a
        // real second showing.
        bar->Show(true);
        bool after = false;
        QTimer::singleShot(1, [&] { after = true; });
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return after; }, 1000));
        EXPECT_FALSE(IsScreenMessageShown(hint));
        // SetUp runs once for the whole loop, so each case has to drop its own bar before the next
        // one is made.
        bar.reset();
    }
}

TEST_F(SecondMonitorWindow, ActivationShowsItOnlyWithTwoMonitors)
{
    MakeBar();
    // The bytes of a DWORD 1, lowest byte first. The value is written after the bar is made, so
    // RestoreVisibility has to find it when it is called.
    WriteValue(u"SecondMonWnd", REG_DWORD, Bytes{1, 0, 0, 0});
    bar->RestoreVisibility();
    EXPECT_EQ(bar->IsWindowVisible(), QGuiApplication::screens().size() >= 2);

    // Hiding comes after the delete, so the 1 written above is gone whether or not this call
    // stores a 0 of its own.
    DeleteValue(u"SecondMonWnd");
    bar->Show(false);
    bar->RestoreVisibility();
    EXPECT_FALSE(bar->IsWindowVisible()) << "left hidden stays hidden";
}

TEST_F(SecondMonitorWindow, ForgetsAFrameThatIsDestroyed)
{
    MakeBar();
    bar->Show(true);
    EXPECT_EQ(bar->GetFollowedFrame(), &frame);
    // Only the widget dies here; the FakeBrowserFrame lives on. The bar therefore has to let go of
    // its frame pointer on the widget's destruction.
    frameWindow.reset();
    EXPECT_EQ(bar->GetFollowedFrame(), nullptr);
    ASSERT_NE(bar->GetPreview(), nullptr) << "a new preview that knows no frame";
    EXPECT_EQ(bar->GetPreview()->GetCurrentEntry().IsNull(), true);
}

// A frame that is a child window (the Manage view inside the online frame) counts by the monitor
// of its top-level window. Needs two monitors or more.
TEST_F(SecondMonitorWindow, AChildFrameIsOnTheMonitorOfItsTopLevelWindow)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two monitors, has " << screens.size();
    frameWindow->setGeometry(screens[1]->geometry().adjusted(20, 20, -200, -200));
    frameWindow->show();
    QWidget inner(frameWindow.get());
    // These coordinates are relative to the parent. Taken for screen coordinates, (10, 10) would
    // be on the first monitor in a layout that starts at (0, 0), and the window would seem to be
    // away from its frame already.
    inner.setGeometry(10, 10, 100, 80);
    const QPoint origin = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    // Takes off the origin that is added again when the record is read, so the window lands 40
    // pixels inside the second monitor.
    const QPoint onSecond = screens[1]->geometry().topLeft() + QPoint(40, 40) - origin;
    WriteValue(u"SecondMonWndPos", REG_BINARY,
               Record(44, SW_SHOWNORMAL, RECT{onSecond.x(), onSecond.y(), onSecond.x() + 400, onSecond.y() + 300}));
    // MakeBar would attach the top-level widget, while this test needs the child. The child is a
    // local and dies before TearDown resets the bar, so the bar outlives the widget it follows.
    bar = std::make_unique<CSecondMonitorBar>();
    bar->AttachToFrame(&frame, &inner);
    bar->Show(true);
    QWidget* window = bar->GetWindow();
    ASSERT_TRUE(screens[1]->geometry().contains(window->frameGeometry().center()));

    // On its frame's monitor: the double-click takes it to the next one.
    QTest::mouseDClick(window, Qt::LeftButton);
    // The monitor after index 1: with two monitors 2 % 2 = 0, the first, and with three 2 % 3 = 2,
    // the third.
    const QRect next = screens[2 % screens.size()]->geometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == next; }, 5000))
        << window->geometry().x() << "," << window->geometry().y();
}

// Needs two monitors or more (an X server with several screens joined by Xinerama).
TEST_F(SecondMonitorWindow, MovesToTheNextMonitorAndWraps)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two monitors, has " << screens.size();
    // Goes by the centre of the window with its border, so a window that overlaps two monitors
    // counts for just one.
    auto onScreen = [&](QWidget* window, int index) {
        return screens[index]->geometry().contains(window->frameGeometry().center());
    };
    frameWindow->setGeometry(screens[0]->geometry().adjusted(20, 20, -200, -200));
    MakeBar();
    bar->Show(true);
    QWidget* window = bar->GetWindow();
    // A window manager may apply a new geometry some time after the call, so the test waits for
    // the result instead of checking it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screens[1]->geometry(); }, 5000))
        << "first use: the whole next monitor";
    EXPECT_FALSE(HasCaption(window));

    QTest::mouseDClick(window, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(600, 450); }, 5000));
    EXPECT_TRUE(HasCaption(window));
    EXPECT_TRUE(onScreen(window, 1)) << "restoring does not move it back";

    // Away from its frame's monitor it stays where it is.
    QTest::mouseDClick(window, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screens[1]->geometry(); }, 5000));

    // From the frame's monitor it goes to the next, the last one to the first.
    const int last = static_cast<int>(screens.size()) - 1;
    QTest::mouseDClick(window, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->IsMaximized() && window->size() == QSize(600, 450); }, 5000));
    // Frame and window both go to the last monitor. If only the window moved, it would be away
    // from its frame and the double-click would fill the monitor it is on instead of wrapping.
    frameWindow->setGeometry(screens[last]->geometry().adjusted(20, 20, -200, -200));
    window->move(screens[last]->geometry().topLeft() + QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(window, last); }, 5000));
    QTest::mouseDClick(window, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screens[0]->geometry(); }, 5000))
        << "the last monitor wraps to the first";
}
