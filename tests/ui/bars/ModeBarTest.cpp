// The mode bar: its size from its buttons, the requests its buttons send, the current highlight and
// the scheme colours.
#include "BarsTestApp.h"

#include "platform/widgets/CWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/buttons/CModeSwitchingButton.h"

#include <QMainWindow>
#include <QTest>

#include <array>
#include <memory>
#include <vector>

using orquil::test::BarsTest;

namespace {

// Feature numbers are not mode numbers: Develop is feature 3 but mode 2, Edit is feature 2 but
// mode 3, and Online is feature 0 but mode 4. Mixing them up would switch the wrong button.
constexpr int kDevelopFeature = 3;
constexpr int kEditFeature = 2;
constexpr int kOnlineFeature = 0;

/// A frame that records the mode requests it is sent and answers each with its number.
class ModeRequestFrame : public CWnd {
public:
    ModeRequestFrame() { Create(u"", RECT{0, 0, 900, 200}, nullptr, 0); }
    ~ModeRequestFrame() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The five requests, 1724 to 1728, lie in this range, with Edit's as the highest. They are
        // answered here and do not reach the base class.
        if (message >= WM_MODEBAR_MANAGE && message <= WM_MODEBAR_EDIT) {
            requests.push_back(message);
            return message;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> requests;
};

/// A main window with a handle of its own, as the program's frames are, holding the menu bar with
/// the mode bar.
class ModeRequestMainWindow : public QMainWindow, public CWindowBase {
public:
    // QMainWindow is the first base, so the widget is already built when the handle is tied to it.
    // The destructor releases the handle before either base goes.
    ModeRequestMainWindow() { CreateHandle({}, {}, this); }
    ~ModeRequestMainWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_MODEBAR_MANAGE && message <= WM_MODEBAR_EDIT) {
            requests.push_back(message);
            return message;
        }
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> requests;
};

// Turns a COLORREF, with red in the lowest byte, into the opaque form the buttons use: RGB(1, 2,
// 3) is 0x00030201 and becomes 0xFF010203.
DWORD Argb(COLORREF color)
{
    return 0xFF000000u | (static_cast<DWORD>(GetRValue(color)) << 16) | (static_cast<DWORD>(GetGValue(color)) << 8) |
           GetBValue(color);
}

class ModeBarTest : public BarsTest {
protected:
    void TearDown() override
    {
        // The check belongs to the class and not to one bar, and a test's lambda refers to its
        // local variables. Left in place, it would be called after those are gone. The colour
        // scheme is shared in the same way.
        CModeBar::SetEditSessionCheck({});
        SetColorScheme(SchemeLight);
        BarsTest::TearDown();
    }
};

struct FeatureCase {
    const char* name;
    bool develop, edit, online;
};

} // namespace

TEST_F(ModeBarTest, IsAsWideAsItsPresentButtonsWhateverTheFrameSize)
{
    const std::array<FeatureCase, 5> cases{{
        {"all", true, true, true},
        {"no develop", false, true, true},
        {"no edit", true, false, true},
        {"no online", true, true, false},
        {"manage and view only", false, false, false},
    }};
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Create, which decides from the features which buttons are made.
        SetFeatureEnabled(kDevelopFeature, c.develop);
        SetFeatureEnabled(kEditFeature, c.edit);
        SetFeatureEnabled(kOnlineFeature, c.online);
        ModeRequestFrame frame;
        auto* bar = new CModeBar;
        ASSERT_TRUE(bar->Create(&frame));
        frame.show();

        // Develop and Online are made only when allowed; Edit is always made, shown when allowed.
        EXPECT_EQ(bar->GetButton(CModeBar::Develop) != nullptr, c.develop);
        EXPECT_EQ(bar->GetButton(CModeBar::Online) != nullptr, c.online);
        ASSERT_TRUE(bar->GetButton(CModeBar::Edit));
        // isVisible is true only when the parents are shown as well, so the frame has to be shown
        // before this.
        EXPECT_EQ(bar->GetButton(CModeBar::Edit)->isVisible(), c.edit);

        int sum = 0;
        std::vector<int> widths;
        for (int mode : {CModeBar::Manage, CModeBar::View, CModeBar::Develop, CModeBar::Edit, CModeBar::Online}) {
            CModeSwitchingButton* button = bar->GetButton(mode);
            // Both tests are needed: a button for Develop or Online may not exist, while Edit's
            // exists even when it is not present.
            if (!button || !bar->IsPresent(mode))
                continue;
            const RECT ideal = button->GetIdealSize();
            EXPECT_GT(ideal.right - ideal.left, 2 * CModeBar::kHorizontalPadding);
            sum += ideal.right - ideal.left;
            widths.push_back(button->width());
            EXPECT_EQ(button->width(), ideal.right - ideal.left);
        }
        const RECT preferred = bar->GetPreferredSize();
        EXPECT_EQ(preferred.right, sum);
        const RECT manage = bar->GetButton(CModeBar::Manage)->GetIdealSize();
        EXPECT_EQ(preferred.bottom, manage.bottom - manage.top);
        EXPECT_EQ(bar->width(), sum);

        frame.resize(400, 120);
        QCoreApplication::processEvents();
        std::vector<int> after;
        // Mode numbers run in the same order as the list above, Manage to Online, so the two width
        // lists line up entry by entry.
        for (int mode = 0; mode < CModeBar::ModeCount; ++mode)
            if (CModeSwitchingButton* button = bar->GetButton(mode); button && bar->IsPresent(mode))
                after.push_back(button->width());
        EXPECT_EQ(after, widths);
    }
}

