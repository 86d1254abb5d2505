// The program's push button: its gradient colour set, the painted face in each state, the frames,
// the caption's hyphen wrap, the disabled caption colour and the messages it sends.

#include "ui/controls/CZELButtonST.h"
#include "ui/controls/EditPanelButtons.h"
#include "ui/ColorSchemes.h"

#include "platform/widgets/CWnd.h"
#include "tests/ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using orquil::test::PixelAt;

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A parent window that keeps every message it is sent above WM_USER.
class RecordingWnd : public CWnd {
public:
    // Recorded messages still go on to the base class, so recording does not change how the window
    // handles them.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER)
            received.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<RecordedMessage> received;
};

class ZELButtonSTTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::StandardControlsApp();
        parent = std::make_unique<RecordingWnd>();
        parent->Create(u"", RECT{0, 0, 200, 100}, nullptr, 1);
        // The parent owns the button, and this is a plain pointer to it. The button is 100 by 30
        // pixels with the id 1001, and the pixel positions and the notify test depend on these
        // numbers.
        button = new CZELButtonST(parent.get());
        button->Create(u"Apply", BS_PUSHBUTTON, RECT{10, 10, 110, 40}, parent.get(), 1001);
        parent->show();
    }

    // GetGradientColors writes the whole set through the pointer, so the buffer needs room for
    // GradientColorCount entries.
    std::array<COLORREF, CZELButtonST::GradientColorCount> Gradient() const
    {
        std::array<COLORREF, CZELButtonST::GradientColorCount> colors{};
        button->GetGradientColors(colors.data());
        return colors;
    }

    // Sends the events without moving the real pointer, so the button stays hot until Hover(false)
    // is called.
    void Hover(bool on)
    {
        if (on) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
        }
    }

    std::unique_ptr<RecordingWnd> parent;
    CZELButtonST* button = nullptr;
};

