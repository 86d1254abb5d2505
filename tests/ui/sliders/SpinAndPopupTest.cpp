#include "ui/sliders/CDlgPopupSliders.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "ui/sliders/ToolHandles.h"

#include "SliderToolsTestSupport.h"

#include "platform/window/PromptService.h"
#include "ui/edits/CAMSEdit.h"
#include "ui/ColorSchemes.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using orquil::test::DrainSliderToolEvents;
using orquil::test::SliderToolsParent;
using orquil::test::ToolPoint;

struct SpinFixture : public ::testing::Test {
    SpinFixture()
    {
        spin = new CZELSpinButtonCtrl(&parent, 500);
        spin->setGeometry(100, 10, 17, 22);
    }
    SliderToolsParent parent;
    CZELSpinButtonCtrl* spin = nullptr;
};

TEST_F(SpinFixture, HoverRepaintsOncePerHalfAndLeavingClearsIt)
{
    spin->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(8, 3));
    spin->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(9, 4));
    spin->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(7, 5));
    EXPECT_EQ(spin->HoverRepaints(), 1);
    spin->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(8, 16)); // the other half
    EXPECT_EQ(spin->HoverRepaints(), 2);
    spin->WindowProc(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(spin->HoverRepaints(), 3);
    EXPECT_EQ(spin->HotArea().right, 0);

    const QImage hot = spin->Render(QPoint(8, 3));
    const QImage cold = spin->Render(std::nullopt);
    const QColor grey = orquil::sliders::ToQColor(BlendColorRef(parent.dialogText, parent.dialogBack, 0.5));
    const QColor outline = orquil::sliders::ToQColor(BlendColorRef(parent.dialogText, parent.dialogBack, 0.75));
    EXPECT_EQ(QColor(hot.pixel(1, 1)), QColor(Qt::black)); // the hot half's frame
    EXPECT_EQ(QColor(cold.pixel(1, 1)), grey);
    EXPECT_EQ(QColor(cold.pixel(0, 0)), outline);
    EXPECT_EQ(QColor(cold.pixel(5, 5)), QColor(Qt::white));
}

TEST_F(SpinFixture, ABuddyMovesTheHalvesTwoPixelsRight)
{
    EXPECT_EQ(spin->FirstHalf().left, 0);
    QLineEdit buddy(&parent);
    spin->SetBuddy(&buddy);
    EXPECT_EQ(spin->FirstHalf().left, 2);
    EXPECT_EQ(spin->SecondHalf().left, 2);
    EXPECT_EQ(spin->SecondHalf().top, 12);
    spin->SetHorizontal(TRUE);
    EXPECT_EQ(spin->FirstHalf().right, 8);
    EXPECT_EQ(spin->SecondHalf().left, 9);
    spin->SetBuddy(nullptr);
}

TEST_F(SpinFixture, WithoutOwnPaintingHoverIsIgnored)
{
    spin->SetOwnPainting(FALSE);
    spin->WindowProc(WM_MOUSEMOVE, 0, ToolPoint(8, 3));
    spin->WindowProc(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(spin->HoverRepaints(), 0);
}

struct PopupFixture : public ::testing::Test {
    std::unique_ptr<CDlgPopupSliders> Make(int count, int tag = 7)
    {
        static const std::u16string labels[10] = {u"Radius", u"Amount", u"Threshold", u"d", u"e",
                                                  u"f",      u"g",      u"h",         u"i", u"j"};
        static const int ids[10] = {601, 602, 603, 604, 605, 606, 607, 608, 609, 610};
        static const int minimums[10] = {};
        static const int maximums[10] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
        static const int starts[10] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 99};
        return std::make_unique<CDlgPopupSliders>(&owner, tag, count, labels, ids, minimums, maximums, starts, nullptr);
    }
    std::vector<LPARAM> Closes() const
    {
        std::vector<LPARAM> codes;
        for (const auto& m : owner.Of(PSN_CLOSED))
            codes.push_back(m.lParam);
        return codes;
    }
    SliderToolsParent owner;
};

TEST_F(PopupFixture, CountIsKeptBetweenOneAndTen)
{
    struct Case {
        int asked;
        int used;
    };
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{3, 3}, Case{12, 10}}) {
        auto popup = Make(c.asked);
        ASSERT_TRUE(popup->ShowAt(POINT{50, 60}));
        EXPECT_EQ(popup->GetCount(), c.used) << c.asked;
        CFancySlider* last = popup->GetSlider(c.used - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetStyle().width, GetFancySliderStyle(35).width);
        EXPECT_EQ(last->GetStyle().framed, 1);
        EXPECT_EQ(popup->GetSlider(c.used), nullptr);
        // Style 35: 170 + spin 17 + edit 35 + frame 1 wide, 24 high.
        const QSize ideal = last->GetIdealSize();
        EXPECT_EQ(ideal, QSize(223, 24));
        // Size: the sliders, the gaps between them, the margins and the frame.
        EXPECT_EQ(popup->width(), 223 + 2 * 7 + 2 * 3) << c.asked;
        EXPECT_EQ(popup->height(), 24 * c.used + 4 * (c.used - 1) + 2 * 7 + 2 * 3) << c.asked;
        // Every row lies inside the pop-up, under the one before it.
        for (int i = 0; i < c.used; ++i) {
            const QRect row = popup->GetSlider(i)->geometry();
            EXPECT_TRUE(popup->rect().contains(row)) << c.asked << " row " << i;
            if (i > 0) {
                EXPECT_EQ(row.top(), popup->GetSlider(i - 1)->geometry().bottom() + 1 + 4) << i;
            }
        }
        popup->Cancel();
    }
}

