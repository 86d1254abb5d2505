// The group box: frame and caption in the parent's colours, caption changes, printing.

#include "ButtonTestSupport.h"
#include "ui/buttons/ButtonDrawing.h"

#include "ui/ColorSchemes.h"
#include "ui/buttons/CZELGroupBox.h"

#include "platform/gdi/GdiPaint.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

using orquil::test::PixelAt;

// Each test creates its boxes on a CRecordingParent, which is given the text and background
// colours the box has to follow. The pixels then come either from Printed, which sends
// WM_PRINTCLIENT to the box alone, or from a grab of the page. The boxes are made with the page as
// parent and no test deletes them, so the page is declared first.
class GroupBoxTest : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::ButtonsApp(); }

    // The box drawn on an image of the page's background through WM_PRINTCLIENT.
    static QImage Printed(CZELGroupBox* box, COLORREF back)
    {
        // The image is filled with the page's background first, so pixels the box leaves alone
        // already match the page. Position (0, 0) is the box's own corner, not the page's.
        QImage image(box->size(), QImage::Format_RGB32);
        image.fill(orquil::ui::ToQColor(back));
        CDC dc(&image);
        // EXPECT_ is used because the ASSERT_ macros can only return from a void function, and
        // this one returns an image.
        EXPECT_EQ(SendMessageW(box->GetSafeHwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(&dc), 0), 0);
        return image;
    }
};

TEST_F(GroupBoxTest, FrameAndCaptionTakeThePagesColours)
{
    const struct {
        const char* name;
        COLORREF text;
        COLORREF back;
    } cases[] = {
        {"dark page", RGB(230, 230, 230), RGB(40, 40, 40)},
        {"light page", RGB(0, 0, 0), RGB(240, 240, 240)},
        {"coloured page", RGB(255, 0, 0), RGB(0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orquil::test::CRecordingParent page(c.text, c.back);
        auto* box = new CZELGroupBox(&page);
        // The rectangle is 200 x 100, so the box's last column is 199 and its last row 99, where
        // the right and bottom lines are read below.
        ASSERT_TRUE(box->Create(u"Levels", RECT{10, 10, 210, 110}, &page, 900));
        const QImage image = Printed(box, c.back);
        const COLORREF frame = BlendColorRef(c.text, c.back, 0.2);
        // The top line runs through the middle of the caption's height. The columns 5 and 190 lie
        // to the left and right of the caption, which starts at x = 10.
        const int cy = QFontMetrics(box->font()).height();
        EXPECT_EQ(PixelAt(image, 0, 60), frame);
        EXPECT_EQ(PixelAt(image, 199, 60), frame);
        EXPECT_EQ(PixelAt(image, 100, 99), frame);
        EXPECT_EQ(PixelAt(image, 5, cy / 2), frame);
        EXPECT_EQ(PixelAt(image, 190, cy / 2), frame);
        // The caption's cells cover the top line; its ink is in the text colour's direction.
        bool sawInk = false;
        const int captionWidth = QFontMetrics(box->font()).horizontalAdvance(QStringLiteral("Levels"));
        // The line must be interrupted over the full width of the caption. For the ink one exact
        // match is enough, as pixels at glyph edges may be blends.
        for (int x = 10; x < 10 + captionWidth; ++x) {
            EXPECT_NE(PixelAt(image, x, cy / 2), frame) << x;
            for (int y = 0; y < cy; ++y)
                sawInk = sawInk || PixelAt(image, x, y) == c.text;
        }
        EXPECT_TRUE(sawInk);
    }
}

TEST_F(GroupBoxTest, EmptyCaptionDrawsOnlyTheFrame)
{
    orquil::test::CRecordingParent page(RGB(0, 0, 0), RGB(200, 200, 200));
    auto* box = new CZELGroupBox(&page);
    ASSERT_TRUE(box->Create(u"", RECT{0, 0, 100, 60}, &page, 901));
    const QImage image = Printed(box, RGB(200, 200, 200));
    const int cy = QFontMetrics(box->font()).height();
    const COLORREF frame = BlendColorRef(RGB(0, 0, 0), RGB(200, 200, 200), 0.2);
    // With no caption there must be no gap at all, so all 100 columns are read, corners included.
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(PixelAt(image, x, cy / 2), frame) << x;
    // One pixel above the line is still background: the frame starts at half the font height even
    // when there is no text.
    EXPECT_EQ(PixelAt(image, 50, cy / 2 - 1), RGB(200, 200, 200));
}

TEST_F(GroupBoxTest, PrintedLooksTheSameAsOnScreen)
{
    orquil::test::CRecordingParent page(RGB(230, 230, 230), RGB(40, 40, 40));
    auto* box = new CZELGroupBox(&page);
    ASSERT_TRUE(box->Create(u"Curves", RECT{10, 10, 160, 90}, &page, 902));
    page.show();
    orquil::test::Drain();
    // Grabbing through the page includes what the page paints behind the box. The conversion is
    // needed because two QImages of different formats never compare equal.
    const QImage screen = page.grab(box->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen, Printed(box, RGB(40, 40, 40)));
}

TEST_F(GroupBoxTest, CaptionChangeRepaintsOnceAndLeavesNoTrace)
{
    orquil::test::CRecordingParent page(RGB(230, 230, 230), RGB(40, 40, 40));
    auto* box = new CZELGroupBox(&page);
    // Both boxes are 200 x 80, so their images can be compared. The second never had the long
    // caption and serves as the reference.
    ASSERT_TRUE(box->Create(u"A much longer caption", RECT{10, 10, 210, 90}, &page, 903));
    auto* fresh = new CZELGroupBox(&page);
    ASSERT_TRUE(fresh->Create(u"Short", RECT{10, 100, 210, 180}, &page, 904));
    page.show();
    orquil::test::Drain();

    int paints = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        // Returning false passes the event on, so the box still paints while it is counted.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    box->installEventFilter(&counter);
    box->SetCaption(u"Short");
    orquil::test::Drain();
    // The first paint was drained before the filter was installed, so only the caption change
    // counts. The check comes before the grabs, which paint the box again.
    EXPECT_EQ(paints, 1);
    box->removeEventFilter(&counter);
    EXPECT_EQ(page.grab(box->geometry()).toImage(), page.grab(fresh->geometry()).toImage());
}

} // namespace