// The tolerance applies to each channel on its own and includes its limit. The channel values are
// widened to int before the subtraction, so a darker actual value does not wrap round.
bool Near(COLORREF actual, COLORREF expected, int tolerance)
{
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

TEST_F(ZELButtonSTTest, GradientColourSetFollowsFaceAndHighlight)
{
    // The first five expected colours come from the highlight and the last five from the face.
    // With shading on, a glow is 64 lighter than its base, a top 32 lighter and a bottom 32
    // darker: a face of 0xC0 gives 192 + 64, held at 255, then 224 and 160.
    struct Case {
        COLORREF face;
        COLORREF highlight;
        BOOL shaded;
        std::array<COLORREF, 10> expected;
    };
    const COLORREF h = RGB(0x33, 0x66, 0x99);
    const Case cases[] = {
        {RGB(0xC0, 0xC0, 0xC0),
         h,
         TRUE,
         {RGB(0x73, 0xA6, 0xD9), RGB(0x53, 0x86, 0xB9), RGB(0x13, 0x46, 0x79), RGB(0x13, 0x46, 0x79),
          RGB(0x53, 0x86, 0xB9), RGB(255, 255, 255), RGB(224, 224, 224), RGB(160, 160, 160), RGB(160, 160, 160),
          RGB(224, 224, 224)}},
        // The glow and the top clamp at 255.
        {RGB(240, 240, 240),
         h,
         TRUE,
         {RGB(0x73, 0xA6, 0xD9), RGB(0x53, 0x86, 0xB9), RGB(0x13, 0x46, 0x79), RGB(0x13, 0x46, 0x79),
          RGB(0x53, 0x86, 0xB9), RGB(255, 255, 255), RGB(255, 255, 255), RGB(208, 208, 208), RGB(208, 208, 208),
          RGB(255, 255, 255)}},
        // Flat: every run is the base colour, the glow still 64 lighter; channels clamp at 0 too.
        {RGB(0x20, 0x80, 0xF0),
         RGB(0x10, 0x10, 0x10),
         FALSE,
         {RGB(0x50, 0x50, 0x50), RGB(0x10, 0x10, 0x10), RGB(0x10, 0x10, 0x10), RGB(0x10, 0x10, 0x10),
          RGB(0x10, 0x10, 0x10), RGB(0x60, 0xC0, 0xFF), RGB(0x20, 0x80, 0xF0), RGB(0x20, 0x80, 0xF0),
          RGB(0x20, 0x80, 0xF0), RGB(0x20, 0x80, 0xF0)}},
    };
    for (const Case& c : cases) {
        // Passing FALSE for shaded makes tops and bottoms equal to the base colour. The flag is
        // set first here, and SetButtonColors then computes the set under it.
        button->SetShaded(c.shaded, FALSE);
        button->SetButtonColors(c.face, RGB(0, 0, 0), RGB(0x40, 0x40, 0x40), c.highlight, FALSE);
        const auto colors = Gradient();
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(colors[i], c.expected[i]) << "face " << std::hex << c.face << " index " << std::dec << i;
    }
    // Shading on again recomputes from the stored base colours.
    button->SetShaded(TRUE, FALSE);
    // Each channel of the face (0x20, 0x80, 0xF0) goes up by 0x20, with the last one held at 0xFF.
    // This face was set by the last case of the loop while shading was off.
    EXPECT_EQ(Gradient()[CZELButtonST::NormalTop], RGB(0x40, 0xA0, 0xFF));
    EXPECT_EQ(Gradient()[CZELButtonST::NormalBottom], RGB(0x00, 0x60, 0xD0));
}

TEST_F(ZELButtonSTTest, HoverBackgroundAndTextColoursComeFromTheBaseColours)
{
    button->SetButtonColors(RGB(0xC0, 0xC0, 0xC0), RGB(0x11, 0x22, 0x33), RGB(0x40, 0x40, 0x40), RGB(0x33, 0x66, 0x99),
                            FALSE);
    COLORREF color = 0;
    button->GetColor(CButtonST::BTNST_COLOR_BK_IN, &color);
    // For red, (0x33 + 0xC0) / 2 is 121.5, cut to 121 or 0x79; for blue, 172.5 is cut to 0xAC.
    // Rounding instead of cutting would be off by one in both.
    EXPECT_EQ(color, RGB(0x79, 0x93, 0xAC)); // each channel the truncated mean of highlight and face
    for (int index : {CButtonST::BTNST_COLOR_BK_OUT, CButtonST::BTNST_COLOR_BK_FOCUS}) {
        button->GetColor(index, &color);
        EXPECT_EQ(color, RGB(0xC0, 0xC0, 0xC0));
    }
    for (int index : {CButtonST::BTNST_COLOR_FG_IN, CButtonST::BTNST_COLOR_FG_OUT, CButtonST::BTNST_COLOR_FG_FOCUS}) {
        button->GetColor(index, &color);
        EXPECT_EQ(color, RGB(0x11, 0x22, 0x33));
    }
    // A system colour change leaves them alone.
    SendMessage(button->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    button->GetColor(CButtonST::BTNST_COLOR_BK_OUT, &color);
    EXPECT_EQ(color, RGB(0xC0, 0xC0, 0xC0));
}

TEST_F(ZELButtonSTTest, CopiedGradientColoursPaintTheSame)
{
    button->SetButtonColors(RGB(0x30, 0x90, 0x50), RGB(0, 0, 0), RGB(0x40, 0x40, 0x40), RGB(0xFF, 0x80, 0), FALSE);
    auto* other = new CZELButtonST(parent.get());
    other->Create(u"Apply", BS_PUSHBUTTON, RECT{10, 50, 110, 80}, parent.get(), 1002);
    const auto colors = Gradient();
    // Copies the computed gradient set alone. The second button was not given the base colours, so
    // its caption and frame may still differ.
    other->SetGradientColors(colors.data());
    std::array<COLORREF, 10> copied{};
    other->GetGradientColors(copied.data());
    EXPECT_EQ(copied, colors);
    // Same face pixels (the text colours differ, so compare the caption-free top rows).
    const QImage a = button->grab().toImage();
    const QImage b = other->grab().toImage();
    // Starts at row 1 to leave out the frame row, whose colour is not part of the copied set.
    for (int y = 1; y < 8; ++y)
        EXPECT_EQ(PixelAt(a, 50, y), PixelAt(b, 50, y)) << y;
}

TEST_F(ZELButtonSTTest, PaintedFaceRunsFromTopToBottomColourAndGlowsWhileHot)
{
    button->SetButtonColors(RGB(0xC0, 0xC0, 0xC0), RGB(0, 0, 0), RGB(0x40, 0x40, 0x40), RGB(0x33, 0x66, 0x99), FALSE);
    // Without a caption the pixel in the middle is pure face colour.
    button->setText(QString());
    QImage face = button->grab().toImage();
    const int h = face.height();
    // The face runs from 224 to 160 over 30 rows, a little over 2 for each row. A tolerance of 4
    // therefore allows for row 1 not being the very first step.
    EXPECT_TRUE(Near(PixelAt(face, 50, 1), RGB(224, 224, 224), 4));
    EXPECT_TRUE(Near(PixelAt(face, 50, h - 2), RGB(160, 160, 160), 4));
    EXPECT_TRUE(Near(PixelAt(face, 50, h / 2), RGB(192, 192, 192), 4));
    EXPECT_EQ(PixelAt(face, 50, 0), RGB(0x40, 0x40, 0x40));       // the shadow frame
    EXPECT_EQ(PixelAt(face, 1, h / 2), PixelAt(face, 50, h / 2)); // no glow while not hot

    Hover(true);
    face = button->grab().toImage();
    // The glow is brightest at the side and fades towards the middle, so column 1 may already be a
    // little below full white. The middle column must stay as it was.
    EXPECT_TRUE(Near(PixelAt(face, 1, h / 2), RGB(255, 255, 255), 24));
    EXPECT_TRUE(Near(PixelAt(face, 50, h / 2), RGB(192, 192, 192), 4));

    // The flag is set while the button is still hot and is followed by a new grab. Edge and middle
    // must match again although the hover state has not changed.
    button->m_noGlow = TRUE;
    face = button->grab().toImage();
    EXPECT_EQ(PixelAt(face, 1, h / 2), PixelAt(face, 50, h / 2));
}

TEST_F(ZELButtonSTTest, UnshadedFaceIsFlatButStillGlows)
{
    button->SetShaded(FALSE, FALSE);
    button->SetButtonColors(RGB(0x80, 0x70, 0x60), RGB(0, 0, 0), RGB(0x40, 0x40, 0x40), RGB(0x33, 0x66, 0x99), FALSE);
    button->setText(QString());
    QImage face = button->grab().toImage();
    // The first and last rows belong to the frame and are left out. The rest must match exactly,
    // since an unshaded face has no steps to allow for.
    for (int y = 1; y < face.height() - 1; ++y)
        EXPECT_EQ(PixelAt(face, 50, y), RGB(0x80, 0x70, 0x60)) << y;
    Hover(true);
    face = button->grab().toImage();
    // The glow is the face plus 0x40 for each channel, (0x80, 0x70, 0x60) becoming (0xC0, 0xB0,
    // 0xA0). Turning shading off does not remove it.
    EXPECT_TRUE(Near(PixelAt(face, 1, face.height() / 2), RGB(0xC0, 0xB0, 0xA0), 24));
}

TEST_F(ZELButtonSTTest, StateFramesUseTheHighlightColourAndTellTheListener)
{
    auto listener = std::make_unique<RecordingWnd>();
    listener->Create(u"", RECT{0, 0, 10, 10}, nullptr, 2);
    button->SetButtonColors(RGB(0xC0, 0xC0, 0xC0), RGB(0, 0, 0), RGB(0x40, 0x40, 0x40), RGB(0x33, 0x66, 0x99), FALSE);
    button->SetStateBorder(TRUE, FALSE);
    button->m_hoverListener = listener->GetSafeHwnd();

    // The grab paints the button, and that painting is what tells the listener, as nothing else
    // happens between setting the handle and the check below.
    QImage face = button->grab().toImage();
    EXPECT_EQ(PixelAt(face, 0, 10), RGB(0x40, 0x40, 0x40));
    ASSERT_FALSE(listener->received.empty());
    EXPECT_EQ(listener->received.back().message, ZELBUTTON_MSG_NOHOVER);
    // The sender travels as its address in wParam, so one listener can tell several buttons apart.
    EXPECT_EQ(listener->received.back().wParam, reinterpret_cast<WPARAM>(button));

    Hover(true);
    face = button->grab().toImage();
    EXPECT_EQ(PixelAt(face, 0, 10), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(PixelAt(face, face.width() - 1, 10), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(listener->received.back().message, ZELBUTTON_MSG_HOVER);

    // Without the kit's border option and outside the framed states no frame is drawn.
    Hover(false);
    button->DrawBorder(FALSE, FALSE);
    face = button->grab().toImage();
    EXPECT_NE(PixelAt(face, 0, 10), RGB(0x40, 0x40, 0x40));
    EXPECT_NE(PixelAt(face, 0, 10), RGB(0x33, 0x66, 0x99));
}

TEST_F(ZELButtonSTTest, HyphenWrapBreaksOnlyLongHyphenatedWords)
{
    // A space goes in after the first hyphen of a word longer than 15 characters, provided the
    // hyphen is at index 2 or later and is not the last character. "Auto-Straightening-Tool" has
    // 23 characters and its first hyphen at index 4, so it is broken there and its second hyphen
    // is left alone.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Auto-Straightening-Tool", u"Auto- Straightening-Tool"}, {u"Re-run now", u"Re-run now"},
        {u"-Straighteningtoolbox", u"-Straighteningtoolbox"},    // hyphen at 0
        {u"A-Straighteningtoolbox", u"A-Straighteningtoolbox"},  // hyphen at 1
        {u"Straighteningtoolbox-", u"Straighteningtoolbox-"},    // hyphen last
        {u"Run Straight-toolbox x", u"Run Straight- toolbox x"}, // the word has 16 characters
        {u"Run Straigh-toolbox x", u"Run Straigh-toolbox x"},    // 15 is not longer than 15
        {u"No hyphen here at all", u"No hyphen here at all"},      {u"", u""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(CZELButtonST::InsertSpaceAfterHyphen(input), expected);
}

TEST_F(ZELButtonSTTest, DisabledCaptionIsTheMeanOfTextAndFace)
{
    // A flat face gives the caption one background colour, so the mean to expect is the same in
    // all rows.
    button->SetShaded(FALSE, FALSE);
    button->SetButtonColors(RGB(0xC0, 0xC0, 0xC0), RGB(0x00, 0x00, 0x00), RGB(0x40, 0x40, 0x40), RGB(0x33, 0x66, 0x99),
                            FALSE);
    button->setText(QStringLiteral("MMMM"));
    button->setEnabled(false);
    const QImage face = button->grab().toImage();
    // The darkest caption pixel is the disabled text colour (anti-aliasing only lightens it).
    COLORREF darkest = RGB(255, 255, 255);
    // The margin of 2 keeps the shadow frame out of the search. At 0x40 it is darker than the
    // caption's 0x60 and would be found instead.
    for (int y = 2; y < face.height() - 2; ++y) {
        for (int x = 2; x < face.width() - 2; ++x) {
            const COLORREF p = PixelAt(face, x, y);
            // Comparing red is enough because face, text and their mean are all greys.
            if (GetRValue(p) < GetRValue(darkest))
                darkest = p;
        }
    }
    // The mean of text 0x00 and face 0xC0 is 0x60 in each channel.
    EXPECT_EQ(darkest, RGB(0x60, 0x60, 0x60));
}

TEST_F(ZELButtonSTTest, NotifyMessageArrivesOnPressThenRelease)
{
    // The number has to be at or above WM_USER, or RecordingWnd would not keep the message.
    button->m_notifyMessage = WM_USER + 42;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(parent->received.size(), 2u);
    EXPECT_EQ(parent->received[0].message, WM_USER + 42);
    EXPECT_EQ(parent->received[0].wParam, 1001u);
    // lParam tells the two apart, 1 for the press and 0 for the release, while wParam carries the
    // button's id.
    EXPECT_EQ(parent->received[0].lParam, 1);
    EXPECT_EQ(parent->received[1].lParam, 0);

    parent->received.clear();
    // Zero switches the notification off, so a button without a message number sends the parent
    // nothing on a click.
    button->m_notifyMessage = 0;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(parent->received.empty());
}

TEST_F(ZELButtonSTTest, SkipEraseAnswersTheEraseMessage)
{
    // Shows the answer before SetSkipErase, so that TRUE afterwards must come from the switch.
    EXPECT_EQ(SendMessage(button->GetSafeHwnd(), WM_ERASEBKGND, 0, 0), 0);
    button->SetSkipErase(TRUE);
    EXPECT_EQ(SendMessage(button->GetSafeHwnd(), WM_ERASEBKGND, 0, 0), TRUE);
}

TEST(EditPanelButtonsTest, TheShadesDeriveFromTheEditModeColours)
{
    // Pressed is 0.7 of the shadow plus 0.3 of the panel: 0.7 × 11 + 0.3 × 230 = 76.7, cut to 76.
    // Light mixes the middle shade with white in the same way: 0.7 × 100 + 0.3 × 255 = 146.5, cut
    // to 146. Raised starts from the face, so 81 becomes 113.
    struct Case {
        COLORREF panel, text, shadow, mid;
        COLORREF face, raised, pressed, light;
    } const cases[] = {
        // 0.8 × 230 + 0.2 × 230 is 230: raised to 255; 200 and 220 are raised by 32.
        {RGB(230, 200, 220), RGB(230, 200, 220), RGB(11, 11, 11), RGB(100, 0, 250),
         RGB(230, 200, 220), RGB(255, 232, 252), RGB(76, 67, 73), RGB(146, 76, 251)},
        // Truncated per channel: 0.8 × 51 + 0.2 × 204 = 81.6, 0.7 × 10 + 0.3 × 51 = 22.3.
        {RGB(51, 51, 51), RGB(204, 204, 204), RGB(10, 10, 10), RGB(97, 97, 97),
         RGB(81, 81, 81), RGB(113, 113, 113), RGB(22, 22, 22), RGB(144, 144, 144)},
    };
    for (const Case& c : cases) {
        // The fourth argument comes back unchanged as hotLight, so a value unlike the other inputs
        // is used to spot a mix-up.
        const EditButtonShades shades = EditButtonShades::Of(c.panel, c.text, c.shadow, RGB(1, 2, 3), c.mid);
        EXPECT_EQ(shades.face, c.face);
        EXPECT_EQ(shades.raised, c.raised);
        EXPECT_EQ(shades.pressed, c.pressed);
        EXPECT_EQ(shades.light, c.light);
        EXPECT_EQ(shades.hotLight, RGB(1, 2, 3));
    }
}

TEST_F(ZELButtonSTTest, PanelButtonsTakeTheColoursOfTheScheme)
{
    for (const int scheme : {0, 2}) {
        SetColorScheme(scheme);
        // Read after the scheme is set, as the shades are derived from the scheme's current
        // colours.
        const EditButtonShades shades = EditButtonShades::FromEditModeColors();
        SetupThemedTextButton(button, 0, true);
        COLORREF face = 0, text = 0;
        button->GetColor(CButtonST::BTNST_COLOR_BK_OUT, &face);
        button->GetColor(CButtonST::BTNST_COLOR_FG_OUT, &text);
        EXPECT_EQ(face, shades.face) << scheme;
        EXPECT_EQ(text, GetSchemeColor(187)) << scheme;
        // Runs on the button that was just set up as a text button, so it also shows that the
        // second setup replaces the hover background of the first.
        SetupPlainIconButton(button, 0, 0, 16);
        button->GetColor(CButtonST::BTNST_COLOR_BK_IN, &face);
        EXPECT_EQ(face, BlendColorRef(GetSchemeColor(188), shades.face, 0.5)) << scheme << ": hot over the face";
    }
    // The scheme is global, so it goes back to 0 and does not stay at 2 for later tests.
    SetColorScheme(0);
}

} // namespace
