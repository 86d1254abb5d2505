// The rating and label strips and the tagging window: the cell under the mouse, what a click,
// a click outside or Escape sends to the parent, and what the parent reads back.

#include "ui/controls/HeaderRowControls.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/TestApplication.h"
#include "ui/ColorSchemes.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

/// A parent window that records what its children send and reads their values during the call.
class RecordingParent : public CWnd {
public:
    // WindowProc fills this by position, so the field order matters there. The value is what the
    // parent read back from the control during the call, not something the message carried.
    struct Message {
        UINT message;
        WPARAM wParam;
        int value;
        bool targetNull;
    };

    // The placement test works out its expected corners from this size of 300 by 200.
    RecordingParent()
    {
        resize(300, 200);
        CreateHandle({}, {}, this);
    }
    // In this destructor body the object is still a RecordingParent, so a message sent while the
    // handle goes would still find this WindowProc and a living vector.
    ~RecordingParent() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == GetRatingChangedMessage() || message == GetLabelChangedMessage()) {
            // The pointed-to handle exists only during the call: copy it now.
            const DirEntryRefCountPtr target = *reinterpret_cast<const DirEntryRefCountPtr*>(lParam);
            // Marks that no strip matched. It differs from -1, which GetValue returns for a strip
            // without a value.
            int value = -2;
            // The visibility test makes the order of steps observable: a strip that hid itself
            // before telling its parent would not match stripShown, and the recorded value would
            // stay -2. If several strips match, the last child wins.
            for (QObject* child : children())
                if (auto* strip = dynamic_cast<CValueStrip*>(child); strip && strip->isVisible() == stripShown)
                    value = strip->GetValue();
            messages.push_back({message, wParam, value, target.IsNull()});
            // Hides the strip while its own send is still on the stack. This comes after the value
            // and target are recorded, so the record still shows the strip as it was when it sent
            // the message.
            if (hideOnMessage)
                for (QObject* child : children())
                    if (auto* strip = dynamic_cast<CValueStrip*>(child))
                        strip->Hide();
            return 0;
        }
        if (message == GetTaggingChangedMessage()) {
            int state = -1;
            for (QObject* child : children())
                if (auto* tagging = dynamic_cast<CTaggingWnd*>(child))
                    state = tagging->GetState();
            // For this message lParam is not read, so targetNull is a fixed true and carries no
            // finding.
            messages.push_back({message, wParam, state, true});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<Message> messages;
    bool stripShown = true;
    bool hideOnMessage = false;
};

// The point is in the widget's own coordinates and may lie outside it, which is how a click
// outside is made. sendEvent hands the event straight to the widget and returns after it was
// handled, so a message sent during the press is already recorded when Press returns.
void Press(QWidget* widget, QPoint point)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// No button is held, so the widget sees plain hovering and not a drag.
void Move(QWidget* widget, QPoint point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class HeaderRowControlsTest : public ::testing::Test {
protected:
    // The application has to exist before a widget is made. The parent is shown because Qt reports
    // a child as not visible while its parent is hidden, and RecordingParent picks out strips by
    // their visibility.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        RegisterHeaderRowMessages();
        m_parent = std::make_unique<RecordingParent>();
        m_parent->show();
    }

    // The strips in the tests are locals with this window as their Qt parent. They must be
    // destroyed before it, or Qt would delete stack objects as children; the fixture member
    // outlives the test body, which keeps that order.
    std::unique_ptr<RecordingParent> m_parent;
};

// Cells are 16 pixels wide and numbered from 1: x = 63 gives 63 / 16 + 1 = 4. From 80 on the cell
// is 0, and left of the strip it is 1. The tool agrees with the cell for 1 to 79 but is -1
// elsewhere, so at x = 0 there is a cell and no tool.
TEST_F(HeaderRowControlsTest, TheCellOfAnXAndTheLabelTools)
{
    struct Case {
        int x;
        int cell;
        int tool;
    } cases[] = {
        {-5, 1, -1}, {0, 1, -1}, {1, 1, 1},  {15, 1, 1},  {16, 2, 2},  {31, 2, 2},  {32, 3, 3},  {63, 4, 4},
        {64, 5, 5},  {79, 5, 5}, {80, 0, -1}, {96, 0, -1}, {97, 0, -1}, {200, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CValueStrip::CellValueOfX(c.x), c.cell) << c.x;
        EXPECT_EQ(CLabelPopup::ToolOfX(c.x), c.tool) << c.x;
    }
    // The source is static and shared by all label strips, so it is cleared again at the end of
    // the test. x = 20 falls in tool 2 and gives the second name; x = 85 has no tool, so the text
    // is empty although the source would answer "Other" for it.
    CLabelPopup::SetLabelNameSource([](int label) { return label == 2 ? std::u16string(u"Second") : std::u16string(u"Other"); });
    CLabelPopup label(m_parent.get());
    EXPECT_EQ(label.GetToolText(20), u"Second");
    EXPECT_EQ(label.GetToolText(85), u"");
    CLabelPopup::SetLabelNameSource({});
}

