// The button kit and the three owner-drawn buttons: colour table, states and icons of the kit;
// the icon push button's layout, Enter key and focus frame; the title-bar close button with and
// without a theme; the kit button with a disabled icon and kept colours.

#include "ui/controls/OwnerDrawnButtons.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "ui/controls/ThemeAccess.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using orquil::test::PixelAt;

// The tests rely on the first two ids having 16 by 16 images in the test bundle and on the third
// having none.
constexpr UINT kRedIcon = 46060;
constexpr UINT kBlueIcon = 46061;
constexpr UINT kMissingIcon = 46079;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class ButtonsTest : public ::testing::Test {
protected:
    // Runs once for each test suite name. The aliases below share this fixture but count as suites
    // of their own, so the bundle is loaded before each group and unloaded after it.
    static void SetUpTestSuite()
    {
        orquil::test::StandardControlsApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_CONTROLS_BUNDLE));
    }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }

    void SetUp() override
    {
        // Buttons are made with new and given this window as parent. Qt deletes them with it,
        // which is why most tests have no delete.
        parent = std::make_unique<CWnd>();
        parent->Create(u"", RECT{0, 0, 240, 120}, nullptr, 1);
        parent->show();
    }

    // Only the event is sent; the real pointer does not move. The button therefore stays hot until
    // a test sends a Leave event.
    static void Hover(QWidget* w)
    {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(w, &enter);
    }

    std::unique_ptr<CWnd> parent;
};

// --- the kit ---

using ButtonKitTest = ButtonsTest;

