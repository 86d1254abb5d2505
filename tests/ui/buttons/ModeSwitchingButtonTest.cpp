// The mode switching button: its looks, the hover glow and the caption.

#include "ButtonTestSupport.h"

#include "ui/buttons/CModeSwitchingButton.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace {

using orquil::test::PixelAt;

// Each band in one flat colour, so a band's pixels are exact.
std::array<DWORD, CModeSwitchingButton::ColorCount> Colors()
{
    // The values have red in the third byte and blue in the lowest, the reverse of a COLORREF:
    // 0xFF0000C0 is expected on screen as RGB(0, 0, 0xC0).
    std::array<DWORD, CModeSwitchingButton::ColorCount> c{};
    c[CModeSwitchingButton::Background] = 0xFF101010;
    c[CModeSwitchingButton::Glow] = 0xFFFFFFFF;
    // Relies on the four colours of a state being neighbours in the enumeration, the two of the
    // upper band first. Giving both ends of a band the same colour leaves no gradient in it.
    auto band = [&](int first, DWORD upper, DWORD lower) {
        c[first] = c[first + 1] = upper;
        c[first + 2] = c[first + 3] = lower;
    };
    band(CModeSwitchingButton::NormalUpperTop, 0xFF404040, 0xFF303030);
    band(CModeSwitchingButton::SelectedUpperTop, 0xFF0000C0, 0xFF0000A0);
    band(CModeSwitchingButton::PressedUpperTop, 0xFF00C000, 0xFF00A000);
    c[CModeSwitchingButton::NormalText] = 0xFFC0C0C0;
    c[CModeSwitchingButton::HoverText] = 0xFFFFFFFF;
    c[CModeSwitchingButton::PressedText] = 0xFF00FF00;
    c[CModeSwitchingButton::SelectedText] = 0xFFFFFF00;
    return c;
}

// SetUp shows a button with the flat colours from Colors() on a parent that has the same dark grey
// as the button's Background entry. The tests set its state directly or by mouse events and read
// the result through Bands(), IsHover() or a grab.
class ModeSwitchingButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::ButtonsApp();
        parent = std::make_unique<orquil::test::CRecordingParent>(RGB(0, 0, 0), RGB(16, 16, 16));
        button = new CModeSwitchingButton(parent.get());
        // The button is 100 x 30 and starts at (20, 20), which leaves a free strip of the parent
        // where a test can put the mouse outside the button.
        EXPECT_TRUE(button->Create(u"", RECT{20, 20, 120, 50}, parent.get(), 800));
        button->SetColors(Colors());
        button->SetHorizontalPadding(20);
        button->SetVerticalPadding(5);
        parent->show();
        orquil::test::Drain();
    }

    // Band pixels clear of the glow: upper band, lower band; and the left edge inside the face.
    std::array<COLORREF, 3> Bands()
    {
        // Row 8 lies in the upper half and row 18 in the lower one, both in the middle of the
        // width. The point (1, 20) is also in the lower half but within the 5 pixels of the glow,
        // so without a glow it has the lower band's colour.
        const QImage image = button->grab().toImage();
        return {PixelAt(image, 50, 8), PixelAt(image, 50, 18), PixelAt(image, 1, 20)};
    }

    std::unique_ptr<orquil::test::CRecordingParent> parent;
    CModeSwitchingButton* button = nullptr;
};

TEST_F(ModeSwitchingButtonTest, PaddingSetsTheGlowWidth)
{
    // SetUp's padding of 20 gives 5 and the padding of 7 gives 1, as an integer division by four
    // does.
    EXPECT_EQ(button->GetGlowWidth(), 5);
    button->SetHorizontalPadding(7);
    EXPECT_EQ(button->GetGlowWidth(), 1);
}