TEST_F(HeaderRowControlsTest, AStripIsMadeHiddenWithItsSizeNameAndCells)
{
    CRatingPopup rating(m_parent.get(), TRUE);
    CLabelPopup label(m_parent.get(), TRUE);
    for (CValueStrip* strip : {static_cast<CValueStrip*>(&rating), static_cast<CValueStrip*>(&label)}) {
        EXPECT_TRUE(strip->isHidden());
        EXPECT_EQ(strip->size(), QSize(98, 18));
        EXPECT_EQ(strip->GetDlgCtrlID(), 100);
        EXPECT_EQ(strip->GetValue(), -1);
        for (int value = 0; value <= 5; ++value)
            EXPECT_FALSE(strip->GetCellImage(value).isNull()) << value;
    }
    EXPECT_EQ(rating.windowTitle(), QStringLiteral("Rating"));
    EXPECT_EQ(label.windowTitle(), QStringLiteral("Label"));

    // The rating strip dims to 100 only when the medium scheme and the scheme's own background
    // come together; changing either one gives 50. The label strip stays at 50 in all three cases.
    struct Dim {
        int scheme;
        COLORREF background;
        BYTE rating;
    } dims[] = {
        {SchemeMedium, CValueStrip::kSchemeBackground, 100},
        {SchemeLight, CValueStrip::kSchemeBackground, 50},
        {SchemeMedium, RGB(1, 2, 3), 50},
    };
    // The scheme is global state, so it is saved here and put back after the loop for the tests
    // that follow.
    const int scheme = GetColorScheme();
    for (const Dim& d : dims) {
        SetColorScheme(d.scheme);
        rating.SetBackgroundColor(d.background);
        label.SetBackgroundColor(d.background);
        EXPECT_EQ(rating.GetDimAlpha(), d.rating);
        EXPECT_EQ(label.GetDimAlpha(), 50);
    }
    SetColorScheme(scheme);
}