TEST_F(ButtonKitTest, ColourTableStartsFromAndReturnsToTheSystemColours)
{
    // Valid indices run from 0 to 5, with backgrounds at the even ones and text colours at the odd
    // ones. The index checks below cover both ends, -1 and 6.
    auto* button = new CButtonST(parent.get());
    button->Create(u"", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, parent.get(), 1001);
    COLORREF color = 0;
    for (int i = 0; i < CButtonST::BTNST_MAX_COLORS; ++i) {
        ASSERT_EQ(button->GetColor(i, &color), CButtonST::BTNST_OK);
        EXPECT_EQ(color, GetSysColor(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT)) << i;
    }
    EXPECT_EQ(button->SetColor(CButtonST::BTNST_MAX_COLORS, 0), CButtonST::BTNST_INVALIDINDEX);
    EXPECT_EQ(button->SetColor(-1, 0), CButtonST::BTNST_INVALIDINDEX);
    EXPECT_EQ(button->GetColor(6, &color), CButtonST::BTNST_INVALIDINDEX);

    // Changes one entry first, so that finding the system colour after the message proves a reset
    // and not just an untouched table.
    button->SetColor(CButtonST::BTNST_COLOR_BK_OUT, RGB(1, 2, 3));
    SendMessage(button->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    button->GetColor(CButtonST::BTNST_COLOR_BK_OUT, &color);
    EXPECT_EQ(color, GetSysColor(COLOR_BTNFACE));
}

TEST_F(ButtonKitTest, BackgroundColourFollowsTheState)
{
    auto* button = new CButtonST(parent.get());
    button->Create(u"", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, parent.get(), 1001);
    button->SetColor(CButtonST::BTNST_COLOR_BK_OUT, RGB(10, 20, 30), FALSE);
    button->SetColor(CButtonST::BTNST_COLOR_BK_IN, RGB(40, 50, 60), FALSE);
    // The pixel (40, 15) is the middle of the 80 by 30 button. The caption is empty, so nothing
    // but the background can be there.
    EXPECT_EQ(PixelAt(button->grab().toImage(), 40, 15), RGB(10, 20, 30));
    Hover(button);
    EXPECT_TRUE(button->IsHot());
    EXPECT_EQ(PixelAt(button->grab().toImage(), 40, 15), RGB(40, 50, 60));
    // The mouse leaves before the button goes down, so the pressed state alone has to bring out
    // the second colour.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    button->setDown(true);
    EXPECT_EQ(PixelAt(button->grab().toImage(), 40, 15), RGB(40, 50, 60));
}

TEST_F(ButtonKitTest, IconsComeFromTheBundleAndGreyWhenDisabled)
{
    auto* button = new CButtonST(parent.get());
    button->Create(u"Go", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, parent.get(), 1001);
    EXPECT_EQ(button->SetIcon(kMissingIcon, 16, 16), CButtonST::BTNST_INVALIDRESOURCE);
    EXPECT_TRUE(button->GetIconIn().isNull());
    // The bundle has this icon at 16 by 16, and a request for another size fails instead of
    // scaling it.
    EXPECT_EQ(button->SetIcon(kRedIcon, 24, 24), CButtonST::BTNST_INVALIDRESOURCE); // no image of that size
    ASSERT_EQ(button->SetIcon(kRedIcon, 16, 16, kBlueIcon), CButtonST::BTNST_OK);

    // Beside the caption: 3 pixels from the left edge, centred vertically (7 = (30 - 16) / 2).
    QImage face = button->grab().toImage();
    EXPECT_EQ(PixelAt(face, 3 + 8, 7 + 8), kBlue); // the second icon while the mouse is away
    // The first icon given to SetIcon shows while the mouse is over the button, so the same pixel
    // turns from blue to red.
    Hover(button);
    face = button->grab().toImage();
    EXPECT_EQ(PixelAt(face, 3 + 8, 7 + 8), kRed);
    // The button is still hot here. Equal red, green and blue values are enough to show greying,
    // whatever shade comes out.
    button->setEnabled(false);
    face = button->grab().toImage();
    const COLORREF grey = PixelAt(face, 3 + 8, 7 + 8);
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
    EXPECT_EQ(GetGValue(grey), GetBValue(grey));
}

TEST_F(ButtonKitTest, TooltipAndCheckBox)
{
    auto* button = new CButtonST(parent.get());
    button->Create(u"Go", BS_CHECKBOX, RECT{10, 10, 90, 40}, parent.get(), 1001);
    button->SetTooltipText(u"Runs it");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Runs it"));
    // Switching the tooltip off empties what Qt shows, but the button keeps the text, so switching
    // it on again needs no new SetTooltipText.
    button->ActivateTooltip(FALSE);
    EXPECT_TRUE(button->toolTip().isEmpty());
    button->ActivateTooltip(TRUE);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Runs it"));

    // The button was created as a check box, but its style now reads as owner-drawn. Code that
    // needs the kind must ask IsCheckBox and not the style bits.
    EXPECT_TRUE(button->IsCheckBox());
    EXPECT_EQ(button->GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->GetCheck(), 1);
    button->SetCheck(0);
    EXPECT_EQ(button->GetCheck(), 0);
}

// --- CSXButton ---

using SXButtonTest = ButtonsTest;

TEST_F(SXButtonTest, EnterClicksTheButtonEvenWhenRepeated)
{
    auto* button = new CSXButton(parent.get());
    button->Create(u"&Finish", BS_PUSHBUTTON, RECT{10, 10, 110, 40}, parent.get(), 1001);
    EXPECT_EQ(button->GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    QSignalSpy clicks(button, &QPushButton::clicked);
    // keyClick sends a press and a release, and the pair must count as one click.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    // The last argument marks the key press as an auto-repeat. A held Enter key therefore goes on
    // clicking, here from 1 to 2.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(button, &repeat);
    EXPECT_EQ(clicks.count(), 2);
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(SXButtonTest, IconLoadsFromTheBundleOrIsDropped)
{
    auto* button = new CSXButton(parent.get());
    button->Create(u"Next", BS_PUSHBUTTON, RECT{10, 10, 110, 40}, parent.get(), 1001);
    EXPECT_EQ(button->SetIcon(kRedIcon, 16, 16), 1);
    EXPECT_FALSE(button->GetIcon().isNull());
    // A failed load returns 0 and also drops the icon that was there. Callers cannot count on the
    // previous icon staying in place after a 0.
    EXPECT_EQ(button->SetIcon(kRedIcon, 32, 32), 0);
    EXPECT_TRUE(button->GetIcon().isNull());
    EXPECT_EQ(button->SetIcon(kMissingIcon, 16, 16), 0);
}

TEST_F(SXButtonTest, IconStandsAtTheMarginOrInTheCentreAndMovesWhenPressed)
{
    auto* button = new CSXButton(parent.get());
    button->Create(u"Next", BS_PUSHBUTTON, RECT{10, 10, 110, 40}, parent.get(), 1001);
    ASSERT_EQ(button->SetIcon(kRedIcon, 16, 16), 1);
    // The icon's opaque square covers 2..13 of its 16 pixels; y = (30 - 16) / 2 = 7.
    QImage face = button->grab().toImage();
    // With a caption the icon starts 4 pixels from the left edge, so its first opaque pixel is at
    // x = 6, y = 9. The check one pixel further left pins the position exactly; red at x = 6 alone
    // would also pass for an icon placed too far left.
    EXPECT_EQ(PixelAt(face, 4 + 2, 7 + 2), kRed);
    EXPECT_NE(PixelAt(face, 4 + 1, 7 + 2), kRed);
    // Pressing moves the icon one pixel right and down: the first opaque pixel goes from (6, 9) to
    // (7, 10), and (6, 9) is no longer red.
    button->setDown(true);
    face = button->grab().toImage();
    EXPECT_EQ(PixelAt(face, 4 + 3, 7 + 3), kRed);
    EXPECT_NE(PixelAt(face, 4 + 2, 7 + 2), kRed);
    // Released first, or the pressed offset would be added to the centred position measured next.
    button->setDown(false);

    button->setText(QString());
    face = button->grab().toImage();
    EXPECT_EQ(PixelAt(face, 42 + 2, 7 + 2), kRed); // (100 - 16) / 2 = 42
    EXPECT_NE(PixelAt(face, 42 + 1, 7 + 2), kRed);
}

TEST_F(SXButtonTest, FocusFrameInset)
{
    struct Case {
        RECT item;
        int inset;
    };
    // The pairs sit on the limits: a height of 12 keeps the inset of 3 and a height of 11 drops it
    // to 2. An item 3 pixels wide has no room for a frame inset on both sides and gets 0.
    const Case cases[] = {
        {{0, 0, 100, 30}, 3}, {{0, 0, 16, 16}, 3}, {{0, 0, 15, 40}, 3}, {{0, 0, 40, 12}, 3},
        {{0, 0, 40, 11}, 2},  {{0, 0, 8, 8}, 2},   {{0, 0, 3, 20}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSXButton::FocusRectInset(c.item), c.inset) << c.item.right << "x" << c.item.bottom;
}

// Draws straight into an image, as the owner-draw cycle would with the given action and state.
class DrawnSXButton : public CSXButton {
public:
    using CSXButton::CSXButton;
    // Each call paints on a new white image and takes the state from its argument, not from the
    // widget. Two results can therefore be compared as whole images, and a difference comes from
    // the state passed in or from what the button remembers of earlier drawings.
    QImage Draw(UINT action, UINT state)
    {
        QImage image(width(), height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        DRAWITEMSTRUCT item;
        item.itemAction = action;
        item.itemState = state;
        item.hDC = &dc;
        item.rcItem = GetClientRect();
        DrawItem(&item);
        return image;
    }
};

TEST_F(SXButtonTest, FocusFrameShowsOnlyWhileFocusedOnAFullDrawing)
{
    auto* button = new DrawnSXButton(parent.get());
    button->Create(u"Next", BS_PUSHBUTTON, RECT{10, 10, 110, 40}, parent.get(), 1001);
    // A second button of the same size and caption that is never drawn with focus. It supplies the
    // reference pictures, while the first button goes through the changes of state.
    auto* fresh = new DrawnSXButton(parent.get());
    fresh->Create(u"Next", BS_PUSHBUTTON, RECT{10, 50, 110, 80}, parent.get(), 1002);
    const QImage never = fresh->Draw(ODA_DRAWENTIRE, 0);

    const QImage focused = button->Draw(ODA_DRAWENTIRE, ODS_FOCUS);
    EXPECT_NE(focused, never);
    EXPECT_NE(PixelAt(focused, 3, 3), PixelAt(never, 3, 3)); // the frame starts 3 pixels in
    // The focus went away: a full drawing shows no frame, although the state changed.
    EXPECT_EQ(button->Draw(ODA_DRAWENTIRE, 0), never);
    // Disabled buttons show none either.
    EXPECT_EQ(button->Draw(ODA_DRAWENTIRE, ODS_FOCUS | ODS_DISABLED), fresh->Draw(ODA_DRAWENTIRE, ODS_DISABLED));
}

// --- CTitleBarButton ---

class TitleBarButtonTest : public ButtonsTest {
protected:
    // The library name is global to the theme loader, so it is reset here even when a test stops
    // early at an ASSERT.
    void TearDown() override { UxSetLibraryName({}); }
};

TEST_F(TitleBarButtonTest, UnthemedCloseGlyphShowsHotAndPressed)
{
    auto* button = new CTitleBarButton(parent.get());
    button->Create(u"", BS_OWNERDRAW, RECT{10, 10, 30, 30}, parent.get(), 1001);
    const QImage normal = button->grab().toImage();
    // A dark glyph through the centre on the parent's background at the corners.
    EXPECT_LT(GetRValue(PixelAt(normal, 10, 10)), 128);
    EXPECT_EQ(PixelAt(normal, 0, 0), PixelAt(parent->grab().toImage(), 0, 0));
    button->setDown(true);
    const QImage pressed = button->grab().toImage();
    EXPECT_NE(pressed, normal);
}

TEST_F(TitleBarButtonTest, AThemeWithoutAppThemingStillDrawsTheFrameControlAndIsClosed)
{
    auto* button = new CTitleBarButton(parent.get());
    button->Create(u"", BS_OWNERDRAW, RECT{10, 10, 30, 30}, parent.get(), 1001);
    // Taken before the library is named, so it shows the look without a theme for the comparison
    // below.
    const QImage unthemed = button->grab().toImage();
    UxSetLibraryName(ORQUIL_TEST_THEME_LIBRARY);
    // Keeps a theme of its own open to get at the counters. It is a local of the test body, so it
    // closes before TearDown changes the library name.
    CThemeHandle probe(nullptr, u"WINDOW");
    ASSERT_FALSE(probe.IsNull());
    // The handle points at the library's two counters, opens at index 0 and closes at index 1. The
    // layout has to match that struct, as the cast hides a mismatch from the compiler.
    const auto* counters = reinterpret_cast<const std::int32_t*>(probe.GetHandle());
    const std::int32_t closesBefore = counters[1];
    // This library has no IsAppThemed, so the answer falls back to FALSE and the picture stays the
    // same. The grab must add one close, which shows that the drawing opened a theme and let it go
    // although it did not use it.
    EXPECT_EQ(button->grab().toImage(), unthemed);
    EXPECT_EQ(counters[1], closesBefore + 1); // the drawing's own theme was closed again
}

// --- CButtonSTExt ---

using ButtonSTExtTest = ButtonsTest;

TEST_F(ButtonSTExtTest, DisabledIconNeedsTheNormalIconAndIsDrawnUngreyed)
{
    auto* button = new CButtonSTExt(FALSE, parent.get());
    button->Create(u"", BS_PUSHBUTTON, RECT{10, 10, 50, 40}, parent.get(), 1001);
    // Refused because no normal icon is set yet. The order for callers is SetIcon first and
    // SetDisabledIcon after it.
    EXPECT_EQ(button->SetDisabledIcon(kBlueIcon), FALSE);
    ASSERT_EQ(button->SetIcon(kRedIcon, 16, 16), CButtonST::BTNST_OK);
    EXPECT_EQ(button->SetDisabledIcon(kMissingIcon), FALSE);

    // Centred: (40 - 16) / 2 = 12, (30 - 16) / 2 = 7.
    button->setEnabled(false);
    EXPECT_EQ(PixelAt(button->grab().toImage(), 12 + 8, 7 + 8), kRed); // no disabled icon: the normal one
    // The disabled icon can be set while the button is already disabled, and the next drawing uses
    // it. Enabling the button brings the normal icon back.
    EXPECT_EQ(button->SetDisabledIcon(kBlueIcon), TRUE);
    EXPECT_EQ(PixelAt(button->grab().toImage(), 12 + 8, 7 + 8), kBlue);
    button->setEnabled(true);
    EXPECT_EQ(PixelAt(button->grab().toImage(), 12 + 8, 7 + 8), kRed);
}

TEST_F(ButtonSTExtTest, KeptColoursSurviveASystemColourChange)
{
    for (BOOL keep : {TRUE, FALSE}) {
        auto* button = new CButtonSTExt(keep, parent.get());
        button->Create(u"", BS_PUSHBUTTON, RECT{10, 10, 50, 40}, parent.get(), 1001);
        // Gives the six entries different values, from RGB(0, 5, 7) to RGB(50, 5, 7), so that a
        // mixed-up index shows as well as a lost colour.
        for (int i = 0; i < CButtonST::BTNST_MAX_COLORS; ++i)
            button->SetColor(i, RGB(10 * i, 5, 7), FALSE);
        SendMessage(button->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
        for (int i = 0; i < CButtonST::BTNST_MAX_COLORS; ++i) {
            COLORREF color = 0;
            button->GetColor(i, &color);
            const COLORREF system = GetSysColor(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT);
            EXPECT_EQ(color, keep ? RGB(10 * i, 5, 7) : system) << "keep " << keep << " index " << i;
        }
        // Deleted by hand so that the second pass does not share the parent with a button of the
        // same id. Qt takes a deleted child off its parent's list, so it is not deleted twice.
        delete button;
    }
}

} // namespace