TEST_F(PopupFixture, SliderChangesCarryTheSliderId)
{
    auto popup = Make(3);
    popup->ShowAt(POINT{10, 10});
    EXPECT_EQ(popup->GetSlider(1)->GetValue(), 20);
    EXPECT_EQ(popup->GetSlider(0)->GetBitmapSlider()->CaptionText(), u"Radius");
    // Typing into the slider's edit moves it and the change reaches the owner with the slider's id.
    ASSERT_NE(popup->GetSlider(1)->GetEdit(), nullptr);
    popup->GetSlider(1)->GetEdit()->SetWindowText(u"33");
    const auto changes = owner.Of(PSN_SLIDERCHANGED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, 602u);
    EXPECT_EQ(changes[0].lParam, 33);
    // A handle that is none of its sliders is ignored.
    popup->WindowProc(WM_USER + 50, reinterpret_cast<WPARAM>(owner.GetSafeHwnd()), 0);
    popup->WindowProc(WM_USER + 50, 0, 0);
    EXPECT_EQ(owner.Of(PSN_SLIDERCHANGED).size(), 1u);
}

TEST_F(PopupFixture, EveryWayOfClosingTellsTheOwnerOnce)
{
    struct Case {
        const char* name;
        std::function<void(CDlgPopupSliders&)> close;
        LPARAM code;
    };
    const Case cases[] = {
        {"deactivated", [](CDlgPopupSliders& p) { p.WindowProc(WM_ACTIVATE, WA_INACTIVE, 0); }, 1},
        {"escape", [](CDlgPopupSliders& p) { QTest::keyClick(&p, Qt::Key_Escape); }, 2},
        {"ok", [](CDlgPopupSliders& p) { p.WindowProc(WM_COMMAND, IDOK, 0); }, 1},
        {"request", [](CDlgPopupSliders& p) { p.WindowProc(PSM_CANCEL, 0, 0); }, 2},
        {"hidden from outside", [](CDlgPopupSliders& p) { p.hide(); }, 1},
    };
    for (const auto& c : cases) {
        owner.messages.clear();
        auto popup = Make(2, 9);
        popup->ShowAt(POINT{10, 10});
        c.close(*popup);
        popup->WindowProc(WM_ACTIVATE, WA_INACTIVE, 0); // a late deactivation tells nothing more
        EXPECT_EQ(Closes(), (std::vector<LPARAM>{c.code})) << c.name;
        EXPECT_EQ(owner.Of(PSN_CLOSED)[0].wParam, 9u) << c.name;
        EXPECT_FALSE(popup->isVisible()) << c.name;
    }
}

TEST_F(PopupFixture, KeysGoOnToTheOwner)
{
    auto popup = Make(1);
    popup->ShowAt(POINT{10, 10});
    QTest::keyRelease(popup.get(), Qt::Key_A);
    QTest::keyPress(popup.get(), Qt::Key_Left);
    const auto keys = owner.messages;
    ASSERT_EQ(owner.Of(WM_KEYUP).size(), 1u);
    EXPECT_EQ(owner.Of(WM_KEYUP)[0].wParam, static_cast<WPARAM>('A'));
    ASSERT_EQ(owner.Of(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(owner.Of(WM_KEYDOWN)[0].wParam, 0x25u);
    popup->Cancel();
}

TEST(ToolHandles, MoveHandleOutlineSizes)
{
    struct Case {
        int size;
        int armWidth;
        int tip;
        int headWidth;
    };
    for (const Case c : {Case{0, 8, 24, 18}, Case{2, 10, 27, 20}, Case{6, 14, 33, 24}}) {
        const QPolygon outline = MoveHandleOutline(c.size);
        ASSERT_EQ(outline.size(), 25);
        EXPECT_EQ(outline.first(), outline.last());
        EXPECT_EQ(outline[0].y() * -2, c.armWidth) << c.size;
        EXPECT_EQ(outline[3], QPoint(c.tip, 0)) << c.size;
        EXPECT_EQ(outline[9], QPoint(0, c.tip)) << c.size;
        EXPECT_EQ(outline[4].y() - outline[2].y(), c.headWidth) << c.size;
    }
}

TEST(ToolHandles, GuideRunsAtRightAnglesThroughTheFirstPoint)
{
    struct Case {
        POINT a, b;
        QLine expected;
    };
    const Case cases[] = {
        {{100, 100}, {200, 100}, QLine(100, 600, 100, -400)},
        {{100, 100}, {100, 100}, QLine(100, 600, 100, -400)}, // coinciding: along the vertical axis
        {{0, 0}, {0, 50}, QLine(-500, 0, 500, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PerpendicularGuideLine(c.a, c.b), c.expected);
}

TEST(ToolHandles, DrawingFillsAddsToThePathAndKeepsTheClip)
{
    orquil::test::SliderToolsApp();
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterPath path;
    DrawMoveHandle(&painter, QPen(Qt::black), 2, 60, 60, TRUE, &path);
    EXPECT_TRUE(path.contains(QPointF(60, 60)));
    EXPECT_TRUE(path.contains(QPointF(60 + 25, 60)));
    EXPECT_FALSE(path.contains(QPointF(60 + 20, 60 + 20)));
    DrawRotateHandle(&painter, POINT{60, 60}, POINT{140, 60}, TRUE, &path);
    EXPECT_TRUE(painter.hasClipping());
    DrawMoveHandle(nullptr, QPen(), 0, 0, 0, TRUE, nullptr);
    painter.end();
    const QColor centre(image.pixel(60, 60));
    EXPECT_LT(centre.red(), 255);
    EXPECT_GT(centre.red(), 128);
    // The stem stops short of the ring and stays off the move handle's area.
    EXPECT_EQ(QColor(image.pixel(70, 60)), centre);
    EXPECT_NE(QColor(image.pixel(110, 60)), QColor(Qt::white));
}

} // namespace