TEST_F(ModeBarTest, ButtonsSendTheirRequestsAndARefusedSessionSendsNothing)
{
    struct CommandCase {
        int mode;
        UINT request;
        bool needsSession;
    };
    // Request numbers do not follow mode numbers: Edit, mode 3, sends 1728 and Online, mode 4,
    // sends 1727. Adding the mode to 1724 would swap the two.
    const std::array<CommandCase, 5> cases{{
        {CModeBar::Manage, 1724, false},
        {CModeBar::View, 1725, false},
        {CModeBar::Develop, 1726, true},
        {CModeBar::Edit, 1728, true},
        {CModeBar::Online, 1727, false},
    }};
    for (bool refuse : {false, true}) {
        int asked = 0;
        // Counts its calls through references to this loop's variables and gives the answer of the
        // current round.
        CModeBar::SetEditSessionCheck([&](HWND) {
            ++asked;
            return !refuse;
        });
        ModeRequestFrame frame;
        auto* bar = new CModeBar;
        ASSERT_TRUE(bar->Create(&frame));
        bar->SetCurrentMode(CModeBar::Manage);
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << (refuse ? " refused" : " allowed"));
            frame.requests.clear();
            asked = 0;
            bar->GetButton(c.mode)->click();
            // With sessions refused, a click on Edit sends nothing, while a click on View still
            // sends 1725.
            const bool sent = !(refuse && c.needsSession);
            EXPECT_EQ(frame.requests, sent ? std::vector<UINT>{c.request} : std::vector<UINT>{});
            // Modes that need a session ask exactly once, whatever the answer. The others do not
            // ask at all.
            EXPECT_EQ(asked, c.needsSession ? 1 : 0);
            // The frame switches and sets the highlight; the bar never moves it by itself.
            EXPECT_TRUE(bar->GetButton(CModeBar::Manage)->GetSelected());
            // The clicked button must not take the highlight. When Manage itself is clicked, View
            // stands in for it.
            EXPECT_FALSE(bar->GetButton(c.mode != CModeBar::Manage ? c.mode : CModeBar::View)->GetSelected());
        }
    }
}

TEST_F(ModeBarTest, AMouseClickReachesAMainWindowFrameThroughTheMenuBar)
{
    // All three are switched on so that each of the five buttons exists and can be clicked.
    for (int feature : {kDevelopFeature, kEditFeature, kOnlineFeature})
        SetFeatureEnabled(feature, TRUE);
    ModeRequestMainWindow frame;
    auto* menuBar = new COrquilMenuAndModeBar(&frame);
    ASSERT_TRUE(menuBar->Create(&frame, nullptr, nullptr, 0));
    frame.setMenuBar(menuBar);
    frame.resize(900, 300);
    frame.show();
    CModeBar* bar = menuBar->GetModeBar();
    ASSERT_NE(bar, nullptr);
    const std::pair<int, UINT> cases[] = {
        {CModeBar::Manage, 1724}, {CModeBar::View, 1725}, {CModeBar::Develop, 1726},
        {CModeBar::Edit, 1728},   {CModeBar::Online, 1727},
    };
    for (const auto& [mode, request] : cases) {
        frame.requests.clear();
        CModeSwitchingButton* button = bar->GetButton(mode);
        ASSERT_NE(button, nullptr);
        // Sends real press and release events to the button, where the test above calls click()
        // directly.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(frame.requests, std::vector<UINT>{request}) << "mode " << mode;
    }
}

