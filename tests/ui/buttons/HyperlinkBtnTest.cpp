// The link button: its background bands, its state looks and the mouse on the link.

#include "ButtonTestSupport.h"

#include "ui/buttons/CHyperlinkBtn.h"
#include "ui/buttons/IconImages.h"

#include "platform/gdi/GdiPaint.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include <cmath>

namespace {

using orquil::test::PixelAt;

// SetUp builds a 300 x 24 link with an icon, blue text and a red hover colour on a white parent.
// The tests then move or click the mouse, grab the link's pixels and read the messages that the
// parent recorded.
class HyperlinkBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::ButtonsApp();
        orquil::test::TestIconImage icon;
        // Every icon pixel has the same opaque colour, blue 40, green 80, red 160, so a sample
        // anywhere in the icon gives a known value.
        icon.pixel = [](int, int) { return std::array<BYTE, 4>{40, 80, 160, 255}; };
        const std::vector<BYTE> file = orquil::test::MakeIconFile({icon});
        // The source is kept after SetUp returns, so it holds its own copy of the file. It is set
        // through a free function and not on the link, which is why TearDown replaces it for the
        // tests that follow.
        orquil::ui::SetIconFileSource([file](UINT id) { return id == 400 ? file : std::vector<BYTE>{}; });
        parent = std::make_unique<orquil::test::CRecordingParent>(RGB(0, 0, 0), RGB(255, 255, 255));
        link = new CHyperlinkBtn(parent.get());
        EXPECT_TRUE(link->Create(RECT{0, 0, 300, 24}, parent.get(), 700));
        link->SetIconAndText(nullptr, 400, u"Open the folder", 16, FALSE, FALSE);
        link->SetTextColor(RGB(0, 0, 255));
        link->SetHoverTextColor(RGB(255, 0, 0));
    }
    void TearDown() override { orquil::ui::SetIconFileSource({}); }

    // Keeps the hot and cold messages in their order of arrival and drops the rest, such as the
    // WM_COMMAND of a click. Each one kept must carry the link's handle in lParam.
    std::vector<UINT> ParentMessages() const
    {
        std::vector<UINT> out;
        for (const auto& m : parent->messages) {
            if (m.message == WM_HYPERLINKBTN_HOT || m.message == WM_HYPERLINKBTN_COLD) {
                EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(link->GetSafeHwnd()));
                out.push_back(m.message);
            }
        }
        return out;
    }

    std::unique_ptr<orquil::test::CRecordingParent> parent;
    CHyperlinkBtn* link = nullptr;
};

TEST_F(HyperlinkBtnTest, BackgroundIsFlatOrThreeBands)
{
    link->SetBackgroundColors(RGB(200, 200, 200), RGB(200, 200, 200));
    QImage image = link->grab().toImage();
    EXPECT_EQ(PixelAt(image, 0, 2), RGB(200, 200, 200));
    EXPECT_EQ(PixelAt(image, 299, 2), RGB(200, 200, 200));

    // The left end has the first colour, x = 10 to 199 the second, and from there the colour runs
    // back to the first at the right end. Red goes from 200 to about 0 between 199 and 299, so x =
    // 250 should be near 100; the limits 50 and 150 leave room for rounding.
    link->SetBackgroundColors(RGB(0, 0, 0), RGB(200, 100, 0));
    image = link->grab().toImage();
    EXPECT_EQ(PixelAt(image, 0, 2), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(image, 10, 2), RGB(200, 100, 0));
    EXPECT_EQ(PixelAt(image, 199, 2), RGB(200, 100, 0));
    const COLORREF nearEnd = PixelAt(image, 299, 2);
    EXPECT_LT(GetRValue(nearEnd), 5);
    const COLORREF middle = PixelAt(image, 250, 2);
    EXPECT_GT(GetRValue(middle), 50);
    EXPECT_LT(GetRValue(middle), 150);
}