TEST_F(HeaderRowControlsTest, ClicksOutsideClicksAndEscapeSendTheirMessages)
{
    // A pick arrives with wParam 0 and a dismissal with wParam 1. In the first case the strip
    // starts at 3 and the click at x = 20 gives 20 / 16 + 1 = 2. In the fifth, (150, 40) is
    // outside the 98 by 18 strip, so the value 4 stays.
    struct Case {
        const char* name;
        bool hoverTracking;
        int start;
        QPoint move;   // (-1000, -1000): no move
        QPoint click;  // (-1000, -1000): Escape instead
        WPARAM wParam;
        int value;
    } cases[] = {
        {"embedded click picks the clicked cell", false, 3, {-1000, -1000}, {20, 5}, 0, 2},
        {"embedded click on the sixth cell picks none", false, 3, {-1000, -1000}, {90, 5}, 0, 0},
        {"hover: the cell under the mouse, from no value", true, -1, {40, 5}, {40, 5}, 0, 3},
        {"hover: right of the strip is the sixth cell", true, 4, {120, 5}, {96, 5}, 0, 0},
        {"click outside keeps the value", true, 4, {-1000, -1000}, {150, 40}, 1, 4},
        {"Escape keeps the value", true, 4, {-1000, -1000}, {-1000, -1000}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_parent->messages.clear();
        // A new strip for each case starts unpainted and is gone at the end of the pass, so
        // RecordingParent finds just the one under test.
        CRatingPopup strip(m_parent.get(), FALSE);
        strip.SetHoverTracking(c.hoverTracking);
        strip.SetValue(c.start);
        strip.MoveTo(10, 10);
        strip.Popup(TRUE);
        // The hot cell follows the mouse only once the strip has painted.
        Move(&strip, QPoint(70, 5));
        // x = 70 lies in cell 5, which is not a start value in the table, so a hot cell that
        // followed the mouse too early would show here.
        EXPECT_EQ(strip.GetHotValue(), c.start);
        // Grabbing renders the widget, which gives the strip the paint it needs before it follows
        // the mouse.
        strip.grab();
        if (c.move.x() != -1000)
            Move(&strip, c.move);
        if (c.click.x() != -1000) {
            Press(&strip, c.click);
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            QApplication::sendEvent(&strip, &escape);
        }
        // Stops the test before the indexing below when nothing was sent, and also catches a
        // message sent twice.
        ASSERT_EQ(m_parent->messages.size(), 1u);
        EXPECT_EQ(m_parent->messages[0].message, GetRatingChangedMessage());
        EXPECT_EQ(m_parent->messages[0].wParam, c.wParam);
        EXPECT_EQ(m_parent->messages[0].value, c.value);
        EXPECT_EQ(strip.GetValue(), c.value);
    }
}

TEST_F(HeaderRowControlsTest, HidingForgetsTheTargetAndPopupStaysInsideTheParent)
{
    CLabelPopup strip(m_parent.get(), TRUE);
    // Popup pulls the strip back at the right and bottom edges: 250 + 98 exceeds 300, so x becomes
    // 202, and 190 + 18 exceeds 200, so y becomes 182. Negative positions are left as they are.
    struct Place {
        QPoint at;
        QPoint shown;
    } places[] = {
        {{20, 30}, {20, 30}},
        {{250, 30}, {300 - 98, 30}},
        {{20, 190}, {20, 200 - 18}},
        {{-30, -5}, {-30, -5}},
    };
    for (const Place& p : places) {
        strip.MoveTo(p.at.x(), p.at.y());
        strip.Popup();
        EXPECT_EQ(strip.pos(), p.shown) << p.at.x() << "," << p.at.y();
        strip.Hide();
    }

    m_parent->hideOnMessage = true;
    m_parent->stripShown = true;
    strip.SetValue(-1);
    strip.MoveTo(10, 10);
    strip.Popup();
    strip.SetHoverTracking(false);
    // x = 50 lies in cell 4, since 50 / 16 + 1 = 4. The parent hides the strip during this call,
    // yet the value 4 must already be readable.
    Press(&strip, QPoint(50, 5));
    ASSERT_EQ(m_parent->messages.size(), 1u);
    EXPECT_EQ(m_parent->messages[0].message, GetLabelChangedMessage());
    EXPECT_EQ(m_parent->messages[0].value, 4);
    EXPECT_TRUE(m_parent->messages[0].targetNull);
    EXPECT_TRUE(strip.isHidden());
    EXPECT_TRUE(strip.GetTargetEntry().IsNull());
}

TEST_F(HeaderRowControlsTest, OnlyAFloatingStripHidesWhenTheFocusGoes)
{
    for (BOOL capture : {TRUE, FALSE}) {
        CRatingPopup strip(m_parent.get(), capture);
        strip.Popup(TRUE);
        ASSERT_FALSE(strip.isHidden());
        // The event is sent by hand, so the outcome does not depend on the window system giving
        // the strip real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(&strip, &out);
        EXPECT_EQ(strip.isHidden(), capture == TRUE) << capture;
        EXPECT_EQ(strip.focusPolicy(), capture ? Qt::ClickFocus : Qt::NoFocus);
    }
}

TEST_F(HeaderRowControlsTest, TheTaggingWindowTogglesAndTellsItsParent)
{
    CTaggingWnd tagging(m_parent.get());
    EXPECT_EQ(tagging.size(), QSize(16, 16));
    EXPECT_EQ(tagging.windowTitle(), QStringLiteral("Tagging"));
    // A click on a mixed state goes to tagged, and from there clicks alternate between untagged
    // and tagged. Mixed is reached here only through SetState.
    struct Case {
        int before;
        int after;
    } cases[] = {{CTaggingWnd::kMixed, CTaggingWnd::kTagged}, {CTaggingWnd::kTagged, CTaggingWnd::kUntagged},
                 {CTaggingWnd::kUntagged, CTaggingWnd::kTagged}};
    for (const Case& c : cases) {
        m_parent->messages.clear();
        tagging.SetState(c.before);
        Press(&tagging, QPoint(8, 8));
        EXPECT_EQ(tagging.GetState(), c.after);
        ASSERT_EQ(m_parent->messages.size(), 1u);
        EXPECT_EQ(m_parent->messages[0].message, GetTaggingChangedMessage());
        EXPECT_EQ(m_parent->messages[0].wParam, 0u);
        // The parent reads the new state during the call.
        EXPECT_EQ(m_parent->messages[0].value, c.after);
    }
    tagging.SetState(CTaggingWnd::kUntagged);
    EXPECT_EQ(tagging.GetStateAlpha(), 150);
    tagging.SetState(CTaggingWnd::kTagged);
    EXPECT_EQ(tagging.GetStateAlpha(), 255);
}

} // namespace