TEST_F(ModeBarTest, CurrentModeHighlightsOnlyAPresentButton)
{
    struct HighlightCase {
        const char* name;
        bool develop;
        int mode;
        int highlighted; // -1 none
    };
    const std::array<HighlightCase, 7> cases{{
        {"manage", true, 0, 0},
        {"view", true, 1, 1},
        {"develop", true, 2, 2},
        {"edit", true, 3, 3},
        {"online", true, 4, 4},
        {"develop switched off", false, 2, -1},
        {"out of range", true, 5, -1},
    }};
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetFeatureEnabled(kDevelopFeature, c.develop);
        ModeRequestFrame frame;
        auto* bar = new CModeBar;
        ASSERT_TRUE(bar->Create(&frame));
        // Nothing is highlighted until the frame's first call.
        for (int mode = 0; mode < CModeBar::ModeCount; ++mode)
            if (CModeSwitchingButton* button = bar->GetButton(mode))
                EXPECT_FALSE(button->GetSelected()) << mode;
        // View is highlighted first, so the cases that expect no highlight also prove that the old
        // one is taken away.
        bar->SetCurrentMode(CModeBar::View);
        bar->SetCurrentMode(c.mode);
        // The mode is kept even when no button can show it, as with 5 or a switched-off Develop.
        EXPECT_EQ(bar->GetCurrentMode(), c.mode);
        for (int mode = 0; mode < CModeBar::ModeCount; ++mode)
            if (CModeSwitchingButton* button = bar->GetButton(mode))
                EXPECT_EQ(button->GetSelected() != 0, mode == c.highlighted) << mode;
    }
}

TEST_F(ModeBarTest, SystemColourChangeRecoloursTheSameButtons)
{
    SetColorScheme(SchemeLight);
    QMainWindow frame;
    auto* menuBar = new COrquilMenuAndModeBar;
    ASSERT_TRUE(menuBar->Create(&frame, nullptr, nullptr, 0));
    frame.setMenuBar(menuBar);
    CModeBar* bar = menuBar->GetModeBar();
    ASSERT_TRUE(bar);
    std::array<CModeSwitchingButton*, CModeBar::ModeCount> before{};
    // The pointers are kept so that the end of the test can tell recoloured buttons from newly
    // made ones.
    for (int mode = 0; mode < CModeBar::ModeCount; ++mode)
        before[static_cast<std::size_t>(mode)] = bar->GetButton(mode);
    // A copy, so it still holds the light colours after the bar has changed its own.
    const std::array<DWORD, 19> lightColors = bar->GetButtonColors();

    SetColorScheme(SchemeDark);
    // Sent to the menu bar's handle, not the mode bar's, so the menu bar has to see that the mode
    // bar is recoloured.
    SendMessageW(menuBar->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);

    std::array<DWORD, 19> expected{};
    // Slots 0 to 14 take the fills, entries 213 to 227, and slots 15 to 18 take the text colours,
    // entries 209 to 212. Slot 14 is therefore entry 227 and slot 15 is entry 209.
    for (int i = 0; i < 15; ++i)
        expected[static_cast<std::size_t>(i)] = Argb(GetSchemeColor(213 + i));
    for (int i = 0; i < 4; ++i)
        expected[static_cast<std::size_t>(15 + i)] = Argb(GetSchemeColor(209 + i));
    EXPECT_EQ(bar->GetButtonColors(), expected);
    // Rules out a pass in which both schemes gave the same colours.
    EXPECT_NE(bar->GetButtonColors(), lightColors);
    for (int mode = 0; mode < CModeBar::ModeCount; ++mode)
        EXPECT_EQ(bar->GetButton(mode), before[static_cast<std::size_t>(mode)]) << mode;
}