TEST_F(HyperlinkBtnTest, HotWidthCoversIconTextAndMargin)
{
    // The width is measured with the application font, so the sum of 16 for the icon, the text and
    // 15 for the margin holds for whatever font is in use.
    const int text = QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Open the folder"));
    EXPECT_EQ(link->GetHotWidth(), 16 + text + 15);
    // A new text must change the width as well; a width remembered from the longer text would fail
    // here.
    link->SetText(u"Open");
    EXPECT_EQ(link->GetHotWidth(),
              16 + QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Open")) + 15);
}

TEST_F(HyperlinkBtnTest, MouseOnTheLinkLightsItAndTellsTheParent)
{
    parent->show();
    orquil::test::Drain();
    QTest::mouseMove(link, QPoint(5, 12)); // left of the link
    EXPECT_FALSE(link->IsHot());
    QTest::mouseMove(link, QPoint(30, 12));
    EXPECT_TRUE(link->IsHot());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // The icon turns dark while hot.
    const int dark = static_cast<int>(255.0 * std::pow(160 / 255.0, 1.4));
    EXPECT_EQ(GetRValue(PixelAt(link->grab().toImage(), 21, 5)), dark);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(30, 12));
    // The click's command has to be the last message recorded, with the control id 700 in the low
    // word and notification code 0 in the high word. It is read before the next mouse move, which
    // adds another message.
    const auto& clicked = parent->messages.back();
    EXPECT_EQ(clicked.message, WM_COMMAND);
    EXPECT_EQ(clicked.wParam, MAKEWPARAM(700, 0));
    QTest::mouseMove(link, QPoint(290, 12)); // past the link
    EXPECT_FALSE(link->IsHot());
    orquil::test::Drain();
    // One message on entering and one on leaving: the click in between must not repeat either.
    EXPECT_EQ(ParentMessages(), (std::vector<UINT>{WM_HYPERLINKBTN_HOT, WM_HYPERLINKBTN_COLD}));
}

TEST_F(HyperlinkBtnTest, BoldLinkReactsOverTheWholeButton)
{
    // Only the fifth argument differs from the call in SetUp. With it, x = 290 is hot, which
    // counts as past the link in the test above.
    link->SetIconAndText(nullptr, 400, u"Open the folder", 16, TRUE, FALSE);
    parent->show();
    orquil::test::Drain();
    QTest::mouseMove(link, QPoint(5, 12));
    QTest::mouseMove(link, QPoint(290, 12));
    EXPECT_TRUE(link->IsHot());
}

TEST_F(HyperlinkBtnTest, DisabledLinkIsGreyAndIgnoresTheMouse)
{
    // A plain white background lets the loop below skip every pixel without ink by one exact
    // comparison.
    link->SetBackgroundColors(RGB(255, 255, 255), RGB(255, 255, 255));
    link->setEnabled(false);
    parent->show();
    orquil::test::Drain();
    QTest::mouseMove(link, QPoint(30, 12));
    EXPECT_FALSE(link->IsHot());
    const QImage image = link->grab().toImage();
    const COLORREF icon = PixelAt(image, 21, 5);
    EXPECT_EQ(GetRValue(icon), GetGValue(icon));
    EXPECT_EQ(GetGValue(icon), GetBValue(icon));
    // Text pixels in the grey-text colour only.
    bool sawText = false;
    // Blends of grey and white still have three equal channels, so smoothed glyph edges pass while
    // any tint fails. sawText keeps the loop from passing when no text was drawn.
    for (int x = 41; x < 140; ++x) {
        for (int y = 0; y < 24; ++y) {
            const COLORREF p = PixelAt(image, x, y);
            if (p == RGB(255, 255, 255))
                continue;
            sawText = true;
            EXPECT_EQ(GetRValue(p), GetGValue(p));
            EXPECT_NE(p, RGB(0, 0, 255));
        }
    }
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(ParentMessages().empty());
}

} // namespace