TEST_F(ModeSwitchingButtonTest, LooksFollowSelectedThenPressedThenHover)
{
    const COLORREF normalUpper = RGB(0x40, 0x40, 0x40), normalLower = RGB(0x30, 0x30, 0x30);
    const COLORREF selectedUpper = RGB(0, 0, 0xC0), selectedLower = RGB(0, 0, 0xA0);
    const COLORREF pressedUpper = RGB(0, 0xC0, 0), pressedLower = RGB(0, 0xA0, 0);
    // Selected wins over pressed, and pressed wins over hover. The glow appears only when neither
    // of the other two applies.
    const struct {
        const char* name;
        int selected;
        bool hover;
        bool pressed;
        std::array<COLORREF, 3> bands;
    } cases[] = {
        {"normal", 0, false, false, {normalUpper, normalLower, normalLower}},
        {"hover glows at the edge", 0, true, false, {normalUpper, normalLower, RGB(255, 255, 255)}},
        {"pressed", 0, true, true, {pressedUpper, pressedLower, pressedLower}},
        {"selected", 1, false, false, {selectedUpper, selectedLower, selectedLower}},
        {"selected over hover", 1, true, false, {selectedUpper, selectedLower, selectedLower}},
        {"selected while pressed", 1, true, true, {selectedUpper, selectedLower, selectedLower}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button->SetSelected(c.selected);
        // Each case starts without hover. The Leave event is sent directly as well, so the reset
        // does not depend on the window system delivering one.
        QTest::mouseMove(parent.get(), QPoint(5, 5));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        if (c.hover)
            QTest::mouseMove(button, QPoint(50, 15));
        // setDown changes the pressed state without a mouse button or a click, so the hover set
        // just before stays as it is.
        button->setDown(c.pressed);
        const auto bands = Bands();
        EXPECT_EQ(bands[0], c.bands[0]);
        EXPECT_EQ(bands[1], c.bands[1]);
        // For the plain hover case it is enough that the edge pixel differs from the lower band,
        // as the glow may be blended with it.
        if (c.hover && !c.selected && !c.pressed)
            EXPECT_NE(bands[2], normalLower);
        else
            EXPECT_EQ(bands[2], c.bands[2]);
        button->setDown(false);
    }
}

TEST_F(ModeSwitchingButtonTest, PressDraggedInFromOutsideDoesNotLightTheGlow)
{
    // The first button argument is NoButton because a move is not caused by a button; the second
    // lists those held down. The two events differ only in the held left button, so that alone
    // decides whether the hover starts.
    QMouseEvent drag(QEvent::MouseMove, QPointF(50, 15), button->mapToGlobal(QPointF(50, 15)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &drag);
    EXPECT_EQ(button->IsHover(), 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 15), button->mapToGlobal(QPointF(50, 15)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    EXPECT_EQ(button->IsHover(), 1);
}

TEST_F(ModeSwitchingButtonTest, AmpersandUnderlinesInsteadOfShowing)
{
    button->setText(QStringLiteral("&Browse"));
    const RECT withPrefix = button->GetIdealSize();
    button->setText(QStringLiteral("Browse"));
    const RECT plain = button->GetIdealSize();
    // The ampersand takes no width, so both captions must measure the same.
    EXPECT_EQ(withPrefix.right - withPrefix.left, plain.right - plain.left);
    // Measured with the mnemonic flag and on a single line, as a different layout could give
    // another size.
    const QRectF measured =
        QFontMetricsF(QApplication::font())
            .boundingRect(QRectF(), Qt::TextShowMnemonic | Qt::TextSingleLine, QStringLiteral("Browse"));
    // The measured size is cut to whole pixels before the padding is added on both sides: 2 * 20 =
    // 40 in width and 2 * 5 = 10 in height.
    EXPECT_EQ(plain.right - plain.left, static_cast<int>(measured.width()) + 40);
    EXPECT_EQ(plain.bottom - plain.top, static_cast<int>(measured.height()) + 10);

    // The underline is drawn: the caption with the prefix has ink under the text that the plain
    // caption has not.
    button->setText(QStringLiteral("&Browse"));
    const QImage underlined = button->grab().toImage();
    button->setText(QStringLiteral("Browse"));
    const QImage plainImage = button->grab().toImage();
    EXPECT_NE(underlined, plainImage);
}

} // namespace
